/*
 * Runs one export pass for linked products. The settings and the row selection come first, and
 * either can end the pass before anything is sent. TEnvioWC::RecorrerEnLotes then drives the four
 * lambdas, which share the selected rows by index: the first builds a body or throws, the second
 * acts on the shop's answer, and the last two write log lines. The first two also share one work
 * query on TranSIS, so the mark set after an accepted update is committed or rolled back for each
 * element by the walk.
 */
#include "sync/catalogue/ActualizarProductosWC.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "sync/catalogue/ArticuloExportacion.h"
#include "sync/catalogue/EnvioWC.h"
#include "sync/pictures/ExportadorImagenesWP.h"
#include "sync/catalogue/PasosExportacionPS.h"
#include "sync/catalogue/LineasExportacion.h"
#include "sync/catalogue/RecorridoElementos.h"
#include "sync/catalogue/SeleccionExportacion.h"
#include "shopdata/PedidosPendientes.h"
#include "shopdata/PrestaShopServerData.h"

void TActualizarProductosWC::Ejecutar(const std::atomic<bool>& parada) {
    const std::optional<RestWC::TAjustes> ajustes = TEnvioWC::Ajustes(FDm);
    if (!ajustes) return;

    std::vector<TFilaExportacion> filas;
    if (!TSeleccionExportacion::Productos(FDm, kCategoria, filas)) return;

    db::Query trabajo(FDm.AlmacenDB, FDm.TranSIS);
    TPedidosPendientes propia;
    TPedidosPendientes& pasada = FCiclo ? *FCiclo : propia;
    const bool eliminarImagenes = FDm.Ini()->ReadInteger("PrestaShop", "Eliminar Imagenes", 0) != 0;

    TEnvioWC::RecorrerEnLotes(
        FDm, *ajustes, parada, filas.size(),
        [&](size_t i, std::string& coleccion) {
            const TFilaExportacion& f = filas[i];
            // Throwing fails this product alone: RecorrerEnLotes catches it while preparing, logs
            // it through the failure lambda and leaves the product out of the batch, so its row
            // stays unsynchronised.
            if (!FDm.ProductoListoParaActualizarWP(trabajo, f.id, &pasada))
                throw rtl::Exception("El producto " + f.id + " (" + f.articulo +
                                     ") no se ha podido actualizar debido a que existen pedidos no sincronizados "
                                     "entre WooCommerce y el ERP que contienen dicho artículo.");
            TArticuloExportacion articulo;
            articulo->SetCodigo(f.articulo);
            articulo->Cargar(trabajo);
            articulo->CargarCodigosBarras(trabajo);
            TJsonTransform::Objeto cuerpo =
                TJsonTransform::ExportarProducto(*articulo, trabajo, true, f.stock.value_or(0));
            // The 0 given to the mapper is a filler when the row has no stock value; removing the
            // stock fields here keeps it from being sent as a real quantity. A row whose stock is
            // truly 0 keeps them.
            if (!f.stock) TEnvioWC::SinStock(cuerpo);
            cuerpo["id"] = TEnvioWC::Id(f.id);
            coleccion = "products";
            return cuerpo;
        },
        [&](size_t i, const TEnvioWC::TRespuestaLote& r) {
            const TFilaExportacion& f = filas[i];
            if (r.status != 200) {
                // Refused: the product stays unsynchronised and is sent again next time.
                FDm.EscribirLog(0, true, kCategoria, "-",
                                "El producto " + f.id + " no se ha actualizado correctamente " + r.cuerpo);
                return false;
            }
            // The mark comes last: an exception in the picture steps skips it and the walk rolls
            // back, so the product is selected again although the shop already took its data.
            TExportadorImagenesWP(FDm).ExportarImagenesWP(trabajo, f.articulo);
            if (eliminarImagenes) FDm.EliminarImagenesBorradasWC(trabajo, f.articulo);
            TPasosExportacionPS::Marcar(trabajo, "PS_ARTICULO", "ID_PRODUCT", f.id);
            return true;
        },
        [&](size_t i, const std::string& mensaje) {
            TLineasExportacion::FalloProducto(FDm, kCategoria, filas[i], mensaje);
        },
        [&](size_t i) { TLineasExportacion::ProductoHecho(FDm, kCategoria, filas[i]); });
}
