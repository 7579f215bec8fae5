#include "service/TrabajosServicio.h"

#include "sync/catalogue/ActualizarCombinacionesPS.h"
#include "sync/catalogue/ActualizarProductosPS.h"
#include "sync/catalogue/ActualizarProductosWC.h"
#include "sync/catalogue/ActualizarVariacionesWC.h"
#include "schema/ArranqueServicio.h"
#include "sync/orders/ImportarPedidosPS.h"
#include "sync/orders/ImportarPedidosWC.h"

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
        default: FNoDisponibles.Ejecutar(trabajo, dm, parada); return;
    }
}

TPedidoImportado TTrabajosServicio::ImportarPedidoPS(pugi::xml_node pedido, db::Query& query) {
    TPedidoCliente pedidoCliente;
    TXmlTransform::ImportarPedido(pedido, query, pedidoCliente);
    return {pedidoCliente.GetSerie().GetCodigo(), pedidoCliente.GetNumero()};
}
