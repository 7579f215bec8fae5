// What `cmake --install` places, and scripts/install: both run on this build
// into temporary folders that stand for the machine (DESTDIR, and the
// script's test root), never into the machine's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "service/UnidadSystemd.h"
#include "tests/support/ErpDatabase.h"

extern char** environ;

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

struct TResultado {
    int codigo = -1;
    std::string salida;  // standard output and error together
};

// Runs `argv` with the environment plus `anadidas` ("NAME=value", replacing
// a variable of the same name), waits for it.
TResultado Ejecutar(const std::vector<std::string>& argv, const std::vector<std::string>& anadidas = {}) {
    const std::string ruta = testsupport::NewTempPath(".log");
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&acciones, 1, 2);
    std::vector<std::string> entorno = anadidas;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        bool sustituida = false;
        for (const auto& a : anadidas)
            if (v.compare(0, a.find('=') + 1, a, 0, a.find('=') + 1) == 0) sustituida = true;
        if (!sustituida) entorno.push_back(v);
    }
    std::vector<char*> args, envp;
    std::vector<std::string> copia = argv;
    for (auto& a : copia) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : entorno) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    TResultado r;
    if (posix_spawnp(&pid, args[0], &acciones, nullptr, args.data(), envp.data()) == 0) {
        int estado = 0;
        while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
        }
        r.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    }
    posix_spawn_file_actions_destroy(&acciones);
    std::ifstream f(ruta);
    std::stringstream texto;
    texto << f.rdbuf();
    // cmake breaks its messages' lines: blanks and line breaks count as one blank.
    bool blanco = false;
    for (char c : texto.str()) {
        const bool es = c == ' ' || c == '\n' || c == '\t';
        if (!(es && blanco)) r.salida += es ? ' ' : c;
        blanco = es;
    }
    return r;
}

std::string Leer(const std::string& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

unsigned Modo(const std::string& ruta) {
    struct stat st {};
    if (::lstat(ruta.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Everything under `raiz`: relative path -> type, mode, owner, size,
// modification time and content (or link target). Two equal pictures:
// nothing changed. (The time of the inode's change is left out: cmake sets
// the same mode again on a file it finds up to date.)
std::map<std::string, std::string> Foto(const std::string& raiz) {
    std::map<std::string, std::string> foto;
    for (const auto& e : fs::recursive_directory_iterator(raiz)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::ostringstream o;
        o << std::oct << st.st_mode << std::dec << " " << st.st_uid << ":" << st.st_gid << " " << st.st_size << " "
          << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
        if (S_ISLNK(st.st_mode))
            o << " -> " << fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode) && st.st_size < 100000)
            o << " " << std::hash<std::string>{}(Leer(e.path()));
        foto[fs::relative(e.path(), raiz).string()] = o.str();
    }
    return foto;
}

// The regular files and links under `raiz`, relative.
std::vector<std::string> Ficheros(const std::string& raiz) {
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(raiz))
        if (!e.is_directory() || e.is_symlink()) r.push_back(fs::relative(e.path(), raiz).string());
    std::sort(r.begin(), r.end());
    return r;
}

// The fields of the line of `nombre` in an account file.
std::vector<std::string> Linea(const std::string& fichero, const std::string& nombre) {
    std::istringstream in(Leer(fichero));
    for (std::string linea; std::getline(in, linea);) {
        if (linea.rfind(nombre + ":", 0) != 0) continue;
        std::vector<std::string> campos;
        size_t inicio = 0;
        for (size_t fin; (fin = linea.find(':', inicio)) != std::string::npos; inicio = fin + 1)
            campos.push_back(linea.substr(inicio, fin - inicio));
        campos.push_back(linea.substr(inicio));
        return campos;
    }
    return {};
}

std::string Carpeta(const std::string& sufijo) {
    const std::string c = testsupport::NewTempPath(sufijo);
    fs::create_directories(c);
    return c;
}

const std::string kBuild = SHOPBRIDGE_BUILD_DIR;
const std::string kScript = std::string(SHOPBRIDGE_SOURCE_DIR) + "/scripts/install";

}  // namespace

