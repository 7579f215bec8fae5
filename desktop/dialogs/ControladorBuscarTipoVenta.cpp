/*
 * Sets up a two-column search over TIPOVENTA and leaves querying, ordering and accepting to the
 * base class; FCampos must follow the select list, because ordering goes by position in it.
 */
#include "desktop/dialogs/ControladorBuscarTipoVenta.h"

TControladorBuscarTipoVenta::TControladorBuscarTipoVenta(TInterfazVentana& ui, const std::string& carpetaDatos,
                                                         db::Database& bd, db::Transaction& tr, int decimales)
    : TControladorBusqueda(ui, carpetaDatos, "FBuscarTipoVenta", bd, tr, decimales) {
    FColumnas = {{"TIPOVENTA_", "Código", 100, true, 1}, {"DESCTIPOVENTA", "Descripción", 350, true, 0}};
    FCampos = {"TIPOVENTA_", "DESCTIPOVENTA"};
    FCamposBusqueda = {"TIPOVENTA_", "DESCTIPOVENTA"};
    FConsultaBase = "SELECT TIPOVENTA_, DESCTIPOVENTA FROM TIPOVENTA";
    FCampoClave = "TIPOVENTA_";
    FValor = rtl::Variant(std::string());
    EstablecerOrdenInicial();
}
