// Export of one product row: an article without a shop id is created in the
// shop (stock, link row, pictures, additional tariff); a linked article
// whose link row is not synchronised is read back, refilled and written,
// unless a shop order not yet in the ERP contains it.
#include <charconv>

#include "connectors/prestashop/XmlTransform.h"
#include "desktop/window/InterfazVentana.h"
#include "desktop/prestashop/ControladorExportacionPS.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"
#include "sync/catalogue/ArticuloExportacion.h"
#include "sync/catalogue/PasosExportacionPS.h"

namespace {

// An empty stock, or a text that does not start with a number, gives 0. from_chars takes the point
// as decimal mark whatever the locale, so "12.5" gives 12.5.
float Cantidad(const std::string& stock) {
    if (stock.empty()) return 0.0f;
    float v = 0.0f;
    std::from_chars(stock.data(), stock.data() + stock.size(), v);
    return v;
}

// Digits only, at least one: an empty text, a sign or a space is refused, because the id goes into
// addresses and stock requests.
bool EsId(const std::string& id) { return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

void TControladorExportacionPS::EnviarStockProducto(std::size_t fila, const std::string& id) {
    // Without an id the shop's filter would match other products' stock.
    if (!EsId(id)) return;
    // The quantity is the text of the row's STOCK cell, so an empty cell sends a stock of 0.
    FDm.ActualizarStockProducto(id, Cantidad(Valor(fila, "STOCK")));
}

// Any PS_SINC other than "N", an empty one included, takes the creation way; "N" takes the update
// way. A std::exception from the steps ends here as a message and a log entry, so one bad article
// does not reach the caller as an error.
void TControladorExportacionPS::ExportarFilaProducto(std::size_t fila, pugi::xml_node raiz) {
    const std::string articulo = Valor(fila, "ARTICULO_");
    try {
        if (Valor(fila, "PS_SINC") != "N") {
            // A pending id belongs to a product the shop already has and whose link row is still
            // to be written. Only the link is tried again, since going through CrearProducto would
            // post the article a second time.
            if (auto pendiente = EnlacePendiente("A:" + articulo)) {
                EnlazarProducto(articulo, *pendiente);
            } else {
                TArticuloExportacion art;
                art->SetCodigo(articulo);
                art->Cargar(FQuery);
                art->CargarCodigosBarras(FQuery);
                // The article is in memory by now, and the transaction its reading opened ends
                // here.
                if (FTransaccion.InTransaction()) FTransaccion.Commit();
                TXmlTransform::ExportarProducto(raiz, *art, FQuery, false);
                // ExportarProducto reads through FQuery as well, so the transaction is ended once
                // more before CrearProducto waits for the shop.
                if (FTransaccion.InTransaction()) FTransaccion.Commit();
                CrearProducto(fila, *art, raiz);
            }
        } else {
            FQuery.Close();
            FQuery.SQL().SetText("SELECT ID_PRODUCT FROM PS_ARTICULO PSA WHERE PSA.ARTICULO_ = :CODPRODUCTO");
            FQuery.ParamByName("CODPRODUCTO").SetString(articulo);
            FQuery.Open();
            // A missing link row gives an empty id, which the EsId test below refuses like any
            // other unusable id.
            const std::string id = FQuery.Eof() ? "" : FQuery.FieldByName("ID_PRODUCT").AsString();
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
            if (!EsId(id)) throw rtl::Exception("el artículo no tiene identificador de PrestaShop en la tabla de enlace");
            if (FDm.ProductoListoParaActualizar(FQuery, id)) {
                // ActualizarProducto reports its own failures and returns normally, so the stock
                // request follows in either case.
                ActualizarProducto(fila, id);
                EnviarStockProducto(fila, id);
            } else {
                const std::string texto = "El producto " + id + " (" + articulo +
                                          ") no se ha podido actualizar debido a que existen pedidos no "
                                          "sincronizados entre PrestaShop y el ERP que contienen dicho artículo.";
                Info(texto);
                Log(0, texto);
            }
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
        }
    } catch (const std::exception& e) {
        // Closing or rolling back may throw too, for instance on a lost connection. That second
        // error is swallowed so that the first one still gets reported.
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

// The order matters: the product must exist before its stock can be sent, and must be linked
// before its pictures are exported.
void TControladorExportacionPS::CrearProducto(std::size_t fila, TArticulo& articulo, pugi::xml_node raiz) {
    const std::string codigo = Valor(fila, "ARTICULO_");
    const TCreacion c = Crear("products", "product", 0, raiz);
    if (!c.creado) {
        Info("El producto " + codigo + " no se ha insertado correctamente en PrestaShop: " + std::to_string(c.status) +
             " - " + c.texto);
        return;
    }
    // Crear counts a 201 as created even when the answer names no id, so the id needs this check
    // of its own.
    if (!EsId(c.id)) {
        // No id: nothing can be linked, and a stock request without an id
        // would change another product's stock.
        const std::string texto = "Error al exportar el artículo " + codigo +
                                  ": la tienda no ha devuelto el identificador del producto creado; no se envía el "
                                  "stock ni se enlaza.";
        Info(texto);
        Log(0, texto);
        return;
    }
    EnviarStockProducto(fila, c.id);
    EnlazarProducto(codigo, c.id);
    // The pictures find the product through its link row.
    if (!EnlacePendiente("A:" + codigo)) {
        ExportarImagenes(codigo);
        // The tariff step waits for the link as the pictures do; while the link is still pending,
        // both are left out.
        TPasosExportacionPS::TarifaAdicional(FDm, "Sistema", articulo, -1, FQuery,
                                             "Error al exportar la tarifa adicional del artículo " + codigo);
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
    }
}

void TControladorExportacionPS::EnlazarProducto(const std::string& articulo, const std::string& id) {
    EnlazarArticulo(articulo, id, "PrestaShop");
}

// Reads the shop's document, refills it and writes it back, so fields that ExportarProducto does
// not touch return as they were read. The link row is marked last: a refused read or write, or an
// exception on the way, leaves before that and the row stays due for the next export.
void TControladorExportacionPS::ActualizarProducto(std::size_t fila, const std::string& id) {
    const std::string articulo = Valor(fila, "ARTICULO_");
    // A missing setting counts as 0, which leaves out the EliminarImagenesBorradas step below.
    const bool eliminar = FDm.Ini()->ReadInteger("PrestaShop", "Eliminar Imagenes", 0) != 0;
    rtl::ProcessMessages();
    try {
        pugi::xml_document doc;
        const net::HttpResponse r = Leer("products/" + id, doc);
        if (r.status != 200) {
            const std::string texto = "Error recibiendo la plantilla XML para modificar el artículo " + id + "(" +
                                      std::to_string(r.status) + "): " + r.body;
            Info(texto);
            Log(0, texto);
            return;
        }
        TArticuloExportacion art;
        art->SetCodigo(articulo);
        art->Cargar(FQuery);
        art->CargarCodigosBarras(FQuery);
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        // The transformation reads through FQuery2 and its own transaction. The last argument is
        // true here, for a product the shop already has, and false in ExportarFilaProducto, for a
        // new one.
        TXmlTransform::ExportarProducto(doc.document_element(), *art, FQuery2, true);
        if (FTransaccion2.InTransaction()) FTransaccion2.Commit();
        const net::HttpResponse w = Escribir("products/" + id, 0, doc.document_element());
        if (w.status != 200) {
            const std::string texto = "Error actualizando el artículo " + id + " (Error " + std::to_string(w.status) +
                                      "): " + w.body;
            Info(texto);
            Log(0, texto);
            return;
        }
        ExportarImagenes(articulo);
        if (eliminar) {
            FDm.EliminarImagenesBorradas(FQuery, articulo);
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
        }
        TPasosExportacionPS::TarifaAdicional(FDm, "Sistema", *art, -1, FQuery,
                                             "Error al exportar la tarifa adicional del artículo " + id);
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        // The shop already holds the new data at this point. A failure here therefore undoes only
        // the marking and gets its own message, instead of being told as a failed update of the
        // article.
        try {
            TPasosExportacionPS::Marcar(FQuery, "PS_ARTICULO", "ID_PRODUCT", id);
            FTransaccion.Commit();
            Info("El producto " + id + " ha sido sincronizado correctamente con PrestaShop.");
        } catch (const std::exception& e) {
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
            Info(std::string("Excepción: ") + e.what());
        }
    } catch (const std::exception& e) {
        FQuery2.Close();
        if (FTransaccion2.InTransaction()) FTransaccion2.Rollback();
        // The address without the key.
        const std::string texto = "Error actualizando el artículo " + Valor(fila, "NOMBRE") + ": " + e.what() +
                                  " en la URL " + FUrlPrestaShop + "/api/products/" + id;
        Log(0, texto);
        Info(texto);
    }
}
