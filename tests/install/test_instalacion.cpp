// What `cmake --install` places, and scripts/install: both run on this build
// into temporary folders that stand for the machine (DESTDIR, and the
// script's test root), never into the machine's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/os/FileVersion.h"
#include "platform/os/ServiceControl.h"
#include "service/UnidadSystemd.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/Espera.h"
#include "tests/support/ErpDatabase.h"
#include "tests/support/Proceso.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

struct TResultado {
    int codigo = -1;
    std::string salida;  // standard output and error together
};

// Runs `argv` (looked up in PATH) with the environment plus `anadidas`
// ("NAME=value", replacing a variable of the same name; "NAME" alone takes
// it out) and waits for it.
TResultado Ejecutar(const std::vector<std::string>& argv, const std::vector<std::string>& anadidas = {}) {
    testsupport::TProceso::Opciones enPath;
    enPath.buscarEnPath = true;
    testsupport::TProceso proceso(argv, anadidas, enPath);
    TResultado r;
    if (proceso.Iniciado()) {
        proceso.Esperar();
        r.codigo = proceso.Codigo();
    }
    // cmake breaks its messages' lines: blanks and line breaks count as one blank.
    bool blanco = false;
    for (char c : proceso.Salida()) {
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
        foto[e.path().lexically_relative(raiz).string()] = o.str();
    }
    return foto;
}

// The regular files and links under `raiz`, relative.
std::vector<std::string> Ficheros(const std::string& raiz) {
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(raiz))
        if (!e.is_directory() || e.is_symlink()) r.push_back(e.path().lexically_relative(raiz).string());
    std::sort(r.begin(), r.end());
    return r;
}

// Everything under `raiz`, folders included, relative.
std::vector<std::string> Entradas(const std::string& raiz) {
    std::vector<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(raiz)) r.push_back(e.path().lexically_relative(raiz).string());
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
    // The engine set-up is checked below: its links follow the machine's
    // own Firebird root.
    const std::string motor = "opt/tendalia/lib/shopbridge/firebird/";
    std::vector<std::string> instalados = Ficheros(destdir);
    std::erase_if(instalados, [&](const std::string& f) { return f.rfind(motor, 0) == 0; });
    EXPECT_EQ(instalados, esperados);

    // The engine of both programs: the machine's settings in the mode that
    // lets processes share a database file; the character sets copied, the
    // rest linked to the machine's root.
    const std::string conf = Leer(destdir + "/" + motor + "firebird.conf");
    EXPECT_THAT(conf, HasSubstr("\nServerMode = Classic\n"));
    EXPECT_EQ(Modo(destdir + "/" + motor + "firebird.conf"), 0644u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(destdir + "/" + motor + "intl/libfbintl.so")));
    EXPECT_TRUE(fs::is_symlink(destdir + "/" + motor + "plugins"));
    EXPECT_TRUE(fs::exists(destdir + "/" + motor + "plugins/libEngine12.so"));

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
    // One main category: menus place an entry with two of them twice.
    EXPECT_THAT(entrada, HasSubstr("\nCategories=Office;\n"));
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

// Every folder from `ruta` up to the temporary folder may be entered by
// any account, as the machine's own /var/lib: the install makes the data
// folder's folders as the service account.
void Atravesable(const std::string& ruta) {
    for (fs::path p = ruta; p != p.root_path(); p = p.parent_path()) {
        std::error_code ec;
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add, ec);
        if (p == fs::temp_directory_path()) break;
    }
}

// A folder standing for the machine's root, with empty account files; with
// systemd running there, or not.
std::string RaizPrueba(bool conSystemd = true) {
    const std::string raiz = Carpeta("-raiz");
    Atravesable(raiz);
    fs::create_directories(raiz + "/etc");
    for (const char* f : {"passwd", "group", "shadow", "gshadow"}) std::ofstream(raiz + "/etc/" + f);
    if (conSystemd) fs::create_directories(raiz + "/run/systemd/system");
    return raiz;
}

// Why a test of scripts/install cannot run here; empty when it can.
std::string SinScript() {
    if (::geteuid() != 0) return "scripts/install needs root (CI runs as root)";
    if (Ejecutar({"systemctl", "--version"}).codigo != 0) return "no systemctl to enable the unit with";
#ifndef SHOPBRIDGE_CON_ESCRITORIO
    return "ShopSyncGui is not built here (no Qt 6), and scripts/install installs both programs";
#endif
    return "";
}

std::vector<std::string> EntornoScript(const std::string& raiz) {
    return {"SHOPBRIDGE_INSTALL_ROOT=" + raiz, "SHOPBRIDGE_BUILD_DIR=" + kBuild, "SHOPBRIDGE_PROGRAM_FILES="};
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
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    const std::vector<std::string> entorno = EntornoScript(raiz);
    const TResultado r = Ejecutar({kScript}, entorno);
    ASSERT_EQ(r.codigo, 0) << r.salida;
    EXPECT_THAT(r.salida, HasSubstr("creado el grupo shopbridge"));
    EXPECT_THAT(r.salida, HasSubstr("habilitada shopbridge.service"));
    EXPECT_THAT(r.salida, HasSubstr("sudo usermod -aG shopbridge <usuario>,"));
    EXPECT_THAT(r.salida, HasSubstr("(o sudo systemctl start shopbridge)"));

    // The account, in the group of the same name, without a login.
    const std::vector<std::string> cuenta = Linea(raiz + "/etc/passwd", "shopbridge");
    const std::vector<std::string> grupo = Linea(raiz + "/etc/group", "shopbridge");
    ASSERT_EQ(cuenta.size(), 7u);
    ASSERT_EQ(grupo.size(), 4u);
    EXPECT_EQ(cuenta[3], grupo[2]);
    EXPECT_EQ(cuenta[5], "/var/lib/Varnelia");
    EXPECT_EQ(cuenta[6], "/usr/sbin/nologin");
    const std::string uid = cuenta[2], gid = grupo[2];

    for (const char* carpeta :
         {"/var/lib/Varnelia", "/var/lib/Varnelia/Log", "/var/lib/Varnelia/Temp", "/var/lib/Varnelia/Firebird"}) {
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

// Where systemd is not running the installation is all there (the unit
// enabled for a later boot with systemd), but nothing can start the service:
// the script says so plainly, says how to run the service instead, and does
// not end as a success.
TEST(ScriptInstall, WithoutSystemdSaysTheServiceCannotStartAndFails) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba(false);
    const TResultado r = Ejecutar({kScript}, EntornoScript(raiz));
    EXPECT_EQ(r.codigo, 2) << r.salida;
    EXPECT_THAT(r.salida, HasSubstr("Instalado, pero el servicio no puede iniciarse en esta máquina: systemd no está "
                                    "en marcha"));
    EXPECT_THAT(r.salida, HasSubstr("sudo -u shopbridge /usr/local/bin/ShopSyncSvc"));
    EXPECT_THAT(r.salida, Not(HasSubstr("Instalado. Pasos siguientes")));
    EXPECT_THAT(r.salida, Not(HasSubstr("(o sudo systemctl start shopbridge)")));
    EXPECT_EQ(Modo(raiz + "/usr/local/bin/ShopSyncSvc"), 0755u);
    EXPECT_TRUE(fs::is_symlink(raiz + "/etc/systemd/system/multi-user.target.wants/shopbridge.service"));

    // A second run says the same and changes nothing.
    const auto antes = Foto(raiz);
    const TResultado otra = Ejecutar({kScript}, EntornoScript(raiz));
    EXPECT_EQ(otra.codigo, 2) << otra.salida;
    EXPECT_THAT(otra.salida, HasSubstr("no puede iniciarse en esta máquina"));
    EXPECT_EQ(Foto(raiz), antes);
}

// --remove takes away everything the installation placed (both programs, the
// engine set-up, the unit and its enabling, the polkit rule, the desktop
// entry, the account and the group) and keeps the data folder; a second
// --remove finds nothing and changes nothing; --purge takes the data folder
// too, and is as idempotent.
TEST(ScriptInstall, RemoveTakesEverythingButTheDataAndPurgeTheDataToo) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    const std::vector<std::string> entorno = EntornoScript(raiz);
    const std::vector<std::string> antesDeInstalar = Ficheros(raiz);
    const std::vector<std::string> entradasAntes = Entradas(raiz);
    const TResultado instalacion = Ejecutar({kScript}, entorno);
    ASSERT_EQ(instalacion.codigo, 0) << instalacion.salida;
    // What the programs left in the data folder.
    std::ofstream(raiz + "/var/lib/Varnelia/ShopBridge.ini") << "[PrestaShop]\nURL PrestaShop=https://tienda.example\n";
    std::ofstream(raiz + "/var/lib/Varnelia/Log/QSYN.log") << "registro";
    // With them, the removed account's numbers, for a later install.
    const std::vector<std::string> datos = {"var/lib/Varnelia.cuenta-desinstalada", "var/lib/Varnelia/Log/QSYN.log",
                                            "var/lib/Varnelia/ShopBridge.ini"};

    const TResultado r = Ejecutar({kScript, "--remove"}, entorno);
    ASSERT_EQ(r.codigo, 0) << r.salida;
    for (const char* paso : {"deshabilitada shopbridge.service", "eliminado /usr/local/bin/ShopSyncSvc",
                             "eliminado /usr/local/bin/ShopSyncGui", "eliminado /usr/local/lib/shopbridge",
                             "eliminado /etc/systemd/system/shopbridge.service",
                             "eliminado /etc/polkit-1/rules.d/50-shopbridge.rules",
                             "eliminado /usr/local/share/applications/ShopSyncGui.desktop",
                             "eliminada la cuenta de servicio shopbridge", "eliminado el grupo shopbridge",
                             "se conserva /var/lib/Varnelia"})
        EXPECT_THAT(r.salida, HasSubstr(paso));
    EXPECT_TRUE(Linea(raiz + "/etc/passwd", "shopbridge").empty());
    EXPECT_TRUE(Linea(raiz + "/etc/group", "shopbridge").empty());
    // Left: what was there before, the data, and the account tools' backups.
    std::vector<std::string> quedan = Ficheros(raiz);
    std::erase_if(quedan, [](const std::string& f) { return f.starts_with("etc/") && f.ends_with("-"); });
    std::vector<std::string> esperados = antesDeInstalar;
    esperados.insert(esperados.end(), datos.begin(), datos.end());
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(quedan, esperados);
    EXPECT_EQ(Leer(raiz + "/var/lib/Varnelia/Log/QSYN.log"), "registro");
    // No folder the installation made is left empty: what stays is what
    // was there and the data folder with the folders that hold it.
    std::vector<std::string> entradas = Entradas(raiz);
    std::erase_if(entradas, [](const std::string& f) { return f.starts_with("etc/") && f.ends_with("-"); });
    std::vector<std::string> entradasEsperadas = entradasAntes;
    for (const char* f : {"var", "var/lib", "var/lib/Varnelia", "var/lib/Varnelia/Log", "var/lib/Varnelia/Temp",
                          "var/lib/Varnelia/Firebird"})
        entradasEsperadas.push_back(f);
    entradasEsperadas.insert(entradasEsperadas.end(), datos.begin(), datos.end());
    std::sort(entradasEsperadas.begin(), entradasEsperadas.end());
    EXPECT_EQ(entradas, entradasEsperadas);
    EXPECT_THAT(r.salida, HasSubstr("eliminada la carpeta vacía /usr/local/share/applications (la hizo la instalación)"));

    auto antes = Foto(raiz);
    const TResultado otra = Ejecutar({kScript, "--remove"}, entorno);
    ASSERT_EQ(otra.codigo, 0) << otra.salida;
    EXPECT_THAT(otra.salida, HasSubstr("/usr/local/bin/ShopSyncSvc no está"));
    EXPECT_THAT(otra.salida, HasSubstr("la cuenta de servicio shopbridge no existe"));
    EXPECT_THAT(otra.salida, Not(HasSubstr("eliminad")));
    EXPECT_EQ(Foto(raiz), antes);

    const TResultado purga = Ejecutar({kScript, "--purge"}, entorno);
    ASSERT_EQ(purga.codigo, 0) << purga.salida;
    EXPECT_THAT(purga.salida, HasSubstr("eliminada /var/lib/Varnelia"));
    EXPECT_FALSE(fs::exists(raiz + "/var/lib/Varnelia"));
    EXPECT_FALSE(fs::exists(raiz + "/var/lib/Varnelia.cuenta-desinstalada"));
    antes = Foto(raiz);
    const TResultado otraPurga = Ejecutar({kScript, "--purge"}, entorno);
    ASSERT_EQ(otraPurga.codigo, 0) << otraPurga.salida;
    EXPECT_THAT(otraPurga.salida, Not(HasSubstr("eliminad")));
    EXPECT_EQ(Foto(raiz), antes);

    // --purge straight after an install leaves what was there before, not a
    // folder more.
    const std::string limpia = RaizPrueba();
    const std::vector<std::string> antesDeOtra = Entradas(limpia);
    ASSERT_EQ(Ejecutar({kScript}, EntornoScript(limpia)).codigo, 0);
    ASSERT_EQ(Ejecutar({kScript, "--purge"}, EntornoScript(limpia)).codigo, 0);
    quedan = Entradas(limpia);
    std::erase_if(quedan, [](const std::string& f) { return f.starts_with("etc/") && f.ends_with("-"); });
    EXPECT_EQ(quedan, antesDeOtra);
}

