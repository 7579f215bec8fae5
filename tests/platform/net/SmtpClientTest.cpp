/*
 * Sends mail through the SMTP client to a local test server, then checks what the server received
 * and what the caller is told when sending fails. The delivery, refusal and TLS tests build a new
 * server for each case, so a message count speaks for that case alone. Options are filled in
 * before the server is built, the server is started before its port is read, and the client is
 * configured before Send(). The text of a message is checked separately, straight from what
 * Compose returns.
 */
#include "platform/net/SmtpClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/SmtpStandIn.h"
#include "tests/support/TestPki.h"

using ::testing::HasSubstr;
using ::testing::Not;
using Security = testsupport::SmtpStandIn::Security;

namespace {

// The recipient's name equals its address, so a test can expect the address twice in the To
// header, first quoted and then in angle brackets.
net::MailMessage Aviso(std::string body = "Pedido 1\r\nPedido 2\r\n") {
    net::MailMessage m;
    m.from = {"Tienda", "tienda@ejemplo.test"};
    m.to = {{"admin@ejemplo.test", "admin@ejemplo.test"}};
    m.subject = "Nuevos datos";
    m.body = std::move(body);
    return m;
}

// The server's and the client's security are separate types, so a row has to name a matching pair.
// An empty `mecanismo` means that no login is expected.
struct Caso {
    const char* nombre;
    Security servidor;
    net::SmtpSecurity cliente;
    bool conUsuario;
    bool exigirLogin;
    const char* mecanismo;  // used by the client
};

TEST(SmtpClient, DeliversOverEachSecurityWithAndWithoutLogin) {
    testsupport::TestPki pki;
    const Caso casos[] = {
        {"plano sin AUTH", Security::Plain, net::SmtpSecurity::None, false, false, ""},
        {"plano con AUTH", Security::Plain, net::SmtpSecurity::None, true, false, "PLAIN"},
        {"STARTTLS con AUTH", Security::StartTls, net::SmtpSecurity::StartTls, true, false, "PLAIN"},
        {"STARTTLS con LOGIN exigido", Security::StartTls, net::SmtpSecurity::StartTls, true, true, "LOGIN"},
        {"TLS implícito con AUTH", Security::ImplicitTls, net::SmtpSecurity::ImplicitTls, true, false, "PLAIN"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        testsupport::SmtpStandIn::Options o;
        o.security = c.servidor;
        o.certFile = pki.serverCert;
        o.keyFile = pki.serverKey;
        // Without a user in the options the row stands for a server with no login; the client then
        // gets no credentials either.
        if (c.conUsuario) {
            o.user = "avisos";
            o.password = "secreta";
        }
        testsupport::SmtpStandIn server(o);
        server.Start();

        net::SmtpClient client;
        client.SetHost("127.0.0.1");
        client.SetPort(server.Port());
        client.SetSecurity(c.cliente);
        client.SetCaFile(pki.caCert);
        client.SetRequireLoginAuth(c.exigirLogin);
        if (c.conUsuario) client.SetCredentials("avisos", "secreta");
        // The body tests two edges at once: its first line starts with a dot, which SMTP also uses
        // to end a message, and its last line has no line break. The body read back below ends in
        // CRLF all the same.
        client.Send(Aviso(".oculta\r\nvisible"));

        const auto msgs = server.Messages();
        // ASSERT and not EXPECT, since msgs[0] is read next; a failure here leaves the whole test,
        // so later rows do not run.
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0].from, "tienda@ejemplo.test");
        EXPECT_EQ(msgs[0].to, std::vector<std::string>{"admin@ejemplo.test"});
        EXPECT_EQ(msgs[0].overTls, c.servidor != Security::Plain);
        EXPECT_EQ(msgs[0].user, c.conUsuario ? "avisos" : "");
        EXPECT_EQ(msgs[0].mechanism, c.mecanismo);
        EXPECT_EQ(msgs[0].Header("Subject"), "Nuevos datos");
        EXPECT_EQ(msgs[0].Header("From"), "\"Tienda\" <tienda@ejemplo.test>");
        EXPECT_EQ(msgs[0].Header("To"), "\"admin@ejemplo.test\" <admin@ejemplo.test>");
        // A line that begins with a dot arrives whole.
        EXPECT_EQ(msgs[0].Body(), ".oculta\r\nvisible\r\n");
    }
}

