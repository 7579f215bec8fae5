/*
 * Runs one export pass for linked combinations, with the control flow of RecorrerEnLotes: prepare,
 * send, finish each element. Each variation lives under its parent product, so the preparing
 * lambda looks up the parent and names a collection for it, and one block of rows can need several
 * requests. The finishing lambda marks the row in the walk's transaction, and the log lambdas
 * report the outcome.
 */
#include "sync/catalogue/ActualizarVariacionesWC.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "sync/catalogue/ArticuloExportacion.h"
#include "sync/catalogue/EnvioWC.h"
#include "sync/catalogue/PasosExportacionPS.h"
#include "sync/catalogue/LineasExportacion.h"
#include "sync/catalogue/RecorridoElementos.h"
#include "sync/catalogue/SeleccionExportacion.h"
#include "shopdata/PedidosPendientes.h"
#include "shopdata/PrestaShopServerData.h"

void TActualizarVariacionesWC::Ejecutar(const std::atomic<bool>& parada) {
    const std::optional<RestWC::TAjustes> ajustes = TEnvioWC::Ajustes(FDm);
    if (!ajustes) return;

    std::vector<TFilaExportacion> filas;
    if (!TSeleccionExportacion::Combinaciones(FDm, kCategoria, filas)) return;

    db::Query trabajo(FDm.AlmacenDB, FDm.TranSIS);
    TPedidosPendientes propia;
    TPedidosPendientes& pasada = FCiclo ? *FCiclo : propia;
    TEnvioWC::RecorrerEnLotes(
        FDm, *ajustes, parada, filas.size(),
        [&](size_t i, std::string& coleccion) {
            const TFilaExportacion& f = filas[i];
            // The parent's id serves both the check for pending orders and the collection path.
            // Parent 7 gives products/7/variations, and rows with the same path travel in one
            // request.
            const std::string idProducto = FDm.ObtenerIdProducto(trabajo, f.articulo);
            if (!FDm.CombinacionListaParaActualizarWP(trabajo, idProducto, f.id, &pasada))
                throw rtl::Exception("La combinación " + f.id + " (Desglose " + std::to_string(f.desglose) +
                                     ") del artículo " + f.articulo +
                                     " no se ha podido actualizar debido a que existen pedidos no sincronizados "
                                     "entre WooCommerce y el ERP que contienen dicha combinación.");
            TArticuloExportacion articulo;
            articulo->SetCodigo(f.articulo);
            articulo->Cargar(trabajo);
            TJsonTransform::Objeto cuerpo;
            {
                // The mapper is handed the shared IdHTTP client, so its mutex is held for the
                // whole call. The inner block releases it before the batch is sent under the other
                // client's mutex, so this code does not hold both at once.
                std::lock_guard<std::mutex> lock(FDm.FMutexIdHTTP);
                cuerpo = TJsonTransform::ExportarCombinacion(FDm.IdHTTP, trabajo, *articulo, f.desglose, true,
                                                             f.stock.value_or(0));
            }
            // As with products, a missing stock value must not reach the shop as the filler 0.
            if (!f.stock) TEnvioWC::SinStock(cuerpo);
            cuerpo["id"] = TEnvioWC::Id(f.id);
            coleccion = "products/" + idProducto + "/variations";
            return cuerpo;
        },
        [&](size_t i, const TEnvioWC::TRespuestaLote& r) {
            const TFilaExportacion& f = filas[i];
            // A false result makes the walk roll back without calling the failure lambda, so the
            // refusal has to be logged here, with the error text the shop gave.
            if (r.status != 200) {
                FDm.EscribirLog(0, true, kCategoria, "-",
                                "Ha habido un error actualizando la combinación " + f.id + ": " + r.cuerpo);
                return false;
            }
            // Not committed here: the walk commits once this lambda returns true, and only then is
            // the success line written.
            TPasosExportacionPS::Marcar(trabajo, "PS_COMBINACION", "ID_COMBINACION", f.id);
            return true;
        },
        [&](size_t i, const std::string& mensaje) {
            TLineasExportacion::FalloCombinacion(FDm, kCategoria, filas[i], mensaje,
                                                 " no existe en la tienda online. Es necesario desasociarla en el "
                                                 "módulo módulo para no seguir intentando actualizarla.");
        },
        [&](size_t i) { TLineasExportacion::CombinacionHecha(FDm, kCategoria, filas[i]); });
}