// On a machine whose account tools take a system account's group with it
// (USERGROUPS_ENAB), the removal says that the group went with the account,
// not that there was none.
TEST(ScriptInstall, RemovalSaysTheGroupWentWithTheAccount) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    std::ofstream(raiz + "/etc/login.defs") << "USERGROUPS_ENAB yes\n";
    const std::vector<std::string> entorno = EntornoScript(raiz);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    const TResultado r = Ejecutar({kScript, "--remove"}, entorno);
    ASSERT_EQ(r.codigo, 0) << r.salida;
    EXPECT_TRUE(Linea(raiz + "/etc/group", "shopbridge").empty());
    EXPECT_THAT(r.salida, HasSubstr("eliminado el grupo shopbridge (userdel lo ha eliminado con la cuenta)"));
    EXPECT_THAT(r.salida, Not(HasSubstr("el grupo shopbridge no existe")));
}

namespace {

// A stand-in for the running systemd, for a test root with systemd running:
// each call is a line of its record, with what stood in the root at that
// moment (the group's polkit rule, the unit's enabling, the runtime mask, the
// installed service program). The service is running while the file
// "activa" is in `estado`, and failed while "fallida" is; mask and unmask
// put and take the runtime mask as systemd does.
struct TSystemdVivo {
    explicit TSystemdVivo(const std::string& raiz) : estado(Carpeta("-systemd")) {
        programa = estado + "/systemctl";
        std::ofstream(programa)
            << "#!/bin/sh\n"
               "R='" << raiz << "'\n"
               "E='" << estado << "'\n"
               "si() { if [ -e \"$1\" ] || [ -L \"$1\" ]; then echo si; else echo no; fi; }\n"
               "echo \"$*|regla=$(si $R/etc/polkit-1/rules.d/50-shopbridge.rules)"
               "|habilitada=$(si $R/etc/systemd/system/multi-user.target.wants/shopbridge.service)"
               "|bloqueada=$(si $R/run/systemd/system/shopbridge.service)"
               "|programa=$(si $R/usr/local/bin/ShopSyncSvc)\" >> \"$E/ordenes\"\n"
               "case \"$1\" in\n"
               "  is-active) [ -e \"$E/activa\" ] ;;\n"
               "  is-failed) [ -e \"$E/fallida\" ] ;;\n"
               "  start) [ ! -L \"$R/run/systemd/system/shopbridge.service\" ] && touch \"$E/activa\" ;;\n"
               "  stop) rm -f \"$E/activa\" ;;\n"
               "  mask) ln -sf /dev/null \"$R/run/systemd/system/shopbridge.service\" ;;\n"
               "  unmask) rm -f \"$R/run/systemd/system/shopbridge.service\" ;;\n"
               "  reset-failed) rm -f \"$E/fallida\" ;;\n"
               "  restart) cksum < \"$R/usr/local/bin/ShopSyncSvc\" > \"$E/reiniciado\" ;;\n"
               "esac\n";
        fs::permissions(programa, fs::perms::owner_all);
    }
    // The record's lines since the last call, each cut at its first "|"
    // when `soloOrden`.
    std::vector<std::string> Ordenes(bool soloOrden = true) {
        std::vector<std::string> r;
        std::istringstream in(Leer(estado + "/ordenes"));
        for (std::string l; std::getline(in, l);) r.push_back(soloOrden ? l.substr(0, l.find('|')) : l);
        fs::remove(estado + "/ordenes");
        return r;
    }
    void Marcar(const char* nombre) { std::ofstream(estado + "/" + nombre); }
    bool Marcado(const char* nombre) const { return fs::exists(estado + "/" + nombre); }

    std::string estado;
    std::string programa;
};

size_t Posicion(const std::vector<std::string>& lineas, const std::string& inicio) {
    for (size_t i = 0; i < lineas.size(); ++i)
        if (lineas[i].starts_with(inicio)) return i;
    return lineas.size();
}

}  // namespace

// A group member's desktop program starts the service whenever it sees it
// stopped. The removal takes that away before it stops the service: the
// group's polkit rule gone, the unit disabled and masked, the service
// stopped while its program is still there; the mask goes once the unit's
// files are gone, and a unit left failed is forgotten. A second removal has
// nothing to stop or mask.
TEST(ScriptInstall, OnceStoppedNothingCanStartTheServiceDuringTheRemoval) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    TSystemdVivo systemd(raiz);
    std::vector<std::string> entorno = EntornoScript(raiz);
    entorno.push_back("SHOPBRIDGE_SYSTEMCTL=" + systemd.programa);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    systemd.Ordenes();
    systemd.Marcar("activa");
    systemd.Marcar("fallida");

    const TResultado r = Ejecutar({kScript, "--remove"}, entorno);
    ASSERT_EQ(r.codigo, 0) << r.salida;
    const std::vector<std::string> lineas = systemd.Ordenes(false);
    std::string todas;
    for (const auto& l : lineas) todas += l + "\n";
    const size_t parada = Posicion(lineas, "stop shopbridge.service");
    ASSERT_LT(parada, lineas.size()) << todas;
    EXPECT_EQ(lineas[parada], "stop shopbridge.service|regla=no|habilitada=no|bloqueada=si|programa=si") << todas;
    EXPECT_LT(Posicion(lineas, "mask --runtime"), parada) << todas;
    const size_t desbloqueo = Posicion(lineas, "unmask --runtime");
    ASSERT_LT(desbloqueo, lineas.size()) << todas;
    EXPECT_GT(desbloqueo, parada) << todas;
    EXPECT_THAT(lineas[desbloqueo], HasSubstr("|programa=no")) << todas;
    const size_t olvido = Posicion(lineas, "reset-failed shopbridge.service");
    ASSERT_LT(olvido, lineas.size()) << todas;
    EXPECT_GT(olvido, desbloqueo) << todas;
    EXPECT_FALSE(systemd.Marcado("activa"));
    EXPECT_FALSE(systemd.Marcado("fallida"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(raiz + "/run/systemd/system/shopbridge.service")));
    EXPECT_THAT(r.salida, HasSubstr("eliminado /etc/polkit-1/rules.d/50-shopbridge.rules (el grupo shopbridge ya no "
                                    "puede iniciar el servicio)"));

    const TResultado otra = Ejecutar({kScript, "--remove"}, entorno);
    ASSERT_EQ(otra.codigo, 0) << otra.salida;
    for (const auto& orden : systemd.Ordenes())
        EXPECT_TRUE(orden.starts_with("is-")) << orden;
}

// A removal that did not end may leave the unit masked for the running
// systemd, or failed: the next installation takes the mask away and forgets
// the failure, so that the unit is enabled and starts clean.
TEST(ScriptInstall, AnInstallAfterAnUnfinishedRemovalStartsClean) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    TSystemdVivo systemd(raiz);
    std::vector<std::string> entorno = EntornoScript(raiz);
    entorno.push_back("SHOPBRIDGE_SYSTEMCTL=" + systemd.programa);
    fs::create_symlink("/dev/null", raiz + "/run/systemd/system/shopbridge.service");
    systemd.Marcar("fallida");

    const TResultado r = Ejecutar({kScript}, entorno);
    ASSERT_EQ(r.codigo, 0) << r.salida;
    EXPECT_FALSE(fs::exists(fs::symlink_status(raiz + "/run/systemd/system/shopbridge.service")));
    EXPECT_FALSE(systemd.Marcado("fallida"));
    EXPECT_TRUE(fs::is_symlink(raiz + "/etc/systemd/system/multi-user.target.wants/shopbridge.service"));
    EXPECT_THAT(r.salida, HasSubstr("systemctl unmask --runtime"));
    EXPECT_THAT(r.salida, HasSubstr("systemctl reset-failed"));
}

namespace {

// Makes the installed program look like an earlier version's: its version
// stamp says 0.9.0.0 (and its content and time differ from the build's).
void VersionAnterior(const std::string& programa) {
    std::string contenido = Leer(programa);
    const std::string marca = std::string("SHOPBRIDGE-VER1\0\xBD\x04\xEF\xFE", 20);
    const size_t pos = contenido.find(marca);
    ASSERT_NE(pos, std::string::npos) << programa;
    const uint16_t anterior[4] = {0, 9, 0, 0};
    contenido.replace(pos + 20, sizeof anterior, reinterpret_cast<const char*>(anterior), sizeof anterior);
    std::ofstream(programa, std::ios::binary | std::ios::trunc) << contenido;
}

std::string Suma(const std::string& fichero) { return Ejecutar({"sh", "-c", "cksum < '" + fichero + "'"}).salida; }

}  // namespace

// An install over an earlier version whose service runs restarts it once
// the new files are in place, and says so with both versions: the process
// would otherwise go on running the replaced program. It asks for the
// desktop programs to be opened again instead of the first install's next
// steps. A stopped service is left stopped; an install that replaces
// nothing restarts nothing.
TEST(ScriptInstall, AnUpgradeRestartsTheRunningServiceOnTheNewProgram) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    TSystemdVivo systemd(raiz);
    std::vector<std::string> entorno = EntornoScript(raiz);
    entorno.push_back("SHOPBRIDGE_SYSTEMCTL=" + systemd.programa);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    const std::string programa = raiz + "/usr/local/bin/ShopSyncSvc";
    const auto compilada = os::ReadFileVersionInfo(kBuild + "/service/ShopSyncSvc");
    ASSERT_TRUE(compilada);
    const std::string versiones = "versión 0.9.0.0 → " + os::VersionText(compilada->fileVersion);

    for (const bool enMarcha : {true, false}) {
        SCOPED_TRACE(enMarcha ? "running" : "stopped");
        VersionAnterior(programa);
        fs::remove(systemd.estado + "/activa");
        if (enMarcha) systemd.Marcar("activa");
        fs::remove(systemd.estado + "/reiniciado");
        systemd.Ordenes();
        const TResultado r = Ejecutar({kScript}, entorno);
        ASSERT_EQ(r.codigo, 0) << r.salida;
        const std::vector<std::string> ordenes = systemd.Ordenes();
        const size_t reinicio = Posicion(ordenes, "restart shopbridge.service");
        EXPECT_THAT(r.salida, HasSubstr("Actualizado (" + versiones + ")."));
        EXPECT_THAT(r.salida, HasSubstr("Cierre Tendalia (ShopSyncGui) en cada sesión donde esté abierto"));
        EXPECT_THAT(r.salida, Not(HasSubstr("Pasos siguientes")));
        if (enMarcha) {
            ASSERT_LT(reinicio, ordenes.size()) << r.salida;
            EXPECT_GT(reinicio, Posicion(ordenes, "daemon-reload")) << r.salida;
            // Restarted on the new program, not on the one it replaced.
            std::string reiniciado = Leer(systemd.estado + "/reiniciado");
            std::replace(reiniciado.begin(), reiniciado.end(), '\n', ' ');
            EXPECT_EQ(reiniciado, Suma(kBuild + "/service/ShopSyncSvc"));
            EXPECT_THAT(r.salida, HasSubstr("reiniciado shopbridge.service con el programa nuevo (" + versiones + ")"));
            EXPECT_THAT(r.salida, HasSubstr("El servicio se ha reiniciado y ya ejecuta el programa nuevo."));
        } else {
            EXPECT_EQ(reinicio, ordenes.size()) << r.salida;
            EXPECT_THAT(r.salida, HasSubstr("El servicio no estaba en marcha"));
        }
    }

    systemd.Marcar("activa");
    systemd.Ordenes();
    const TResultado igual = Ejecutar({kScript}, entorno);
    ASSERT_EQ(igual.codigo, 0) << igual.salida;
    const std::vector<std::string> ordenes = systemd.Ordenes();
    EXPECT_EQ(Posicion(ordenes, "restart"), ordenes.size());
    EXPECT_THAT(igual.salida, Not(HasSubstr("Actualizado")));
}

namespace {

struct stat Estado(const std::string& ruta) {
    struct stat st {};
    ::lstat(ruta.c_str(), &st);
    return st;
}

}  // namespace

