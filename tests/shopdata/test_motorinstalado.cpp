// The installed engine set-up: a program switches to the shared engine only
// together with a lock folder it may use; otherwise it keeps the default
// engine, whose exclusive open of a local file that another program holds
// fails, and the failure says why the file cannot be shared.
// Each set-up runs in a child process (another program) whose environment
// it changes; as root the child runs as "nobody" outside every group, which
// is what a user outside the connector's group is to its folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/db/Database.h"
#include "platform/os/KnownFolders.h"
#include "shopdata/MotorInstalado.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/service/ServidorFirebird.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/ErpDatabase.h"

namespace fs = std::filesystem;

namespace {

// A machine with the installed set-up beside its program folder:
// <raiz>/bin, <raiz>/lib/shopbridge/firebird/firebird.conf, and the
// all-users data under <raiz>/var/lib.
struct Maquina {
    explicit Maquina(bool conMotor = true) {
        raiz = testsupport::NewTempPath("-motor");
        fs::create_directories(raiz + "/bin");
        fs::create_directories(raiz + "/var/lib");
        motor = raiz + "/lib/shopbridge/firebird";
        if (conMotor) instalacion::Escribir(motor + "/firebird.conf", "ServerMode = Classic\n");
        bloqueos = raiz + "/var/lib/Varnelia/Firebird";
        // "nobody" reaches the machine's folders (not the closed ones).
        for (fs::path p = raiz; p != p.root_path(); p = p.parent_path()) {
            std::error_code ec;
            fs::permissions(p, fs::perms::others_exec, fs::perm_options::add, ec);
            if (p == fs::temp_directory_path()) break;
        }
        for (const auto& e : fs::recursive_directory_iterator(raiz))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms::others_read | fs::perms::others_exec,
                                                  fs::perm_options::add);
        fs::permissions(raiz + "/var/lib", fs::perms::all);
    }
    // A folder this process's child cannot enter: as root closed to
    // "nobody", else closed to its owner too.
    static void Cerrar(const std::string& carpeta) {
        fs::create_directories(carpeta);
        fs::permissions(carpeta, ::geteuid() == 0 ? fs::perms::owner_all | fs::perms::group_all : fs::perms::none);
    }
    std::string raiz, motor, bloqueos;
};

// What a program's Preparar leaves: FIREBIRD, FIREBIRD_LOCK (nullopt: unset)
// and Motivo, run in a child with `entorno` (nullopt: taken out).
struct Resultado {
    std::optional<std::string> firebird, lock;
    std::string motivo;
};

std::optional<std::string> Valor(const char* nombre) {
    const char* v = std::getenv(nombre);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

Resultado PrepararEnOtroPrograma(const Maquina& m, const std::map<std::string, std::optional<std::string>>& entorno) {
    const std::string salida = testsupport::NewTempPath("-preparar.txt");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) ::_exit(4);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(5);
        ::setenv(os::kEnvProgramDir, (m.raiz + "/bin").c_str(), 1);
        ::setenv(os::kEnvCommonAppData, (m.raiz + "/var/lib").c_str(), 1);
        ::unsetenv("FIREBIRD");
        ::unsetenv("FIREBIRD_LOCK");
        for (const auto& [nombre, valor] : entorno)
            if (valor) ::setenv(nombre.c_str(), valor->c_str(), 1);
        TMotorInstalado::Preparar();
        std::string texto;
        for (const char* n : {"FIREBIRD", "FIREBIRD_LOCK"}) {
            const auto v = Valor(n);
            texto += v ? "=" + *v + "\n" : "-\n";
        }
        texto += TMotorInstalado::Motivo();
        if (::write(fd, texto.data(), texto.size()) != static_cast<ssize_t>(texto.size())) ::_exit(6);
        ::close(fd);
        ::_exit(0);
    }
    int estado = 0;
    if (pid < 0 || ::waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
        ADD_FAILURE() << "the other program did not run to its end";
        return {};
    }
    const std::string texto = instalacion::Leer(salida);
    Resultado r;
    size_t pos = 0;
    for (auto* campo : {&r.firebird, &r.lock}) {
        const size_t fin = texto.find('\n', pos);
        const std::string linea = texto.substr(pos, fin - pos);
        if (linea != "-") *campo = linea.substr(1);
        pos = fin + 1;
    }
    r.motivo = texto.substr(pos);
    return r;
}

}  // namespace

