#include "service/TrabajosServicio.h"

#include "service/ActualizarCombinacionesPS.h"
#include "service/ActualizarProductosPS.h"
#include "service/ActualizarProductosWC.h"
#include "service/ActualizarVariacionesWC.h"
#include "service/ImportarPedidosPS.h"
#include "service/ImportarPedidosWC.h"

#include "business/sales/PedidoCliente.h"
#include "connectors/prestashop/XmlTransform.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// The ERP connection that the database server dropped (the server
// restarted, the attachment killed) is opened again before a pass: a
// service left running would otherwise fail every later pass until it is
// restarted. When the server is still away, Open raises and the pass is
// reported as failed; the next one tries again.
void ReabrirConexionPerdida(TPrestaShopServerData& dm) {
    db::Database& erp = dm.AlmacenDB;
    if (!erp.DatabaseName().empty() && !erp.Connected()) erp.Open();
}

}  // namespace

void TTrabajosServicio::Ejecutar(TTrabajo trabajo, TPrestaShopServerData& dm, const std::atomic<bool>& parada) {
    ReabrirConexionPerdida(dm);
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