// A removal keeps the data folder, whose files keep the removed account's
// numbers; a system account made meanwhile takes those numbers and the
// account made again gets others. The install hands to the new account and
// group what the removed account owned there (a member's file gets the
// group only); what another account owns, or wrote there after the removal
// with the freed numbers, stays as it is.
TEST(ScriptInstall, AReinstallHandsWhatTheRemovedAccountOwnedToTheNewOne) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    std::ofstream(raiz + "/etc/passwd", std::ios::app) << "tercera:x:4242:4242::/:/usr/sbin/nologin\n"
                                                        << "miembro:x:4243:4243::/home/miembro:/bin/sh\n";
    std::ofstream(raiz + "/etc/group", std::ios::app) << "tercera:x:4242:\nmiembro:x:4243:\n";
    const std::vector<std::string> entorno = EntornoScript(raiz);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    const uid_t uidViejo = static_cast<uid_t>(std::stoul(Linea(raiz + "/etc/passwd", "shopbridge").at(2)));
    const gid_t gidViejo = static_cast<gid_t>(std::stoul(Linea(raiz + "/etc/group", "shopbridge").at(2)));

    const std::string datos = raiz + "/var/lib/Varnelia";
    enum Dueno { Cuenta, Miembro, Tercera, Otra };
    struct Entrada {
        std::string ruta;
        Dueno dueno;
    };
    const std::vector<Entrada> antes = {
        {"ShopBridge.ini", Cuenta},      {"ShopBridge.key", Cuenta},     {"Log/QSYN.log", Cuenta},
        {"Log/user_QSYN.log", Cuenta},   {"Firebird/fb_lock_1", Cuenta}, {"Datos", Cuenta},
        {"Datos/SISTEMA.FDB", Cuenta},   {"Log/miembro.txt", Miembro},   {"ajeno.txt", Tercera},
    };
    for (const auto& e : antes) {
        const std::string ruta = datos + "/" + e.ruta;
        if (e.ruta.find('.') == std::string::npos)
            fs::create_directories(ruta);
        else
            std::ofstream(ruta) << e.ruta;
        const uid_t uid = e.dueno == Cuenta ? uidViejo : e.dueno == Miembro ? 4243 : 4242;
        const gid_t gid = e.dueno == Tercera ? 4242 : gidViejo;
        ASSERT_EQ(::lchown(ruta.c_str(), uid, gid), 0) << ruta;
    }
    ASSERT_EQ(Ejecutar({kScript, "--remove"}, entorno).codigo, 0);
    const std::string fin = Carpeta("-fin-desinstalacion") + "/marca";
    std::ofstream(fin) << "";

    // A system account made meanwhile, with the freed numbers; what it
    // writes in the data folder from then on is its own.
    const std::string r = "--prefix=" + raiz;
    ASSERT_EQ(Ejecutar({"groupadd", r, "--system", "--gid", std::to_string(gidViejo), "otra"}).codigo, 0);
    ASSERT_EQ(Ejecutar({"useradd", r, "--system", "--uid", std::to_string(uidViejo), "--gid", "otra",
                        "--no-create-home", "--shell", "/usr/sbin/nologin", "otra"})
                  .codigo,
              0);
    // Its file's change comes after the removal's end on the file system's
    // clock (which may stand still for a moment).
    const std::string prueba = Carpeta("-reloj") + "/prueba";
    ASSERT_TRUE(testsupport::Esperar(
        [&] {
            std::ofstream(prueba, std::ios::trunc) << "x";
            const struct stat a = Estado(prueba), b = Estado(fin);
            return a.st_ctim.tv_sec > b.st_mtim.tv_sec ||
                   (a.st_ctim.tv_sec == b.st_mtim.tv_sec && a.st_ctim.tv_nsec > b.st_mtim.tv_nsec);
        },
        std::chrono::seconds(60)));
    const std::string deOtra = datos + "/Log/otra.txt";
    std::ofstream(deOtra) << "otra";
    ASSERT_EQ(::lchown(deOtra.c_str(), uidViejo, gidViejo), 0);

    const TResultado instalacion = Ejecutar({kScript}, entorno);
    ASSERT_EQ(instalacion.codigo, 0) << instalacion.salida;
    const uid_t uid = static_cast<uid_t>(std::stoul(Linea(raiz + "/etc/passwd", "shopbridge").at(2)));
    const gid_t gid = static_cast<gid_t>(std::stoul(Linea(raiz + "/etc/group", "shopbridge").at(2)));
    ASSERT_NE(uid, uidViejo);
    ASSERT_NE(gid, gidViejo);
    for (const auto& e : antes) {
        SCOPED_TRACE(e.ruta);
        const struct stat st = Estado(datos + "/" + e.ruta);
        const uid_t uidEsperado = e.dueno == Cuenta ? uid : e.dueno == Miembro ? 4243 : 4242;
        const gid_t gidEsperado = e.dueno == Tercera ? 4242 : gid;
        EXPECT_EQ(st.st_uid, uidEsperado);
        EXPECT_EQ(st.st_gid, gidEsperado);
    }
    EXPECT_EQ(Estado(deOtra).st_uid, uidViejo);
    EXPECT_EQ(Estado(deOtra).st_gid, gidViejo);
    EXPECT_THAT(instalacion.salida, HasSubstr("que eran de la cuenta anterior (uid " + std::to_string(uidViejo) +
                                              ") pasan a shopbridge (uid " + std::to_string(uid) + ")"));
    EXPECT_THAT(instalacion.salida, HasSubstr("pasan al grupo shopbridge (gid " + std::to_string(gid) + ")"));

    // Handed over once: a second run changes nothing.
    const auto foto = Foto(raiz);
    const TResultado otra = Ejecutar({kScript}, entorno);
    ASSERT_EQ(otra.codigo, 0) << otra.salida;
    EXPECT_THAT(otra.salida, Not(HasSubstr("pasan a")));
    EXPECT_EQ(Foto(raiz), foto);
}

// A removal by an earlier version wrote down no numbers: the old ones are
// those the data folder carries. Entries of numbers no account names are
// handed over; numbers another account holds now stay that account's.
TEST(ScriptInstall, WithoutTheRemovalsRecordOnlyNumbersNoAccountHoldsAreHandedOver) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    for (const bool otraCuenta : {false, true}) {
        SCOPED_TRACE(otraCuenta ? "numbers taken by another account" : "numbers no account holds");
        const std::string raiz = RaizPrueba();
        // An account the system made earlier: the service account gets the
        // numbers below its own.
        std::ofstream(raiz + "/etc/passwd", std::ios::app) << "previa:x:999:999::/:/usr/sbin/nologin\n";
        std::ofstream(raiz + "/etc/group", std::ios::app) << "previa:x:999:\n";
        const std::vector<std::string> entorno = EntornoScript(raiz);
        ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
        const uid_t uidViejo = static_cast<uid_t>(std::stoul(Linea(raiz + "/etc/passwd", "shopbridge").at(2)));
        const gid_t gidViejo = static_cast<gid_t>(std::stoul(Linea(raiz + "/etc/group", "shopbridge").at(2)));
        const std::string log = raiz + "/var/lib/Varnelia/Log/QSYN.log";
        std::ofstream(log) << "registro";
        ASSERT_EQ(::lchown(log.c_str(), uidViejo, gidViejo), 0);
        ASSERT_EQ(Ejecutar({kScript, "--remove"}, entorno).codigo, 0);
        fs::remove(raiz + "/var/lib/Varnelia.cuenta-desinstalada");
        if (otraCuenta) {
            const std::string r = "--prefix=" + raiz;
            ASSERT_EQ(Ejecutar({"groupadd", r, "--system", "--gid", std::to_string(gidViejo), "otra"}).codigo, 0);
            ASSERT_EQ(Ejecutar({"useradd", r, "--system", "--uid", std::to_string(uidViejo), "--gid", "otra",
                                "--no-create-home", "otra"})
                          .codigo,
                      0);
        } else {
            // The earlier account went too: its numbers are free again.
            for (const char* f : {"passwd", "group"}) {
                std::istringstream in(Leer(raiz + "/etc/" + f));
                std::string resto;
                for (std::string l; std::getline(in, l);)
                    if (!l.starts_with("previa:")) resto += l + "\n";
                std::ofstream(raiz + "/etc/" + f, std::ios::trunc) << resto;
            }
        }
        const TResultado r = Ejecutar({kScript}, entorno);
        ASSERT_EQ(r.codigo, 0) << r.salida;
        const uid_t uid = static_cast<uid_t>(std::stoul(Linea(raiz + "/etc/passwd", "shopbridge").at(2)));
        const gid_t gid = static_cast<gid_t>(std::stoul(Linea(raiz + "/etc/group", "shopbridge").at(2)));
        ASSERT_NE(uid, uidViejo);
        const struct stat st = Estado(log);
        if (otraCuenta) {
            EXPECT_EQ(st.st_uid, uidViejo);
            EXPECT_EQ(st.st_gid, gidViejo);
            EXPECT_THAT(r.salida, HasSubstr("lo que hay en /var/lib/Varnelia con el número " +
                                            std::to_string(uidViejo) + " es de otra: no se cambia"));
            // The step that mends it, also among what is left to do at the end.
            const std::string orden = "sudo find /var/lib/Varnelia -xdev -uid " + std::to_string(uidViejo) +
                                      " -execdir chown -h --from=" + std::to_string(uidViejo) + " shopbridge {} +";
            EXPECT_THAT(r.salida, HasSubstr("no podrá usarlo hasta que pase a shopbridge: " + orden));
            EXPECT_THAT(r.salida, HasSubstr("Antes de iniciar el servicio, que si no termina sin arrancar: " + orden));
        } else {
            EXPECT_EQ(st.st_uid, uid);
            EXPECT_EQ(st.st_gid, gid);
        }
    }
}

namespace {

// What a link planted in the data folder may point at: outside it, a
// folder with a file in it, a file of root's only and a database file,
// with a picture of them (owner, group, mode, content) taken before.
struct TFuera {
    TFuera() : raiz(Carpeta("-fuera")) {
        fs::create_directories(raiz + "/carpeta");
        std::ofstream(raiz + "/carpeta/dentro.txt") << "de otro usuario";
        std::ofstream(raiz + "/fichero") << "de root";
        ::chmod((raiz + "/fichero").c_str(), 0600);
        std::ofstream(raiz + "/SISTEMA.FDB") << "otra base";
        foto = Foto(raiz);
    }
    std::string raiz;
    std::map<std::string, std::string> foto;
};

uid_t NumeroCuenta(const std::string& raiz, const char* fichero) {
    return static_cast<uid_t>(std::stoul(Linea(raiz + "/etc/" + fichero, "shopbridge").at(2)));
}

}  // namespace

// A member of the group (or the service) may put a link where one of the
// data folder's folders belongs, to a folder or a file anywhere. The
// install refuses it before its first change, saying what to take away,
// and nothing outside the data folder changes owner, group, mode or
// content; the link stays as it was.
TEST(ScriptInstall, ALinkWhereADataFolderBelongsIsRefusedAndNeverFollowed) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    const std::vector<std::string> entorno = EntornoScript(raiz);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    const TFuera fuera;
    const std::string datos = raiz + "/var/lib/Varnelia";
    for (const char* nombre : {"Log", "Temp", "Firebird"}) {
        for (const char* destino : {"carpeta", "fichero"}) {
            SCOPED_TRACE(std::string(nombre) + " -> " + destino);
            const std::string carpeta = datos + "/" + nombre;
            fs::remove_all(carpeta);
            fs::create_symlink(fuera.raiz + "/" + destino, carpeta);
            const auto antes = Foto(raiz);
            const TResultado r = Ejecutar({kScript}, entorno);
            EXPECT_EQ(r.codigo, 1) << r.salida;
            EXPECT_EQ(Foto(raiz), antes);
            EXPECT_THAT(r.salida, HasSubstr(std::string("/var/lib/Varnelia/") + nombre +
                                            " es un enlace, no una carpeta: la instalación no lo sigue"));
            EXPECT_THAT(r.salida, HasSubstr(std::string("Quite el enlace (sudo rm /var/lib/Varnelia/") + nombre));
            EXPECT_EQ(Foto(fuera.raiz), fuera.foto);
            EXPECT_EQ(fs::read_symlink(carpeta).string(), fuera.raiz + "/" + destino);
            // Taken away, the folder is made again as the account's.
            fs::remove(carpeta);
            ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
            EXPECT_EQ(Modo(carpeta), 02770u);
            EXPECT_EQ(Estado(carpeta).st_uid, NumeroCuenta(raiz, "passwd"));
        }
    }
}

