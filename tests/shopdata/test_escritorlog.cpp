#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"
#include "shopdata/EscritorLog.h"
#include "tests/shopdata/Instalacion.h"

namespace fs = std::filesystem;

namespace {

const rtl::TDateTime k3Marzo = rtl::EncodeDateTime(2024, 3, 3, 23, 59, 58);

std::string Relleno(const std::string& texto) { return texto + std::string(498 - texto.size(), ' ') + "\r\n"; }

TEST(EscritorLog, RecordLayout) {
    struct Case {
        uint8_t nivel;
        std::string usuario, bbdd, mensaje;
        std::string registro;
    } cases[] = {
        {2, "Sistema", "-", "Conectado", Relleno("03/03/2024 23:59:58, 2, Sistema, -, Conectado")},
        {0, "Sistema", "-", "", Relleno("03/03/2024 23:59:58, 0, Sistema, -, ")},
        {1, " \tImportar\r\n", "  -  ", "  con blancos  ", Relleno("03/03/2024 23:59:58, 1, Importar, -, con blancos")},
        {7, "Sistema", "-", "nivel sin comprobar", Relleno("03/03/2024 23:59:58, 7, Sistema, -, nivel sin comprobar")},
        // A message of several lines (a database error's) stays one record of one line.
        {3, "Sistema", "-", "línea 1\nlínea 2, añadida",
         Relleno("03/03/2024 23:59:58, 3, Sistema, -, l\xEDnea 1 l\xEDnea 2, a\xF1" "adida")},
        {0, "Sistema", "-", "Error: lock conflict\r\n-concurrent update\r\n-At block line: 3\tcol 5",
         Relleno("03/03/2024 23:59:58, 0, Sistema, -, Error: lock conflict  -concurrent update  -At block line: 3 col 5")},
        {3, "Sistema", "-", "€ y 中", Relleno("03/03/2024 23:59:58, 3, Sistema, -, \x80 y ?")},
    };
    for (const auto& c : cases) {
        const std::string r = TEscritorLog::Registro(k3Marzo, c.nivel, c.usuario, c.bbdd, c.mensaje);
        EXPECT_EQ(r.size(), 500u);
        EXPECT_EQ(r, c.registro) << c.mensaje;
    }
    // A message of 600 characters is cut after byte 498.
    const std::string largo(600, 'x');
    const std::string r = TEscritorLog::Registro(k3Marzo, 2, "Sistema", "-", largo);
    const std::string cabeza = "03/03/2024 23:59:58, 2, Sistema, -, ";
    EXPECT_EQ(r, cabeza + std::string(498 - cabeza.size(), 'x') + "\r\n");
    // Accented letters take one byte each, so the cut counts characters.
    const std::string acentos = TEscritorLog::Registro(k3Marzo, 2, "Sistema", "-", [] {
        std::string m;
        for (int i = 0; i < 470; ++i) m += "ñ";
        return m;
    }());
    EXPECT_EQ(acentos, cabeza + std::string(498 - cabeza.size(), '\xF1') + "\r\n");
}

// Runs `trabajo` in a child process (another program) that starts when
// Empezar is called; Esperar gives its exit code.
class OtroPrograma {
public:
    explicit OtroPrograma(const std::function<void()>& trabajo) {
        if (::pipe(salida_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(salida_[1]);
            char c;
            int codigo = ::read(salida_[0], &c, 1) == 1 ? 0 : 3;
            if (codigo == 0) trabajo();
            ::_exit(codigo);
        }
        ::close(salida_[0]);
    }
    bool Lanzado() const { return pid_ > 0; }
    void Empezar() {
        if (::write(salida_[1], "x", 1) != 1) ADD_FAILURE() << "the child did not start";
        ::close(salida_[1]);
    }
    int Esperar() {
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

private:
    int salida_[2] = {-1, -1};
    pid_t pid_ = -1;
};

bool Utf8Valido(const std::string& texto) {
    for (size_t i = 0; i < texto.size();) {
        const auto c = static_cast<unsigned char>(texto[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > texto.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(texto[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

// Splits a log into its records; a tail that is not a whole record is
// returned as a record of its own, so that the test sees it.
std::vector<std::string> Trocear(const std::string& log) {
    std::vector<std::string> r;
    for (size_t i = 0; i < log.size(); i += 500) r.push_back(log.substr(i, 500));
    return r;
}

class EscritorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        carpeta_ = testsupport::NewTempPath("-log");
        instalacion::Escribir(carpeta_ + "/QSYN.log", "previo");
        instalacion::Escribir(carpeta_ + "/user_QSYN.log", "previo");
    }
    std::string App() const { return instalacion::Leer(carpeta_ + "/QSYN.log"); }
    std::string Usuario() const { return instalacion::Leer(carpeta_ + "/user_QSYN.log"); }
    std::string carpeta_;
};

TEST_F(EscritorLogTest, OpeningKeepsTheApplicationLogAndEmptiesTheUserLog) {
    fs::remove_all(carpeta_);
    instalacion::Escribir(carpeta_ + "/QSYN.log", "previo");
    TEscritorLog w(false);
    w.Abrir(carpeta_ + "/nuevo/Log", "QSYN");  // a missing folder is created
    EXPECT_TRUE(fs::exists(carpeta_ + "/nuevo/Log/QSYN.log"));
    EXPECT_TRUE(fs::exists(carpeta_ + "/nuevo/Log/user_QSYN.log"));
    TEscritorLog w2(false);
    w2.Abrir(carpeta_, "QSYN");
    EXPECT_EQ(App(), "previo");
    EXPECT_EQ(Usuario(), "");
}

TEST_F(EscritorLogTest, UnusableFolderDoesNotRaise) {
    instalacion::Escribir(carpeta_ + "/fichero", "x");
    TEscritorLog w(true);
    w.Abrir(carpeta_ + "/fichero/Log", "QSYN");
    w.EscribirLog(0, true, "Sistema", "-", "se pierde");
    SUCCEED();
}

TEST_F(EscritorLogTest, DesktopWriterNeverRollsOver) {
    TEscritorLog w(false);
    w.Abrir(carpeta_, "QSYN");
    w.SetLimite(600);
    for (int i = 0; i < 4; ++i) w.EscribirLog(2, true, "Sistema", "-", "registro");
    EXPECT_EQ(App().size(), 6u + 2000u);
    EXPECT_EQ(Usuario().size(), 2000u);
    EXPECT_FALSE(fs::exists(carpeta_ + "/QSYN_03032024.log"));
}

TEST_F(EscritorLogTest, ServiceRollsOverAboveTheLimit) {
    fs::remove(carpeta_ + "/QSYN.log");
    TEscritorLog w(true);
    w.Abrir(carpeta_, "QSYN");
    w.SetLimite(1000);
    w.SetReloj([] { return k3Marzo; });
    auto escribir = [&](const std::string& m, bool usuario = false) { w.EscribirLog(2, usuario, "Sistema", "-", m); };
    escribir("uno");
    escribir("dos");
    EXPECT_EQ(App().size(), 1000u);  // exactly at the limit: no rollover
    escribir("tres");
    EXPECT_EQ(App().size(), 1500u);  // now above it: the next record rolls over
    escribir("cuatro");
    const std::string copia = carpeta_ + "/QSYN_03032024.log";
    ASSERT_TRUE(fs::exists(copia));
    const std::string copiado = instalacion::Leer(copia);
    EXPECT_EQ(copiado.size(), 1500u);
    EXPECT_NE(copiado.find("tres"), std::string::npos);
    const std::string aviso = "Se ha realizado una copia del fichero de log";
    EXPECT_EQ(App(), Relleno("03/03/2024 23:59:58, 2, Sistema, " + aviso + ", " + aviso) +
                         Relleno("03/03/2024 23:59:58, 2, Sistema, -, cuatro"));
    // A second and a third rollover of the same day keep every copy: no
    // record of the day is lost.
    escribir("cinco");
    escribir("seis");
    escribir("siete");
    escribir("ocho");
    EXPECT_NE(instalacion::Leer(copia).find("tres"), std::string::npos);
    const std::string segunda = instalacion::Leer(carpeta_ + "/QSYN_03032024_2.log");
    EXPECT_NE(segunda.find("cinco"), std::string::npos);
    EXPECT_EQ(segunda.find("tres"), std::string::npos);
    const std::string tercera = instalacion::Leer(carpeta_ + "/QSYN_03032024_3.log");
    EXPECT_NE(tercera.find("siete"), std::string::npos);
    EXPECT_NE(App().find("ocho"), std::string::npos);
}

TEST_F(EscritorLogTest, ServiceEmptiesTheUserLogOnlyWhenARecordGoesThere) {
    TEscritorLog w(true);
    w.Abrir(carpeta_, "QSYN");
    w.SetLimite(1000);
    for (int i = 0; i < 3; ++i) w.EscribirLog(2, true, "Sistema", "-", "u" + std::to_string(i));
    EXPECT_EQ(Usuario().size(), 1500u);
    w.EscribirLog(2, false, "Sistema", "-", "solo aplicación");
    EXPECT_EQ(Usuario().size(), 1500u);
    w.EscribirLog(2, true, "Sistema", "-", "tras vaciar");
    EXPECT_EQ(Usuario().size(), 500u);
    EXPECT_NE(Usuario().find("tras vaciar"), std::string::npos);
}

TEST_F(EscritorLogTest, FailedCopyKeepsTheLogGrowingAndTriesAgain) {
    fs::remove(carpeta_ + "/QSYN.log");
    TEscritorLog w(true);
    w.Abrir(carpeta_, "QSYN");
    w.SetLimite(600);
    w.SetReloj([] { return k3Marzo; });
    // The copy's name is a link to nowhere: the name looks free, but the copy
    // cannot be created there.
    fs::create_symlink(carpeta_ + "/no-existe/destino", carpeta_ + "/QSYN_03032024.log");
    for (int i = 0; i < 3; ++i) w.EscribirLog(2, false, "Sistema", "-", "r" + std::to_string(i));
    EXPECT_EQ(App().size(), 1500u);
    fs::remove(carpeta_ + "/QSYN_03032024.log");
    w.EscribirLog(2, false, "Sistema", "-", "r3");
    EXPECT_EQ(instalacion::Leer(carpeta_ + "/QSYN_03032024.log").size(), 1500u);
    EXPECT_EQ(App().size(), 1000u);
}

// With the log's folder unusable the records go to the standard error (the
// service's journal), and once the file takes records again a line tells
// how many it lacks.
TEST_F(EscritorLogTest, RecordsThatCannotBeWrittenGoToStandardErrorAndTheGapIsTold) {
    const std::string otra = carpeta_ + "/lleno";
    TEscritorLog w(true);
    w.SetReloj([] { return k3Marzo; });
    instalacion::Escribir(otra, "");  // a file where the folder should be
    w.Abrir(otra, "QSYN");
    ::testing::internal::CaptureStderr();
    w.EscribirLog(0, false, "Sistema", "-", "Error al importar el pedido 7");
    w.EscribirLog(3, false, "Sistema", "-", "Pedido 8 importado");
    const std::string salida = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(salida.find(otra + "/QSYN.log"), std::string::npos) << salida;
    EXPECT_NE(salida.find("03/03/2024 23:59:58, 0, Sistema, -, Error al importar el pedido 7"), std::string::npos);
    EXPECT_NE(salida.find("Pedido 8 importado"), std::string::npos);
    fs::remove(otra);
    fs::create_directories(otra);
    ::testing::internal::CaptureStderr();
    w.EscribirLog(2, false, "Sistema", "-", "escrito");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(instalacion::Leer(otra + "/QSYN.log"),
              Relleno("03/03/2024 23:59:58, 1, Sistema, -, No se pudieron escribir 2 registros del log desde el "
                      "03/03/2024 23:59:58 (se enviaron a la salida de errores).") +
                  Relleno("03/03/2024 23:59:58, 2, Sistema, -, escrito"));
}

// The standard error is read as UTF-8 (the journal), and it names the real
// reason the file could not be written. Run as another program, as an
// account that may not write the folder (root may write anywhere).
TEST_F(EscritorLogTest, TheStandardErrorGetsUtf8AndTheRealReason) {
    const std::string cerrada = carpeta_ + "/cerrada";
    fs::create_directories(cerrada);
    fs::permissions(cerrada, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string salida = carpeta_ + "/stderr.txt";
    for (const bool servicio : {true, false}) {
        SCOPED_TRACE(servicio ? "service" : "desktop");
        OtroPrograma otro([&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(5);
            const int fd = ::open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(6);
            TEscritorLog w(servicio);
            w.SetReloj([] { return k3Marzo; });
            w.Abrir(cerrada, "QSYN");
            w.EscribirLog(0, false, "Sistema", "-", "Año de pedidos: señal recibida");
            ::_exit(0);
        });
        // The other account reaches the test's folders.
        fs::permissions(fs::path(carpeta_).parent_path(), fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(carpeta_, fs::perms::all);
        instalacion::Escribir(salida, "");
        fs::permissions(salida, fs::perms::all);
        ASSERT_TRUE(otro.Lanzado());
        otro.Empezar();
        ASSERT_EQ(otro.Esperar(), 0);
        const std::string texto = instalacion::Leer(salida);
        EXPECT_NE(texto.find("(Permission denied)"), std::string::npos) << texto;
        EXPECT_NE(texto.find("Año de pedidos: señal recibida"), std::string::npos) << texto;
        EXPECT_TRUE(Utf8Valido(texto)) << texto;
        EXPECT_FALSE(fs::exists(cerrada + "/QSYN.log"));
    }
}

TEST_F(EscritorLogTest, ALogThatCouldNotBeOpenedIsOpenedByTheNextRecord) {
    const std::string otra = carpeta_ + "/tarde";
    TEscritorLog w(true);
    instalacion::Escribir(otra, "");  // a file where the folder should be
    w.Abrir(otra, "QSYN");
    w.EscribirLog(2, false, "Sistema", "-", "perdido");
    fs::remove(otra);
    fs::create_directories(otra);
    w.EscribirLog(2, false, "Sistema", "-", "escrito");
    const std::string log = instalacion::Leer(otra + "/QSYN.log");
    ASSERT_EQ(log.size(), 1000u);  // the line that tells the gap, then the record
    EXPECT_NE(log.find("No se pudieron escribir 1 registros"), std::string::npos);
    EXPECT_NE(log.find("escrito", 500), std::string::npos);
}

TEST_F(EscritorLogTest, ConcurrentWritersNeverMixRecords) {
    TEscritorLog a(false), b(true);
    a.Abrir(carpeta_, "QSYN");
    b.Abrir(carpeta_, "QSYN");
    std::vector<std::thread> hilos;
    for (int t = 0; t < 4; ++t)
        hilos.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                (t % 2 ? a : b).EscribirLog(2, true, "Hilo" + std::to_string(t), "-", std::string(100 + t, 'a' + t));
        });
    for (auto& h : hilos) h.join();
    const std::string log = Usuario();
    ASSERT_EQ(log.size(), 200u * 500u);
    for (size_t i = 0; i < log.size(); i += 500) {
        const std::string r = log.substr(i, 500);
        const char c = r[r.find(", -, ") + 5];
        EXPECT_EQ(r.find(std::string(100 + (c - 'a'), c)), r.find(", -, ") + 5);
        EXPECT_EQ(r.substr(498), "\r\n");
    }
}

// On a full disk a record is written whole or not at all: what a short
// write left is taken back, and the records after it stay in step.
TEST_F(EscritorLogTest, ARecordCutShortIsTakenBack) {
    fs::remove(carpeta_ + "/QSYN.log");
    // The child runs with a file size limit that leaves room for two records
    // and a part of a third (as a disk that fills up does).
    OtroPrograma hijo([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{1200, 1200};
        if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) ::_exit(4);
        TEscritorLog w(false);
        w.Abrir(carpeta_, "QSYN");
        for (int i = 0; i < 3; ++i) w.EscribirLog(2, true, "Sistema", "-", "r" + std::to_string(i));
    });
    ASSERT_TRUE(hijo.Lanzado());
    hijo.Empezar();
    ASSERT_EQ(hijo.Esperar(), 0);
    EXPECT_EQ(App().size(), 1000u);
    EXPECT_EQ(Usuario().size(), 1000u);

    TEscritorLog w(false);
    w.Abrir(carpeta_, "QSYN");
    w.EscribirLog(2, false, "Sistema", "-", "tras liberar espacio");
    const auto registros = Trocear(App());
    ASSERT_EQ(registros.size(), 3u);
    EXPECT_NE(registros[1].find(", -, r1 "), std::string::npos);
    EXPECT_NE(registros[2].find(", -, tras liberar espacio "), std::string::npos);
    for (const auto& r : registros) EXPECT_EQ(r.substr(498), "\r\n");
}

// While the service copies and empties the application log, the desktop
// program keeps appending to it: every record ends up exactly once in the
// log or in one of its copies.
TEST_F(EscritorLogTest, RolloverLosesNoRecordOfTheOtherProgram) {
    fs::remove(carpeta_ + "/QSYN.log");
    constexpr int kRegistros = 200;
    OtroPrograma escritorio([&] {
        TEscritorLog w(false);
        w.Abrir(carpeta_, "QSYN");
        for (int i = 0; i < kRegistros; ++i) w.EscribirLog(2, false, "Escritorio", "-", "e" + std::to_string(i));
    });
    ASSERT_TRUE(escritorio.Lanzado());
    TEscritorLog servicio(true);
    servicio.Abrir(carpeta_, "QSYN");
    servicio.SetLimite(5000);
    // A day per record, so that every copy has a name of its own.
    int dia = 0;
    servicio.SetReloj([&] { return k3Marzo + dia++; });
    escritorio.Empezar();
    for (int i = 0; i < kRegistros; ++i) servicio.EscribirLog(2, false, "Servicio", "-", "s" + std::to_string(i));
    ASSERT_EQ(escritorio.Esperar(), 0);

    std::map<std::string, int> vistos;
    int copias = 0;
    for (const auto& f : fs::directory_iterator(carpeta_)) {
        const std::string nombre = f.path().filename().string();
        if (nombre.rfind("QSYN", 0) != 0) continue;
        if (nombre != "QSYN.log") ++copias;
        for (const std::string& r : Trocear(instalacion::Leer(f.path().string()))) {
            ASSERT_EQ(r.size(), 500u) << nombre;
            EXPECT_EQ(r.substr(498), "\r\n") << nombre;
            const size_t campo = r.find(", -, ");
            if (campo == std::string::npos) continue;  // the notice of a copy
            ++vistos[rtl::Trim(r.substr(campo + 5, 498 - campo - 5))];
        }
    }
    EXPECT_GT(copias, 1);
    EXPECT_EQ(vistos.size(), 2u * kRegistros);
    for (int i = 0; i < kRegistros; ++i) {
        EXPECT_EQ(vistos["e" + std::to_string(i)], 1) << "e" << i;
        EXPECT_EQ(vistos["s" + std::to_string(i)], 1) << "s" << i;
    }
}

}  // namespace
