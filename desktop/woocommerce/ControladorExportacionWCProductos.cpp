// Export of one product row: an article without a shop product is created
// (link row written already synchronised, then its pictures); a linked
// article whose link row is not synchronised is updated, unless a shop
// order not yet in the ERP contains it, and marked synchronised. The
// product document, stock included, is the WooCommerce mapping's.
#include <charconv>

#include "desktop/window/InterfazVentana.h"
#include "desktop/woocommerce/ControladorExportacionWC.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoLog.h"
#include "sync/catalogue/ArticuloExportacion.h"
#include "sync/catalogue/PasosExportacionPS.h"
#include "sync/pictures/ExportadorImagenesWP.h"

namespace {

// Reads the number at the start of the text and ignores what follows, with a point as the decimal
// mark whatever the locale: "12.50" gives 12.5, "12,50" gives 12. Empty text, or text that doesn't
// start with a number, leaves v at 0, so the result is 0 and not an error.
float Cantidad(const std::string& stock) {
    if (stock.empty()) return 0.0f;
    float v = 0.0f;
    std::from_chars(stock.data(), stock.data() + stock.size(), v);
    return v;
}

// True for a non-empty run of the digits 0 to 9, so "" and "-5" and "12 " are refused. The id is
// pasted into the request's path as it stands, which is why its form is checked first.
bool EsId(const std::string& id) { return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

// Returns the linked shop id as text, or "" both when the article has no link row and when the
// row's id is null. The caller has to check the result with EsId before building an address from
// it.
std::string TControladorExportacionWC::LeerIdProducto(const std::string& articulo) {
    FQuery.Close();
    FQuery.SQL().SetText("SELECT ID_PRODUCT FROM PS_ARTICULO PSA WHERE PSA.ARTICULO_ = :CODPRODUCTO");
    FQuery.ParamByName("CODPRODUCTO").SetString(articulo);
    FQuery.Open();
    const std::string id =
        FQuery.Eof() || FQuery.FieldByName("ID_PRODUCT").IsNull() ? "" : FQuery.FieldByName("ID_PRODUCT").AsString();
    FQuery.Close();
    // The id is already copied into a string, so the read transaction can end here instead of
    // staying open into the caller's next steps.
    if (FTransaccion.InTransaction()) FTransaccion.Commit();
    return id;
}

// PS_SINC decides the path: "N" means a link row exists and is waiting for an update, and any
// other value, empty included, goes to creation. Exceptions from either path end here as a line in
// the memo and the log, so the caller can go on with the next row.
void TControladorExportacionWC::ExportarFilaProducto(std::size_t fila) {
    const std::string articulo = Valor(fila, "ARTICULO_");
    try {
        if (Valor(fila, "PS_SINC") != "N") {
            // Asked before anything is built or sent: creating again would leave two products in
            // the shop for one article. The id kept under "A:" plus the article code is enough to
            // retry the link row alone.
            if (auto pendiente = EnlacePendiente("A:" + articulo)) {
                // Created earlier in this window; only its link row was missing.
                if (EnlazarProducto(articulo, std::stoll(*pendiente))) {
                    // Done only when the link row was written this time, since the picture step
                    // looks the product up there.
                    ExportarImagenes(articulo);
                    if (FDm.Ini()->ReadInteger("WooCommerce", "ExportarDocumentos", 0) != 0)
                        ExportarDocumentos(articulo);
                }
                return;
            }
            TArticuloExportacion art;
            art->SetCodigo(articulo);
            art->Cargar(FQuery);
            art->CargarCodigosBarras(FQuery);
            // ExportarProducto reads with the same query just below, so the article's reads are
            // closed off first. The second commit, after the document is built, keeps a
            // transaction from staying open while the shop answers.
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
            const TJsonTransform::Objeto doc =
                TJsonTransform::ExportarProducto(*art, FQuery, false, Cantidad(Valor(fila, "STOCK")));
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
            CrearProducto(fila, doc);
        } else {
            const std::string id = LeerIdProducto(articulo);
            // Without an id the update would go to the list of products.
            if (!EsId(id)) throw rtl::Exception("el artículo no tiene identificador de WooCommerce en la tabla de enlace");
            // Asks whether the product may be updated now. On false nothing is sent and nothing is
            // marked, so the row keeps its "N" and can be tried again once the orders are in the
            // ERP.
            const bool listo = FDm.ProductoListoParaActualizarWP(FQuery, id);
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
            if (listo) {
                ActualizarProducto(fila, id, Cantidad(Valor(fila, "STOCK")));
            } else {
                const std::string texto = "El producto " + id + " (" + articulo +
                                          ") no se ha podido actualizar debido a que existen pedidos no "
                                          "sincronizados entre PrestaShop y el ERP que contienen dicho artículo.";
                Info(texto);
                Log(0, texto);
            }
        }
    } catch (const std::exception& e) {
        // The clean-up has its own try with an empty catch so that a failing rollback cannot
        // replace the first error, which is the one reported below.
        try {
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        } catch (...) {
        }
        const std::string texto = "Error al exportar el artículo " + articulo + ": " + e.what();
        Info(texto);
        Log(0, texto);
    }
}

// Creates the product, then links it, then sends pictures and documents, and stops at the first
// step that fails. Crear gets no search function here, so a connection lost during the request
// comes back as an exception for ExportarFilaProducto to report.
void TControladorExportacionWC::CrearProducto(std::size_t fila, const TJsonTransform::Objeto& doc) {
    const std::string codigo = Valor(fila, "ARTICULO_");
    const bool documentos = FDm.Ini()->ReadInteger("WooCommerce", "ExportarDocumentos", 0) != 0;
    const TCreacion c = Crear("products", DebugProducto, doc);
    if (!c.creado) {
        Info("El producto " + codigo + " no se ha insertado correctamente en WooCommerce: " + std::to_string(c.status) +
             " - " + c.texto);
        return;
    }
    // Reached when the shop answered 201 but its body held no whole-number id: the product counts
    // as created, yet there is nothing to write in the link row.
    if (c.id <= 0) throw rtl::Exception("No se ha podido enlazar el artículo correctamente.");
    // The pictures find the product through its link row.
    if (!EnlazarProducto(codigo, c.id)) return;
    ExportarImagenes(codigo);
    if (documentos) ExportarDocumentos(codigo);
}

bool TControladorExportacionWC::EnlazarProducto(const std::string& articulo, int64_t id) {
    return EnlazarArticulo(articulo, std::to_string(id), "WooCommerce");
}

// Sends the whole product again and marks the link row as the last step. A refusal or an exception
// before that leaves the row unsynchronised, so the next export repeats the update. The article is
// read with FQuery and the document with FQuery2, each ended by its own transaction.
void TControladorExportacionWC::ActualizarProducto(std::size_t fila, const std::string& id, float stock) {
    const std::string articulo = Valor(fila, "ARTICULO_");
    const bool eliminar = FDm.Ini()->ReadInteger("PrestaShop", "Eliminar Imagenes", 0) != 0;
    const bool documentos = FDm.Ini()->ReadInteger("WooCommerce", "ExportarDocumentos", 0) != 0;
    rtl::ProcessMessages();
    try {
        TArticuloExportacion art;
        art->SetCodigo(articulo);
        art->Cargar(FQuery);
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        const TJsonTransform::Objeto doc = TJsonTransform::ExportarProducto(*art, FQuery2, true, stock);
        if (FTransaccion2.InTransaction()) FTransaccion2.Commit();
        const net::HttpResponse w = Actualizar("products/" + id, DebugProducto, doc);
        // Only a 200 counts as an update. The memo gets the shop's answer as it came, the log a
        // cleaned copy.
        if (w.status != 200) {
            const std::string texto = "Error actualizando el artículo " + id + " (Error " + std::to_string(w.status) + "): ";
            Info(texto + w.body);
            // The shop's text without the commas and line breaks that would
            // split the log record.
            Log(0, texto + TextoLog::Limpio(w.body));
            return;
        }
        ExportarImagenes(articulo);
        if (documentos) ExportarDocumentos(articulo);
        // This step has its own try, so a failure here is reported and rolled back but doesn't
        // stop the product from being marked: its data has already been accepted by the shop.
        if (eliminar) {
            try {
                FDm.EliminarImagenesBorradasWC(FQuery, articulo);
                if (FTransaccion.InTransaction()) FTransaccion.Commit();
            } catch (const std::exception& e) {
                FQuery.Close();
                if (FTransaccion.InTransaction()) FTransaccion.Rollback();
                const std::string texto =
                    "Error comprobando las imágenes/documentos del artículo " + id + ": " + e.what();
                Info(texto);
                Log(0, texto);
            }
        }
        MarcarSincronizado(id);
    } catch (const std::exception& e) {
        FQuery2.Close();
        if (FTransaccion2.InTransaction()) FTransaccion2.Rollback();
        // The address without the keys.
        const std::string texto = "Error actualizando el artículo " + Valor(fila, "NOMBRE") + ": " + e.what() +
                                  " en la URL " + DireccionSinCredenciales("products/" + id);
        Log(0, texto);
        Info(texto);
    }
}

// The success line is shown only after the commit. If marking fails the change is rolled back and
// the error shown, not thrown, although the shop already has the new data; the row then simply
// stays due for another update.
void TControladorExportacionWC::MarcarSincronizado(const std::string& id) {
    try {
        TPasosExportacionPS::Marcar(FQuery, "PS_ARTICULO", "ID_PRODUCT", id);
        FTransaccion.Commit();
        Info("El producto " + id + " ha sido sincronizado correctamente con WooCommerce.");
    } catch (const std::exception& e) {
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        Info(std::string("Excepción: ") + e.what());
    }
}

void TControladorExportacionWC::ExportarImagenes(const std::string& articulo) {
    // The service's WordPress upload, its lines also shown in the memo; the
    // link rows it writes are committed here.
    TExportadorImagenesWP exportador(FDm);
    exportador.UnaVezPorProducto();
    // The lambda holds this window's pointer, which is sound because the exporter is a local that
    // ends with this method.
    exportador.Salida([this](const std::string& linea) { Info(linea); });
    exportador.ExportarImagenesWP(FQuery, articulo);
    // A failed commit of the picture links is shown and not thrown, so the caller carries on with
    // its next step. An exception from the upload itself, just above, is outside this try and does
    // reach the caller.
    try {
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
    } catch (const std::exception& e) {
        try {
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        } catch (...) {
        }
        Info(std::string("Ha ocurrido un error al añadir la imagen en la tabla de enlace: ") + e.what());
    }
}