// The removal's record lies where only root writes, never behind a link a
// member put in the data folder; a link where earlier versions kept it is
// not read either: the removed account's numbers are then those the data
// folder carries. A record of root's own there, as an earlier version's
// removal left it, still counts.
TEST(ScriptInstall, TheRemovalsRecordIsNeverWrittenOrReadThroughALink) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    struct Caso {
        const char* nombre;
        bool enlace;       // the earlier place holds a member's link (else root's own record)
        bool aTercera;     // the third account's file is handed over
    };
    for (const Caso& c : {Caso{"a member's link", true, false}, Caso{"an earlier version's record", false, true}}) {
        SCOPED_TRACE(c.nombre);
        const std::string raiz = RaizPrueba();
        std::ofstream(raiz + "/etc/passwd", std::ios::app) << "tercera:x:4242:4242::/:/usr/sbin/nologin\n";
        std::ofstream(raiz + "/etc/group", std::ios::app) << "tercera:x:4242:\n";
        const std::vector<std::string> entorno = EntornoScript(raiz);
        ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
        const std::string datos = raiz + "/var/lib/Varnelia";
        const std::string ajeno = datos + "/ajeno.txt";
        std::ofstream(ajeno) << "de la tercera";
        ASSERT_EQ(::lchown(ajeno.c_str(), 4242, 4242), 0);
        TFuera fuera;
        for (const char* f : {"/fichero", "/carpeta/dentro.txt"})
            std::ofstream(fuera.raiz + f, std::ios::trunc) << "4242 4242\n";
        fuera.foto = Foto(fuera.raiz);
        const std::string anterior = datos + "/.cuenta-desinstalada";
        fs::create_symlink(fuera.raiz + "/fichero", anterior);

        ASSERT_EQ(Ejecutar({kScript, "--remove"}, entorno).codigo, 0);
        EXPECT_EQ(Foto(fuera.raiz), fuera.foto);
        const std::string registro = raiz + "/var/lib/Varnelia.cuenta-desinstalada";
        EXPECT_EQ(Modo(registro), 0644u);
        EXPECT_EQ(Estado(registro).st_uid, 0u);
        // The removal by an earlier version: no record but where it wrote
        // it, a member's link to a file of the third account's numbers or
        // root's own record.
        fs::remove(registro);
        fs::remove(anterior);
        if (c.enlace)
            fs::create_symlink(fuera.raiz + "/carpeta/dentro.txt", anterior);
        else
            std::ofstream(anterior) << "4242 4242\n";

        const TResultado r = Ejecutar({kScript}, entorno);
        ASSERT_EQ(r.codigo, 0) << r.salida;
        EXPECT_EQ(Foto(fuera.raiz), fuera.foto);
        EXPECT_FALSE(fs::exists(fs::symlink_status(anterior))) << r.salida;
        EXPECT_EQ(Estado(ajeno).st_uid, c.aTercera ? NumeroCuenta(raiz, "passwd") : 4242u) << r.salida;
    }
}

// The handover of a kept data folder after a reinstall with shifted
// numbers never follows a link: neither one in the tree (the link itself
// changes owner) nor a folder that a member swaps for a link to the
// outside while the handover runs (here at the first change of an owner).
// Nothing outside the data folder changes.
TEST(ScriptInstall, TheHandoverNeverFollowsALinkPlantedOrSwappedInWhileItRuns) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    std::vector<std::string> entorno = EntornoScript(raiz);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    const uid_t uidViejo = NumeroCuenta(raiz, "passwd");
    const gid_t gidViejo = NumeroCuenta(raiz, "group");
    const std::string datos = raiz + "/var/lib/Varnelia";
    const TFuera fuera;
    fs::create_directories(datos + "/Datos");
    std::ofstream(datos + "/Datos/SISTEMA.FDB") << "base";
    std::ofstream(datos + "/Log/QSYN.log") << "registro";
    fs::create_symlink(fuera.raiz + "/fichero", datos + "/Log/enlace");
    for (const char* e : {"Datos", "Datos/SISTEMA.FDB", "Log/QSYN.log", "Log/enlace"})
        ASSERT_EQ(::lchown((datos + "/" + e).c_str(), uidViejo, gidViejo), 0) << e;
    ASSERT_EQ(Ejecutar({kScript, "--remove"}, entorno).codigo, 0);
    const std::string r = "--prefix=" + raiz;
    ASSERT_EQ(Ejecutar({"groupadd", r, "--system", "--gid", std::to_string(gidViejo), "otra"}).codigo, 0);
    ASSERT_EQ(Ejecutar({"useradd", r, "--system", "--uid", std::to_string(uidViejo), "--gid", "otra",
                        "--no-create-home", "--shell", "/usr/sbin/nologin", "otra"})
                  .codigo,
              0);

    // A member's swap, at the first change of an owner: Datos goes aside
    // and a link to the outside takes its name.
    const std::string orden = Carpeta("-cambio");
    for (const char* programa : {"chown", "chgrp"}) {
        const TResultado real = Ejecutar({"sh", "-c", std::string("command -v ") + programa});
        ASSERT_EQ(real.codigo, 0);
        std::string camino = real.salida;
        while (!camino.empty() && camino.back() == ' ') camino.pop_back();
        std::ofstream(orden + "/" + programa)
            << "#!/bin/sh\n"
               "if [ ! -e '" << orden << "/hecho' ]; then\n"
               "  : > '" << orden << "/hecho'\n"
               "  mv '" << datos << "/Datos' '" << datos << "/.apartada' && ln -s '" << fuera.raiz << "' '"
            << datos << "/Datos'\n"
               "fi\n"
               "exec " << camino << " \"$@\"\n";
        fs::permissions(orden + "/" + programa, fs::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    entorno.push_back("PATH=" + orden + ":" + (path ? path : "/usr/bin:/bin"));

    const TResultado instalacion = Ejecutar({kScript}, entorno);
    EXPECT_EQ(instalacion.codigo, 0) << instalacion.salida;
    ASSERT_TRUE(fs::exists(orden + "/hecho")) << "no owner was changed: " << instalacion.salida;
    EXPECT_EQ(Foto(fuera.raiz), fuera.foto) << instalacion.salida;
    const uid_t uid = NumeroCuenta(raiz, "passwd");
    ASSERT_NE(uid, uidViejo);
    EXPECT_EQ(Estado(datos + "/Log/QSYN.log").st_uid, uid);
    EXPECT_EQ(Estado(datos + "/Log/enlace").st_uid, uid);
    EXPECT_TRUE(fs::is_symlink(datos + "/Log/enlace"));
}

// find looks at an entry and chown changes it later, by its name: a member
// whose session still holds the old group may put under that name, in
// between, a hard link to a file of anyone's anywhere on the disk. Such a
// file keeps its owner and group, whichever numbers the handover changes
// (both, the owner's only, the group's only), and all the rest is still
// handed over. Here the name is replaced as the first change of an owner in
// the data folder begins.
TEST(ScriptInstall, TheHandoverNeverChangesAFileHardLinkedInWhileItRuns) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    struct Caso {
        const char* nombre;
        bool otroUid;  // another account takes the removed account's uid
        bool otroGid;  // and its gid
    };
    for (const Caso& c : {Caso{"owner and group shift", true, true}, Caso{"the owner shifts", true, false},
                          Caso{"the group shifts", false, true}}) {
        SCOPED_TRACE(c.nombre);
        const std::string raiz = RaizPrueba();
        std::ofstream(raiz + "/etc/passwd", std::ios::app) << "tercera:x:4242:4242::/:/usr/sbin/nologin\n";
        std::ofstream(raiz + "/etc/group", std::ios::app) << "tercera:x:4242:\n";
        std::vector<std::string> entorno = EntornoScript(raiz);
        ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
        const uid_t uidViejo = NumeroCuenta(raiz, "passwd");
        const gid_t gidViejo = NumeroCuenta(raiz, "group");
        const std::string datos = raiz + "/var/lib/Varnelia";
        // Another user's file, open to its group, outside the data folder.
        const std::string fuera = Carpeta("-fuera");
        const std::string ajeno = fuera + "/ajeno.txt";
        std::ofstream(ajeno) << "de la tercera";
        ASSERT_EQ(::lchown(ajeno.c_str(), 4242, 4242), 0);
        ASSERT_EQ(::chmod(ajeno.c_str(), 0660), 0);
        const auto fotoFuera = Foto(fuera);
        fs::create_directories(datos + "/Datos");
        const std::vector<std::string> entradas = {"Datos", "Datos/SISTEMA.FDB", "Log/QSYN.log", "Log/user_QSYN.log",
                                                   "ShopBridge.ini"};
        for (const auto& e : entradas) {
            if (e != "Datos") std::ofstream(datos + "/" + e) << e;
            ASSERT_EQ(::lchown((datos + "/" + e).c_str(), uidViejo, gidViejo), 0) << e;
        }
        ASSERT_EQ(Ejecutar({kScript, "--remove"}, entorno).codigo, 0);
        const std::string r = "--prefix=" + raiz;
        if (c.otroGid) {
            ASSERT_EQ(Ejecutar({"groupadd", r, "--system", "--gid", std::to_string(gidViejo), "otra"}).codigo, 0);
        }
        if (c.otroUid) {
            ASSERT_EQ(Ejecutar({"useradd", r, "--system", "--uid", std::to_string(uidViejo), "--gid",
                                c.otroGid ? "otra" : "tercera", "--no-create-home", "--shell", "/usr/sbin/nologin",
                                "otra"})
                          .codigo,
                      0);
        }

        // The member's swap: at the first chown in the data folder, one of
        // the names it is given becomes a hard link to the outside file.
        const std::string orden = Carpeta("-cambio");
        const TResultado real = Ejecutar({"sh", "-c", "command -v chown"});
        ASSERT_EQ(real.codigo, 0);
        std::string camino = real.salida;
        while (!camino.empty() && camino.back() == ' ') camino.pop_back();
        std::ofstream(orden + "/chown")
            << "#!/bin/sh\n"
               "D='" << datos << "'\n"
               "if [ ! -e '" << orden << "/hecho' ]; then\n"
               "  case \"$PWD\" in \"$D\"|\"$D\"/*)\n"
               "    for a in \"$@\"; do\n"
               "      case \"$a\" in ./*)\n"
               "        if [ -f \"$a\" ] && [ ! -L \"$a\" ]; then\n"
               "          rel=\"${PWD#\"$D\"}\"; rel=\"${rel#/}\"\n"
               "          rm -f \"$a\" && ln '" << ajeno << "' \"$a\" &&\n"
               "            printf '%s' \"${rel:+$rel/}${a#./}\" > '" << orden << "/hecho'\n"
               "          break\n"
               "        fi ;;\n"
               "      esac\n"
               "    done ;;\n"
               "  esac\n"
               "fi\n"
               "exec " << camino << " \"$@\"\n";
        fs::permissions(orden + "/chown", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        entorno.push_back("PATH=" + orden + ":" + (path ? path : "/usr/bin:/bin"));

        const TResultado instalacion = Ejecutar({kScript}, entorno);
        EXPECT_EQ(instalacion.codigo, 0) << instalacion.salida;
        const std::string cambiado = Leer(orden + "/hecho");
        ASSERT_THAT(entradas, ::testing::Contains(cambiado)) << "no name was replaced: " << instalacion.salida;
        EXPECT_EQ(Foto(fuera), fotoFuera) << cambiado << ": " << instalacion.salida;
        const uid_t uid = NumeroCuenta(raiz, "passwd");
        const gid_t gid = NumeroCuenta(raiz, "group");
        EXPECT_EQ(uid != uidViejo, c.otroUid);
        EXPECT_EQ(gid != gidViejo, c.otroGid);
        for (const auto& e : entradas) {
            if (e == cambiado) continue;
            SCOPED_TRACE(e);
            EXPECT_EQ(Estado(datos + "/" + e).st_uid, uid);
            EXPECT_EQ(Estado(datos + "/" + e).st_gid, gid);
        }
    }
}

// The handover over seeded random trees, against a member who acts between
// find's look and each chown: at every call in the data folder, as the
// seed says, one of the names it is given becomes a hard link to a file
// outside (another user's, or root's), a link to a file outside, or a
// folder goes aside for a link to a folder outside; or nothing happens.
// Whatever the sequence: nothing outside the data folder changes, and
// every entry of the removed account that the member left alone is handed
// over. A few seeds run always; INSTALL_RACE_SEEDS=N runs N.
TEST(ScriptInstall, TheHandoverChangesNothingOutsideWhateverAMemberDoesMeanwhile) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const char* pedidas = std::getenv("INSTALL_RACE_SEEDS");
    const int semillas = pedidas ? std::max(1, std::atoi(pedidas)) : 3;
    const TResultado real = Ejecutar({"sh", "-c", "command -v chown"});
    ASSERT_EQ(real.codigo, 0);
    std::string camino = real.salida;
    while (!camino.empty() && camino.back() == ' ') camino.pop_back();
    for (int semilla = 1; semilla <= semillas; ++semilla) {
        SCOPED_TRACE("semilla " + std::to_string(semilla));
        std::mt19937 azar(static_cast<unsigned>(semilla));
        const auto Hasta = [&](int n) { return static_cast<int>(azar() % static_cast<unsigned>(n)); };
        const std::string raiz = RaizPrueba();
        std::ofstream(raiz + "/etc/passwd", std::ios::app) << "miembro:x:4243:4243::/:/bin/sh\n";
        std::ofstream(raiz + "/etc/group", std::ios::app) << "miembro:x:4243:\n";
        std::vector<std::string> entorno = EntornoScript(raiz);
        ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
        const uid_t uidViejo = NumeroCuenta(raiz, "passwd");
        const gid_t gidViejo = NumeroCuenta(raiz, "group");
        const std::string datos = raiz + "/var/lib/Varnelia";

        // Outside: another user's group-writable file, root's own file and
        // a folder with a file in it.
        const std::string fuera = Carpeta("-fuera");
        fs::create_directories(fuera + "/carpeta");
        for (const char* f : {"/ajeno.txt", "/de-root", "/carpeta/dentro.txt"}) std::ofstream(fuera + f) << f;
        ASSERT_EQ(::lchown((fuera + "/ajeno.txt").c_str(), 4243, 4243), 0);
        ::chmod((fuera + "/ajeno.txt").c_str(), 0660);
        ::chmod((fuera + "/de-root").c_str(), 0640);
        const auto fotoFuera = Foto(fuera);

        // A random tree of the account's, with a member's file here and there.
        std::vector<std::string> carpetas = {"Log", "Temp", "Firebird"};
        for (int i = 0, n = 1 + Hasta(4); i < n; ++i) {
            const std::string c = carpetas[static_cast<size_t>(Hasta(static_cast<int>(carpetas.size())))] + "/d" +
                                  std::to_string(i);
            fs::create_directories(datos + "/" + c);
            carpetas.push_back(c);
        }
        std::vector<std::string> deLaCuenta;
        for (int i = 0, n = 4 + Hasta(12); i < n; ++i) {
            const std::string f =
                carpetas[static_cast<size_t>(Hasta(static_cast<int>(carpetas.size())))] + "/f" + std::to_string(i);
            std::ofstream(datos + "/" + f) << f;
            const bool delMiembro = Hasta(5) == 0;
            ASSERT_EQ(::lchown((datos + "/" + f).c_str(), delMiembro ? 4243 : uidViejo, gidViejo), 0);
            if (!delMiembro) deLaCuenta.push_back(f);
        }
        for (size_t i = 3; i < carpetas.size(); ++i) {
            ASSERT_EQ(::lchown((datos + "/" + carpetas[i]).c_str(), uidViejo, gidViejo), 0);
            deLaCuenta.push_back(carpetas[i]);
        }
        ASSERT_EQ(Ejecutar({kScript, "--remove"}, entorno).codigo, 0);
        // Another account takes the numbers: uid and gid, or only one of them.
        const int cambio = Hasta(3);
        const std::string r = "--prefix=" + raiz;
        if (cambio != 1) {
            ASSERT_EQ(Ejecutar({"groupadd", r, "--system", "--gid", std::to_string(gidViejo), "otra"}).codigo, 0);
        }
        if (cambio != 2) {
            ASSERT_EQ(Ejecutar({"useradd", r, "--system", "--uid", std::to_string(uidViejo), "--gid",
                                cambio == 1 ? "miembro" : "otra", "--no-create-home", "otra"})
                          .codigo,
                      0);
        }

        // The member's moves, one line per chown in the data folder.
        const std::string orden = Carpeta("-cambio");
        {
            std::ofstream acciones(orden + "/acciones");
            const char* tipos[] = {"duro", "duro-root", "enlace", "carpeta", "nada"};
            for (int i = 0; i < 40; ++i) acciones << tipos[Hasta(5)] << " " << Hasta(8) << "\n";
        }
        std::ofstream(orden + "/chown")
            << "#!/bin/sh\n"
               "D='" << datos << "'\nF='" << fuera << "'\nO='" << orden << "'\n"
               "case \"$PWD\" in \"$D\"|\"$D\"/*)\n"
               "  accion=$(head -n1 \"$O/acciones\"); sed -i 1d \"$O/acciones\"\n"
               "  tipo=${accion% *}; n=${accion#* }\n"
               "  i=0\n"
               "  for a in \"$@\"; do\n"
               "    case \"$a\" in ./*) ;; *) continue ;; esac\n"
               "    if [ \"$tipo\" = carpeta ]; then [ -d \"$a\" ] && [ ! -L \"$a\" ] || continue\n"
               "    else [ -f \"$a\" ] && [ ! -L \"$a\" ] || continue; fi\n"
               "    if [ \"$i\" -lt \"$n\" ]; then i=$((i+1)); continue; fi\n"
               "    rel=\"${PWD#\"$D\"}\"; rel=\"${rel#/}\"; echo \"${rel:+$rel/}${a#./}\" >> \"$O/tocadas\"\n"
               "    case \"$tipo\" in\n"
               "      duro) rm -f \"$a\" && ln \"$F/ajeno.txt\" \"$a\" ;;\n"
               "      duro-root) rm -f \"$a\" && ln \"$F/de-root\" \"$a\" ;;\n"
               "      enlace) rm -f \"$a\" && ln -s \"$F/ajeno.txt\" \"$a\" ;;\n"
               "      carpeta) mv \"$a\" \"$a.apartada\" && ln -s \"$F/carpeta\" \"$a\" ;;\n"
               "    esac\n"
               "    break\n"
               "  done ;;\n"
               "esac\n"
               "exec " << camino << " \"$@\"\n";
        fs::permissions(orden + "/chown", fs::perms::owner_all);
        std::vector<std::string> conOrden = entorno;
        const char* path = std::getenv("PATH");
        conOrden.push_back("PATH=" + orden + ":" + (path ? path : "/usr/bin:/bin"));

        const TResultado instalacion = Ejecutar({kScript}, conOrden);
        // One of the install's own folders swapped for a link is refused
        // where the install mends it.
        if (instalacion.codigo != 0) {
            EXPECT_EQ(instalacion.codigo, 1) << instalacion.salida;
            EXPECT_THAT(instalacion.salida, HasSubstr(" es un enlace, no una carpeta: la instalación no lo sigue"));
        }
        const std::string tocadas = Leer(orden + "/tocadas");
        EXPECT_EQ(Foto(fuera), fotoFuera) << "touched: " << tocadas << instalacion.salida;
        const uid_t uid = NumeroCuenta(raiz, "passwd");
        const gid_t gid = NumeroCuenta(raiz, "group");
        std::istringstream lineas(tocadas);
        std::vector<std::string> tocada;
        for (std::string l; std::getline(lineas, l);) tocada.push_back(l);
        for (const auto& e : deLaCuenta) {
            // What the member moved, and what lay below it, is the member's doing.
            const bool movida = std::any_of(tocada.begin(), tocada.end(), [&](const std::string& t) {
                return e == t || e.starts_with(t + "/");
            });
            if (movida) continue;
            SCOPED_TRACE(e);
            const struct stat st = Estado(datos + "/" + e);
            EXPECT_EQ(st.st_uid, uid) << instalacion.salida;
            EXPECT_EQ(st.st_gid, gid) << instalacion.salida;
        }
    }
}