// Every file with its mode, the unit as the program's --install writes it
// for that place, the entry on the installed program; a second install
// touches nothing.
TEST(CmakeInstall, PlacesEveryFileWithItsModeUnderDestdir) {
    const std::string destdir = Carpeta("-destdir");
    const std::string ficheros = Carpeta("-programa");
    std::ofstream(ficheros + "/zema.ini") << "[Server]\nHostName=actualizaciones.example\n";
    std::ofstream(ficheros + "/actualizaciones.pem") << "-----BEGIN PUBLIC KEY-----\n";
    const std::vector<std::string> orden = {SHOPBRIDGE_CMAKE, "--install", kBuild, "--prefix", "/opt/tendalia"};
    const std::vector<std::string> entorno = {"DESTDIR=" + destdir, "SHOPBRIDGE_PROGRAM_FILES=" + ficheros};
    const TResultado r = Ejecutar(orden, entorno);
    ASSERT_EQ(r.codigo, 0) << r.salida;

    struct Caso {
        std::string ruta;
        unsigned modo;
    };
    std::vector<Caso> casos = {
        {"etc/polkit-1/rules.d/50-shopbridge.rules", 0644},
        {"etc/systemd/system/shopbridge.service", 0644},
        {"opt/tendalia/bin/ShopSyncSvc", 0755},
        {"opt/tendalia/bin/actualizaciones.pem", 0644},
        {"opt/tendalia/bin/zema.ini", 0644},
    };
#ifdef SHOPBRIDGE_CON_ESCRITORIO
    casos.push_back({"opt/tendalia/bin/ShopSyncGui", 0755});
    casos.push_back({"opt/tendalia/share/applications/ShopSyncGui.desktop", 0644});
#endif
    std::vector<std::string> esperados;
    for (const auto& c : casos) {
        EXPECT_EQ(Modo(destdir + "/" + c.ruta), c.modo) << c.ruta;
        esperados.push_back(c.ruta);
    }
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(Ficheros(destdir), esperados);

    // One unit: what `ShopSyncSvc --install` writes for that executable.
    EXPECT_EQ(Leer(destdir + "/etc/systemd/system/shopbridge.service"),
              TUnidadSystemd::Texto("/opt/tendalia/bin/ShopSyncSvc"));
    const std::string regla = Leer(destdir + "/etc/polkit-1/rules.d/50-shopbridge.rules");
    EXPECT_THAT(regla, HasSubstr("action.lookup(\"unit\") == \"shopbridge.service\""));
    EXPECT_THAT(regla, HasSubstr("subject.isInGroup(\"shopbridge\")"));
    EXPECT_EQ(Leer(destdir + "/opt/tendalia/bin/zema.ini"), Leer(ficheros + "/zema.ini"));
#ifdef SHOPBRIDGE_CON_ESCRITORIO
    const std::string entrada = Leer(destdir + "/opt/tendalia/share/applications/ShopSyncGui.desktop");
    EXPECT_THAT(entrada, HasSubstr("\nExec=/opt/tendalia/bin/ShopSyncGui --mostrar\n"));
    EXPECT_THAT(entrada, HasSubstr("\nIcon=computer\n"));
#endif

    const auto antes = Foto(destdir);
    const TResultado otra = Ejecutar(orden, entorno);
    ASSERT_EQ(otra.codigo, 0) << otra.salida;
    EXPECT_THAT(otra.salida, Not(HasSubstr("Installing:")));
    EXPECT_EQ(Foto(destdir), antes);
}

// A place the unit cannot carry in ExecStart, or a folder of program files
// that is not there, is refused before the first file is installed.
TEST(CmakeInstall, RefusesWhatTheUnitCannotCarry) {
    const std::string destdir = Carpeta("-destdir");
    TResultado r = Ejecutar({SHOPBRIDGE_CMAKE, "--install", kBuild, "--prefix", "/opt/mi tienda"},
                            {"DESTDIR=" + destdir, "SHOPBRIDGE_PROGRAM_FILES="});
    EXPECT_NE(r.codigo, 0);
    EXPECT_THAT(r.salida,
                HasSubstr("La ruta de los programas no puede figurar en la unidad de systemd: /opt/mi tienda/bin"));
    EXPECT_THAT(Ficheros(destdir), ::testing::IsEmpty());

    r = Ejecutar({SHOPBRIDGE_CMAKE, "--install", kBuild, "--prefix", "/opt/tendalia"},
                 {"DESTDIR=" + destdir, "SHOPBRIDGE_PROGRAM_FILES=" + destdir + "/no-existe"});
    EXPECT_NE(r.codigo, 0);
    EXPECT_THAT(r.salida, HasSubstr("No existe la carpeta de ficheros de los programas: " + destdir + "/no-existe"));
    EXPECT_THAT(Ficheros(destdir), ::testing::IsEmpty());
}

namespace {

// A folder standing for the machine's root, with empty account files.
std::string RaizPrueba() {
    const std::string raiz = Carpeta("-raiz");
    fs::create_directories(raiz + "/etc");
    for (const char* f : {"passwd", "group", "shadow", "gshadow"}) std::ofstream(raiz + "/etc/" + f);
    return raiz;
}

}  // namespace

