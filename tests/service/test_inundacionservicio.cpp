// The program ShopSyncSvc itself, started as a child process on the test's
// machine, under floods of connections that try to hold every place of its
// server methods: a caller from a quiet address is still answered, the
// memory a flood took comes back, and a flood of refused calls leaves a
// record a minute.
//
// The floods run alone (the ctest entry of suite InundacionServicio is
// RUN_SERIAL): they load the machine's cores themselves. What a quiet caller
// may take under a flood is measured against the same caller's time on the
// same machine before the flood.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/ConexionesCrudas.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/Espera.h"
#include "tests/support/ErpDatabase.h"
#include "tests/support/Proceso.h"
#include "tests/support/TestPki.h"

// A namespace of its own: the folder's test files are compiled together.
namespace inundacionservicio {

using avisos::Registros;
using avisos::TRegistro;
using conexionescrudas::Conectar;
using conexionescrudas::EnviarTodo;
using conexionescrudas::LeerHastaCierre;
using conexionescrudas::TInundacion;
using ::testing::HasSubstr;

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const char* const kIniciado = "Tendalia se ha iniciado en el puerto ";
const char* const kRuta = "/datasnap/rest/TPrestaShopServerMethods/";
const char* const kSi = R"({"result":[true]})";
const char* const kReinicio = "El servicio del Tendalia se reiniciará para liberar memoria.";
// The quiet caller's address, outside every flood's.
const char* const kTranquila = "127.0.0.2";

using testsupport::Esperar;

long long Ms(Reloj::duration d) { return std::chrono::duration_cast<milliseconds>(d).count(); }

// ShopSyncSvc on a machine of its own: the system database, no ERP database
// and no shop kind (no job does anything), its server methods on a free
// port of 127.0.0.1, over HTTPS with a certificate of the test's CA when
// asked; `ajustes`: more keys of section "DataSnap Server".
class TServicio {
public:
    explicit TServicio(bool https = false, const std::string& ajustes = "") {
        std::string servidor = "[DataSnap Server]\nDireccion=127.0.0.1\nHttpPort=0\n" + ajustes;
        if (https) {
            FPki = std::make_unique<testsupport::TestPki>();
            FCertificados = testsupport::NewTempPath("-certificados");
            std::filesystem::create_directories(FCertificados);
            std::filesystem::copy_file(FPki->serverCert, FCertificados + "/server.crt");
            std::filesystem::copy_file(FPki->serverKey, FCertificados + "/server.key");
            chmod((FCertificados + "/server.key").c_str(), 0600);
            servidor += "Habilitar https=1\nHttpsPort=0\nCarpeta certificados=" + FCertificados + "\n";
        }
        FInst.Ini(instalacion::IniConBases("", FSistema.carpeta, "[Ecommerce]\nCMS=2\n" + servidor));
        FInst.IniERP("QUIL", instalacion::kIniERP);
        FProceso = std::make_unique<testsupport::TProceso>(std::vector<std::string>{SHOPBRIDGE_SVC_EXE},
                                                            std::vector<std::string>{});
        Esperar([this] { return Puerto() != 0 || FProceso->Terminado(milliseconds(0)); }, milliseconds(60000));
        FPuerto = Puerto();
    }
    ~TServicio() {
        FProceso->Senal(SIGTERM);
        EXPECT_TRUE(FProceso->Terminado(milliseconds(60000))) << Salida();
        EXPECT_EQ(FProceso->Codigo(), 0) << Salida();
    }