// A service log that the account may not write keeps the service from
// starting; the install, which leaves it as it is, says whose it is and the
// command that gives it back, and says it again among what is left to do.
TEST(ScriptInstall, ALogTheAccountCannotWriteIsNamedWithTheCommandThatMendsIt) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    struct Caso {
        const char* nombre;
        bool deLaCuenta;
        uid_t uid;  // when not the account's
        unsigned modo;
        bool otroNombre;      // a hard link to it outside the data folder
        std::string orden;    // the command said; empty: nothing said
        std::string dueno;    // as the message says it
    };
    const std::string log = "/var/lib/Varnelia/Log/QSYN.log";
    const std::string chown = "sudo chown -h shopbridge:shopbridge " + log;
    const std::string chmod = "sudo -u shopbridge chmod u+rw " + log;
    const std::vector<Caso> casos = {
        {"root's", false, 0, 0600, false, chown, "de root (modo 600)"},
        {"a removed account's number", false, 4999, 0640, false, chown,
         "del uid 4999, que no es de ninguna cuenta (modo 640)"},
        {"the account's, read-only", true, 0, 0440, false, chmod, "de shopbridge (modo 440)"},
        // Changing it would change the other name's file too: set aside.
        {"root's, with another name", false, 0, 0600, true, "sudo mv " + log + " " + log + ".anterior",
         "de root (modo 600)"},
        {"root's, open to the group", false, 0, 0660, false, "", ""},
    };
    const std::string raiz = RaizPrueba();
    std::ofstream(raiz + "/etc/passwd", std::ios::app) << "root:x:0:0::/root:/bin/sh\n";
    const std::vector<std::string> entorno = EntornoScript(raiz);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    const uid_t uidCuenta = NumeroCuenta(raiz, "passwd");
    const gid_t gidCuenta = NumeroCuenta(raiz, "group");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string ruta = raiz + log;
        fs::remove(ruta);
        std::ofstream(ruta) << "registro";
        ASSERT_EQ(::lchown(ruta.c_str(), c.deLaCuenta ? uidCuenta : c.uid, gidCuenta), 0);
        ASSERT_EQ(::chmod(ruta.c_str(), c.modo), 0);
        const std::string otro = raiz + "/otro-nombre";
        fs::remove(otro);
        if (c.otroNombre) fs::create_hard_link(ruta, otro);
        const auto antes = Estado(ruta);
        const TResultado r = Ejecutar({kScript}, entorno);
        ASSERT_EQ(r.codigo, 0) << r.salida;
        if (c.orden.empty()) {
            EXPECT_THAT(r.salida, Not(HasSubstr(log + " es"))) << r.salida;
            EXPECT_THAT(r.salida, Not(HasSubstr("Antes de iniciar el servicio")));
        } else {
            EXPECT_THAT(r.salida, HasSubstr(log + " es " + c.dueno + ": shopbridge no puede escribir en él y el "
                                            "servicio no arrancará; se resuelve con: " + c.orden));
            EXPECT_THAT(r.salida, HasSubstr("Antes de iniciar el servicio, que si no termina sin arrancar: " + c.orden));
        }
        EXPECT_EQ(Estado(ruta).st_uid, antes.st_uid);
        EXPECT_EQ(Estado(ruta).st_mode, antes.st_mode);
    }
}

// The data folder itself a link (the data moved to another disk): systemd
// refuses to start the unit on it, and the install, the handover and the
// purge would act on what it points to. The install refuses it before its
// first change, with the bind mount that puts the data there instead;
// --purge refuses it too, and deletes nothing behind it.
TEST(ScriptInstall, ADataFolderThatIsALinkIsRefusedBeforeTheFirstChange) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    struct Caso {
        const char* nombre;
        bool instalada;  // an installation was there, its data folder moved since
        const char* opcion;
        std::string mensaje;
    };
    const std::vector<Caso> casos = {
        {"install", false, "",
         "/var/lib/Varnelia es un enlace, no una carpeta: systemd no inicia el servicio con su carpeta de datos en "
         "un enlace"},
        {"purge", true, "--purge", "/var/lib/Varnelia es un enlace, no una carpeta: --purge no borra lo que señala"},
        // The removal keeps the data folder and touches nothing behind the
        // link; it says what a later install will ask, and writes the
        // removed account's numbers beside it for the handover after.
        {"remove", true, "--remove",
         "se conserva /var/lib/Varnelia, un enlace (lo que señala no se toca): la instalación no acepta el enlace y "
         "dice cómo montar esa carpeta en su lugar"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string raiz = RaizPrueba();
        const std::vector<std::string> entorno = EntornoScript(raiz);
        const std::string otroDisco = Carpeta("-otro-disco");
        const std::string datos = raiz + "/var/lib/Varnelia";
        uid_t uidViejo = 0;
        gid_t gidViejo = 0;
        if (c.instalada) {
            ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
            uidViejo = NumeroCuenta(raiz, "passwd");
            gidViejo = NumeroCuenta(raiz, "group");
            std::ofstream(datos + "/ShopBridge.ini") << "[PrestaShop]\n";
            fs::remove(otroDisco);
            fs::rename(datos, otroDisco);
        } else {
            fs::create_directories(raiz + "/var/lib");
            std::ofstream(otroDisco + "/ShopBridge.ini") << "[PrestaShop]\n";
        }
        fs::create_symlink(otroDisco, datos);
        const auto antes = Foto(raiz);
        const auto antesOtro = Foto(otroDisco);
        std::vector<std::string> orden = {kScript};
        if (*c.opcion) orden.push_back(c.opcion);
        const TResultado r = Ejecutar(orden, entorno);
        EXPECT_THAT(r.salida, HasSubstr(c.mensaje));
        EXPECT_EQ(Foto(otroDisco), antesOtro);
        if (std::string(c.opcion) == "--remove") {
            EXPECT_EQ(r.codigo, 0) << r.salida;
            EXPECT_TRUE(fs::is_symlink(datos));
            EXPECT_EQ(Leer(raiz + "/var/lib/Varnelia.cuenta-desinstalada"),
                      std::to_string(uidViejo) + " " + std::to_string(gidViejo) + "\n");
            continue;
        }
        EXPECT_EQ(r.codigo, 1) << r.salida;
        EXPECT_THAT(r.salida, Not(HasSubstr("install: ")));
        EXPECT_EQ(Foto(raiz), antes);
        if (!c.instalada) {
            // The supported way, as lines to run.
            for (const std::string& linea :
                 {std::string("sudo rm /var/lib/Varnelia sudo mkdir /var/lib/Varnelia"),
                  "echo '" + otroDisco + " /var/lib/Varnelia none bind 0 0' | sudo tee -a /etc/fstab",
                  std::string("sudo systemctl daemon-reload sudo mount /var/lib/Varnelia y vuelva a ejecutar sudo "
                              "scripts/install.")})
                EXPECT_THAT(r.salida, HasSubstr(linea));
        }
    }
}

