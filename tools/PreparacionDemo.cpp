#include "tools/PreparacionDemo.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/os/KnownFolders.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProtectedValue.h"
#include "schema/ArranqueServicio.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/VistaPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFicheroSistema = "QUILTOERP.SISTEMA.FDB";
// The schema file of the ERP's settings table.
constexpr const char* kEsquemaConfig = "050_config.sql";

std::string LeerFichero(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw rtl::Exception("No se puede leer " + p.string());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a script file on the database and commits it; a failing statement
// is reported with its file and line.
void EjecutarFichero(db::Database& d, db::Transaction& tr, const fs::path& fichero) {
    try {
        db::ExecuteScript(d, tr, LeerFichero(fichero));
        tr.Commit();
    } catch (const db::ScriptError& e) {
        if (tr.InTransaction()) tr.Rollback();
        throw rtl::Exception(fichero.filename().string() + ", línea " + std::to_string(e.Line()) + ": " +
                             e.Message() + "\n" + e.FailedStatement());
    }
}

void Borrar(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

}  // namespace

TPreparacionDemo::TPreparacionDemo(std::string carpetaERP, std::string fixtures, std::string semillas)
    : FCarpetaERP(fs::absolute(carpetaERP).lexically_normal().string()),
      FFixtures(std::move(fixtures)),
      FSemillas(std::move(semillas)) {}

std::string TPreparacionDemo::FicheroERP(TTiendaDemo::TCms cms) {
    return cms == TTiendaDemo::TCms::PrestaShop ? "DEMO_PRESTASHOP.FDB" : "DEMO_WOOCOMMERCE.FDB";
}

std::string TPreparacionDemo::RutaERP(TTiendaDemo::TCms cms) const {
    return (fs::path(FCarpetaERP) / FicheroERP(cms)).string();
}

void TPreparacionDemo::Preparar(const TTiendaDemo& tienda, std::ostream& salida) {
    const char* comun = std::getenv(os::kEnvCommonAppData);
    if (!comun || !*comun)
        throw rtl::Exception(std::string("La demostración no toca las carpetas de datos del equipo: indique en ") +
                             os::kEnvCommonAppData + " una carpeta propia para ella.");

    fs::create_directories(FCarpetaERP);
    CrearBaseERP(RutaERP(tienda.cms), salida);
    CrearBaseSistema();

    // The data folder as the programs find it: the ERP's name, taken from
    // its executable beside the program, is empty here (the demo installs
    // none). The service's data module below confirms it.
    TVistaPaths& paths = TVistaPaths::GetInstancia();
    paths.SetSubcarpeta("\\Varnelia\\");
    const std::string carpetaDatos = paths.GetCommonAppData() + paths.GetSubcarpeta();
    EscribirAjustes(tienda, carpetaDatos);
    salida << "Ajustes del conector: " << carpetaDatos << "/ShopBridge.ini\n";

    Sembrar(tienda, carpetaDatos, salida);
}

void TPreparacionDemo::CrearBaseERP(const std::string& ruta, std::ostream& salida) {
    std::vector<fs::path> ficheros;
    for (const auto& e : fs::directory_iterator(FFixtures))
        if (e.path().extension() == ".sql") ficheros.push_back(e.path());
    std::sort(ficheros.begin(), ficheros.end());
    if (ficheros.empty()) throw rtl::Exception("No hay ficheros .sql del ERP en " + FFixtures);
    CrearBase(ruta, ficheros);
    salida << "Base de datos del ERP: " << ruta << " (esquema de " << ficheros.size() << " ficheros)\n";
}

// The ERP's system database: the service starts its server methods only
// once it is open. It holds the ERP's installation settings (none here) in
// a settings table shaped as the company database's.
void TPreparacionDemo::CrearBaseSistema() {
    CrearBase((fs::path(FCarpetaERP) / kFicheroSistema).string(), {fs::path(FFixtures) / kEsquemaConfig});
}

void TPreparacionDemo::CrearBase(const std::string& ruta, const std::vector<std::filesystem::path>& ficheros) {
    Borrar(ruta);
    db::Database d;
    d.SetDatabaseName(ruta);
    d.Create("WIN1252");
    {
        db::Transaction tr(d);
        for (const auto& f : ficheros) EjecutarFichero(d, tr, f);
    }
    d.Close();
}

void TPreparacionDemo::EscribirAjustes(const TTiendaDemo& tienda, const std::string& carpetaDatos) {
    fs::create_directories(carpetaDatos);
    const std::string rutaIni = carpetaDatos + "/ShopBridge.ini";
    Borrar(rutaIni);
    rtl::IniFile ini(rutaIni);
    // Secrets are stored protected under the key file of the data folder.
    rtl::ValueProtector protector(carpetaDatos + "/ShopBridge.key",
                                  [&ini] { return rtl::ValueProtector::HoldsProtectedValues(ini); });
    auto secreto = [&](const char* seccion, const char* clave, const std::string& valor) {
        ini.WriteString(seccion, clave, protector.Protect(valor));
    };
    const bool ps = tienda.cms == TTiendaDemo::TCms::PrestaShop;
    const std::string carpetaWindows = kCarpetaWindows;

    ini.WriteInteger("Ecommerce", "CMS", static_cast<int>(tienda.cms));
    ini.WriteString("PrestaShop", "BD Quilto ERP", carpetaWindows + "\\" + FicheroERP(tienda.cms));
    ini.WriteString("PrestaShop", "URL PrestaShop", tienda.url);
    secreto("PrestaShop", "Webservice API Key", tienda.clave);
    if (!tienda.ficheroCA.empty()) ini.WriteString("PrestaShop", "Fichero CA", tienda.ficheroCA);
    // Both jobs on their timers (a pass each with --once).
    ini.WriteInteger("PrestaShop", "Tipo intervalo pedidos", 0);
    ini.WriteInteger("PrestaShop", "Intervalo pedidos", 30);
    ini.WriteInteger("PrestaShop", "Tipo intervalo productos", 0);
    ini.WriteInteger("PrestaShop", "Intervalo productos", 30);
    // Orders: series 1, warehouse A01, shipping as the article POR,
    // payments on account under concept 1.
    ini.WriteInteger("PrestaShop", "Serie PrestaShop", 1);
    ini.WriteString("PrestaShop", "Almacen PrestaShop", "A01");
    ini.WriteString("PrestaShop", "ArtPortes", "POR");
    ini.WriteInteger("PrestaShop", "Calcular Portes IVA", 1);
    ini.WriteInteger("PrestaShop", "ConceptoCobro", 1);
    // Products: names and descriptions too, stock of every warehouse.
    ini.WriteInteger("PrestaShop", "Actualizar descripciones", 1);
    ini.WriteInteger("PrestaShop", "Stock a Exportar", 0);
    if (!ps) {
        // Fee lines as the article COM; guests as customer 9000; the keys
        // in the address of the writes, over HTTPS.
        ini.WriteString("PrestaShop", "ArtComisiones", "COM");
        ini.WriteInteger("PrestaShop", "Url webservice", 1);
        ini.WriteString("WooCommerce", "Cliente Defecto", "9000");
        secreto("Woocommerce", "Client secret", tienda.secreto);
        ini.WriteString("Woocommerce", "User Wordpress", tienda.usuarioWP);
        secreto("Woocommerce", "Pass Wordpress", tienda.passwordWP);
    }
    // The notice e-mail (off) would use TLS 1.2 at least.
    ini.WriteInteger("Email avisos", "Version SSL", 5);
    // The server methods listen on this machine only, on a free port.
    ini.WriteString("DataSnap Server", "Direccion", "127.0.0.1");
    ini.WriteInteger("DataSnap Server", "HttpPort", 0);
    // The ERP's data folder (a Windows path in the ERP's settings) is the
    // demo's folder, which the embedded engine opens.
    ini.WriteString("Mapa de rutas", "127.0.0.1/3050:" + carpetaWindows, FCarpetaERP);
    // So is the ERP's picture folder (empty: the demo sends no pictures).
    const std::string imagenes = FCarpetaERP + "/imagenes";
    fs::create_directories(imagenes);
    ini.WriteString("Mapa de rutas", kCarpetaImagenes, imagenes);

    // The ERP's own settings file names the folder of its system database.
    rtl::IniFile erp(carpetaDatos + "/.ini");
    erp.WriteString("Sistema", "RutaBD", carpetaWindows);
}

void TPreparacionDemo::Sembrar(const TTiendaDemo& tienda, const std::string& carpetaDatos, std::ostream& salida) {
    // The service's own start-up: it opens both databases and brings the
    // connector schema up to date.
    TArranqueServicio arranque;
    auto dm = arranque.CrearServerData();
    // An ERP executable beside the program names another data folder.
    if (dm->FRutaDatos != carpetaDatos)
        throw rtl::Exception("El conector usa la carpeta de datos " + dm->FRutaDatos + " y no " + carpetaDatos +
                             ": ¿hay un ejecutable del ERP en " + os::ProgramFolder() +
                             "? La demostración necesita una carpeta de programa propia.");
    if (arranque.Terminar() || !dm->AlmacenDB.Connected() || dm->BDSISTEMA.DatabaseName().empty())
        throw rtl::Exception("El conector no ha podido abrir las bases de datos de la demostración; vea " +
                             dm->FRutaLog);
    salida << "Esquema del conector al día en " << dm->AlmacenDB.DatabaseName() << "\n";

    const bool ps = tienda.cms == TTiendaDemo::TCms::PrestaShop;
    db::Transaction tr(dm->AlmacenDB);
    for (const char* f : {"maestros.sql", ps ? "prestashop.sql" : "woocommerce.sql"})
        EjecutarFichero(dm->AlmacenDB, tr, fs::path(FSemillas) / f);
    salida << "Artículos, stock, precios y enlaces de la demostración cargados\n";
}