    // The port the service logged at its start; 0 before.
    uint16_t Puerto() const {
        for (const auto& r : Log())
            if (r.mensaje.rfind(kIniciado, 0) == 0)
                return static_cast<uint16_t>(std::stoi(r.mensaje.substr(std::string(kIniciado).size())));
        return 0;
    }
    uint16_t puerto() const { return FPuerto; }
    std::vector<TRegistro> Log() const { return Registros(FInst.Log()); }
    std::vector<TRegistro> LogUsuario() const { return Registros(FInst.LogUsuario()); }
    int Veces(const std::string& mensaje) const {
        int n = 0;
        for (const auto& r : Log()) n += r.mensaje == mensaje;
        return n;
    }
    bool EnMarcha() { return !FProceso->Terminado(milliseconds(0)); }
    // Stops the service and waits for its end: its exit code.
    int Detener() {
        FProceso->Senal(SIGTERM);
        if (!FProceso->Terminado(milliseconds(60000))) return -1;
        return FProceso->Codigo();
    }
    // The process's private memory in kB, as its watchdog reads it
    // (RssAnon + VmSwap).
    long Memoria() const {
        std::ifstream in("/proc/" + std::to_string(FProceso->Pid()) + "/status");
        std::string linea;
        long kb = 0;
        while (std::getline(in, linea))
            if (linea.rfind("RssAnon:", 0) == 0 || linea.rfind("VmSwap:", 0) == 0)
                kb += std::stol(linea.substr(linea.find(':') + 1));
        return kb;
    }
    std::string Salida() const { return FProceso->Salida(); }
    const std::string& Ca() const { return FPki->caCert; }

private:
    std::unique_ptr<testsupport::TestPki> FPki;
    std::string FCertificados;
    instalacion::TInstalacion FInst;
    instalacion::TBDSistema FSistema;
    std::unique_ptr<testsupport::TProceso> FProceso;
    uint16_t FPuerto = 0;
};

// --- the quiet caller ---------------------------------------------------------------

// One call of the quiet caller: whether it was answered, and how long after
// its request's last byte (over TLS, after its connection was opened: the
// handshake is part of its wait).
struct TLlamada {
    bool respondida = false;
    Reloj::duration espera{};
    std::string texto;
};

// Conectado as a plain request from the quiet address, its head sent in
// two parts 250 ms apart, as from a caller across a slow network (the
// 250 ms are the caller's, not the server's).
TLlamada ConectadoLento(uint16_t puerto) {
    TLlamada r;
    const int fd = Conectar(kTranquila, puerto);
    if (fd < 0) return r;
    EnviarTodo(fd, std::string("GET ") + kRuta + "Conectado HTTP/1.1\r\n");
    std::this_thread::sleep_for(milliseconds(250));
    EnviarTodo(fd, "Host: tienda\r\nConnection: close\r\n\r\n");
    const auto enviado = Reloj::now();
    r.texto = LeerHastaCierre(fd, milliseconds(10000));
    r.espera = Reloj::now() - enviado;
    close(fd);
    r.respondida = r.texto.find(kSi) != std::string::npos;
    return r;
}

// A TLS client of the test's CA.
class TClienteTls {
public:
    explicit TClienteTls(const std::string& ca) : FCtx(SSL_CTX_new(TLS_client_method())) {
        SSL_CTX_load_verify_locations(FCtx, ca.c_str(), nullptr);
        SSL_CTX_set_verify(FCtx, SSL_VERIFY_PEER, nullptr);
    }
    ~TClienteTls() { SSL_CTX_free(FCtx); }
    TClienteTls(const TClienteTls&) = delete;
    TClienteTls& operator=(const TClienteTls&) = delete;

