/*
 * Turns job values into names and runs the default catalogue cycle as two calls of the virtual
 * Ejecutar.
 */
#include "sync/Trabajos.h"

const char* NombreTrabajo(TTrabajo trabajo) {
    switch (trabajo) {
        case TTrabajo::PedidosPS: return "RecibirPedidosPendientes";
        case TTrabajo::PedidosWC: return "RecibirPedidosPendientesWC";
        case TTrabajo::ProductosPS: return "ActualizarProductos";
        case TTrabajo::CombinacionesPS: return "ActualizarCombinaciones";
        case TTrabajo::ProductosWC: return "ActualizarProductosWC";
        case TTrabajo::VariacionesWC: return "ActualizarVariacionesWC";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "";
}

void TTrabajos::EjecutarCatalogo(bool prestaShop, TPrestaShopServerData& dm, const std::atomic<bool>& parada) {
    Ejecutar(prestaShop ? TTrabajo::ProductosPS : TTrabajo::ProductosWC, dm, parada);
    // The flag is read again because a stop may arrive during the product pass; an exception there
    // skips this pass too.
    if (!parada) Ejecutar(prestaShop ? TTrabajo::CombinacionesPS : TTrabajo::VariacionesWC, dm, parada);
}
