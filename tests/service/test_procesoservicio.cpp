// The program ShopSyncSvc itself, started as a child process on the test's
// machine (its known folders, embedded databases reached through the path
// map): signals sent to it while it starts up, and calls from outside that
// try to shut its server methods out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/ConexionesCrudas.h"
#include "tests/service/IniSesion.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/Espera.h"
#include "tests/support/Proceso.h"

// A namespace of its own: the folder's test files are compiled together.
namespace procesoservicio {

using avisos::Mensajes;
using avisos::Registros;
using avisos::TRegistro;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const char* const kDetenido = "Tendalia se ha detenido";
const char* const kIniciado = "Tendalia se ha iniciado en el puerto ";
const char* const kConectado = "/datasnap/rest/TPrestaShopServerMethods/Conectado";

using testsupport::Esperar;

// A machine for the service: the system database, no ERP database and no
// shop kind (no job does anything), the server methods on a free port of
// 127.0.0.1.
struct Maquina {
    explicit Maquina(bool conSistema = true) {
        inst.Ini(instalacion::IniConBases("", conSistema ? sistema.carpeta : sistema.carpeta + "/no-existe",
                                          "[Ecommerce]\nCMS=2\n[DataSnap Server]\nDireccion=127.0.0.1\nHttpPort=0\n"));
        inst.IniERP("QUIL", instalacion::kIniERP);
    }
    std::vector<TRegistro> Log() const { return Registros(inst.Log()); }
    int Veces(const std::string& mensaje) const {
        int n = 0;
        for (const auto& r : Log()) n += r.mensaje == mensaje;
        return n;
    }
    // The port the service logged at its start; 0 before.
    uint16_t Puerto() const {
        for (const auto& r : Log())
            if (r.mensaje.rfind(kIniciado, 0) == 0) return static_cast<uint16_t>(std::stoi(r.mensaje.substr(std::string(kIniciado).size())));
        return 0;
    }

    instalacion::TInstalacion inst;
    instalacion::TBDSistema sistema;
};

// ShopSyncSvc as a child process, with the test's environment.
class TServicio {
public:
    // `bloqueadas`: the child starts with the four signals blocked, as a
    // signal sent while the program is still being loaded (before any code
    // of it runs, when no program can take it) stays pending until the
    // program takes it. `retardo`: its start-up slowed on purpose.
    TServicio(const std::vector<std::string>& argumentos, bool bloqueadas, milliseconds retardo)
        : FProceso(Argumentos(argumentos), {"SHOPBRIDGE_TEST_START_DELAY_MS=" + std::to_string(retardo.count())},
                   Senales(bloqueadas)) {}

    bool Iniciado() const { return FProceso.Iniciado(); }
    // Sends the signal `tras` after the child shows that it holds the four
    // signals (see SenalesRetenidas); a failure when it never does.
    ::testing::AssertionResult Senal(int senal, milliseconds tras) {
        const auto retenidas = SenalesRetenidasDesde();
        if (!retenidas) return ::testing::AssertionFailure() << "the signals are never held:\n" << Salida();
        std::this_thread::sleep_until(*retenidas + tras);
        FProceso.Senal(senal);
        return ::testing::AssertionSuccess();
    }
    void Senal(int senal) { FProceso.Senal(senal); }
    // Waits for the end; the program's exit code, or a failure saying how it
    // ended otherwise (killed by a signal, still running after `tope`).
    // `tope` only bounds a program that hangs.
    ::testing::AssertionResult Termina(int codigo, seconds tope = seconds(120)) {
        if (!Iniciado()) return ::testing::AssertionFailure() << "cannot start ShopSyncSvc: " << FProceso.Error();
        if (!FProceso.Terminado(tope)) {
            FProceso.Matar();
            FProceso.Esperar();
            return ::testing::AssertionFailure() << "still running after " << tope.count() << " s:\n" << Salida();
        }
        const int estado = FProceso.Estado();
        if (WIFSIGNALED(estado))
            return ::testing::AssertionFailure() << "killed by signal " << WTERMSIG(estado) << ":\n" << Salida();
        if (WEXITSTATUS(estado) != codigo)
            return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(estado) << ":\n" << Salida();
        return ::testing::AssertionSuccess();
    }
    std::string Salida() const { return FProceso.Salida(); }

private:
    // The moment the child is seen holding the four signals: at once for a
    // child started with them held, once its first line has run otherwise.
    // Until then it is still being loaded, and a signal would end it as it
    // ends any program; the loader takes as long as the machine makes it.
    // Empty when the child ends first or never holds them.
    std::optional<Reloj::time_point> SenalesRetenidasDesde() {
        if (Esperar([this] { return SenalesRetenidas(FProceso.Pid()) || FProceso.Terminado(milliseconds(0)); },
                    milliseconds(120000)) &&
            !FProceso.Acabado() &&
            SenalesRetenidas(FProceso.Pid()))
            return Reloj::now();
        return std::nullopt;
    }
    // The signal mask of the process's main thread, as /proc shows it, holds
    // the stop, interrupt, pause and continue signals.
    static bool SenalesRetenidas(pid_t pid) {
        std::ifstream estado("/proc/" + std::to_string(pid) + "/status");
        for (std::string linea; std::getline(estado, linea);) {
            if (linea.rfind("SigBlk:", 0) != 0) continue;
            const unsigned long long mascara = std::stoull(linea.substr(7), nullptr, 16);
            for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2})
                if (((mascara >> (s - 1)) & 1) == 0) return false;
            return true;
        }
        return false;
    }
    static testsupport::TProceso::Opciones Senales(bool bloqueadas) {
        testsupport::TProceso::Opciones o;
        o.senales = {SIGTERM, SIGINT, SIGUSR1, SIGUSR2};
        o.senalesBloqueadas = bloqueadas;
        return o;
    }
    static std::vector<std::string> Argumentos(const std::vector<std::string>& argumentos) {
        std::vector<std::string> args = {SHOPBRIDGE_SVC_EXE};
        args.insert(args.end(), argumentos.begin(), argumentos.end());
        return args;
    }

    testsupport::TProceso FProceso;
};

