// The program ShopSyncSvc itself, started as a child process on the test's
// machine, under floods of connections that try to hold every place of its
// server methods: a caller from a quiet address is still answered, the
// memory a flood took comes back, and a flood of refused calls leaves a
// record a minute.
//
// The floods run alone (the ctest entry of suite InundacionServicio is
// RUN_SERIAL): they load the machine's cores themselves. The verdicts are
// what holds on any machine, a slow build and a loaded one too: the quiet
// caller is answered every time, while the flood still runs, and never
// refused; the process stays up and its memory comes back. How long the
// quiet caller waits under each flood is a measurement
// (scripts/bench --inundaciones, docs/bench.md).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/CanalTranquilo.h"
#include "tests/service/ConexionesCrudas.h"
#include "tests/service/ServicioHijo.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/support/Espera.h"

// A namespace of its own: the folder's test files are compiled together.
namespace inundacionservicio {

using avisos::TRegistro;
using canaltranquilo::TCanalTranquilo;
using canaltranquilo::TRespuesta;
using conexionescrudas::Conectar;
using conexionescrudas::EnviarTodo;
using conexionescrudas::LeerHastaCierre;
using conexionescrudas::TInundacion;
using ::testing::HasSubstr;

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const char* const kRuta = "/datasnap/rest/TPrestaShopServerMethods/";
const char* const kSi = R"({"result":[true]})";
const char* const kReinicio = "El servicio del Tendalia se reiniciará para liberar memoria.";
// The quiet caller's address, outside every flood's.
const char* const kTranquila = "127.0.0.2";

using testsupport::Esperar;

using TServicio = serviciohijo::TServicioHijo;

// --- the quiet caller ---------------------------------------------------------------

// One call of the quiet caller from its address, on a new connection: plain
// with its head sent in two parts 250 ms apart, as from a caller across a
// slow network (the 250 ms are the caller's, not the server's), or over
// TLS. A call has a minute: far more than any machine needs, so that only
// a call the flood kept from its answer fails.
struct TLlamador {
    uint16_t puerto;
    SSL_CTX* tls = nullptr;
    TRespuesta operator()() const {
        TCanalTranquilo canal(kTranquila, puerto, tls);
        return canal.Llamar(std::string("GET ") + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\nConnection: close\r\n\r\n",
                            milliseconds(60000), tls ? milliseconds(0) : milliseconds(250));
    }
};

bool Respondida(const TRespuesta& r) { return r.fin == TRespuesta::Fin::Respondida && r.estado == 200 && r.Contiene(kSi); }

// A TLS client context of the test's CA.
class TContextoTls {
public:
    explicit TContextoTls(const std::string& ca) : FCtx(SSL_CTX_new(TLS_client_method())) {
        SSL_CTX_load_verify_locations(FCtx, ca.c_str(), nullptr);
        SSL_CTX_set_verify(FCtx, SSL_VERIFY_PEER, nullptr);
    }
    ~TContextoTls() { SSL_CTX_free(FCtx); }
    TContextoTls(const TContextoTls&) = delete;
    TContextoTls& operator=(const TContextoTls&) = delete;
    SSL_CTX* get() const { return FCtx; }

private:
    SSL_CTX* FCtx;
};

// The first flight of a TLS client (its ClientHello), as sent by a client
// that then never goes on.
std::string SaludoTls() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    BIO* entrada = BIO_new(BIO_s_mem());
    BIO* salida = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, entrada, salida);
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl);
    char* datos = nullptr;
    const long n = BIO_get_mem_data(salida, &datos);
    std::string saludo(datos, static_cast<size_t>(std::max(n, 0L)));
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return saludo;
}

// Twenty calls of the quiet caller, 100 ms apart, under the flood: every
// one answered, none refused (503), closed or reset. How long each took
// is no part of the verdict (a slow build or a loaded machine takes
// longer); scripts/bench --inundaciones measures it.
::testing::AssertionResult Atendida(const TLlamador& llamada, const TInundacion& inundacion) {
    int respondidas = 0;
    std::string detalle;
    for (int i = 0; i < 20; ++i) {
        const TRespuesta r = llamada();
        respondidas += Respondida(r);
        detalle += " " + r.Describir();
        if (!Respondida(r)) detalle += "[" + r.texto.substr(0, r.texto.find('\r')) + "]";
        std::this_thread::sleep_for(milliseconds(100));
    }
    if (respondidas == 20) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << respondidas << " of 20 answered:" << detalle << "; the flood "
                                         << inundacion.Aperturas() << " connections opened, " << inundacion.Cierres()
                                         << " closed by the service";
}

