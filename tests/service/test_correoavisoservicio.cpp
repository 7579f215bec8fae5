// The service's notice e-mail: the timer's step against the stand-in SMTP
// server, with the data module built for the service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "service/CorreoAvisoServicio.h"
#include "shopdata/CorreoAviso.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/support/SmtpStandIn.h"

using avisos::TEntorno;
using avisos::TRegistro;
using testsupport::SmtpStandIn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

namespace {

// Settings with sending switched on and the port of this test's own server, which each test starts
// before calling this. No password is included: the test that needs one stores it as a credential.
std::string IniCorreo(const SmtpStandIn& server, const std::string& host = "127.0.0.1") {
    return "[Email avisos]\nHabilitarEnvio=1\nDestinatarios=admin@ejemplo.test\nDirRemitente=tienda@ejemplo.test\n"
           "SMTP=" + host + "\nUsuario=avisos\nSMTPPort=" + std::to_string(server.Port()) + "\n";
}

// The data module and its pool together with the notice mail built on them.
struct Servicio {
    explicit Servicio(const std::string& ini) : e(ini, TTipoPrograma::Servicio), correo(*e.dm, e.pool) {}
    // One timer step carried through to its end. AlVencerTimer hands the send to the pool, so the
    // wait is what lets a test read messages, records and the pending file straight afterwards. A
    // true result does not mean that mail was sent: it is also expected with sending switched off.
    void Tick() {
        EXPECT_TRUE(correo.AlVencerTimer());
        e.pool.WaitIdle();
    }
    // Must stay declared before correo, which is constructed from its data module and pool and has
    // to be destroyed before them.
    TEntorno e;
    TCorreoAvisoServicio correo;
};

TEST(CorreoAvisoServicio, ThreeLinesGiveOneMessageAndTheFileGoes) {
    SmtpStandIn server({});
    server.Start();
    Servicio s(IniCorreo(server));
    for (const char* linea : {"Pedido 11 importado", "Pedido 12 importado", "Error en el pedido 13"})
        CorreoAviso::AgregarLineaCorreoAviso(*s.e.dm, linea);
    s.Tick();
    const auto msgs = server.Messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Header("Subject"), "Nuevos datos procedentes del Tendalia");
    EXPECT_EQ(msgs[0].Body(), "Se han recibido los siguientes datos:\r\n \r\n"
                              "Pedido 11 importado\r\nPedido 12 importado\r\nError en el pedido 13\r\n");
    // The pending file is gone after a successful send, so the next tick cannot send the same
    // lines again.
    EXPECT_FALSE(fs::exists(s.e.dm->FRutaCorreoPendiente));
    EXPECT_THAT(s.e.MensajesNuevos(), ElementsAre("Enviando mail", "Mensaje de aviso enviado"));
}

// Repeated failures are logged once: the second failed tick adds no record, the success that ends
// the run adds just its own line, and the send after that is logged in full again.
TEST(CorreoAvisoServicio, TwoFailuresThenASuccessGiveOneErrorLine) {
    SmtpStandIn::Options o;
    o.user = "avisos";
    o.password = "buena";
    SmtpStandIn server(o);
    server.Start();
    Servicio s(IniCorreo(server));
    s.e.dm->EscribirCredencial("Email avisos", "Password", "mala");
    CorreoAviso::AgregarLineaCorreoAviso(*s.e.dm, "Pedido 1");
    s.Tick();
    CorreoAviso::AgregarLineaCorreoAviso(*s.e.dm, "Pedido 2");
    s.Tick();
    // Two ticks have failed, yet there are two records and not four: the start of the first send
    // and its error.
    const auto fallos = s.e.Nuevos();
    ASSERT_EQ(fallos.size(), 2u);
    EXPECT_EQ(fallos[0], (TRegistro{2, "Sistema", "-", "Enviando mail"}));
    EXPECT_EQ(fallos[1].nivel, 0);
    EXPECT_THAT(fallos[1].mensaje, HasSubstr("Error enviando mensaje: "));
    EXPECT_THAT(fallos[1].mensaje, HasSubstr("535 5.7.8"));
    // A failed send keeps its lines, and later ones are added after them, so the message that
    // finally goes carries both orders.
    EXPECT_EQ(instalacion::Leer(s.e.dm->FRutaCorreoPendiente), "Pedido 1\r\nPedido 2\r\n");

    // Sets the point from which new records are counted, leaving the two above out of the next
    // check.
    s.e.Marcar();
    s.e.dm->EscribirCredencial("Email avisos", "Password", "buena");
    s.Tick();
    EXPECT_THAT(s.e.MensajesNuevos(), ElementsAre("Mensaje de aviso enviado"));
    ASSERT_EQ(server.Messages().size(), 1u);
    EXPECT_THAT(server.Messages()[0].Body(), HasSubstr("Pedido 1\r\nPedido 2\r\n"));

    s.e.Marcar();
    CorreoAviso::AgregarLineaCorreoAviso(*s.e.dm, "Pedido 3");
    s.Tick();
    EXPECT_THAT(s.e.MensajesNuevos(), ElementsAre("Enviando mail", "Mensaje de aviso enviado"));
}

