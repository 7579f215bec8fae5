#pragma once
// How an association window picks an element from the shop: the Qt window
// shows the kind's pick dialog; tests give a fake. No value means no choice
// (cancelled, nothing loaded, or an empty or wholly filtered list): the cell
// is then left as it was, never written with 0 or an empty id.
#include <optional>
#include <string>

class TSelectorTienda {
public:
    virtual ~TSelectorTienda() = default;
    // tipoBusqueda: the pick dialog's element type; idPadre: for kinds that
    // list the children of one shop element (a product's combinations, an
    // attribute's terms), that element's id, "" otherwise. A dialog serves
    // one parent only.
    virtual std::optional<std::string> Elegir(int tipoBusqueda, const std::string& idPadre) = 0;
};
