// The notice e-mail of the data module against the stand-in SMTP server:
// the pending-notice file, the message, the settings, the failures and the
// link of a refused sign-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/rtl/Encoding.h"
#include "shopdata/CorreoAviso.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/support/SmtpStandIn.h"
#include "tests/support/TestPki.h"

using avisos::TEntorno;
using avisos::TRegistro;
using testsupport::SmtpStandIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

// The text ends inside the [Email avisos] section, so whatever `extra` holds is read as more
// settings of that section. Each setting in it needs its own line break, as in "Usuario=avisos\n"
// followed by the settings of a case.
std::string IniCorreo(const SmtpStandIn& server, const std::string& extra = "") {
    return "[Email avisos]\nHabilitarEnvio=1\nDestinatarios=admin@ejemplo.test\nRemitente=Tienda Ejemplo\n"
           "DirRemitente=tienda@ejemplo.test\nSMTP=127.0.0.1\nSMTPPort=" +
           std::to_string(server.Port()) + "\n" + extra;
}

// A server that asks for a sign-in. The settings test stores this same user and password on the
// client side, so a change here must be made there too.
SmtpStandIn::Options ConUsuario() {
    SmtpStandIn::Options o;
    o.user = "avisos";
    o.password = "clave secreta";
    return o;
}

// Waits for the pool to be idle, so the caller can check the server, the pending file and the logs
// at once without racing the task. It cannot be used while the server is held: the wait would not
// end before Release.
void Enviar(TEntorno& e) {
    CorreoAviso::IniciarTareaEnviarCorreo(*e.dm, e.pool);
    e.pool.WaitIdle();
}

// Bodies are compared whole, so the blank on the second line counts: it is a line with one space,
// not an empty one.
const std::string kCabecera = "Se han recibido los siguientes datos:\r\n \r\n";

TEST(CorreoAviso, PendingLinesGoAsOneMessageAndTheFileGoes) {
    SmtpStandIn server({});
    server.Start();
    TEntorno e(IniCorreo(server));
    CorreoAviso::AgregarLineaCorreoAviso(*e.dm, "  Pedido 1 importado\t");
    CorreoAviso::AgregarLineaCorreoAviso(*e.dm, "Pedido 2: cliente Muñoz");
    CorreoAviso::AgregarLineaCorreoAviso(*e.dm, "Error importando el pedido 3\r\n");
    // Single-byte text, each line trimmed and ended by CR LF.
    EXPECT_EQ(instalacion::Leer(e.dm->FRutaCorreoPendiente),
              rtl::Utf8ToWin1252("Pedido 1 importado\r\nPedido 2: cliente Muñoz\r\nError importando el pedido 3\r\n"));

    Enviar(e);

    const auto msgs = server.Messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].to, std::vector<std::string>{"admin@ejemplo.test"});
    EXPECT_EQ(msgs[0].from, "tienda@ejemplo.test");
    EXPECT_EQ(msgs[0].Header("Subject"), "Nuevos datos procedentes del Tendalia");
    // Destinatarios gives a bare address, which then serves as the display name too; the sender's
    // name comes from Remitente.
    EXPECT_EQ(msgs[0].Header("To"), "\"admin@ejemplo.test\" <admin@ejemplo.test>");
    EXPECT_EQ(msgs[0].Header("From"), "\"Tienda Ejemplo\" <tienda@ejemplo.test>");
    // The pending file holds the ñ of Muñoz as the single byte F1, while the body is compared with
    // the UTF-8 text, where it takes two bytes. The text is therefore converted on its way from
    // the file to the message.
    EXPECT_EQ(msgs[0].Body(), kCabecera +
                                  "Pedido 1 importado\r\nPedido 2: cliente Muñoz\r\nError importando el pedido 3\r\n");
    // Once the message is accepted and no other line is waiting, the file itself is gone, not just
    // emptied.
    EXPECT_FALSE(fs::exists(e.dm->FRutaCorreoPendiente));

    const std::vector<TRegistro> esperados{{2, "Sistema", "-", "Enviando mail"},
                                           {2, "Sistema", "-", "Mensaje de aviso enviado"}};
    EXPECT_EQ(e.Nuevos(), esperados);
    EXPECT_EQ(e.NuevosUsuario(), esperados);
}