    // Conectado over HTTPS from the quiet address.
    TLlamada Conectado(uint16_t puerto) {
        TLlamada r;
        const auto inicio = Reloj::now();
        const int fd = Conectar(kTranquila, puerto);
        if (fd < 0) return r;
        timeval tope{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tope, sizeof tope);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tope, sizeof tope);
        SSL* ssl = SSL_new(FCtx);
        SSL_set_fd(ssl, fd);
        SSL_set1_host(ssl, "127.0.0.1");
        if (SSL_connect(ssl) == 1) {
            const std::string peticion =
                std::string("GET ") + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\nConnection: close\r\n\r\n";
            if (SSL_write(ssl, peticion.data(), static_cast<int>(peticion.size())) > 0) {
                char trozo[4096];
                int n;
                while ((n = SSL_read(ssl, trozo, sizeof trozo)) > 0) r.texto.append(trozo, static_cast<size_t>(n));
            }
        }
        r.espera = Reloj::now() - inicio;
        SSL_free(ssl);
        close(fd);
        r.respondida = r.texto.find(kSi) != std::string::npos;
        return r;
    }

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

// What the quiet caller may take under a flood: a second, or twenty times
// its own quiet time on this machine when that is longer (a slow build,
// a loaded machine).
struct TTope {
    milliseconds tope{1000};
    long long tranquila = 0;  // ms, the median of the quiet calls
};

TTope Medir(const std::function<TLlamada()>& llamada) {
    std::vector<long long> ms;
    for (int i = 0; i < 5; ++i) {
        const TLlamada r = llamada();
        EXPECT_TRUE(r.respondida) << "quiet call " << i << ": " << r.texto;
        ms.push_back(Ms(r.espera));
    }
    std::sort(ms.begin(), ms.end());
    TTope t;
    t.tranquila = ms[ms.size() / 2];
    t.tope = std::max(milliseconds(1000), milliseconds(20 * t.tranquila));
    return t;
}

// Twenty calls of the quiet caller, 100 ms apart; at least 18 answered
// within the bound.
::testing::AssertionResult Atendida(const std::function<TLlamada()>& llamada, const TTope& tope,
                                    const TInundacion& inundacion) {
    int dentro = 0;
    std::string detalle;
    for (int i = 0; i < 20; ++i) {
        const TLlamada r = llamada();
        const bool bien = r.respondida && r.espera <= tope.tope;
        dentro += bien;
        detalle += " " + std::string(r.respondida ? "" : "unanswered:") + std::to_string(Ms(r.espera)) + "ms";
        if (!r.respondida) detalle += "[" + r.texto.substr(0, r.texto.find('\r')) + "]";
        std::this_thread::sleep_for(milliseconds(100));
    }
    if (dentro >= 18) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << dentro << " of 20 answered within " << tope.tope.count()
                                         << " ms (quiet: " << tope.tranquila << " ms):" << detalle << "; the flood "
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
::testing::AssertionResult Asentada(const std::function<TLlamada()>& llamada) {
    TLlamada r;
    if (Esperar([&] { return (r = llamada()).respondida; }, milliseconds(60000))) return ::testing::AssertionSuccess();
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
// a connection whose body has stalled makes room for the quiet caller as
// one that has not sent its head does.
TEST(InundacionServicio, SlowBodiesDoNotShutOutAQuietCaller) {
    TServicio s;
    ASSERT_NE(s.puerto(), 0) << s.Salida();
    const auto llamada = [&] { return ConectadoLento(s.puerto()); };
    const TTope tope = Medir(llamada);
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
        EXPECT_TRUE(Atendida(llamada, tope, inundacion));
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
    const auto llamada = [&] { return ConectadoLento(s.puerto()); };
    const TTope tope = Medir(llamada);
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
        EXPECT_TRUE(Atendida(llamada, tope, inundacion));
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
    TClienteTls cliente(s.Ca());
    const auto llamada = [&] { return cliente.Conectado(s.puerto()); };
    const TTope tope = Medir(llamada);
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
        EXPECT_TRUE(Atendida(llamada, tope, inundacion));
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
    EXPECT_TRUE(cliente.Conectado(s.puerto()).respondida);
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
            } else if (r.mensaje.rfind(cuenta, 0) == 0 && r.mensaje.find("número") != std::string::npos) {
                ++resumenes;
                EXPECT_EQ(r, (TRegistro{0, "RecibirPedido", "-", r.mensaje}));
                EXPECT_THAT(r.mensaje, HasSubstr(" llamadas más en ese minuto con un identificador de pedido que no es "
                                                 "un número (la última, con abc"));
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
