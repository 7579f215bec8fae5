#pragma once
// How the association window picks an element from the shop: the Qt window
// shows the kind's pick dialog; tests give a fake. No value means no choice
// (cancelled, nothing loaded, or an empty or wholly filtered list): the cell
// is then left as it was, never written with 0 or an empty id.
#include <optional>
#include <string>

class TSelectorTiendaPS {
public:
    virtual ~TSelectorTiendaPS() = default;
    // tipoBusqueda: the pick dialog's element type; idProducto: for
    // combinations, the shop id of the row's product (its combinations only).
    virtual std::optional<std::string> Elegir(int tipoBusqueda, const std::string& idProducto) = 0;
};