// --- raw connections ----------------------------------------------------------------

using conexionescrudas::Conectar;
using conexionescrudas::EnviarTodo;
using conexionescrudas::LeerHastaCierre;

// Conectado as a plain request from `desde`; the answer, empty when none.
// `latencia`: the request line goes at once, the rest of the head after
// it, as from a caller across a slow network.
// `enviado`, when given, receives the moment the whole request was sent.
std::string Conectado(const std::string& desde, uint16_t puerto, milliseconds tope = milliseconds(5000),
                      milliseconds latencia = milliseconds(0), Reloj::time_point* enviado = nullptr) {
    const int fd = Conectar(desde, puerto);
    if (fd < 0) return {};
    EnviarTodo(fd, std::string("GET ") + kConectado + " HTTP/1.1\r\n");
    if (latencia.count() > 0) std::this_thread::sleep_for(latencia);
    EnviarTodo(fd, "Host: tienda\r\nConnection: close\r\n\r\n");
    if (enviado) *enviado = Reloj::now();
    const std::string r = LeerHastaCierre(fd, tope);
    close(fd);
    return r;
}

// A service running on its machine, its server methods answering.
struct ServicioEnMarcha {
    ServicioEnMarcha() : servicio({}, false, milliseconds(0)) {
        if (!Esperar([this] { return m.Puerto() != 0; }, milliseconds(60000))) return;
        puerto = m.Puerto();
    }
    ~ServicioEnMarcha() {
        servicio.Senal(SIGTERM);
        EXPECT_TRUE(servicio.Termina(0));
    }
    Maquina m;
    TServicio servicio;
    uint16_t puerto = 0;
};

// A stop, a pause or a continue asked at any moment of the start-up (before
// the program has taken anything, while it builds its data module) never
// kills the service: a stop ends it with code 0 and its line and starts
// nothing; a pause holds the server methods from their start until the
// continue; a continue is harmless. A run of --once takes them as well.
TEST(ProcesoServicio, SignalsDuringTheStartUpNeverKillTheService) {
    const milliseconds retardo(700);
    struct Caso {
        int senal;
        int tras;  // ms after the start
        bool unaVez;
    };
    std::vector<Caso> casos;
    for (bool unaVez : {false, true})
        for (int senal : {SIGUSR1, SIGUSR2, SIGTERM})
            for (int tras : {0, 10, 300}) casos.push_back({senal, tras, unaVez});
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(strsignal(c.senal)) + " at " + std::to_string(c.tras) + " ms" +
                     (c.unaVez ? " (--once)" : ""));
        Maquina m;
        // A signal while the program is still being loaded (before its first
        // line, when no program can take one) would end it. The early ones
        // find the child started with them held, as a signal sent then waits
        // until the program takes it; the late one is sent once the program
        // holds them itself. Each goes at its delay from then.
        TServicio s(c.unaVez ? std::vector<std::string>{"--once"} : std::vector<std::string>{}, c.tras < 300, retardo);
        ASSERT_TRUE(s.Iniciado());
        ASSERT_TRUE(s.Senal(c.senal, milliseconds(c.tras)));
        if (c.senal == SIGTERM) {
            EXPECT_TRUE(s.Termina(0));
            EXPECT_EQ(m.Veces(kDetenido), 1);
            EXPECT_EQ(m.Puerto(), 0);  // nothing started after the stop
            continue;
        }
        if (c.unaVez) {
            EXPECT_TRUE(s.Termina(0));
            EXPECT_EQ(m.Veces(kDetenido), 1);
            continue;
        }
        ASSERT_TRUE(Esperar([&m] { return m.Puerto() != 0; }, milliseconds(60000))) << s.Salida();
        const uint16_t puerto = m.Puerto();
        if (c.senal == SIGUSR1) {
            // Paused before its start: the server methods do not answer
            // until the continue.
            std::this_thread::sleep_for(milliseconds(200));
            EXPECT_EQ(Conectado("127.0.0.1", puerto, milliseconds(1000)), "");
            s.Senal(SIGUSR2);
        }
        EXPECT_TRUE(Esperar([puerto] { return !Conectado("127.0.0.1", puerto).empty(); }, milliseconds(60000)));
        EXPECT_THAT(Conectado("127.0.0.1", puerto, milliseconds(60000)), HasSubstr(R"({"result":[true]})"));
        s.Senal(SIGTERM);
        EXPECT_TRUE(s.Termina(0));
        EXPECT_EQ(m.Veces(kDetenido), 1);
        // The start's lines carry "Servicio" in their database column.
        const auto log = m.Log();
        EXPECT_THAT(log, Contains(TRegistro{2, "Sistema", "Servicio", "Iniciando servicio Tendalia en el puerto 0"}));
        EXPECT_THAT(log, Contains(TRegistro{2, "Sistema", "Servicio", kIniciado + std::to_string(puerto)}));
    }
}

