// The public-address look-up and the dynamic-DNS update against their
// stand-in hosts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/rtl/Encoding.h"
#include "shopdata/IPExterna.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/support/AddressEchoStandIn.h"
#include "tests/support/DnsUpdateStandIn.h"

using avisos::TEntorno;
using avisos::TRegistro;
using testsupport::AddressEchoStandIn;
using testsupport::DnsUpdateStandIn;
using testsupport::Fault;
using testsupport::StandInServer;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The two hosts, each on its own port, and an installation pointed at them.
struct Hosts {
    Hosts() {
        eco.Start();
        dns.Start();
    }
    // `extra` is appended after the [No-Ip] keys, so plain keys in it belong to that section
    // unless it opens another one.
    std::string Ini(const std::string& extra = "") const {
        return "[No-Ip]\nHost=tienda.ddns.test\nUsuario=cuenta@ejemplo.test\nServidorIP=" + eco.BaseUrl() +
               "\nServidorActualizacion=" + dns.BaseUrl() + "\n" + extra;
    }
    StandInServer eco;
    StandInServer dns;
    AddressEchoStandIn direccion{eco};
    DnsUpdateStandIn actualizacion{dns, {}};
};

Fault Respuesta(int status, std::string body = {}, net::Headers cabeceras = {}) {
    Fault f;
    f.status = status;
    f.body = std::move(body);
    f.headers = std::move(cabeceras);
    return f;
}

// The task runs on the pool, so the wait is what lets a test read the address, the log and the
// request counts straight after the call. Mode 2 looks up the address and updates the DNS host;
// mode 1 stops after the look-up.
void Ciclo(TEntorno& e, int modo) {
    IPExterna::IniciarTareaIPExterna(*e.dm, modo, e.pool);
    e.pool.WaitIdle();
}

TEST(IPExterna, LookUpThenUpdateWithTheStoredCredentials) {
    struct Caso {
        const char* nombre;
        bool protegida;
    };
    for (const Caso c : {Caso{"contraseña protegida", true}, Caso{"contraseña UU de antes", false}}) {
        SCOPED_TRACE(c.nombre);
        // New hosts and a new installation for each case, so the request count and the log start
        // from nothing.
        Hosts h;
        TEntorno e(h.Ini());
        // One case stores the password through the credential writer, the other puts the older
        // UU-encoded text directly in the setting. Both must lead to the same accepted request.
        if (c.protegida) e.dm->EscribirCredencial("No-Ip", "Password", "clave dns");
        else e.Ajuste("No-Ip", "Password", rtl::UUEncode("clave dns", ' '));

        Ciclo(e, 2);

        EXPECT_EQ(IPExterna::IPActual(*e.dm), "203.0.113.7");
        // FIPExterna is the address now known and FUltimaIPExterna the one last handled by an
        // update. They agree after a successful cycle.
        EXPECT_EQ(e.dm->FUltimaIPExterna, "203.0.113.7");
        ASSERT_EQ(h.dns.RequestCount(), 1u);
        const auto r = h.dns.LastRequest();
        EXPECT_EQ(r.QueryValue("hostname"), "tienda.ddns.test");
        EXPECT_EQ(r.QueryValue("myip"), "203.0.113.7");
        EXPECT_EQ(r.headers.Get("Accept"), "text/html, */*");
        EXPECT_EQ(h.actualizacion.Address("tienda.ddns.test"), "203.0.113.7");
        const std::vector<TRegistro> esperados{
            {2, "Sistema", "-", "Servidor No-ip actualizado: La IP ha cambiado a 203.0.113.7"}};
        EXPECT_EQ(e.Nuevos(), esperados);
        EXPECT_EQ(e.NuevosUsuario(), esperados);
        // The password must not reach the log file as readable text.
        EXPECT_THAT(instalacion::Leer(e.dm->FRutaLog), ::testing::Not(HasSubstr("clave dns")));
        // The shared client keeps no credentials for the shop requests.
        EXPECT_EQ(e.dm->IdHTTP.GetAuthMode(), net::AuthMode::None);
    }
}

