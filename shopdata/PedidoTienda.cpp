#include "shopdata/PedidoTienda.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "business/core/Ustringsutils.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/sales/PedidoCliente.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"

namespace {

std::string Importe(double v) { return rtl::FloatToStrF(v, 2); }

}  // namespace

std::string TPedidoTienda::AgregarAnticipo(TPedidoCliente& pedido, double pagadoTienda, int32_t concepto) {
    auto anticipo = std::make_unique<TAnticipoVentaCobro>();
    // The advance's source document is a copy of the order as it stands,
    // not yet served; the order's insert puts itself in its place once it
    // has its number.
    auto copia = std::make_unique<TSalidaAlmacen>();
    copia->Asignar(pedido);
    copia->SetServido(0);
    TSalidaAlmacen* origen = copia.get();
    anticipo->SetDocumento(origen, std::move(copia));

    const double total = pedido.GetTotal();
    const double pagado = Ustringsutils::Redondear(pagadoTienda, 2);
    std::string aviso;
    if (std::fabs(pagado - Ustringsutils::Redondear(total, 2)) >= 0.005)
        aviso = "El importe pagado en la tienda (" + Importe(pagado) + ") no coincide con el total del pedido en " +
                "Quilto ERP (" + Importe(total) + "); el anticipo se registra por el importe pagado.";
    anticipo->Vencimiento().SetImporte(pagado);
    anticipo->Vencimiento().SetFecha(pedido.GetFecha());
    anticipo->Vencimiento().GetCliente().SetCodigo(pedido.GetCliente().GetCodigo());
    anticipo->SetConceptoCartera(concepto);
    pedido.AgregarAnticipo(std::move(anticipo));

    const double aplicado = std::min(pagado, Ustringsutils::Redondear(total, 2));
    pedido.SetAnticipo(aplicado);
    pedido.SetAnticipoTotal(aplicado);
    return aviso;
}

void TPedidoTienda::Guardar(TPedidoCliente& pedido, db::Query& query, db::Statement& sentencia, bool servir,
                            const std::function<void()>& enlazar) {
    db::Transaction& tr = query.GetTransaction();
    try {
        if (!tr.InTransaction()) tr.StartTransaction();
        if (pedido.Insertar(sentencia) < 1) throw rtl::Exception("No se ha insertado el pedido.");
        pedido.Cargar(query);
        // The link goes in before the serving's commit, so that the order,
        // its delivery note and its link are committed together.
        enlazar();
        if (servir) pedido.GenerarAlbaran(query, sentencia);
        // Serving commits; an order with nothing to serve, or not served,
        // is committed here.
        if (tr.InTransaction()) tr.Commit();
    } catch (...) {
        if (tr.InTransaction()) tr.Rollback();
        throw;
    }
}