// A stop while the service waits for its system database ends it at once,
// cleanly, and says so.
TEST(ProcesoServicio, AStopDuringTheStartUpRetriesEndsCleanly) {
    Maquina m(false);
    TServicio s({}, false, milliseconds(0));
    ASSERT_TRUE(s.Iniciado());
    const std::string reintento = "Error conectando con base de datos de sistema. Reintentando...";
    ASSERT_TRUE(Esperar([&] { return m.Veces(reintento) == 1; }, milliseconds(60000))) << s.Salida();
    s.Senal(SIGTERM);
    EXPECT_TRUE(s.Termina(0));
    EXPECT_EQ(m.Veces(kDetenido), 1);
    EXPECT_THAT(m.Log(), Contains(TRegistro{2, "Sistema", "Servicio", reintento}));
}

// A chunked body far over the limit is answered 413 every time, with or
// without "Expect: 100-continue": a client that sends its whole body before
// it reads the answer (as most do) reads the status, never a reset in its
// place.
TEST(ProcesoServicio, AnOversizedChunkedBodyGetsItsStatusEveryTime) {
    ServicioEnMarcha s;
    ASSERT_NE(s.puerto, 0) << s.servicio.Salida();
    const std::string trozo = [] {
        const std::string datos(65536, 'x');
        return "10000\r\n" + datos + "\r\n";
    }();
    for (bool esperar : {false, true})
        for (int intento = 0; intento < 10; ++intento) {
            SCOPED_TRACE(std::string(esperar ? "with" : "without") + " Expect, try " + std::to_string(intento));
            const int fd = Conectar("127.0.0.1", s.puerto);
            ASSERT_GE(fd, 0);
            std::string cabecera = std::string("POST ") + kConectado +
                                   " HTTP/1.1\r\nHost: tienda\r\nContent-Type: application/octet-stream\r\n"
                                   "Transfer-Encoding: chunked\r\n";
            if (esperar) cabecera += "Expect: 100-continue\r\n";
            ASSERT_TRUE(EnviarTodo(fd, cabecera + "\r\n"));
            std::string leido;
            if (esperar) {
                // The client waits for the go-ahead, then sends.
                char b[256];
                pollfd p{fd, POLLIN, 0};
                ASSERT_EQ(poll(&p, 1, 60000), 1);
                const ssize_t n = recv(fd, b, sizeof b, 0);
                ASSERT_GT(n, 0);
                leido.assign(b, static_cast<size_t>(n));
                EXPECT_THAT(leido, StartsWith("HTTP/1.1 100 "));
            }
            // 60 MB, then the answer.
            bool enviado = true;
            for (int i = 0; i < 60 * 16 && enviado; ++i) enviado = EnviarTodo(fd, trozo);
            if (enviado) enviado = EnviarTodo(fd, "0\r\n\r\n");
            const int error = errno;
            leido += LeerHastaCierre(fd, milliseconds(60000));
            close(fd);
            EXPECT_TRUE(enviado) << std::strerror(error);
            EXPECT_THAT(leido, HasSubstr("HTTP/1.1 413 "));
        }
    EXPECT_THAT(Conectado("127.0.0.1", s.puerto), HasSubstr(R"({"result":[true]})"));
}

// The installation leaves its record in the service's log.
TEST(ProcesoServicio, TheInstallationIsLogged) {
    Maquina m;
    TServicio s({"--install"}, false, milliseconds(0));
    EXPECT_TRUE(s.Termina(0));
    EXPECT_THAT(m.Log(), Contains(TRegistro{2, "Sistema", "-", "ServiceAfterInstall"}));
}

}  // namespace procesoservicio
