#pragma once
// A machine for the data module in a temporary folder: the known folders and
// the service backend point into it, a program folder holds the ERP's
// executable, and the ERP and system databases are embedded databases that
// the settings file reaches through its path map.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/ServiceControl.h"
#include "tests/platform/os/PeFixture.h"
#include "tests/support/ErpDatabase.h"

namespace instalacion {

namespace fs = std::filesystem;

// The root of the machine; the environment is set on the first call, before
// any known folder is asked for.
inline const std::string& Raiz() {
    static std::once_flag once;
    static std::string raiz;
    std::call_once(once, [] {
        raiz = testsupport::ProcessTempDir() + "/maquina";
        setenv(os::kEnvCommonAppData, (raiz + "/var/lib").c_str(), 1);
        setenv(os::kEnvAppData, (raiz + "/home/.local/share").c_str(), 1);
        setenv(os::kEnvDocuments, (raiz + "/home/Documents").c_str(), 1);
        setenv(os::kEnvCommonDocuments, (raiz + "/srv").c_str(), 1);
        setenv(os::kEnvServiceBackend, "pidfile", 1);
        setenv(os::kEnvServiceDir, (raiz + "/services").c_str(), 1);
    });
    return raiz;
}

inline std::string Leer(const std::string& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void Escribir(const std::string& ruta, const std::string& texto) {
    fs::create_directories(fs::path(ruta).parent_path());
    std::ofstream out(ruta, std::ios::binary | std::ios::trunc);
    out << texto;
}

// One installation: its own program folder and ERP name, so its data
// folder is its own.
class TInstalacion {
public:
    // productName empty: no ERP executable beside the program.
    explicit TInstalacion(const std::string& productName = "QuiltoERP",
                          std::array<uint16_t, 4> version = {5, 3, 2, 9}) {
        static int n = 0;
        ++n;
        Raiz();
        programa = Raiz() + "/programa" + std::to_string(n);
        fs::create_directories(programa);
        if (!productName.empty()) {
            nombreERP = "Quilto ERP " + std::to_string(n);
            pefixture::WriteFile(programa + "/Quilto_ERP.exe",
                                 pefixture::ErpExecutable(productName, nombreERP, version));
        }
        datos = Raiz() + "/var/lib/Varnelia" + (nombreERP.empty() ? "" : "/" + nombreERP);
        setenv(os::kEnvProgramDir, programa.c_str(), 1);
    }
    ~TInstalacion() { unsetenv(os::kEnvProgramDir); }

    void Ini(const std::string& texto) { Escribir(datos + "/ShopBridge.ini", texto); }
    void IniERP(const std::string& codigo, const std::string& texto) { Escribir(datos + "/" + codigo + ".ini", texto); }
    std::string Log() const { return Leer(datos + "/Log/QSYN.log"); }
    std::string LogUsuario() const { return Leer(datos + "/Log/user_QSYN.log"); }

    std::string programa;
    std::string nombreERP;
    std::string datos;
};

// The ERP's system database "QUILTOERP.SISTEMA.FDB" in a folder of its own,
// with its CONFIG table.
class TBDSistema {
public:
    TBDSistema() {
        carpeta = testsupport::NewTempPath("-sistema");
        fs::create_directories(carpeta);
        db::Database d;
        d.SetDatabaseName(carpeta + "/QUILTOERP.SISTEMA.FDB");
        d.Create("WIN1252");
        db::Transaction tr(d);
        db::ExecuteScript(d, tr,
                          "CREATE TABLE CONFIG (SECTION VARCHAR(100), OPTIONNAME VARCHAR(100), "
                          "OPTIONVALUE VARCHAR(1024));");
        tr.Commit();
        d.Close();
    }
    std::string carpeta;
};

// The settings that point the data module at an ERP database and a system
// database through the path map ("C:\QuiltoERP\Datos" on the ERP's side).
inline std::string IniConBases(const std::string& rutaERP, const std::string& carpetaSistema,
                               const std::string& extra = "") {
    std::string ini = "[PrestaShop]\n";
    if (!rutaERP.empty()) ini += "BD Quilto ERP=C:\\QuiltoERP\\Datos\\EMPRESA.FDB\n";
    ini += extra;
    ini += "[Mapa de rutas]\n";
    if (!rutaERP.empty()) ini += "127.0.0.1/3050:C:\\QuiltoERP\\Datos\\EMPRESA.FDB=" + rutaERP + "\n";
    ini += "127.0.0.1/3050:C:\\QuiltoERP\\Datos=" + carpetaSistema + "\n";
    return ini;
}

inline const char* kIniERP = "[Sistema]\nRutaBD=C:\\QuiltoERP\\Datos\n";

}  // namespace instalacion
