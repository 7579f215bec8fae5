#pragma once
// What tells one shop window's grid from another's: where its layout is
// stored, which check boxes its filter has, which columns hold marks and
// which field is the shop id. Each window gives its own; the export and
// import windows' are ready made.
#include <set>
#include <string>
#include <vector>

struct TConfiguracionRejilla {
    // Sections of the window-layout file: "<SeccionBase>\<kind caption>" for
    // the filter choices, that followed by SufijoSeccionRejilla for the
    // columns, one key "<PrefijoClaveColumna><field>" per column.
    std::string SeccionBase;
    std::string SufijoSeccionRejilla;
    std::string PrefijoClaveColumna = "dbgPrestaShop.";

    // The check boxes "Mostrar enlazados" and "Ocultar sincronizados", on
    // the link-state field; ignored for the kinds listed.
    bool CasillasEnlace = false;
    std::string CampoEnlace = "PS_SINC";
    std::set<int> TiposSinCasillas;

    // The field searched as a whole number ("id": the shop id).
    std::string CampoId = "id";

    // Mark columns: toggled between "S" and "N" by MarcarCelda; a click on
    // their title does not sort.
    std::vector<std::string> CamposMarca;

    // The PrestaShop export window.
    static TConfiguracionRejilla Exportacion() {
        TConfiguracionRejilla c;
        c.SeccionBase = "FPrestaShopExportacion";
        c.SufijoSeccionRejilla = "\\TFPrestaShopExportaciondbgPrestaShop";
        c.CasillasEnlace = true;
        c.TiposSinCasillas = {2};  // "Valores de propiedades" has no link state of its own
        c.CamposMarca = {"EXPORTAR", "ACTIVO"};
        return c;
    }
    // The WooCommerce export window: the same sections and keys as the
    // PrestaShop one, so that the two windows share their stored layout.
    static TConfiguracionRejilla ExportacionWC() { return Exportacion(); }
    // The PrestaShop import window.
    static TConfiguracionRejilla Importacion() {
        TConfiguracionRejilla c;
        c.SeccionBase = "FPrestaShopImportacion";
        c.SufijoSeccionRejilla = "\\TFPrestaShopImportaciondbgPrestaShop";
        c.CamposMarca = {"importar"};
        return c;
    }
    // The WooCommerce import window: its layout is stored under the
    // PrestaShop import window's sections, so both windows share the stored
    // layout of entries of the same text.
    static TConfiguracionRejilla ImportacionWC() { return Importacion(); }
};
