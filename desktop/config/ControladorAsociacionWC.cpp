/*
 * Supplies the WooCommerce side of the shared association controller: the question before
 * unlinking, the deletion in the shop and the parent a pick needs. IdPadre borrows the base's
 * FQuery for one lookup and closes it at once, so the query is free for the next user of it.
 */
#include "desktop/config/ControladorAsociacionWC.h"

#include <exception>

#include "shopdata/PrestaShopServerData.h"

TControladorAsociacionWC::TControladorAsociacionWC(TPrestaShopServerData& dm, TInterfazAsociacion& ui)
    : TControladorAsociacion(dm, ui) {
    // Opened here and not in the base constructor, because the overrides of this class are not in
    // place while that one runs.
    Abrir();
}

std::string TControladorAsociacionWC::PreguntaDesvincular() const {
    return "¿Deseas desvincular el artículo de WooCommerce?\nEste proceso eliminará el artículo en la tienda online y "
           "desasociará su ID.";
}

bool TControladorAsociacionWC::EliminarEnTienda(int32_t id, db::Query& query, std::string& motivo) {
    return FDm.EliminarProductoWC(id, query, &motivo);
}

std::optional<std::string> TControladorAsociacionWC::IdPadre(int tipo, std::size_t fila) {
    try {
        if (tipo == TTipoAsociacionWC::Valores) {
            const int32_t id = FDm.ObtenerIdPropiedad(FQuery, Valor(fila, "PROPIEDAD_"));
            FQuery.Close();
            // A negative id means the property has no link. It stops here because the pick dialog
            // accepts only digits as a parent: 12 goes on as "12", -1 would be refused there.
            if (id < 0) {
                FUI.Error(
                    "La propiedad a la que pertenece el valor no está enlazada a WooCommerce, es necesario asociar "
                    "primero la propiedad.");
                return std::nullopt;
            }
            return std::to_string(id);
        }
        if (tipo == TTipoAsociacionWC::Combinaciones) {
            const std::string articulo = Valor(fila, "ARTICULO_");
            const std::string id = FDm.ObtenerIdProducto(FQuery, articulo);
            FQuery.Close();
            if (id.empty()) {
                FUI.Error("El artículo " + articulo +
                          " del desglose seleccionado no está enlazado a WooCommerce, es necesario asociar primero el "
                          "artículo.");
                return std::nullopt;
            }
            return id;
        }
    } catch (const std::exception& e) {
        FUI.Error(e.what());
        return std::nullopt;
    }
    // The other kinds need no parent: empty text lets the pick go on, where nullopt would end it.
    return std::string();
}
