/*
 * Loads a controller with a fixed product list: the columns are defined first, then the list is
 * opened with the same six field names and filled with five rows.
 */
#pragma once
// A product list as an export window shows it, for the grid's widget tests
// and its screenshot.
#include "desktop/grid/ControladorRejilla.h"

namespace datosrejilla {

inline void CargarProductos(TControladorRejilla& c) {
    c.DefinirColumnas({{"EXPORTAR", "Exportar", 60, true},
                       {"CODIGO", "Código", 80, true},
                       {"DESCRIPCION", "Descripción", 220, true},
                       {"PRECIO", "Precio", 70, true},
                       {"ID_PRODUCT", "ID PrestaShop", 100, true},
                       {"PS_SINC", "Sincronizado", 90, true}});
    // Each row below gives its six values in the order of the fields opened here, so a field added
    // or moved here must be moved in all five rows too.
    c.Lista().Abrir({{"EXPORTAR", 1}, {"CODIGO"}, {"DESCRIPCION"}, {"PRECIO"}, {"ID_PRODUCT"}, {"PS_SINC", 1}});
    c.Lista().Agregar({"S", "CAM-001", "Camiseta algodón roja", "12.50", "41", "S"});
    c.Lista().Agregar({"N", "CAM-002", "Camiseta algodón azul", "12.50", "42", "N"});
    c.Lista().Agregar({"S", "PAN-010", "Pantalón vaquero", "39.90", "", ""});
    c.Lista().Agregar({"N", "GOR-003", "Gorra de lona", "9.95", "57", "S"});
    c.Lista().Agregar({"N", "CAL-120", "Calcetines (pack 3)", "6.00", "", ""});
}

}  // namespace datosrejilla