// Waits until the service has closed `cierres` of the flood's connections:
// the flood holds every place the service gives it.
::testing::AssertionResult Llena(const TInundacion& inundacion, long cierres) {
    if (Esperar([&] { return inundacion.Cierres() >= cierres; }, milliseconds(120000)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the flood opened " << inundacion.Aperturas() << " connections, "
                                         << inundacion.Cierres() << " closed by the service";
}

// Waits until the quiet caller is answered once: the flood's connections
// have all been opened and have had the time a connection is given before
// it counts as stalled.
::testing::AssertionResult Asentada(const TLlamador& llamada) {
    TRespuesta r;
    if (Esperar([&] { return Respondida(r = llamada()); }, milliseconds(60000))) {
        std::this_thread::sleep_for(milliseconds(100));  // the caller's pace, as between its calls
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the quiet caller is never answered: "
                                         << r.texto.substr(0, r.texto.find('\r'));
}

std::vector<std::string> DiezDirecciones() {
    std::vector<std::string> r;
    for (int i = 10; i < 20; ++i) r.push_back("127.0.0." + std::to_string(i));
    return r;
}

std::string Cabecera(const std::string& metodo) {
    return metodo + " " + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\n";
}

// --- the floods -----------------------------------------------------------------------

// 600 connections from 10 or 100 addresses that send a whole request head
// and then their body a byte a second (8000 bytes announced, or chunked):
// the service, whose methods read no body, refuses each (413) before it
// reads it, and a body that trickles in holds no place.
TEST(InundacionServicio, SlowBodiesDoNotShutOutAQuietCaller) {
    TServicio s;
    ASSERT_NE(s.puerto(), 0) << s.Salida();
    const TLlamador llamada{s.puerto()};
    const std::string cuerpo(8000, 'x');
    struct Caso {
        int direcciones;
        bool trozos;
    };
    for (const Caso c : {Caso{10, false}, Caso{10, true}, Caso{100, false}, Caso{100, true}}) {
        SCOPED_TRACE(std::to_string(c.direcciones) + " addresses, " + (c.trozos ? "chunked" : "Content-Length"));
        TInundacion::TPlan plan;
        plan.desde = c.direcciones == 10 ? DiezDirecciones() : conexionescrudas::Direcciones(c.direcciones);
        plan.conexiones = 600;
        if (c.trozos) {
            plan.inicio = Cabecera("POST") + "Transfer-Encoding: chunked\r\n\r\n";
            plan.goteo = "1f40\r\n" + cuerpo + "\r\n0\r\n\r\n";
        } else {
            plan.inicio = Cabecera("POST") + "Content-Length: 8000\r\n\r\n";
            plan.goteo = cuerpo;
        }
        TInundacion inundacion(s.puerto(), plan);
        ASSERT_TRUE(Llena(inundacion, 300));
        ASSERT_TRUE(Asentada(llamada));
        EXPECT_TRUE(Atendida(llamada, inundacion));
    }
    EXPECT_TRUE(s.EnMarcha()) << s.Salida();
}

// Half-sent request heads, from a few addresses holding many connections
// (2000 from 10) or from one address each at the service's limit (520
// addresses of 127.0.0.0/8, each opened again as soon as it is closed):
// neither shuts out the quiet caller.
TEST(InundacionServicio, HalfSentHeadsFromFewOrManyAddressesDoNotShutOutAQuietCaller) {
    TServicio s;
    ASSERT_NE(s.puerto(), 0) << s.Salida();
    const TLlamador llamada{s.puerto()};
    struct Caso {
        int direcciones;
        int conexiones;
        long cierres;  // closed by the service once it holds its limit
    };
    for (const Caso c : {Caso{10, 2000, 3000}, Caso{520, 520, 16}}) {
        SCOPED_TRACE(std::to_string(c.conexiones) + " connections from " + std::to_string(c.direcciones) +
                     " addresses");
        TInundacion::TPlan plan;
        plan.desde = c.direcciones == 10 ? DiezDirecciones() : conexionescrudas::Direcciones(c.direcciones);
        plan.conexiones = c.conexiones;
        plan.inicio = Cabecera("GET");
        TInundacion inundacion(s.puerto(), plan);
        ASSERT_TRUE(Llena(inundacion, c.cierres));
        ASSERT_TRUE(Asentada(llamada));
        EXPECT_TRUE(Atendida(llamada, inundacion));
    }
    EXPECT_TRUE(s.EnMarcha()) << s.Salida();
}

// With HTTPS on, 2000 connections from 10 addresses that send their
// ClientHello and never go on: the quiet caller's calls are answered, the
// memory watchdog never restarts the service for memory the flood took and
// gave back, and once the flood ends the process's memory is back near its
// start.
TEST(InundacionServicio, TlsHalfHandshakesNeitherShutOutACallerNorKeepTheServicesMemory) {
    // A limit far above what the flood's connections use at once, far below
    // what a process keeping every freed block would hold.
    TServicio s(true, "MaxMem=150\n");
    ASSERT_NE(s.puerto(), 0) << s.Salida();
    const TContextoTls cliente(s.Ca());
    const TLlamador llamada{s.puerto(), cliente.get()};
    const long inicio = s.Memoria();
    long pico = inicio;
    {
        TInundacion::TPlan plan;
        plan.desde = DiezDirecciones();
        plan.conexiones = 2000;
        plan.inicio = SaludoTls();
        ASSERT_FALSE(plan.inicio.empty());
        TInundacion inundacion(s.puerto(), plan);
        ASSERT_TRUE(Llena(inundacion, 5000));
        ASSERT_TRUE(Asentada(llamada));
        EXPECT_TRUE(Atendida(llamada, inundacion));
        // The flood goes on until the service has begun 8000 of its
        // handshakes (half a minute or so).
        ASSERT_TRUE(Esperar(
            [&] {
                pico = std::max(pico, s.Memoria());
                return inundacion.Respondidas() >= 8000 || !s.EnMarcha();
            },
            milliseconds(300000)));
        EXPECT_TRUE(s.EnMarcha()) << s.Salida();
    }
    ASSERT_TRUE(s.EnMarcha()) << s.Salida();
    // The flood's connections are closed: the memory they held comes back.
    const long cerca = inicio + 20000;
    EXPECT_TRUE(Esperar([&] { return s.Memoria() <= cerca; }, milliseconds(30000)))
        << "from " << inicio << " kB, up to " << pico << " kB during the flood, " << s.Memoria() << " kB after it";
    EXPECT_EQ(s.Veces(kReinicio), 0);
    EXPECT_TRUE(Respondida(llamada()));
    EXPECT_EQ(s.Detener(), 0) << s.Salida();
}

// --- refused calls --------------------------------------------------------------------

// Without a server key (the default) a thousand order calls with an id
// that is not a number leave, in each log, the first refusal of the minute
// and one record with the count of the others, not a record each.
TEST(InundacionRegistro, NonNumericOrderIdsWithoutAKeyGiveOneRecordAndACount) {
    TServicio s;
    ASSERT_NE(s.puerto(), 0) << s.Salida();
    const auto inicio = Reloj::now();
    for (int i = 0; i < 1000; ++i) {
        const int fd = Conectar("127.0.0.3", s.puerto());
        ASSERT_GE(fd, 0);
        EnviarTodo(fd, std::string("GET ") + kRuta + "RecibirPedido/abc" + std::to_string(i) +
                           " HTTP/1.1\r\nHost: tienda\r\nConnection: close\r\n\r\n");
        const std::string r = LeerHastaCierre(fd, milliseconds(10000));
        close(fd);
        ASSERT_THAT(r, HasSubstr("HTTP/1.1 400 ")) << "call " << i;
    }
    // The minutes the calls took (one on any machine but a very slow one).
    const long minutos = static_cast<long>(std::chrono::duration_cast<std::chrono::minutes>(Reloj::now() - inicio).count()) + 1;
    ASSERT_EQ(s.Detener(), 0) << s.Salida();
    const std::string primera = "Error al recibir pedido abc";
    const std::string cuenta = "Se han rechazado ";
    for (const auto& log : {s.Log(), s.LogUsuario()}) {
        long registros = 0, contadas = 0, resumenes = 0;
        for (const auto& r : log) {
            if (r.mensaje.rfind(primera, 0) == 0) {
                ++registros;
                EXPECT_EQ(r, (TRegistro{0, "RecibirPedido", "-", r.mensaje}));
                EXPECT_THAT(r.mensaje, HasSubstr(":El identificador del pedido debe ser un número"));
            } else if (r.mensaje.rfind(cuenta, 0) == 0 && r.mensaje.find("identificador") != std::string::npos) {
                ++resumenes;
                EXPECT_EQ(r, (TRegistro{0, "RecibirPedido", "-", r.mensaje}));
                EXPECT_THAT(r.mensaje, HasSubstr(" llamadas más en ese minuto con un identificador de pedido no "
                                                 "válido (la última, con abc"));
                contadas += std::stol(r.mensaje.substr(cuenta.size()));
            }
        }
        EXPECT_GE(registros, 1);
        EXPECT_LE(registros, minutos);
        EXPECT_LE(resumenes, registros);
        EXPECT_EQ(registros + contadas, 1000);
    }
}

}  // namespace inundacionservicio
