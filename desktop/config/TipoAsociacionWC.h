#pragma once
// The element kinds of the WooCommerce association window. Tax classes,
// payment gateways and shipping methods are linked by a text id.
#include <string>
#include <vector>

#include "desktop/config/TipoAsociacion.h"

struct TTipoAsociacionWC : TTipoAsociacion {
    static constexpr int kNumTipos = 9;
    enum : int { Productos = 0, Propiedades, Valores, Combinaciones, Clientes, Ivas, Categorias, FormasPago, Transportistas };
    // The kind 0 to 8; throws rtl::Exception for another number.
    static const TTipoAsociacionWC& Tipo(int tipo);
    // The kind selector's entries, "-- SELECCIONAR --" first.
    static std::vector<std::string> Titulos();
};
