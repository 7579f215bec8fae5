/*
 * Runs each job by building a temporary object of its class on the caller's data module and
 * handing it the stop flag, so no pass object outlives its run. Ejecutar and EjecutarCatalogo both
 * call ReabrirERPPerdida before they build a pass. ImportarPedidoPS takes another path: it works
 * on the caller's query and has no stop flag.
 */
#include "service/TrabajosServicio.h"

#include "sync/catalogue/ActualizarCombinacionesPS.h"
#include "sync/catalogue/ActualizarProductosPS.h"
#include "sync/catalogue/ActualizarProductosWC.h"
#include "sync/catalogue/ActualizarVariacionesWC.h"
#include "schema/ArranqueServicio.h"
#include "sync/orders/ImportarPedidosPS.h"
#include "sync/orders/ImportarPedidosWC.h"
#include "shopdata/PedidosPendientes.h"

#include "business/sales/PedidoCliente.h"
#include "connectors/prestashop/XmlTransform.h"

void TTrabajosServicio::Ejecutar(TTrabajo trabajo, TPrestaShopServerData& dm, const std::atomic<bool>& parada) {
    // Also the pending pass of RecibirPedido, which no timer tick precedes.
    TArranqueServicio::ReabrirERPPerdida(dm);
    switch (trabajo) {
        case TTrabajo::PedidosPS: TImportarPedidosPS(dm).Ejecutar(parada); return;
        case TTrabajo::PedidosWC: TImportarPedidosWC(dm).Ejecutar(parada); return;
        case TTrabajo::ProductosPS: TActualizarProductosPS(dm).Ejecutar(parada); return;
        case TTrabajo::CombinacionesPS: TActualizarCombinacionesPS(dm).Ejecutar(parada); return;
        case TTrabajo::ProductosWC: TActualizarProductosWC(dm).Ejecutar(parada); return;
        case TTrabajo::VariacionesWC: TActualizarVariacionesWC(dm).Ejecutar(parada); return;
        // A job without a case above ends in an exception, not in a silent return.
        default: FNoDisponibles.Ejecutar(trabajo, dm, parada); return;
    }
}

void TTrabajosServicio::EjecutarCatalogo(bool prestaShop, TPrestaShopServerData& dm,
                                         const std::atomic<bool>& parada) {
    TArranqueServicio::ReabrirERPPerdida(dm);
    // Orders that arrive between the two passes wait for the next cycle, as
    // those that arrive during one pass do.
    TPedidosPendientes ciclo;
    if (prestaShop) {
        TActualizarProductosPS(dm, &ciclo).Ejecutar(parada);
        // The flag is read again here: a stop raised during the products pass keeps the second
        // pass from being built. An exception from the first pass skips it too.
        if (!parada) TActualizarCombinacionesPS(dm, &ciclo).Ejecutar(parada);
    } else {
        TActualizarProductosWC(dm, &ciclo).Ejecutar(parada);
        if (!parada) TActualizarVariacionesWC(dm, &ciclo).Ejecutar(parada);
    }
}

TPedidoImportado TTrabajosServicio::ImportarPedidoPS(pugi::xml_node pedido, db::Query& query) {
    TPedidoCliente pedidoCliente;
    // The transform fills the order, so its series and number can be read only afterwards.
    TXmlTransform::ImportarPedido(pedido, query, pedidoCliente);
    return {pedidoCliente.GetSerie().GetCodigo(), pedidoCliente.GetNumero()};
}