// The supported way to keep the data on another disk: that folder mounted
// at the data folder (a bind mount). The install makes its folders there,
// on the other disk; --purge empties it and leaves the mount point, whose
// mount is the administrator's, saying how to take it away.
TEST(ScriptInstall, ADataFolderMountedFromAnotherDiskIsInstalledAndPurged) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    const std::string datos = raiz + "/var/lib/Varnelia";
    const std::string otroDisco = Carpeta("-otro-disco");
    fs::create_directories(datos);
    if (Ejecutar({"mount", "--bind", otroDisco, datos}).codigo != 0) GTEST_SKIP() << "no bind mount here";
    struct Desmontar {
        std::string punto;
        ~Desmontar() { Ejecutar({"umount", "-l", punto}); }
    } desmontar{datos};
    const std::vector<std::string> entorno = EntornoScript(raiz);
    const TResultado r = Ejecutar({kScript}, entorno);
    ASSERT_EQ(r.codigo, 0) << r.salida;
    EXPECT_EQ(Modo(otroDisco + "/Log"), 02770u);
    EXPECT_EQ(Estado(otroDisco).st_uid, NumeroCuenta(raiz, "passwd"));
    std::ofstream(datos + "/ShopBridge.ini") << "[PrestaShop]\n";

    const TResultado purga = Ejecutar({kScript, "--purge"}, entorno);
    ASSERT_EQ(purga.codigo, 0) << purga.salida;
    EXPECT_THAT(purga.salida, HasSubstr("vaciada /var/lib/Varnelia (ajustes, registros y lo demás que hubiera "
                                        "dentro); la carpeta es un punto de montaje y queda: quite su línea de "
                                        "/etc/fstab, sudo umount /var/lib/Varnelia y sudo rmdir /var/lib/Varnelia"));
    EXPECT_TRUE(fs::is_empty(otroDisco));
    EXPECT_TRUE(fs::is_directory(datos));
    EXPECT_THAT(purga.salida, HasSubstr("Desinstalado."));
}

// --purge while a member of the group (whose session keeps the removed
// group) goes on writing files into the data folder by its path: it ends,
// with the data folder gone, and leaves what was there before the install.
TEST(ScriptInstall, APurgeFinishesWhileAMemberKeepsWritingInTheDataFolder) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    const std::vector<std::string> entradasAntes = Entradas(raiz);
    const std::vector<std::string> entorno = EntornoScript(raiz);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    const std::string temp = raiz + "/var/lib/Varnelia/Temp";
    const gid_t gid = NumeroCuenta(raiz, "group");
    testsupport::TProceso::Opciones enPath;
    enPath.buscarEnPath = true;
    testsupport::TProceso miembro({"setpriv", "--reuid=4243", "--regid=" + std::to_string(gid), "--clear-groups",
                                   "sh", "-c", "i=0; while :; do i=$((i+1)); : > '" + temp + "/f'$i 2>/dev/null; done"},
                                  {}, enPath);
    ASSERT_TRUE(miembro.Iniciado());
    struct Parar {
        testsupport::TProceso& p;
        ~Parar() {
            p.Senal(SIGKILL);
            p.Esperar();
        }
    } parar{miembro};
    // Writing already, many files in.
    ASSERT_TRUE(testsupport::Esperar(
        [&] {
            std::error_code ec;
            size_t n = 0;
            for (auto it = fs::directory_iterator(temp, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
                ++n;
            return n >= 200;
        },
        std::chrono::seconds(60)));

    const TResultado r = Ejecutar({kScript, "--purge"}, entorno);
    EXPECT_EQ(r.codigo, 0) << r.salida;
    EXPECT_THAT(r.salida, HasSubstr("eliminada /var/lib/Varnelia"));
    EXPECT_THAT(r.salida, Not(HasSubstr("rm: ")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(raiz + "/var/lib/Varnelia")));
    std::vector<std::string> quedan = Entradas(raiz);
    std::erase_if(quedan, [](const std::string& f) { return f.starts_with("etc/") && f.ends_with("-"); });
    EXPECT_EQ(quedan, entradasAntes);
}

// A member's process that works inside the data folder can still write
// there while --purge removes it, and the removal then fails as rm fails
// (here a stand-in rm that leaves a file written meanwhile, as the real one
// does then). The purge says in Spanish what is left and how to end it,
// ends with status 1, and keeps the list of the folders the installation
// made; once the writer is gone a second --purge ends it, those folders
// included.
TEST(ScriptInstall, APurgeThatCannotEndSaysWhatIsLeftAndASecondOneEndsIt) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    const std::vector<std::string> entradasAntes = Entradas(raiz);
    std::vector<std::string> entorno = EntornoScript(raiz);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    ASSERT_TRUE(fs::exists(raiz + "/usr/local/share/applications"));
    const std::string datos = raiz + "/var/lib/Varnelia";
    const std::string orden = Carpeta("-rm");
    const TResultado real = Ejecutar({"sh", "-c", "command -v rm"});
    ASSERT_EQ(real.codigo, 0);
    std::string camino = real.salida;
    while (!camino.empty() && camino.back() == ' ') camino.pop_back();
    std::ofstream(orden + "/rm") << "#!/bin/sh\n"
                                    "D='" << datos << "'\n"
                                    "R='" << camino << "'\n"
                                    "for a in \"$@\"; do\n"
                                    "  if [ \"$a\" = \"$D\" ] && [ -e '" << orden << "/escribe' ]; then\n"
                                    "    find \"$D\" -mindepth 1 -maxdepth 1 ! -name Temp -exec \"$R\" -rf {} +\n"
                                    "    find \"$D/Temp\" -mindepth 1 -maxdepth 1 -exec \"$R\" -rf {} +\n"
                                    "    : > \"$D/Temp/escrito-mientras-tanto\"\n"
                                    "    echo \"rm: cannot remove '$D/Temp': Directory not empty\" >&2\n"
                                    "    exit 1\n"
                                    "  fi\n"
                                    "done\n"
                                    "exec \"$R\" \"$@\"\n";
    fs::permissions(orden + "/rm", fs::perms::owner_all);
    std::ofstream(orden + "/escribe");
    const char* path = std::getenv("PATH");
    entorno.push_back("PATH=" + orden + ":" + (path ? path : "/usr/bin:/bin"));

    const TResultado r = Ejecutar({kScript, "--purge"}, entorno);
    EXPECT_EQ(r.codigo, 1) << r.salida;
    EXPECT_THAT(r.salida, HasSubstr("No se ha podido eliminar del todo /var/lib/Varnelia: quedan 2 ficheros y "
                                    "carpetas, porque un proceso sigue escribiendo dentro"));
    EXPECT_THAT(r.salida, HasSubstr("vuelva a ejecutar sudo scripts/install --purge, que termina lo que falta."));
    EXPECT_THAT(r.salida, Not(HasSubstr("cannot remove")));
    EXPECT_THAT(r.salida, Not(HasSubstr("Desinstalado.")));
    EXPECT_TRUE(Linea(raiz + "/etc/passwd", "shopbridge").empty());
    EXPECT_TRUE(fs::is_regular_file(raiz + "/usr/local/lib/shopbridge/carpetas-de-la-instalacion"));
    // Closed to the members: only root may enter what is left.
    EXPECT_EQ(Modo(datos), 0700u);

    fs::remove(orden + "/escribe");
    const TResultado otra = Ejecutar({kScript, "--purge"}, entorno);
    EXPECT_EQ(otra.codigo, 0) << otra.salida;
    EXPECT_THAT(otra.salida, HasSubstr("eliminada /var/lib/Varnelia"));
    EXPECT_THAT(otra.salida,
                HasSubstr("eliminada la carpeta vacía /usr/local/share/applications (la hizo la instalación)"));
    std::vector<std::string> quedan = Entradas(raiz);
    std::erase_if(quedan, [](const std::string& f) { return f.starts_with("etc/") && f.ends_with("-"); });
    EXPECT_EQ(quedan, entradasAntes);
}

// Anything but a file at a service log's name (a named pipe, a folder, a
// link to a pipe) keeps the service from starting: the install leaves it as
// it is and names it with the command that takes it away, as the account,
// said again among what is left to do.
TEST(ScriptInstall, ALogThatIsNotAFileIsNamedWithTheCommandThatTakesItAway) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    enum Entrada { Tuberia, UnaCarpeta, EnlaceATuberia };
    struct Caso {
        const char* nombre;
        const char* log;
        Entrada entrada;
        std::string es;
        std::string orden;  // before the path
    };
    const std::vector<Caso> casos = {
        {"a named pipe", "QSYN.log", Tuberia, "una tubería con nombre (FIFO)", "sudo -u shopbridge rm -f "},
        {"a folder", "user_QSYN.log", UnaCarpeta, "una carpeta", "sudo -u shopbridge mv "},
        {"a link to a named pipe", "QSYN.log", EnlaceATuberia, "un enlace a una tubería con nombre (FIFO)",
         "sudo -u shopbridge rm -f "},
    };
    const std::string raiz = RaizPrueba();
    const std::vector<std::string> entorno = EntornoScript(raiz);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string log = std::string("/var/lib/Varnelia/Log/") + c.log;
        const std::string ruta = raiz + log;
        const std::string tuberia = raiz + "/tuberia";
        for (const std::string& f :
             {raiz + "/var/lib/Varnelia/Log/QSYN.log", raiz + "/var/lib/Varnelia/Log/user_QSYN.log", tuberia})
            fs::remove_all(f);
        if (c.entrada == UnaCarpeta) {
            fs::create_directories(ruta);
        } else {
            ASSERT_EQ(::mkfifo(tuberia.c_str(), 0660), 0);
            if (c.entrada == Tuberia)
                fs::rename(tuberia, ruta);
            else
                fs::create_symlink(tuberia, ruta);
        }
        const auto tipo = fs::symlink_status(ruta).type();
        const TResultado r = Ejecutar({kScript}, entorno);
        ASSERT_EQ(r.codigo, 0) << r.salida;
        const std::string orden = c.orden + log + (c.entrada == UnaCarpeta ? " " + log + ".anterior" : "");
        EXPECT_THAT(r.salida, HasSubstr(log + " no es un fichero, es " + c.es + ": el servicio no arrancará; se "
                                        "resuelve quitándolo de ahí (el servicio vuelve a crear su registro): " +
                                        orden));
        EXPECT_THAT(r.salida, HasSubstr("Antes de iniciar el servicio, que si no termina sin arrancar: " + orden));
        EXPECT_EQ(fs::symlink_status(ruta).type(), tipo);
    }
}

