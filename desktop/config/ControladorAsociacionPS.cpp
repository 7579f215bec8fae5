#include "desktop/config/ControladorAsociacionPS.h"

#include <exception>

#include "shopdata/PrestaShopServerData.h"

TControladorAsociacionPS::TControladorAsociacionPS(TPrestaShopServerData& dm, TInterfazAsociacionPS& ui)
    : TControladorAsociacion(dm, ui) {
    Abrir();
}

std::string TControladorAsociacionPS::PreguntaDesvincular() const {
    return "¿Deseas desvincular el artículo de PrestaShop?\nEste proceso eliminará el artículo en la tienda online y "
           "desasociará su ID.";
}

bool TControladorAsociacionPS::EliminarEnTienda(int32_t id, db::Query& query, std::string&) {
    // The data module logs why a deletion failed.
    return FDm.EliminarProducto(id, query);
}

std::optional<std::string> TControladorAsociacionPS::IdPadre(int tipo, std::size_t fila) {
    if (tipo != TTipoAsociacionPS::Combinaciones) return std::string();
    std::string idProducto;
    try {
        idProducto = FDm.ObtenerIdProducto(FQuery, Valor(fila, "ARTICULO_"));
        FQuery.Close();
    } catch (const std::exception& e) {
        FUI.Error(e.what());
        return std::nullopt;
    }
    // Without a product id the dialog would list every combination of the
    // shop: the row's product is the only parent it may show.
    if (idProducto.empty()) return std::nullopt;
    return idProducto;
}