// The server's refusal carries a sign-in link. A service has no user to show it to, so the link
// must be neither opened nor logged.
TEST(CorreoAvisoServicio, ARefusedSignInWritesOnlyTheFirstAdviceAndOpensNothing) {
    SmtpStandIn::Options o;
    o.user = "avisos";
    o.password = "x";
    o.loginRefusal =
        "534-5.7.14 <https://accounts.google.com/signin/continue?sarp=1&plt=AKgn> Please log in via your web\r\n"
        "534 5.7.14 browser and then try again.\r\n";
    SmtpStandIn server(o);
    server.Start();
    Servicio s(IniCorreo(server, "smtp.gmail.localhost"));  // "*.localhost" is 127.0.0.1
    bool abierto = false;
    // The replacement opener is shared by the whole process and refers to a local variable, so it
    // is removed below before the test ends. By then Tick has waited for the send, and nothing can
    // still be calling it.
    CorreoAviso::SetAbrirEnlace([&](const std::string&) { abierto = true; });
    CorreoAviso::AgregarLineaCorreoAviso(*s.e.dm, "Pedido 1");
    s.Tick();
    CorreoAviso::SetAbrirEnlace(nullptr);
    EXPECT_FALSE(abierto);
    const std::vector<TRegistro> esperados{{2, "Sistema", "-", "Enviando mail"},
                                           {0, "Sistema", "-", "Debe loguearse con su cuenta de Gmail"}};
    EXPECT_EQ(s.e.Nuevos(), esperados);
    // The refused sign-in is not tried again within the same tick.
    EXPECT_EQ(server.LoginAttempts(), 1u);
}

TEST(CorreoAvisoServicio, SendingSwitchedOffWhileRunningSendsNothing) {
    SmtpStandIn server({});
    server.Start();
    Servicio s(IniCorreo(server));
    CorreoAviso::AgregarLineaCorreoAviso(*s.e.dm, "Pedido 1");
    // Changed after the service was built, so the test passes only if the tick goes by the current
    // value and not by the one at the start.
    s.e.Ajuste("Email avisos", "HabilitarEnvio", "0");
    s.Tick();
    s.Tick();
    EXPECT_EQ(server.Connections(), 0u);
    EXPECT_THAT(s.e.Nuevos(), IsEmpty());
    // The line is neither sent nor dropped: it stays in the pending file.
    EXPECT_EQ(instalacion::Leer(s.e.dm->FRutaCorreoPendiente), "Pedido 1\r\n");
}

TEST(CorreoAvisoServicio, ATickDuringASendReturnsAtOnceAndStartsNoOther) {
    SmtpStandIn server({});
    server.Start();
    Servicio s(IniCorreo(server));
    CorreoAviso::AgregarLineaCorreoAviso(*s.e.dm, "Pedido 1");
    // From here the server leaves the client waiting, which keeps the send in progress for as long
    // as the test needs.
    server.Hold();
    // Called directly because Tick would wait for the pool, and the send cannot finish before
    // Release.
    ASSERT_TRUE(s.correo.AlVencerTimer());
    // Without this wait the checks below could run before the send has reached the server.
    server.WaitUntilHolding();
    EXPECT_TRUE(s.correo.EnviandoCorreo());
    EXPECT_FALSE(s.correo.AlVencerTimer());  // the send is still waiting for the server
    // Added while the first message is on its way: it must survive the end of that send and go out
    // with the next tick.
    CorreoAviso::AgregarLineaCorreoAviso(*s.e.dm, "Pedido 2");
    server.Release();
    s.e.pool.WaitIdle();
    EXPECT_FALSE(s.correo.EnviandoCorreo());
    s.Tick();
    const auto msgs = server.Messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_THAT(msgs[1].Body(), HasSubstr("Pedido 2\r\n"));
    // One connection for each message, so the tick that returned false opened none.
    EXPECT_EQ(server.Connections(), 2u);
}

}  // namespace
