// The end of the order import: totals, the line-count check, the
// observations, the advance, and the save that commits the order, its
// delivery note and its link together.
#include "business/sales/PedidoCliente.h"
#include "business/masterdata/Serie.h"
#include "connectors/prestashop/ImportacionPedidoPS.h"
#include "connectors/prestashop/NodosXml.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/db/Error.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PedidoTienda.h"

using namespace NodosXml;

namespace {

// A failure whose message already names the order.
class TFalloPedido : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

void Observaciones(TImportacionPedidoPS& imp) {
    TPedidoCliente& pedido = imp.pedido;
    const std::string notas = TXmlTransform::ObtenerObservacionesPedido(rtl::StrToInt(imp.idPedido));
    if (!notas.empty()) pedido.SetObservaciones(notas);
    if (imp.litros > 0 && imp.litrosObservaciones)
        pedido.SetObservaciones("Total litros del pedido (cantidad * litros ficha artículo): " +
                                rtl::FloatToStr(imp.litros));
    const std::string regalo = Texto(imp.pedidoXml, "gift_message");
    if (!regalo.empty())
        pedido.SetObservaciones(pedido.GetObservaciones() + "\n\nObservaciones del pedido: " + regalo);
}

void Enlazar(TImportacionPedidoPS& imp) {
    try {
        TPedidoTienda::Enlazar(imp.query, imp.pedido, rtl::StrToInt(imp.idPedido));
    } catch (const db::Error& e) {
        // Another import got there first (the key of PS_PEDIDO): this one
        // gives way and writes nothing.
        if (e.SqlCode() == -803 || e.SqlCode() == -913)
            throw rtl::Exception("El pedido " + imp.idPedido +
                                 " ya ha sido importado a Quilto ERP con anterioridad.");
        throw;
    }
}

}  // namespace

void TXmlTransform::GuardarPedidoImportado(TImportacionPedidoPS& imp) {
    TPedidoCliente& pedido = imp.pedido;
    db::Transaction& tr = imp.query.GetTransaction();
    try {
        rtl::ProcessMessages();
        pedido.CalcularTotales(imp.query);
        // Only an order priced with the shop's own prices is brought to the
        // charged total; the customer's tariff or discount make it differ.
        if (!imp.aplicarTarifaCliente && imp.dtoFamilia.empty()) TPedidoTienda::AjustarTotal(pedido, imp.totalPagado);
        if (pedido.GetNumLineas() != imp.lineasEsperadas)
            throw TFalloPedido("Error al guardar el pedido " + imp.idPedido + ": las líneas del pedido en ERP (" +
                               std::to_string(pedido.GetNumLineas()) + ") no corresponden con las de PrestaShop (" +
                               std::to_string(imp.lineasEsperadas) + ").");
        Observaciones(imp);
        if (TPedidoTienda::AjustarTextos(pedido, imp.query))
            imp.registros.emplace_back(1, TPedidoTienda::TextoAjustado(imp.idPedido));
        if (imp.anticipo) {
            if (!DM().ExisteConceptoCobro(imp.conceptoCobro, imp.query))
                throw rtl::Exception("El concepto de cartera " + imp.conceptoCobro +
                                     " no existe en la base de datos. Debes de seleccionar un concepto de cartera "
                                     "válido en Configuración -> Importación");
            const TPedidoTienda::TAnticipo r =
                TPedidoTienda::AgregarAnticipo(pedido, imp.totalPagado, rtl::StrToInt(imp.conceptoCobro), false);
            if (r.Difiere())
                imp.registros.emplace_back(1, "Pedido " + imp.idPedido + ": El importe pagado en la tienda (" +
                                                  rtl::FloatToStrF(r.pagado, 2) +
                                                  ") no coincide con el total del pedido en Quilto ERP (" +
                                                  rtl::FloatToStrF(r.total, 2) +
                                                  "); el anticipo se registra por el importe pagado.");
        }
        // The customer was loaded by the header step after every write to
        // it (created, linked or updated) and has not been changed since.
        TPedidoTienda::Guardar(pedido, imp.query, imp.sentencia, !imp.noServir, [&imp] { Enlazar(imp); }, true);
        imp.registros.emplace_back(2, TPedidoTienda::TextoServido(!imp.noServir));
    } catch (const TFalloPedido&) {
        if (tr.InTransaction()) tr.Rollback();
        throw;
    } catch (const std::exception& e) {
        if (tr.InTransaction()) tr.Rollback();
        throw rtl::Exception("Error al guardar el pedido " + imp.idPedido + ": " + e.what());
    }
}