// The refusals come before the first change: without root (as root, the
// script runs as "nobody" without groups) and, as root, without a build of
// both programs.
TEST(ScriptInstall, RefusesWithoutRootOrABuildAndChangesNothing) {
    struct Caso {
        std::string nombre;
        bool comoNadie;
        std::string build;
        std::string mensaje;
    };
    const std::vector<Caso> casos = {
        {"without root", true, kBuild, "necesita root: sudo scripts/install"},
        {"without a build", false, Carpeta("-sin-build"),
         "No están compilados ShopSyncSvc y ShopSyncGui en "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (!c.comoNadie && ::geteuid() != 0) continue;  // only root gets that far
        const std::string raiz = RaizPrueba();
        const auto antes = Foto(raiz);
        std::vector<std::string> orden = {kScript};
        if (c.comoNadie && ::geteuid() == 0)
            orden = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", kScript};
        const TResultado r = Ejecutar(
            orden, {"SHOPBRIDGE_INSTALL_ROOT=" + raiz, "SHOPBRIDGE_BUILD_DIR=" + c.build, "SHOPBRIDGE_PROGRAM_FILES="});
        EXPECT_EQ(r.codigo, 1) << r.salida;
        EXPECT_THAT(r.salida, HasSubstr(c.mensaje));
        EXPECT_EQ(Foto(raiz), antes);
    }
}

// The whole installation into a test root: accounts, the data folder with
// its owner, group and mode, the files, the unit enabled; the second run
// says that everything is in place and changes nothing.
TEST(ScriptInstall, InstallsIntoATestRootAndASecondRunChangesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "scripts/install needs root (CI runs as root)";
    if (Ejecutar({"systemctl", "--version"}).codigo != 0) GTEST_SKIP() << "no systemctl to enable the unit with";
#ifndef SHOPBRIDGE_CON_ESCRITORIO
    GTEST_SKIP() << "ShopSyncGui is not built here (no Qt 6), and scripts/install installs both programs";
#endif
    const std::string raiz = RaizPrueba();
    const std::vector<std::string> entorno = {"SHOPBRIDGE_INSTALL_ROOT=" + raiz, "SHOPBRIDGE_BUILD_DIR=" + kBuild,
                                              "SHOPBRIDGE_PROGRAM_FILES="};
    const TResultado r = Ejecutar({kScript}, entorno);
    ASSERT_EQ(r.codigo, 0) << r.salida;
    EXPECT_THAT(r.salida, HasSubstr("creado el grupo shopbridge"));
    EXPECT_THAT(r.salida, HasSubstr("habilitada shopbridge.service"));
    EXPECT_THAT(r.salida, HasSubstr("sudo usermod -aG shopbridge <usuario>,"));

    // The account, in the group of the same name, without a login.
    const std::vector<std::string> cuenta = Linea(raiz + "/etc/passwd", "shopbridge");
    const std::vector<std::string> grupo = Linea(raiz + "/etc/group", "shopbridge");
    ASSERT_EQ(cuenta.size(), 7u);
    ASSERT_EQ(grupo.size(), 4u);
    EXPECT_EQ(cuenta[3], grupo[2]);
    EXPECT_EQ(cuenta[5], "/var/lib/Varnelia");
    EXPECT_EQ(cuenta[6], "/usr/sbin/nologin");
    const std::string uid = cuenta[2], gid = grupo[2];

    for (const char* carpeta : {"/var/lib/Varnelia", "/var/lib/Varnelia/Log", "/var/lib/Varnelia/Temp"}) {
        struct stat st {};
        ASSERT_EQ(::stat((raiz + carpeta).c_str(), &st), 0) << carpeta;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << carpeta;
        EXPECT_EQ(st.st_mode & 07777, 02770u) << carpeta;
        EXPECT_EQ(std::to_string(st.st_uid), uid) << carpeta;
        EXPECT_EQ(std::to_string(st.st_gid), gid) << carpeta;
    }
    EXPECT_EQ(Modo(raiz + "/usr/local/bin/ShopSyncSvc"), 0755u);
    // In the default place the unit is the repository's own file.
    EXPECT_EQ(Leer(raiz + "/etc/systemd/system/shopbridge.service"),
              Leer(std::string(SHOPBRIDGE_SOURCE_DIR) + "/service/systemd/shopbridge.service"));
    EXPECT_EQ(fs::read_symlink(raiz + "/etc/systemd/system/multi-user.target.wants/shopbridge.service").string(),
              "/etc/systemd/system/shopbridge.service");

    const auto antes = Foto(raiz);
    const TResultado otra = Ejecutar({kScript}, entorno);
    ASSERT_EQ(otra.codigo, 0) << otra.salida;
    EXPECT_THAT(otra.salida, HasSubstr("el grupo shopbridge ya existe"));
    EXPECT_THAT(otra.salida, HasSubstr("la cuenta de servicio shopbridge ya existe"));
    EXPECT_THAT(otra.salida, HasSubstr("/var/lib/Varnelia ya existe (shopbridge:shopbridge, 2770)"));
    EXPECT_THAT(otra.salida, HasSubstr("shopbridge.service ya está habilitada"));
    EXPECT_THAT(otra.salida, Not(HasSubstr("Installing:")));
    EXPECT_EQ(Foto(raiz), antes);
}