TEST(CorreoAviso, ALineAppendedDuringTheSendGoesWithTheNextMessage) {
    SmtpStandIn server({});
    server.Start();
    TEntorno e(IniCorreo(server));
    CorreoAviso::AgregarLineaCorreoAviso(*e.dm, "Pedido 1");
    // The hold comes before the task starts, so that the send is sure to stop midway and the
    // second line is appended at a known moment.
    server.Hold();
    CorreoAviso::IniciarTareaEnviarCorreo(*e.dm, e.pool);
    server.WaitUntilHolding();  // the file has been read and the message is on its way
    CorreoAviso::AgregarLineaCorreoAviso(*e.dm, "Pedido 2");
    server.Release();
    e.pool.WaitIdle();

    // Only what was sent leaves the file. Deleting it whole after the send would lose "Pedido 2",
    // which came after the task had read "Pedido 1".
    EXPECT_EQ(instalacion::Leer(e.dm->FRutaCorreoPendiente), "Pedido 2\r\n");
    Enviar(e);
    const auto msgs = server.Messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].Body(), kCabecera + "Pedido 1\r\n");
    EXPECT_EQ(msgs[1].Body(), kCabecera + "Pedido 2\r\n");
    EXPECT_FALSE(fs::exists(e.dm->FRutaCorreoPendiente));
}