// The list of the folders the installation made grows with each install: a
// removal after an upgrade that made a folder the earlier version did not
// (the desktop entry's) takes that folder away too.
TEST(ScriptInstall, RemovalAfterAnUpgradeTakesTheFoldersTheUpgradeMade) {
    if (const std::string motivo = SinScript(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string raiz = RaizPrueba();
    const std::vector<std::string> entorno = EntornoScript(raiz);
    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    // The earlier version: no desktop entry, so neither its folders nor
    // their lines in the list.
    fs::remove_all(raiz + "/usr/local/share");
    const std::string lista = raiz + "/usr/local/lib/shopbridge/carpetas-de-la-instalacion";
    std::istringstream in(Leer(lista));
    std::string sinEntrada;
    for (std::string l; std::getline(in, l);)
        if (!l.starts_with("/usr/local/share")) sinEntrada += l + "\n";
    std::ofstream(lista, std::ios::trunc) << sinEntrada;

    ASSERT_EQ(Ejecutar({kScript}, entorno).codigo, 0);
    ASSERT_TRUE(fs::exists(raiz + "/usr/local/share/applications/ShopSyncGui.desktop"));
    const TResultado r = Ejecutar({kScript, "--remove"}, entorno);
    ASSERT_EQ(r.codigo, 0) << r.salida;
    EXPECT_FALSE(fs::exists(raiz + "/usr/local/share")) << r.salida;
    EXPECT_FALSE(fs::exists(raiz + "/usr")) << r.salida;
}

// A wrong switch changes nothing.
TEST(ScriptInstall, AWrongSwitchIsRefused) {
    const std::string raiz = RaizPrueba();
    const auto antes = Foto(raiz);
    const TResultado r = Ejecutar({kScript, "--quitar"}, EntornoScript(raiz));
    EXPECT_EQ(r.codigo, 64);
    EXPECT_THAT(r.salida, HasSubstr("Uso: scripts/install [--remove | --purge]"));
    EXPECT_EQ(Foto(raiz), antes);
}

namespace {

using testsupport::TProceso;

using testsupport::Esperar;

// The environment of a program run as on an installed machine whose
// all-users folders are under `maquina`: no folder or engine setting of the
// test's own reaches it.
std::vector<std::string> EntornoMaquina(const std::string& maquina) {
    return {"SHOPBRIDGE_COMMON_APPDATA=" + maquina + "/var/lib",
            "SHOPBRIDGE_COMMON_DOCUMENTS=" + maquina + "/srv",
            "SHOPBRIDGE_SERVICE_BACKEND=pidfile",
            "SHOPBRIDGE_SERVICE_DIR=" + maquina + "/servicios",
            "SHOPBRIDGE_APPDATA", "SHOPBRIDGE_DOCUMENTS", "SHOPBRIDGE_PROGRAM_DIR", "XDG_DATA_HOME",
            "XDG_DOCUMENTS_DIR", "FIREBIRD", "FIREBIRD_LOCK"};
}

}  // namespace

// The service account's home is the data folder. The service keeps its own
// folders out of it: its per-user application data and documents are the
// all-users ones, so no ".local/share" or "Documents" appears there with
// the creator's mode.
TEST(ServiceAccount, NoUserFoldersInTheDataFolder) {
    const std::string maquina = Carpeta("-maquina");
    const std::string datos = maquina + "/var/lib/Varnelia";
    fs::create_directories(datos);
    fs::create_directories(maquina + "/srv");
    std::vector<std::string> entorno = EntornoMaquina(maquina);
    entorno.push_back("HOME=" + datos);
    // No settings: the service logs that the system database is missing and
    // retries (its stop signals are taken by then); its folders are made.
    TProceso servicio({kBuild + "/service/ShopSyncSvc"}, entorno);
    ASSERT_TRUE(servicio.Iniciado());
    ASSERT_TRUE(Esperar([&] { return Leer(datos + "/Log/QSYN.log").find("Reintentando") != std::string::npos; },
                        std::chrono::seconds(120)))
        << servicio.Salida();
    servicio.Senal(SIGTERM);
    ASSERT_TRUE(servicio.Terminado(std::chrono::seconds(120)));

    EXPECT_FALSE(fs::exists(datos + "/.local")) << "per-user application data in the data folder";
    EXPECT_FALSE(fs::exists(datos + "/Documents")) << "per-user documents in the data folder";
    // The per-user company folder is the data folder itself.
    std::vector<std::string> carpetas;
    for (const auto& e : fs::directory_iterator(datos))
        if (e.is_directory()) carpetas.push_back(e.path().filename().string());
    std::sort(carpetas.begin(), carpetas.end());
    EXPECT_THAT(carpetas, ::testing::IsSubsetOf({"Datos", "Log", "Temp"}));
}

// The installed programs open one local database file at the same time: a
// running service holds the system database and the ERP database (local
// paths, through the settings' path map) open, and a second process of the
// installed program starts up on the same files, runs and ends; the running
// one goes on and stops cleanly. Without the installed engine set-up the
// embedded engine lets one process only open a file.
TEST(InstalledEngine, TwoProcessesOpenOneLocalDatabaseAtOnce) {
    const std::string destdir = Carpeta("-destdir");
    const TResultado instalacion =
        Ejecutar({SHOPBRIDGE_CMAKE, "--install", kBuild, "--prefix", "/usr/local"},
                 {"DESTDIR=" + destdir, "SHOPBRIDGE_PROGRAM_FILES="});
    ASSERT_EQ(instalacion.codigo, 0) << instalacion.salida;
    const std::string programa = destdir + "/usr/local/bin/ShopSyncSvc";
    ASSERT_TRUE(fs::exists(destdir + "/usr/local/lib/shopbridge/firebird/firebird.conf"));

    const std::string maquina = Carpeta("-maquina");
    const std::string datos = maquina + "/var/lib/Varnelia";
    const instalacion::TBDSistema sistema;
    const std::string erp = testsupport::NewTempPath("-EMPRESA.FDB");
    fs::copy_file(testsupport::ErpTemplatePath(), erp);
    // No job runs (the second pass only starts up and stops); the server on
    // a port the system picks.
    const std::string ajustes =
        "Tipo intervalo productos=1\nTipo intervalo pedidos=1\n[DataSnap Server]\nHttpPort=0\n";
    instalacion::Escribir(datos + "/ShopBridge.ini", instalacion::IniConBases(erp, sistema.carpeta, ajustes));
    instalacion::Escribir(datos + "/.ini", instalacion::kIniERP);
    std::vector<std::string> entorno = EntornoMaquina(maquina);
    entorno.push_back("HOME=" + maquina + "/home");

    TProceso servicio({programa}, entorno);
    ASSERT_TRUE(servicio.Iniciado());
    auto registro = [&] { return Leer(datos + "/Log/QSYN.log"); };
    ASSERT_TRUE(Esperar([&] { return registro().find("Tendalia se ha iniciado") != std::string::npos; },
                        std::chrono::seconds(60)))
        << servicio.Salida() << registro();

    TProceso segundo({programa, "--once"}, entorno);
    ASSERT_TRUE(segundo.Iniciado());
    ASSERT_TRUE(segundo.Terminado(std::chrono::seconds(120))) << segundo.Salida();
    EXPECT_EQ(segundo.Codigo(), 0) << segundo.Salida() << registro();
    EXPECT_THAT(registro(), Not(HasSubstr("Reintentando")));
    EXPECT_FALSE(servicio.Terminado(std::chrono::milliseconds(0))) << servicio.Salida();

    servicio.Senal(SIGTERM);
    ASSERT_TRUE(servicio.Terminado(std::chrono::seconds(60)));
    EXPECT_EQ(servicio.Codigo(), 0) << servicio.Salida();
    // The engine's lock files went to the lock folder of the data folders.
    EXPECT_TRUE(fs::is_directory(datos + "/Firebird"));
    EXPECT_EQ(Modo(datos + "/Firebird"), 02770u);
}

// `ShopSyncSvc --uninstall` where systemd does not run (the pid-file
// backend): the running service is stopped first, then its definition
// goes, each step said in that order. Left running, the process would no
// longer count as the service and nothing would stop it.
TEST(ServiceUninstall, WithoutSystemdTheRunningServiceIsStoppedFirst) {
    const std::string maquina = Carpeta("-maquina");
    const std::string datos = maquina + "/var/lib/Varnelia";
    std::vector<std::string> entorno = EntornoMaquina(maquina);
    entorno.push_back("HOME=" + maquina + "/home");
    const std::string programa = kBuild + "/service/ShopSyncSvc";
    const TResultado instalado = Ejecutar({programa, "--install"}, entorno);
    ASSERT_EQ(instalado.codigo, 0) << instalado.salida;

    // The service as the backend runs it: its pid in the pid file. Without
    // settings it keeps retrying the system database meanwhile (its stop
    // signals are taken by then).
    TProceso servicio({programa}, entorno);
    ASSERT_TRUE(servicio.Iniciado());
    ASSERT_TRUE(Esperar([&] { return Leer(datos + "/Log/QSYN.log").find("Reintentando") != std::string::npos; },
                        std::chrono::seconds(120)))
        << servicio.Salida();
    os::PidFileServiceManager gestor(maquina + "/servicios");
    gestor.RegisterRunningProcess("shopbridge", servicio.Pid());
    ASSERT_EQ(gestor.QueryState("shopbridge"), os::ServiceState::Running);

    const TResultado r = Ejecutar({programa, "--uninstall"}, entorno);
    EXPECT_EQ(r.codigo, 0) << r.salida;
    const size_t detenido = r.salida.find("Servicio detenido (proceso " + std::to_string(servicio.Pid()) + ")");
    const size_t eliminada =
        r.salida.find("Definición del servicio eliminada: " + maquina + "/servicios/shopbridge.service");
    const size_t fin = r.salida.find("Servicio desinstalado");
    ASSERT_NE(detenido, std::string::npos) << r.salida;
    ASSERT_NE(eliminada, std::string::npos) << r.salida;
    ASSERT_NE(fin, std::string::npos) << r.salida;
    EXPECT_LT(detenido, eliminada);
    EXPECT_LT(eliminada, fin);
    EXPECT_TRUE(servicio.Terminado(std::chrono::seconds(60))) << "the service still runs";
    EXPECT_EQ(gestor.QueryState("shopbridge"), os::ServiceState::NotInstalled);
}

namespace {

// The program's environment changed as Ejecutar's `anadidas` say, while it
// lives: a service that the test starts itself inherits it.
class TEntornoCambiado {
public:
    explicit TEntornoCambiado(const std::vector<std::string>& cambios) {
        for (const auto& c : cambios) {
            const auto igual = c.find('=');
            const std::string nombre = c.substr(0, igual);
            const char* antes = std::getenv(nombre.c_str());
            FAntes.emplace_back(nombre, antes ? std::optional<std::string>(antes) : std::nullopt);
            if (igual == std::string::npos)
                ::unsetenv(nombre.c_str());
            else
                ::setenv(nombre.c_str(), c.substr(igual + 1).c_str(), 1);
        }
    }
    ~TEntornoCambiado() {
        for (auto it = FAntes.rbegin(); it != FAntes.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> FAntes;
};

// The processes of `programa` whose environment holds `variable`.
std::vector<pid_t> ProcesosCon(const std::string& programa, const std::string& variable) {
    std::vector<pid_t> pids;
    std::error_code ec;
    const fs::path exe = fs::canonical(programa, ec);
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string nombre = e.path().filename().string();
        if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
        if (fs::read_symlink(e.path() / "exe", ec) != exe || ec) continue;
        const std::string entorno = Leer((e.path() / "environ").string());
        if (('\0' + entorno).find('\0' + variable + '\0') != std::string::npos)
            pids.push_back(static_cast<pid_t>(std::stoi(nombre)));
    }
    return pids;
}

}  // namespace

// The real service under the pid-file backend, started twice at once (the
// window's automatic start beside its restart, as two threads of it do):
// one process runs, the other start finds it running. Two processes ran
// before, the second failing on the first one's port.
TEST(ServiceStart, WithoutSystemdTwoStartsAtOnceRunOneService) {
    const std::string maquina = Carpeta("-maquina");
    const std::string datos = maquina + "/var/lib/Varnelia";
    std::vector<std::string> entorno = EntornoMaquina(maquina);
    entorno.push_back("HOME=" + maquina + "/home");
    const std::string programa = kBuild + "/service/ShopSyncSvc";
    const TResultado instalado = Ejecutar({programa, "--install"}, entorno);
    ASSERT_EQ(instalado.codigo, 0) << instalado.salida;

    const TEntornoCambiado cambiado(entorno);
    const std::string marca = "SHOPBRIDGE_SERVICE_DIR=" + maquina + "/servicios";
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        SCOPED_TRACE(vuelta);
        std::atomic<int> listos{0};
        std::vector<std::string> fallos;
        std::mutex mutexFallos;
        std::vector<std::thread> hilos;
        for (int h = 0; h < 2; ++h)
            hilos.emplace_back([&] {
                auto gestor = os::CreateServiceManager();
                ++listos;
                while (listos < 2) std::this_thread::yield();
                try {
                    gestor->Start("shopbridge");
                } catch (const std::exception& e) {
                    std::lock_guard lock(mutexFallos);
                    fallos.push_back(e.what());
                }
            });
        for (auto& t : hilos) t.join();
        os::PidFileServiceManager gestor(maquina + "/servicios");
        const std::vector<pid_t> procesos = ProcesosCon(programa, marca);
        for (pid_t pid : procesos)
            if (pid != gestor.RunningPid("shopbridge")) ::kill(pid, SIGKILL);
        EXPECT_EQ(procesos.size(), 1u);
        EXPECT_EQ(fallos, (std::vector<std::string>{"El servicio shopbridge ya está en ejecución"}));
        ASSERT_EQ(gestor.QueryState("shopbridge"), os::ServiceState::Running);
        gestor.Stop("shopbridge");
        EXPECT_TRUE(ProcesosCon(programa, marca).empty());
    }
    const TResultado quitado = Ejecutar({programa, "--uninstall"}, entorno);
    EXPECT_EQ(quitado.codigo, 0) << quitado.salida;
}

// Where systemd runs, `ShopSyncSvc --install` and `--uninstall` without root
// are refused before their first step: no systemctl is run (the uninstall
// would stop the service and then fail at "disable", leaving it stopped and
// enabled), and the program says it needs root.
TEST(ServiceUninstall, WithoutRootNothingIsStoppedOrChanged) {
    const std::string maquina = Carpeta("-maquina");
    // The stand-in systemctl where "nobody" finds it and writes its record
    // (the test's own folder is its owner's only).
    std::string plantilla = (fs::temp_directory_path() / "shopbridge-systemctl-XXXXXX").string();
    ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
    const std::string ordenes = plantilla;
    struct Borrar {
        std::string carpeta;
        ~Borrar() {
            std::error_code ec;
            fs::remove_all(carpeta, ec);
        }
    } borrar{ordenes};
    fs::permissions(ordenes, fs::perms::all);
    std::ofstream(ordenes + "/systemctl") << "#!/bin/sh\necho \"$*\" >> '" << ordenes << "/llamadas'\n";
    fs::permissions(ordenes + "/systemctl", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                                fs::perms::group_read | fs::perms::others_read);
    std::vector<std::string> entorno = EntornoMaquina(maquina);
    std::erase(entorno, std::string("SHOPBRIDGE_SERVICE_BACKEND=pidfile"));
    entorno.push_back("SHOPBRIDGE_SERVICE_BACKEND=systemd");
    entorno.push_back("HOME=" + maquina);
    const char* path = std::getenv("PATH");
    entorno.push_back("PATH=" + ordenes + ":" + (path ? path : "/usr/bin:/bin"));
    const std::string programa = kBuild + "/service/ShopSyncSvc";
    for (const char* opcion : {"--uninstall", "--install"}) {
        SCOPED_TRACE(opcion);
        std::vector<std::string> orden = {programa, opcion};
        if (::geteuid() == 0)
            orden.insert(orden.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        const TResultado r = Ejecutar(orden, entorno);
        EXPECT_EQ(r.codigo, 1) << r.salida;
        EXPECT_THAT(r.salida, HasSubstr(std::string("ShopSyncSvc ") + opcion +
                                        " cambia el servicio de toda la máquina y necesita root: sudo "));
        EXPECT_FALSE(fs::exists(ordenes + "/llamadas")) << Leer(ordenes + "/llamadas");
    }
}

// A service whose account may not use its data folder, its log or the
// database engine's lock folder (the files of a kept data folder with a
// removed account's numbers, a log that root's run left) has nowhere to
// log or cannot share its databases, and no retry mends that: it ends at
// once with the reason on the standard error (the unit's journal) and an
// exit code that systemd shows as failed and does not restart. The reason
// says whose the entry is and the command that gives it back: the install
// for its own folders, chown and chmod for a file. It is the installed
// program, whose engine set-up uses the lock folder. As root it runs as
// "nobody".
TEST(ServiceStart, ADataFolderLogOrLockFolderClosedToItsAccountEndsItFailed) {
    const std::string destdir = Carpeta("-destdir");
    const TResultado instalado = Ejecutar({SHOPBRIDGE_CMAKE, "--install", kBuild, "--prefix", "/usr/local"},
                                          {"DESTDIR=" + destdir, "SHOPBRIDGE_PROGRAM_FILES="});
    ASSERT_EQ(instalado.codigo, 0) << instalado.salida;
    Atravesable(destdir);
    const std::string programa = destdir + "/usr/local/bin/ShopSyncSvc";
    const bool root = ::geteuid() == 0;
    const auto nombre = [](uid_t uid) {
        const struct passwd* pw = ::getpwuid(uid);
        return pw ? std::string(pw->pw_name) : std::to_string(uid);
    };
    const auto grupo = [](gid_t gid) {
        const struct group* gr = ::getgrgid(gid);
        return gr ? std::string(gr->gr_name) : std::to_string(gid);
    };
    // The account the service runs as, and the owner of what is closed to it.
    const std::string cuenta = root ? nombre(65534) : nombre(::geteuid());
    const std::string grupoCuenta = root ? grupo(65534) : grupo(::getegid());
    const std::string dueno = nombre(::geteuid()) + " (grupo " + grupo(::getegid()) + ", modo ";
    enum Cerrado { ElRegistro, OtroNombre, LaCarpeta, LosBloqueos };
    struct Caso {
        const char* nombre;
        Cerrado cerrado;
    };
    for (const Caso& c : {Caso{"log closed", ElRegistro}, Caso{"log closed, with another name", OtroNombre},
                          Caso{"data folder closed", LaCarpeta}, Caso{"lock folder closed", LosBloqueos}}) {
        SCOPED_TRACE(c.nombre);
        const std::string maquina = Carpeta("-maquina");
        Atravesable(maquina);
        const std::string datos = maquina + "/var/lib/Varnelia";
        fs::create_directories(datos + "/Log");
        fs::create_directories(datos + "/Firebird");
        fs::create_directories(maquina + "/srv");
        fs::create_directories(maquina + "/home");
        for (const std::string& f : {maquina + "/var", maquina + "/var/lib", datos, datos + "/Log",
                                     datos + "/Firebird", maquina + "/srv", maquina + "/home"})
            fs::permissions(f, fs::perms::all);
        const std::string log = datos + "/Log/QSYN.log";
        std::ofstream(log) << "";
        fs::permissions(log, fs::perms::all);
        std::string que, remedio;
        const std::string instala = ": sudo scripts/install se la devuelve a la cuenta " + cuenta + " (" + cuenta +
                                    ":" + grupoCuenta + ", modo 2770).";
        const std::string usarlo = "); para que la cuenta " + cuenta + " pueda usarlo: ";
        switch (c.cerrado) {
            case ElRegistro:
                fs::permissions(log, root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
                que = "su registro " + log;
                remedio = log + " es de " + dueno +
                          (root ? "0600" + usarlo + "sudo chown -h " + cuenta + ":" + grupoCuenta + " " + log + "."
                                : "0000" + usarlo + "sudo -u " + cuenta + " chmod u+rw " + log + ".");
                break;
            case OtroNombre:
                // Its other name may be anywhere: the command changes neither.
                fs::permissions(log, root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::none);
                fs::create_hard_link(log, maquina + "/otro-nombre");
                que = "su registro " + log;
                remedio = log + " es de " + dueno + (root ? "0600" : "0000") + usarlo + "sudo mv " + log + " " + log +
                          ".anterior.";
                break;
            case LaCarpeta:
                fs::permissions(datos, root ? fs::perms::owner_all : fs::perms::none);
                que = "su carpeta de datos " + datos;
                remedio = datos + " es de " + dueno + (root ? "0700)" : "0000)") + instala;
                break;
            case LosBloqueos:
                fs::permissions(datos + "/Firebird", root ? fs::perms::owner_all : fs::perms::none);
                que = "la carpeta de bloqueos del motor de base de datos " + datos + "/Firebird";
                remedio = datos + "/Firebird es de " + dueno + (root ? "0700)" : "0000)") + instala;
                break;
        }
        std::vector<std::string> entorno = EntornoMaquina(maquina);
        entorno.push_back("HOME=" + maquina + "/home");
        std::vector<std::string> orden = {programa};
        if (root) orden.insert(orden.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        TProceso::Opciones enPath;
        enPath.buscarEnPath = true;
        TProceso servicio(orden, entorno, enPath);
        ASSERT_TRUE(servicio.Iniciado());
        const bool termino = servicio.Terminado(std::chrono::seconds(120));
        if (!termino) servicio.Senal(SIGKILL);
        ASSERT_TRUE(termino) << servicio.Salida();
        EXPECT_EQ(servicio.Codigo(), 5) << servicio.Salida();
        EXPECT_THAT(servicio.Salida(), HasSubstr("El servicio no puede abrir " + que + ": Permission denied. No se "
                                                 "inicia hasta que la cuenta con la que se ejecuta pueda leer y "
                                                 "escribir en su carpeta de datos y en lo que hay dentro. " +
                                                 remedio));
        // With its log at hand, the service says it there too, in its own words.
        if (c.cerrado == LosBloqueos) {
            EXPECT_THAT(Leer(log), HasSubstr("El servicio no puede abrir " + que));
            EXPECT_THAT(Leer(log), Not(HasSubstr("no es miembro del grupo")));
        }
        fs::permissions(datos, fs::perms::all);
    }
    // The unit does not restart a service that ended so.
    const std::string unidad = TUnidadSystemd::Texto("/usr/local/bin/ShopSyncSvc");
    const std::string clave = "\nRestartPreventExitStatus=";
    const size_t linea = unidad.find(clave);
    ASSERT_NE(linea, std::string::npos) << unidad;
    const size_t inicio = linea + clave.size();
    std::istringstream codigos(unidad.substr(inicio, unidad.find('\n', inicio) - inicio));
    std::vector<std::string> lista{std::istream_iterator<std::string>(codigos), {}};
    EXPECT_THAT(lista, ::testing::Contains("5")) << unidad;
}

// A log's name may hold something that is not a file: a named pipe a member
// made there (with or without a reader), a link to one, a folder. The
// service never waits on it: it ends at once with exit 5, and the reason in
// the journal names the log, what stands there and the command that takes
// it away as the account (the service makes the log again). It used to
// hang in the opening, "running" for systemd, with no line anywhere.
TEST(ServiceStart, ALogThatIsNotAFileEndsItFailedAtOnce) {
    const bool root = ::geteuid() == 0;
    const std::string cuenta = [&] {
        const struct passwd* pw = ::getpwuid(root ? 65534 : ::geteuid());
        return pw ? std::string(pw->pw_name) : std::to_string(root ? 65534 : ::geteuid());
    }();
    enum Entrada { Tuberia, TuberiaConLector, EnlaceATuberia, UnaCarpeta };
    struct Caso {
        const char* nombre;
        const char* log;
        Entrada entrada;
        std::string es;     // as the reason says it
        std::string orden;  // the command it names, before the path
    };
    const std::vector<Caso> casos = {
        {"a named pipe", "QSYN.log", Tuberia, "una tubería con nombre (FIFO)", "rm -f"},
        {"a named pipe with a reader", "QSYN.log", TuberiaConLector, "una tubería con nombre (FIFO)", "rm -f"},
        {"the user log a link to a named pipe", "user_QSYN.log", EnlaceATuberia,
         "un enlace a una tubería con nombre (FIFO)", "rm -f"},
        {"a folder", "QSYN.log", UnaCarpeta, "una carpeta", "mv"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string maquina = Carpeta("-maquina");
        Atravesable(maquina);
        const std::string datos = maquina + "/var/lib/Varnelia";
        for (const std::string& f : {datos + "/Log", maquina + "/srv", maquina + "/home"}) fs::create_directories(f);
        for (const std::string& f : {maquina + "/var", maquina + "/var/lib", datos, datos + "/Log", maquina + "/srv",
                                     maquina + "/home"})
            fs::permissions(f, fs::perms::all);
        const std::string log = datos + "/Log/" + c.log;
        const std::string tuberia = c.entrada == EnlaceATuberia ? maquina + "/tuberia" : log;
        int lector = -1;
        if (c.entrada == UnaCarpeta) {
            fs::create_directories(log);
        } else {
            ASSERT_EQ(::mkfifo(tuberia.c_str(), 0666), 0);
            ::chmod(tuberia.c_str(), 0666);
            if (c.entrada == EnlaceATuberia) fs::create_symlink(tuberia, log);
            if (c.entrada == TuberiaConLector) lector = ::open(tuberia.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        std::vector<std::string> entorno = EntornoMaquina(maquina);
        entorno.push_back("HOME=" + maquina + "/home");
        std::vector<std::string> orden = {kBuild + "/service/ShopSyncSvc"};
        if (root) orden.insert(orden.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        TProceso::Opciones enPath;
        enPath.buscarEnPath = true;
        TProceso servicio(orden, entorno, enPath);
        ASSERT_TRUE(servicio.Iniciado());
        // Only a hang takes this long.
        const bool termino = servicio.Terminado(std::chrono::seconds(90));
        if (!termino) servicio.Senal(SIGKILL);
        if (lector >= 0) ::close(lector);
        ASSERT_TRUE(termino) << "the service hangs on " << log << ": " << servicio.Salida();
        EXPECT_EQ(servicio.Codigo(), 5) << servicio.Salida();
        EXPECT_THAT(servicio.Salida(),
                    HasSubstr("El servicio no puede abrir su registro " + log + ": no es un fichero, es " + c.es +
                              ". No se inicia hasta que se quite de ahí (el servicio vuelve a crear su registro): "
                              "sudo -u " + cuenta + " " + c.orden + " " + log));
        // Left as it was: nothing replaced it.
        EXPECT_EQ(fs::symlink_status(log).type(), c.entrada == UnaCarpeta  ? fs::file_type::directory
                                                  : c.entrada == EnlaceATuberia ? fs::file_type::symlink
                                                                                : fs::file_type::fifo);
    }
}
