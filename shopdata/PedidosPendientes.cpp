/*
 * Keeps the pending ids in two sets, so repeated ids count once; a reading starts with Empezar,
 * which clears both sets, and then adds its ids.
 */
#include "shopdata/PedidosPendientes.h"

void TPedidosPendientes::Reiniciar() {
    FLeidos = false;
    FFallido = false;
    FProductos.clear();
    FCombinaciones.clear();
}

void TPedidosPendientes::Empezar(TTienda tienda) {
    Reiniciar();
    FTienda = tienda;
    FLeidos = true;
    ++FLecturas;
}

void TPedidosPendientes::AgregarProducto(const std::string& idProducto) { FProductos.insert(idProducto); }

void TPedidosPendientes::AgregarCombinacion(const std::string& idCombinacion) {
    FCombinaciones.insert(idCombinacion);
}

// FLeidos stays set, so a failed reading still counts as done until Reiniciar; the partial ids are
// dropped.
void TPedidosPendientes::MarcarFallido() {
    FFallido = true;
    FProductos.clear();
    FCombinaciones.clear();
}

bool TPedidosPendientes::ContieneProducto(const std::string& idProducto) const {
    return FProductos.count(idProducto) > 0;
}

bool TPedidosPendientes::ContieneCombinacion(const std::string& idCombinacion) const {
    return FCombinaciones.count(idCombinacion) > 0;
}
