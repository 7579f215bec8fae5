#pragma once
// One element kind of the PrestaShop association window: its grid columns,
// the statement that lists every ERP element beside its shop id, the one
// that writes the link row, its default order, the conflict check run
// before a write and the pick dialog that fills its id.
#include <string>
#include <vector>

#include "desktop/config/TipoAsociacion.h"

struct TTipoAsociacionPS : TTipoAsociacion {
    static constexpr int kNumTipos = 11;
    enum : int {
        Productos = 0, Propiedades, Valores, Combinaciones, Clientes, Ivas, Categorias, Marcas,
        PreciosEspecificos, FormasPago, Transportistas
    };
    // The kind 0 to 10; throws rtl::Exception for another number.
    static const TTipoAsociacionPS& Tipo(int tipo);
    // The kind selector's entries, "-- SELECCIONAR --" first.
    static std::vector<std::string> Titulos();

};