TEST(SmtpClient, RefusalsRaiseWithTheServersReplyAndNeverThePassword) {
    // `servidor` changes the options of an otherwise working login, so each row states only what
    // makes the server refuse. `mensaje` is a part of the error text, not all of it.
    struct Rechazo {
        const char* nombre;
        std::function<void(testsupport::SmtpStandIn::Options&)> servidor;
        bool exigirLogin;
        const char* mensaje;
    };
    const Rechazo casos[] = {
        {"contraseña incorrecta", [](auto& o) { o.password = "otra"; }, false,
         "ha rechazado el inicio de sesión: 535 5.7.8 Username and Password not accepted"},
        {"destinatario rechazado", [](auto& o) { o.refusedRecipients = {"admin@ejemplo.test"}; }, false,
         "550 5.1.1 <admin@ejemplo.test>: Recipient address rejected"},
        {"mensaje rechazado", [](auto& o) { o.refuseMessage = true; }, false, "554 5.6.0 Message rejected"},
        {"LOGIN exigido, solo PLAIN ofrecido", [](auto& o) { o.mechanisms = {"PLAIN"}; }, true,
         "no ofrece la autenticación LOGIN"},
        {"LOGIN exigido, sin AUTH", [](auto& o) { o.user.clear(); }, true, "no ofrece la autenticación LOGIN"},
        {"rechazo en varias líneas",
         [](auto& o) {
             // The hyphen after the first 534 marks a reply that continues. The expected text
             // joins both lines with a space and drops the second 534, but keeps the second
             // 5.7.14.
             o.loginRefusal = "534-5.7.14 <https://cuentas.ejemplo.test/entrar?x=1> Please log in via\r\n"
                              "534 5.7.14 your web browser.\r\n";
         },
         false, "534 5.7.14 <https://cuentas.ejemplo.test/entrar?x=1> Please log in via 5.7.14 your web browser."},
    };
    for (const Rechazo& c : casos) {
        SCOPED_TRACE(c.nombre);
        testsupport::SmtpStandIn::Options o;
        o.user = "avisos";
        o.password = "secreta";
        // Runs after the defaults, so that a row can override them: with "otra" as the server's
        // password, the client's "secreta" becomes the wrong one.
        c.servidor(o);
        testsupport::SmtpStandIn server(o);
        server.Start();
        net::SmtpClient client;
        client.SetHost("127.0.0.1");
        client.SetPort(server.Port());
        client.SetCredentials("avisos", "secreta");
        client.SetRequireLoginAuth(c.exigirLogin);
        try {
            client.Send(Aviso());
            ADD_FAILURE() << "sent";
        } catch (const net::SmtpError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.mensaje));
            // The client logs in with "secreta" in every row, so this holds for refusals after the
            // login as well as for the login itself.
            EXPECT_THAT(e.what(), Not(HasSubstr("secreta")));
        }
        EXPECT_TRUE(server.Messages().empty());
    }
}