TEST(CorreoAviso, NothingIsSentOrLoggedWithoutSomethingToSend) {
    struct Caso {
        const char* nombre;
        const char* habilitar;
        // An empty file and a missing one are separate cases, which an empty string alone could
        // not tell apart.
        std::optional<std::string> fichero;  // nothing: no file
    };
    const Caso casos[] = {
        {"envío desactivado", "0", "Pedido 1\r\n"},
        {"fichero vacío", "1", ""},
        {"sin fichero", "1", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        SmtpStandIn server({});
        server.Start();
        TEntorno e(IniCorreo(server));
        // IniCorreo enables sending, so the value of the case replaces it once the environment
        // exists.
        e.Ajuste("Email avisos", "HabilitarEnvio", c.habilitar);
        fs::remove(e.dm->FRutaCorreoPendiente);
        if (c.fichero) instalacion::Escribir(e.dm->FRutaCorreoPendiente, *c.fichero);
        Enviar(e);
        // The task must stop before it contacts the server; counting messages alone would not show
        // a connection opened for nothing.
        EXPECT_EQ(server.Connections(), 0u);
        EXPECT_THAT(e.Nuevos(), IsEmpty());
        // The file stays as it was: lines written while sending is disabled are kept, and an empty
        // file is not removed.
        EXPECT_EQ(fs::exists(e.dm->FRutaCorreoPendiente), c.fichero.has_value());
        if (c.fichero) {
            EXPECT_EQ(instalacion::Leer(e.dm->FRutaCorreoPendiente), *c.fichero);
        }
    }
}

TEST(CorreoAviso, SettingsOfTheConnection) {
    testsupport::TestPki pki;
    struct Caso {
        const char* nombre;
        SmtpStandIn::Options servidor;
        std::string ajustes;
        // The password as stored: protected, or as an earlier version wrote it.
        enum { Protegida, UU } password;
        const char* error;  // "" when the message arrives
        // Compared only when the message arrives, so the failing cases leave it empty.
        const char* mecanismo;
    };
    // Takes the options by value, so each case gets its own copy with STARTTLS and the test
    // certificate added.
    auto tls = [&](SmtpStandIn::Options o) {
        o.security = SmtpStandIn::Security::StartTls;
        o.certFile = pki.serverCert;
        o.keyFile = pki.serverKey;
        return o;
    };
    // Leaves PLAIN as the only mechanism offered, so a client set to use LOGIN has nothing to sign
    // in with.
    auto soloPlain = [](SmtpStandIn::Options o) {
        o.mechanisms = {"PLAIN"};
        return o;
    };
    // Without Autenticacion the sign-in uses PLAIN; with Autenticacion=1 it uses LOGIN or fails,
    // with no fallback to PLAIN. TLS=1 is just as strict: a server without STARTTLS, or one whose
    // certificate comes from a CA that is not configured, gets no message.
    const Caso casos[] = {
        {"contraseña protegida", ConUsuario(), "", Caso::Protegida, "", "PLAIN"},
        {"contraseña UU de antes", ConUsuario(), "", Caso::UU, "", "PLAIN"},
        {"TLS con la CA configurada", tls(ConUsuario()), "TLS=1\nFichero CA=" + pki.caCert + "\n", Caso::Protegida,
         "", "PLAIN"},
        {"TLS con un certificado desconocido", tls(ConUsuario()), "TLS=1\n", Caso::Protegida,
         "Error enviando mensaje: No se puede establecer una conexión segura con el servidor SMTP", ""},
        {"TLS pedido a un servidor sin TLS", ConUsuario(), "TLS=1\n", Caso::Protegida,
         "no admite conexiones seguras (STARTTLS)", ""},
        {"Autenticacion con LOGIN ofrecido", ConUsuario(), "Autenticacion=1\n", Caso::Protegida, "", "LOGIN"},
        {"Autenticacion sin LOGIN ofrecido", soloPlain(ConUsuario()), "Autenticacion=1\n", Caso::Protegida,
         "no ofrece la autenticación LOGIN", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        SmtpStandIn server(c.servidor);
        server.Start();
        TEntorno e(IniCorreo(server, "Usuario=avisos\n" + c.ajustes));
        // The protected form goes through EscribirCredencial, the older one straight into the
        // setting as UU text. Both must be read back as "clave secreta", or the server would
        // refuse the sign-in.
        if (c.password == Caso::Protegida) e.dm->EscribirCredencial("Email avisos", "Password", "clave secreta");
        else e.Ajuste("Email avisos", "Password", rtl::UUEncode("clave secreta", ' '));
        CorreoAviso::AgregarLineaCorreoAviso(*e.dm, "Pedido 1");
        Enviar(e);

        const auto msgs = server.Messages();
        if (*c.error == '\0') {
            ASSERT_EQ(msgs.size(), 1u);
            EXPECT_EQ(msgs[0].user, "avisos");
            EXPECT_EQ(msgs[0].mechanism, c.mecanismo);
            // Ties the result to the server of the case, so a message that went unencrypted to a
            // STARTTLS server would fail here.
            EXPECT_EQ(msgs[0].overTls, c.servidor.security != SmtpStandIn::Security::Plain);
            EXPECT_FALSE(fs::exists(e.dm->FRutaCorreoPendiente));
        } else {
            EXPECT_TRUE(msgs.empty());
            const auto nuevos = e.Nuevos();
            // Stops the test here if the count differs, since the next checks read the record at
            // index 1.
            ASSERT_EQ(nuevos.size(), 2u);
            EXPECT_EQ(nuevos[1].nivel, 0);
            EXPECT_THAT(nuevos[1].mensaje, HasSubstr(c.error));
            // After a failure the pending lines stay in the file, so a later send can still
            // deliver them.
            EXPECT_TRUE(fs::exists(e.dm->FRutaCorreoPendiente));
        }
        // Checked after successes and failures alike: neither the progress records nor the error
        // texts may carry the password.
        EXPECT_THAT(instalacion::Leer(e.dm->FRutaLog), Not(HasSubstr("clave secreta")));
    }
}

// A refusal as the provider words it: the sign-in link in angle brackets.
const char* const kRechazoGmail =
    "534-5.7.14 <https://accounts.google.com/signin/continue?sarp=1&scc=1&plt=AKgnsbt> Please log in via your web\r\n"
    "534-5.7.14 browser and then try again.\r\n"
    "534 5.7.14  Learn more at https://support.google.com/mail/answer/78754 t1sm\r\n";

TEST(CorreoAviso, ARefusedSignInAdvisesTheDesktopUserAndOpensExactlyTheLink) {
    SmtpStandIn::Options o = ConUsuario();
    o.loginRefusal = kRechazoGmail;
    SmtpStandIn server(o);
    server.Start();
    // "*.localhost" reaches 127.0.0.1 without any name server.
    TEntorno e("[Email avisos]\nHabilitarEnvio=1\nDestinatarios=admin@ejemplo.test\nDirRemitente=t@ejemplo.test\n"
               "SMTP=smtp.gmail.localhost\nUsuario=avisos\nPassword=x\nSMTPPort=" +
               std::to_string(server.Port()) + "\n");
    std::vector<std::string> abiertos;
    // Records the links instead of opening them. The function holds a reference to the local
    // `abiertos`, so it must be taken out again before the test ends; Enviar has waited for the
    // pool by then, so no task is still using it.
    CorreoAviso::SetAbrirEnlace([&](const std::string& enlace) { abiertos.push_back(enlace); });
    CorreoAviso::AgregarLineaCorreoAviso(*e.dm, "Pedido 1");
    Enviar(e);
    Enviar(e);  // a second failure stays silent
    CorreoAviso::SetAbrirEnlace(nullptr);

    // Two sends, one link: the exact text between the angle brackets, with its whole query. The
    // records below are also those of the first send alone, as the second does not even log
    // "Enviando mail".
    EXPECT_THAT(abiertos, ElementsAre("https://accounts.google.com/signin/continue?sarp=1&scc=1&plt=AKgnsbt"));
    const std::vector<TRegistro> esperados{
        {2, "Sistema", "-", "Enviando mail"},
        {0, "Sistema", "-", "Debe loguearse con su cuenta de Gmail"},
        {0, "Sistema", "-", "Accesa al apartado de 'Inicio de sesión y seguridad'"},
        {0, "Sistema", "-", "y habilite la opción 'Permitir el acceso de aplicaciones menos seguras'"}};
    EXPECT_EQ(e.Nuevos(), esperados);
    EXPECT_EQ(e.NuevosUsuario(), esperados);
    EXPECT_TRUE(e.dm->FErrorCorreoNotificado);
}

TEST(CorreoAviso, TheSignInLinkIsTakenOnlyFromTheConfiguredAddress) {
    const std::string dir = "https://accounts.google.com/signin/continue";
    struct Caso {
        const char* nombre;
        std::string mensaje;
        std::string direccion;
        // Nothing means that the message gives no link that may be opened.
        std::optional<std::string> enlace;
    };
    const Caso casos[] = {
        {"enlace del proveedor", "534 5.7.14 <" + dir + "?sarp=1&plt=AK> Please log in", dir, dir + "?sarp=1&plt=AK"},
        {"\"> please\" en minúsculas", "<" + dir + "?a=1> please log in", dir, dir + "?a=1"},
        {"otro host tras la misma raíz", "<https://accounts.google.com.ejemplo.test/x> Please",
         "https://accounts.google.com", std::nullopt},
        {"otro host", "<https://ejemplo.test/signin/continue?a=1> Please", dir, std::nullopt},
        {"otro esquema", "<http://accounts.google.com/signin/continue?a=1> Please", dir, std::nullopt},
        {"mayúsculas distintas", "<HTTPS://ACCOUNTS.GOOGLE.COM/signin/continue> Please", dir, std::nullopt},
        {"caracteres que no son de URL", "<" + dir + "?a=\"1\" onclick> Please", dir, std::nullopt},
        {"salto de línea dentro", "<" + dir + "?a=1\r\n534 b> Please", dir, std::nullopt},
        {"sin \"> please\"", "<" + dir + "?a=1> Learn more", dir, std::nullopt},
        {"dirección sin esquema", "<accounts.google.com/signin> Please", "accounts.google.com/signin", std::nullopt},
        {"dirección sin barra tras el host", "<https://accounts.google.com/signin> Please",
         "https://accounts.google.com", std::nullopt},
        {"dirección vacía", "<https://a/b> Please", "", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(CorreoAviso::EnlaceInicioSesion(c.mensaje, c.direccion), c.enlace);
    }
    // Recognising a refusal is looser than taking its link: case is ignored in the server name and
    // in the address. The capital HTTPS passes here but would yield no link above, so a refusal
    // can be recognised without a link to open.
    EXPECT_TRUE(CorreoAviso::EsRechazoInicioSesion("SMTP.GMAIL.COM", "... <HTTPS://accounts.google.com/signin/continue?x>", dir));
    // Both conditions are needed: this message has the address but comes from another server, and
    // the next comes from the Gmail server but lacks the address, as with a plain wrong password.
    EXPECT_FALSE(CorreoAviso::EsRechazoInicioSesion("smtp.ejemplo.test", "<" + dir + "?x>", dir));
    EXPECT_FALSE(CorreoAviso::EsRechazoInicioSesion("smtp.gmail.com", "535 5.7.8 Username and Password not accepted", dir));
}

}  // namespace