TEST(MotorInstalado, TheSharedEngineOnlyTogetherWithALockFolderTheProgramMayUse) {
    struct Caso {
        const char* nombre;
        std::function<void(Maquina&)> preparar;
        std::map<std::string, std::optional<std::string>> entorno;
        bool compartido;  // FIREBIRD names the installed root
        std::function<std::optional<std::string>(const Maquina&)> lock;
        bool motivo;
    };
    const std::string otra = "/otra/carpeta";
    const Caso casos[] = {
        {"the lock folder made", [](Maquina&) {}, {}, true, [](const Maquina& m) { return m.bloqueos; }, false},
        {"a lock folder the user may not enter", [](Maquina& m) { Maquina::Cerrar(m.bloqueos); }, {}, false,
         [](const Maquina&) { return std::nullopt; }, true},
        // The data folder closed: the lock folder cannot even be seen.
        {"a data folder the user may not enter", [](Maquina& m) { Maquina::Cerrar(m.raiz + "/var/lib/Varnelia"); },
         {}, false, [](const Maquina&) { return std::nullopt; }, true},
        {"a lock folder named that does not exist", [](Maquina&) {}, {{"FIREBIRD_LOCK", otra}}, false,
         [otra](const Maquina&) { return otra; }, true},
        {"a lock folder named and open", [](Maquina& m) { fs::create_directories(m.raiz + "/propia"); fs::permissions(m.raiz + "/propia", fs::perms::all); },
         {{"FIREBIRD_LOCK", std::nullopt}}, true, [](const Maquina& m) { return m.raiz + "/propia"; }, false},
        {"a Firebird root named", [](Maquina& m) { Maquina::Cerrar(m.bloqueos); }, {{"FIREBIRD", "/raiz/propia"}},
         false, [](const Maquina&) { return std::nullopt; }, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Maquina m;
        c.preparar(m);
        auto entorno = c.entorno;
        if (std::string(c.nombre) == "a lock folder named and open") entorno["FIREBIRD_LOCK"] = m.raiz + "/propia";
        const Resultado r = PrepararEnOtroPrograma(m, entorno);
        if (std::string(c.nombre) == "a Firebird root named") {
            EXPECT_EQ(r.firebird, std::optional<std::string>("/raiz/propia"));
        } else {
            EXPECT_EQ(r.firebird, c.compartido ? std::optional<std::string>(m.motor) : std::nullopt);
        }
        EXPECT_EQ(r.lock, c.lock(m));
        if (c.motivo) {
            EXPECT_NE(r.motivo.find("no es miembro del grupo shopbridge"), std::string::npos) << r.motivo;
            EXPECT_NE(r.motivo.find(entorno.count("FIREBIRD_LOCK") ? *entorno.at("FIREBIRD_LOCK") : m.bloqueos),
                      std::string::npos)
                << r.motivo;
        } else {
            EXPECT_EQ(r.motivo, "");
        }
        if (std::string(c.nombre) == "the lock folder made") {
            struct stat st {};
            ASSERT_EQ(::stat(m.bloqueos.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 02770u);
        }
    }
    // Without the installed set-up nothing changes and nothing is said.
    Maquina sin(false);
    Maquina::Cerrar(sin.bloqueos);
    const Resultado r = PrepararEnOtroPrograma(sin, {});
    EXPECT_EQ(r.firebird, std::nullopt);
    EXPECT_EQ(r.lock, std::nullopt);
    EXPECT_EQ(r.motivo, "");
}

// A program that could not share local files keeps the default engine: a
// local ERP database that a Firebird server holds open does not open here
// (the engines do not share it), and the message says why in the
// program's words, after the engine's.
TEST(MotorInstalado, ALocalDatabaseHeldElsewhereFailsToOpenAndTheMessageSaysWhy) {
    servidorfb::ServidorFirebird fb;
    if (!fb.Disponible()) GTEST_SKIP() << "no Firebird server (package firebird3.0-server) to start";
    // This process's Preparar finds a lock folder it cannot use (a file
    // where the folder should be, closed even to root); the environment is
    // put back before any database is opened.
    Maquina m;
    instalacion::Escribir(m.raiz + "/no-es-carpeta", "");
    const auto programa = Valor(os::kEnvProgramDir), lock = Valor("FIREBIRD_LOCK"), raiz = Valor("FIREBIRD");
    ::setenv(os::kEnvProgramDir, (m.raiz + "/bin").c_str(), 1);
    ::setenv("FIREBIRD_LOCK", (m.raiz + "/no-es-carpeta").c_str(), 1);
    ::unsetenv("FIREBIRD");
    auto devolver = [&] {
        for (const auto& [nombre, valor] : {std::pair{os::kEnvProgramDir, programa},
                                            std::pair{"FIREBIRD_LOCK", lock}, std::pair{"FIREBIRD", raiz}})
            if (valor) ::setenv(nombre, valor->c_str(), 1);
            else ::unsetenv(nombre);
    };
    TMotorInstalado::Preparar();
    const auto despues = Valor("FIREBIRD");
    devolver();
    // The other tests of this process know no reason: a call without the
    // set-up says none.
    struct Olvidar {
        std::string carpeta;
        std::function<void()> devolver;
        ~Olvidar() {
            ::setenv(os::kEnvProgramDir, carpeta.c_str(), 1);
            TMotorInstalado::Preparar();
            devolver();
        }
    } olvidar{Maquina(false).raiz + "/bin", devolver};
    ASSERT_EQ(despues, std::nullopt) << "the shared engine without a lock folder it may use";
    const std::string motivo = TMotorInstalado::Motivo();
    ASSERT_NE(motivo.find("grupo shopbridge"), std::string::npos) << motivo;

    instalacion::TInstalacion inst;
    instalacion::TBDSistema sistema;
    const std::string erp = testsupport::NewTempPath("-EMPRESA.FDB");
    fs::copy_file(testsupport::ErpTemplatePath(), erp);
    db::Database otro;  // the other program, through the server
    otro.SetDatabaseName(fb.Direccion(erp));
    otro.SetUser("SYSDBA");
    otro.SetPassword(servidorfb::Password());
    otro.Open();
    ASSERT_TRUE(otro.Connected());
    inst.Ini(instalacion::IniConBases(erp, sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    EXPECT_FALSE(dm.AlmacenDB.Connected());
    const std::string log = inst.LogUsuario();
    const size_t error = log.find("Error abriendo BD: ");
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_NE(log.find(motivo.substr(0, 120), error), std::string::npos) << log;
    EXPECT_TRUE(otro.Connected());
}