TEST(SmtpClient, TlsNeedsATrustedCertificateAndStartTlsIsNeverSkipped) {
    testsupport::TestPki pki;
    // The client is given no CA file here, so the authority made for this test is unknown to it
    // and both ways of starting TLS must fail.
    for (Security s : {Security::StartTls, Security::ImplicitTls}) {
        testsupport::SmtpStandIn::Options o;
        o.security = s;
        o.certFile = pki.serverCert;
        o.keyFile = pki.serverKey;
        testsupport::SmtpStandIn server(o);
        server.Start();
        net::SmtpClient client;
        client.SetHost("127.0.0.1");
        client.SetPort(server.Port());
        client.SetSecurity(s == Security::StartTls ? net::SmtpSecurity::StartTls : net::SmtpSecurity::ImplicitTls);
        try {
            client.Send(Aviso());
            ADD_FAILURE() << "sent to an unknown certificate";
        } catch (const net::SmtpError& e) {
            EXPECT_THAT(e.what(), HasSubstr("No se puede establecer una conexión segura con el servidor SMTP"));
        }
        EXPECT_TRUE(server.Messages().empty());
    }

    // A server that does not offer STARTTLS gets nothing in plain text.
    testsupport::SmtpStandIn plano({});
    plano.Start();
    net::SmtpClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(plano.Port());
    client.SetSecurity(net::SmtpSecurity::StartTls);
    // The inner try checks the text and throws again; without that second throw EXPECT_THROW would
    // see no exception and fail.
    EXPECT_THROW(
        {
            try {
                client.Send(Aviso());
            } catch (const net::SmtpError& e) {
                EXPECT_THAT(e.what(), HasSubstr("no admite conexiones seguras (STARTTLS)"));
                throw;
            }
        },
        net::SmtpError);
    EXPECT_TRUE(plano.Messages().empty());
}

TEST(SmtpClient, ConnectionFailureNamesTheServer) {
    std::uint16_t port;
    {
        // The block ends the server's life but keeps its port number, so the client is sent to a
        // port where this server no longer listens.
        testsupport::SmtpStandIn cerrado({});
        cerrado.Start();
        port = cerrado.Port();
    }
    net::SmtpClient client;
    client.SetHost("127.0.0.1");
    client.SetPort(port);
    try {
        client.Send(Aviso());
        ADD_FAILURE() << "sent";
    } catch (const net::SmtpError& e) {
        EXPECT_THAT(e.what(), HasSubstr("No se puede conectar con el servidor SMTP 127.0.0.1:" + std::to_string(port)));
    }
}

TEST(SmtpClient, ComposeKeepsHeadersSingleAndEncodesTextOutsideAscii) {
    net::MailMessage m = Aviso("Artículo «café»\nsegunda\n");
    // The CR and the LF each become a space, hence the two spaces expected after "Tienda": the Bcc
    // text stays inside the quoted name and does not start a header of its own.
    m.from.name = "Tienda\r\nBcc: intruso@ejemplo.test";
    m.subject = "Año nuevo";
    const std::string text = net::SmtpClient::Compose(m, "Thu, 17 Dec 2026 11:08:02 +0000", "<1@ejemplo.test>");
    EXPECT_THAT(text, Not(HasSubstr("\r\nBcc:")));
    EXPECT_THAT(text, HasSubstr("From: \"Tienda  Bcc: intruso@ejemplo.test\" <tienda@ejemplo.test>\r\n"));
    EXPECT_THAT(text, HasSubstr("Subject: =?UTF-8?B?"));
    EXPECT_THAT(text, HasSubstr("Content-Transfer-Encoding: quoted-printable\r\n"));

    testsupport::SmtpStandIn::Message recibido;
    // No server is involved: the composed text is put into a received message so that Body()
    // decodes it. The bare LF line ends come back as CRLF.
    recibido.data = text;
    EXPECT_EQ(recibido.Body(), "Artículo «café»\r\nsegunda\r\n");

    // A line break in an address is refused, not replaced as in a name: this one would close the
    // bracket and add a second RCPT TO command.
    m.to = {{"x", "admin@ejemplo.test>\r\nRCPT TO:<otro@ejemplo.test"}};
    EXPECT_THROW(net::SmtpClient::Compose(m, "", ""), net::SmtpError);
    // 1797505682 seconds are 20804 whole days and 40082 seconds, which is 11:08:02. 20804 is a
    // multiple of 7, so the weekday is that of 1 January 1970, a Thursday.
    EXPECT_EQ(net::SmtpClient::DateHeader(1797505682), "Thu, 17 Dec 2026 11:08:02 +0000");
}

}  // namespace
