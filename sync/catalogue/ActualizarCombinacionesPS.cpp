/*
 * Brings the shop's combinations up to date from ERP data, one selected row at a time. Each row
 * goes through a fixed chain: pending-order check, fetch of the shop's record, refill, send,
 * stock, tariff and mark. The walker gets three callbacks over the same row index, for the work,
 * for a failure with its message and for a finished row. A row is marked only when no earlier step
 * threw or returned false.
 */
#include "sync/catalogue/ActualizarCombinacionesPS.h"

#include <optional>
#include <string>
#include <vector>

#include "connectors/prestashop/XmlTransform.h"
#include "platform/rtl/Exception.h"
#include "sync/catalogue/ArticuloExportacion.h"
#include "sync/catalogue/PasosExportacionPS.h"
#include "sync/catalogue/LineasExportacion.h"
#include "sync/catalogue/RecorridoElementos.h"
#include "sync/catalogue/RegistroPS.h"
#include "sync/catalogue/SeleccionExportacion.h"
#include "shopdata/PedidosPendientes.h"
#include "shopdata/PrestaShopServerData.h"

void TActualizarCombinacionesPS::Ejecutar(const std::atomic<bool>& parada) {
    const WebServicePS::TAjustes ajustes = WebServicePS::LeerAjustes(FDm);
    // Without an address or a key the pass ends quietly, before the selection is read.
    if (ajustes.url.empty() || ajustes.clave.empty()) return;

    std::vector<TFilaExportacion> filas;
    if (!TSeleccionExportacion::Combinaciones(FDm, kCategoria, filas)) return;

    db::Query trabajo(FDm.AlmacenDB, FDm.TranSIS);
    TPedidosPendientes propia;
    // propia lives as long as this method, so the reference stays valid for the whole walk in
    // either case.
    TPedidosPendientes& pasada = FCiclo ? *FCiclo : propia;
    TRecorridoElementos recorrido(FDm.TranSIS, parada);
    recorrido.Recorrer(
        filas.size(),
        [&](size_t i) {
            const TFilaExportacion& f = filas[i];
            if (!FDm.CombinacionListaParaActualizar(trabajo, f.id, &pasada))
                throw rtl::Exception("La combinación " + f.id + " (Desglose " + std::to_string(f.desglose) +
                                     ") del artículo " + f.articulo +
                                     " no se ha podido actualizar debido a que existen pedidos no sincronizados "
                                     "entre PrestaShop y el ERP que contienen dicha combinación.");
            const std::string ruta = "combinations/" + f.id;
            pugi::xml_document doc;
            TRegistroPS::Leer(FDm, ajustes, ruta,
                              "Error recibiendo la plantilla XML para modificar la combinación " + f.id +
                                  ". Es posible que la combinación se haya eliminado de la tienda online.",
                              doc);
            // raiz is only a handle into doc, so doc must live until Enviar has used it. The
            // export refills this same tree, and whatever it leaves alone goes back as the shop
            // gave it.
            pugi::xml_node raiz = doc.document_element();

            TArticuloExportacion articulo;
            articulo->SetCodigo(f.articulo);
            articulo->Cargar(trabajo);
            TXmlTransform::ExportarCombinacion(raiz, trabajo, *articulo, f.desglose, true);

            const net::HttpResponse enviado = TRegistroPS::Enviar(FDm, ajustes, ruta, raiz);
            // Only 200 counts as taken: a 201 or 204 would also be logged and leave the row
            // unmarked.
            if (enviado.status != 200) {
                FDm.EscribirLog(0, true, kCategoria, "-",
                                "Ha habido un error actualizando la combinación " + f.id + ": " + enviado.body);
                return false;
            }
            // The test is on presence, not on amount: a stock of 0 is still sent, and only a row
            // without a value skips the call.
            if (f.stock && !FDm.ActualizarStock(f.id, *f.stock)) return false;
            TPasosExportacionPS::TarifaAdicional(FDm, kCategoria, *articulo, f.desglose, trabajo,
                                                 "Error al exportar la tarifa adicional de la combinación " + f.id);
            TPasosExportacionPS::Marcar(trabajo, "PS_COMBINACION", "ID_COMBINACION", f.id);
            return true;
        },
        [&](size_t i, const std::string& mensaje) {
            TLineasExportacion::FalloCombinacion(FDm, kCategoria, filas[i], mensaje,
                                                 " no existe en la tienda online. Es necesario desasociarla del "
                                                 "módulo para no seguir intentando actualizarla.");
        },
        [&](size_t i) { TLineasExportacion::CombinacionHecha(FDm, kCategoria, filas[i]); });
}