TEST(IPExterna, AnswersOfTheUpdateHost) {
    struct Caso {
        const char* nombre;
        std::function<void(StandInServer&)> preparar;
        std::string password;
        std::vector<TRegistro> log;
        std::string ip;  // FIPExterna afterwards
    };
    const Caso casos[] = {
        {"nochg: nada en el log, la dirección que da el servicio",
         [](StandInServer& s) { s.AddFault(Respuesta(200, "nochg 203.0.113.9\r\n")); }, "clave dns", {},
         "203.0.113.9"},
        {"good", [](StandInServer&) {}, "clave dns",
         {{2, "Sistema", "-", "Servidor No-ip actualizado: La IP ha cambiado a 203.0.113.7"}}, "203.0.113.7"},
        {"respuesta 200 sin good ni nochg", [](StandInServer& s) { s.AddFault(Respuesta(200, "nohost")); },
         "clave dns", {{1, "Sistema", "-", "Servidor No-ip no actualizado.  Error nohost"}}, "203.0.113.7"},
        {"credenciales rechazadas", [](StandInServer&) {}, "otra",
         {{1, "Sistema", "-", "Error actualizando ip: Error HTTP 401: Unauthorized"}}, "203.0.113.7"},
        {"estado sin error que no es 200", [](StandInServer& s) { s.AddFault(Respuesta(202, "en cola")); },
         "clave dns", {{1, "Sistema", "-", "No se ha podido actualizar la IP. Error: en cola"}}, "203.0.113.7"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Hosts h;
        c.preparar(h.dns);
        TEntorno e(h.Ini());
        e.dm->EscribirCredencial("No-Ip", "Password", c.password);
        Ciclo(e, 2);
        EXPECT_EQ(e.Nuevos(), c.log);
        EXPECT_EQ(IPExterna::IPActual(*e.dm), c.ip);
        // The address is remembered even after a refusal or an odd status, which is what keeps the
        // next cycle from sending it again.
        EXPECT_EQ(e.dm->FUltimaIPExterna, c.ip);

        // The same address is not sent again, whatever the answer was.
        if (c.ip == "203.0.113.7") {
            Ciclo(e, 2);
            EXPECT_EQ(h.dns.RequestCount(), 1u);
            EXPECT_EQ(e.Nuevos(), c.log);
        }
    }
}

TEST(IPExterna, AnUnchangedAddressSendsNothingAndANewOneIsSent) {
    Hosts h;
    TEntorno e(h.Ini());
    e.dm->EscribirCredencial("No-Ip", "Password", "clave dns");
    Ciclo(e, 2);
    Ciclo(e, 2);
    // Two cycles, one request: the second look-up gives the address already sent.
    EXPECT_EQ(h.dns.RequestCount(), 1u);
    h.direccion.SetAddress("203.0.113.8");
    Ciclo(e, 2);
    ASSERT_EQ(h.dns.RequestCount(), 2u);
    EXPECT_EQ(h.dns.LastRequest().QueryValue("myip"), "203.0.113.8");
}

TEST(IPExterna, FailedLookUpsKeepTheAddressAndUpdateNothing) {
    struct Caso {
        const char* nombre;
        Fault fallo;
        std::string ip;  // FIPExterna afterwards; it was "198.51.100.20"
    };
    // Errors and unreadable answers keep the old address, while a 204, a success without an
    // address, empties it. Neither leads to an update.
    const Caso casos[] = {
        {"error del servidor", Respuesta(500, "fallo"), "198.51.100.20"},
        {"cuerpo que no es JSON", Respuesta(200, "<html>"), "198.51.100.20"},
        {"JSON sin la lista", Respuesta(200, "{\"result\":[]}"), "198.51.100.20"},
        {"otro estado sin error", Respuesta(204), ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Hosts h;
        h.eco.AddFault(c.fallo);
        TEntorno e(h.Ini());
        // A known address is set before the cycle, so that keeping it can be told apart from never
        // having had one.
        e.dm->FIPExterna = "198.51.100.20";
        Ciclo(e, 2);
        EXPECT_EQ(IPExterna::IPActual(*e.dm), c.ip);
        EXPECT_EQ(h.dns.RequestCount(), 0u);
        EXPECT_THAT(e.Nuevos(), IsEmpty());
    }

    // Unreachable: the server is gone.
    Hosts h;
    TEntorno e(h.Ini());
    // The server stops only after Ini has put its address in the settings, so the look-up has a
    // proper URL and fails on the connection.
    h.eco.Stop();
    e.dm->FIPExterna = "198.51.100.20";
    Ciclo(e, 2);
    EXPECT_EQ(IPExterna::IPActual(*e.dm), "198.51.100.20");
    EXPECT_EQ(h.dns.RequestCount(), 0u);
}

TEST(IPExterna, ModeOneOnlyRefreshesTheAddress) {
    Hosts h;
    TEntorno e(h.Ini());
    Ciclo(e, 1);
    EXPECT_EQ(IPExterna::IPActual(*e.dm), "203.0.113.7");
    // Still empty after mode 1: the address was learned but not recorded as sent. No password is
    // stored either, since this mode does not need one.
    EXPECT_EQ(e.dm->FUltimaIPExterna, "");
    EXPECT_EQ(h.dns.RequestCount(), 0u);
    EXPECT_THAT(e.Nuevos(), IsEmpty());
}

TEST(IPExterna, TheUpdateGoesOverHttpsUnlessTheAddressSaysOtherwise) {
    Hosts h;
    // "127.0.0.1:<port>" names no scheme: https is spoken to a plain server,
    // which therefore never sees the request and its credentials.
    TEntorno e(h.Ini());
    // Replaces the address written by Ini, which includes its scheme, with a bare host and port.
    e.Ajuste("No-Ip", "ServidorActualizacion", "127.0.0.1:" + std::to_string(h.dns.Port()));
    e.dm->EscribirCredencial("No-Ip", "Password", "clave dns");
    Ciclo(e, 2);
    // The secure handshake fails before any HTTP is exchanged, so the plain server counts no
    // request.
    EXPECT_EQ(h.dns.RequestCount(), 0u);
    const auto log = e.Nuevos();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0].mensaje, HasSubstr("Error actualizando ip: No se puede establecer una conexión segura"));
}

TEST(IPExterna, CredentialsNeverFollowARedirectToAnotherHost) {
    Hosts h;
    StandInServer otro;
    otro.Start();
    net::Headers destino;
    // The second server differs only in its port, and that is already enough to make it another
    // host for the credentials.
    destino.Add("Location", otro.BaseUrl() + "/nic/update?hostname=tienda.ddns.test&myip=203.0.113.7");
    h.dns.AddFault(Respuesta(302, "", destino));
    TEntorno e(h.Ini());
    e.dm->EscribirCredencial("No-Ip", "Password", "clave dns");
    Ciclo(e, 2);
    // The redirect is followed, so one request must have arrived. Without this check the empty
    // header below could simply mean that nothing was sent.
    ASSERT_EQ(otro.RequestCount(), 1u);
    EXPECT_EQ(otro.LastRequest().headers.Get("Authorization"), "");
}

}  // namespace
