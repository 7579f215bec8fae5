/*
 * Sends the selected products to the shop, with a page of shop records read ahead before the first
 * product of each page is handled. Every product then runs through the same chain on one shared
 * query, from the pending-order check to the mark, and any step that throws or returns false keeps
 * it from being marked. The walker's totals are kept for the caller once the walk is over.
 */
#include "sync/catalogue/ActualizarProductosPS.h"

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "connectors/prestashop/XmlTransform.h"
#include "platform/rtl/Exception.h"
#include "sync/catalogue/ArticuloExportacion.h"
#include "sync/pictures/ExportadorImagenesPS.h"
#include "sync/catalogue/PasosExportacionPS.h"
#include "sync/catalogue/LineasExportacion.h"
#include "sync/catalogue/RecorridoElementos.h"
#include "sync/catalogue/RegistroPS.h"
#include "sync/catalogue/SeleccionExportacion.h"
#include "shopdata/PedidosPendientes.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

void TActualizarProductosPS::Ejecutar(const std::atomic<bool>& parada) {
    const WebServicePS::TAjustes ajustes = WebServicePS::LeerAjustes(FDm);
    if (ajustes.url.empty() || ajustes.clave.empty()) return;

    // The selection: read whole on the article query, then worked through.
    std::vector<TFilaExportacion> filas;
    if (!TSeleccionExportacion::Productos(FDm, kCategoria, filas)) return;

    // Created on TranSIS, the transaction the walker is also given, so the mark written through
    // this query belongs to it.
    db::Query trabajo(FDm.AlmacenDB, FDm.TranSIS);
    TPedidosPendientes propia;
    TPedidosPendientes& pasada = FCiclo ? *FCiclo : propia;
    // Read once, so a change of the setting takes effect in the next pass; when it is absent, no
    // pictures are removed.
    const bool eliminarImagenes = FDm.Ini()->ReadInteger("PrestaShop", "Eliminar Imagenes", 0) != 0;

    // The products and their stock rows are read ahead by lists, a page of
    // the selection at a time: a product then costs its two writes.
    TLecturasAdelantadasPS::TPasada lecturas(FDm.FLecturasAdelantadas);
    // Takes the rows from desde up to a page's length or the end of the selection. If kIdsPorLista
    // were 50 and there were 120 rows, the calls would start at 0, 50 and 100, the last one taking
    // 20. The set asks only once for an id that appears twice in the page.
    auto adelantar = [&](size_t desde) {
        std::set<std::string> ids;
        for (size_t k = desde; k < filas.size() && k < desde + TLecturasAdelantadasPS::kIdsPorLista; ++k)
            ids.insert(filas[k].id);
        FDm.FLecturasAdelantadas.NuevaPagina();
        FDm.FLecturasAdelantadas.AdelantarRegistros(FDm, "products", ids);
        FDm.FLecturasAdelantadas.AdelantarListas(FDm, "stock_availables", "id_product", ids, true);
    };

    TRecorridoElementos recorrido(FDm.TranSIS, parada);
    recorrido.Recorrer(
        filas.size(),
        [&](size_t i) {
            // Relies on the walk giving the indices upwards from 0. It stands before the
            // pending-order check so that a first product held back there still has the page
            // loaded for those after it.
            if (i % TLecturasAdelantadasPS::kIdsPorLista == 0) adelantar(i);
            const TFilaExportacion& f = filas[i];
            if (!FDm.ProductoListoParaActualizar(trabajo, f.id, &pasada))
                throw rtl::Exception("El producto " + f.id + " (" + f.articulo +
                                     ") no se ha podido actualizar debido a que existen pedidos no sincronizados "
                                     "entre PrestaShop y el ERP que contienen dicho artículo.");
            const std::string ruta = "products/" + f.id;
            pugi::xml_document doc;
            TRegistroPS::Leer(FDm, ajustes, ruta,
                              "Error recibiendo la plantilla XML para modificar el artículo " + f.id +
                                  ". Es posible que el producto haya sido borrado de la tienda online.",
                              doc);
            pugi::xml_node raiz = doc.document_element();

            TArticuloExportacion art;
            TArticulo& articulo = *art;
            articulo.SetCodigo(f.articulo);
            articulo.Cargar(trabajo);
            // Barcodes are a separate load and have to be in the article before ExportarProducto
            // fills the document from it.
            articulo.CargarCodigosBarras(trabajo);
            TXmlTransform::ExportarProducto(raiz, articulo, trabajo, true);

            const net::HttpResponse enviado = TRegistroPS::Enviar(FDm, ajustes, ruta, raiz);
            if (enviado.status != 200) {
                // Refused: the product stays unsynchronised and is sent again next time.
                FDm.EscribirLog(0, true, kCategoria, "-",
                                "El producto " + f.id + " no se ha actualizado correctamente " + enviado.body);
                return false;
            }
            // A failed stock update ends the product here, after its record was sent but before
            // pictures, tariff and mark.
            if (f.stock && !FDm.ActualizarStockProducto(f.id, *f.stock)) return false;
            TExportadorImagenesPS(FDm).ExportarImagenes(trabajo, f.articulo);
            if (eliminarImagenes) FDm.EliminarImagenesBorradas(trabajo, f.articulo);
            TPasosExportacionPS::TarifaAdicional(FDm, kCategoria, articulo, -1, trabajo,
                                                 "Error al exportar la tarifa adicional del artículo " + f.articulo);
            TPasosExportacionPS::Marcar(trabajo, "PS_ARTICULO", "ID_PRODUCT", f.id);
            return true;
        },
        [&](size_t i, const std::string& mensaje) {
            TLineasExportacion::FalloProducto(FDm, kCategoria, filas[i], mensaje);
        },
        [&](size_t i) { TLineasExportacion::ProductoHecho(FDm, kCategoria, filas[i]); });
    // Copied only when the walk returns normally; an early return or an exception leaves the
    // previous totals, which are 0 in a new object.
    FHechos = recorrido.Hechos();
    FFallidos = recorrido.Fallidos();
}
