#pragma once
// The demo installation of the connector, made from nothing for one shop: the ERP's
// company database built from the ERP schema files, the ERP's system
// database, the settings of the connector pointing at one shop (its keys
// stored protected, as the settings window stores them), the connector
// schema brought up to date by the service's own start-up code, and the
// demo's articles, stock, prices and links seeded.
//
// The data folder is wherever the known folders point: the caller points
// them into a throw-away folder first (the demo script and the tests do), and
// the preparation refuses to run while they point at the machine's own. A
// preparation for the other shop replaces the settings (the log and the key
// file stay), as an administrator switching the shop would.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

struct TTiendaDemo {
    enum class TCms { PrestaShop = 0, WooCommerce = 1 };
    TCms cms = TCms::PrestaShop;
    std::string url;        // "URL PrestaShop"
    std::string ficheroCA;  // extra CA that signs the shop's certificate ("Fichero CA"); may be empty
    std::string clave;      // PrestaShop web-service key, or WooCommerce consumer key
    std::string secreto;    // WooCommerce consumer secret
    std::string usuarioWP;  // WordPress user and application password (WooCommerce)
    std::string passwordWP;
};

class TPreparacionDemo {
public:
    // carpetaERP: where the ERP's databases go (made when missing; earlier
    // demo databases there are replaced). fixtures: the ERP schema files
    // (*.sql, run in name order). semillas: the demo's rows ("maestros.sql"
    // and one file per shop).
    TPreparacionDemo(std::string carpetaERP, std::string fixtures, std::string semillas);

    // Builds the installation for the shop; what it does goes to `salida`.
    // Throws with a plain message when a step fails.
    void Preparar(const TTiendaDemo& tienda, std::ostream& salida);

    // The company database of the shop's demo in carpetaERP (each shop has
    // its own: the links of articles, customers and orders belong to one
    // shop).
    std::string RutaERP(TTiendaDemo::TCms cms) const;
    static std::string FicheroERP(TTiendaDemo::TCms cms);
    // The ERP's own (Windows) name of its data folder, which the settings'
    // path map turns into carpetaERP.
    static constexpr const char* kCarpetaWindows = "C:\\QuiltoERP\\Datos";
    // The ERP's picture folder ("ArtDocsPath" of the demo's ERP settings).
    static constexpr const char* kCarpetaImagenes = "C:\\QuiltoERP\\Imagenes";

private:
    void CrearBaseERP(const std::string& ruta, std::ostream& salida);
    void CrearBaseSistema();
    // A new database (replacing one at that path) made by the script files.
    static void CrearBase(const std::string& ruta, const std::vector<std::filesystem::path>& ficheros);
    void EscribirAjustes(const TTiendaDemo& tienda, const std::string& carpetaDatos);
    void Sembrar(const TTiendaDemo& tienda, const std::string& carpetaDatos, std::ostream& salida);

    std::string FCarpetaERP;
    std::string FFixtures;
    std::string FSemillas;
};
