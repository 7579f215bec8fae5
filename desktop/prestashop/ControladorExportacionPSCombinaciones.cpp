// Export of variants (shop combinations), discount offers (specific
// prices) and an article's pictures.
#include <charconv>

#include "business/promotions/OfertaDto.h"
#include "connectors/prestashop/XmlTransform.h"
#include "desktop/window/InterfazVentana.h"
#include "desktop/prestashop/ControladorExportacionPS.h"
#include "platform/rtl/Exception.h"
#include "shopdata/PrestaShopServerData.h"
#include "sync/catalogue/ArticuloExportacion.h"
#include "sync/catalogue/PasosExportacionPS.h"
#include "sync/pictures/ExportadorImagenesPS.h"

namespace {

// Accepts digits only: "57" passes, while "", "-1" and "5a" do not.
bool EsId(const std::string& id) { return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos; }

// Reads a decimal point whatever the locale: "12.5" gives 12.5. Empty or unreadable text gives 0.
float Cantidad(const std::string& stock) {
    if (stock.empty()) return 0.0f;
    float v = 0.0f;
    std::from_chars(stock.data(), stock.data() + stock.size(), v);
    return v;
}

}  // namespace

// Sends the STOCK value of the list row; without a numeric id nothing is sent.
void TControladorExportacionPS::EnviarStockCombinacion(std::size_t fila, const std::string& id) {
    if (!EsId(id)) return;
    FDm.ActualizarStock(id, Cantidad(Valor(fila, "STOCK")));
}

// Looks up the variant's link first. Without one, it creates the combination, writes the link row,
// then sends stock and the additional tariff; with one, it updates the combination unless
// unsynchronised orders hold it back. Errors are shown and logged here instead of thrown, so the
// run goes on with the next row.
void TControladorExportacionPS::ExportarFilaCombinacion(std::size_t fila, pugi::xml_node raiz) {
    const std::string articulo = Valor(fila, "ARTICULO_");
    const std::string desgloseTexto = Valor(fila, "DESGLOSE_");
    // Identifies this row's pending link. The prefix keeps it apart from the "O:" keys of offers,
    // and the separator keeps article "A1" with variant 23 distinct from "A12" with 3.
    const std::string clave = "C:" + articulo + "\x1f" + desgloseTexto;
    try {
        // Text that is not a number throws, and the handler below reports the row.
        const int32_t desglose = std::stoi(desgloseTexto);
        const int32_t idCombinacion = FDm.ObtenerIdCombinacion(FQuery, desglose, articulo);
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        // A negative id means that the variant has no link yet.
        if (idCombinacion < 0) {
            TArticuloExportacion art;
            std::string id;
            art->SetCodigo(articulo);
            art->Cargar(FQuery);
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
            // An id already pending under this key is reused and only its link is written, so the
            // shop does not get a second combination.
            if (auto pendiente = EnlacePendiente(clave)) {
                id = *pendiente;
            } else {
                // The last argument is false for a new combination; ActualizarCombinacion passes
                // true for one read from the shop.
                TXmlTransform::ExportarCombinacion(raiz, FQuery, *art, desglose, false);
                // Ended before the request, so this transaction does not stay open while the shop
                // answers.
                if (FTransaccion.InTransaction()) FTransaccion.Commit();
                const TCreacion c = Crear("combinations", "combination", 3, raiz);
                if (!c.creado) {
                    Info("Error insertando el desglose " + desgloseTexto + " del artículo " + articulo + ": " +
                         c.texto);
                    return;
                }
                // The combination exists in the shop, but without its id neither the link row nor
                // the stock can be written.
                if (!EsId(c.id)) {
                    Info("Error al añadir la combinación a la tabla de enlace: la tienda no ha devuelto el "
                         "identificador de la combinación creada; no se envía el stock.");
                    return;
                }
                id = c.id;
            }
            const bool enlazada = EscribirEnlace(
                clave, id,
                [&](const std::string& idTexto) {
                    FQuery.Close();
                    // Matching on article and variant replaces an existing row's id instead of
                    // adding a second row for the same variant.
                    FQuery.SQL().SetText(
                        "UPDATE OR INSERT INTO PS_COMBINACION (ID_COMBINACION, ARTICULO_, DESGLOSE_, PS_SINC) "
                        "VALUES (:ID, :ARTICULO, :DESGLOSE, 'S') MATCHING (ARTICULO_, DESGLOSE_)");
                    FQuery.ParamByName("ID").SetInteger(std::stoi(idTexto));
                    FQuery.ParamByName("ARTICULO").SetString(articulo);
                    FQuery.ParamByName("DESGLOSE").SetInteger(desglose);
                    FQuery.ExecSQL();
                },
                "Error al añadir la combinación a la tabla de enlace: ");
            // Stock goes out only once the link is written.
            if (enlazada) {
                Info("Combinación enlazada a PrestaShop, con el ID " + id);
                EnviarStockCombinacion(fila, id);
            }
            // Does not depend on the link: it runs even when enlazada is false.
            TPasosExportacionPS::TarifaAdicional(FDm, "Sistema", *art, desglose, FQuery,
                                                 "Error al exportar la tarifa adicional del artículo " + articulo);
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
        } else {
            const std::string id = std::to_string(idCombinacion);
            if (FDm.CombinacionListaParaActualizar(FQuery, id)) {
                ActualizarCombinacion(fila, id);
            } else {
                // Orders not yet synchronised hold back the whole update, stock and tariff
                // included, and the row is not marked as synchronised.
                const std::string texto = "La combinación " + id +
                                          " no se ha podido actualizar debido a que existen pedidos no "
                                          "sincronizados entre PrestaShop y el ERP que contienen dicha combinación.";
                Info(texto);
                Log(0, texto);
            }
            if (FTransaccion.InTransaction()) FTransaccion.Commit();
        }
    } catch (const std::exception& e) {
        // A failure while cleaning up is swallowed so that the first error is the one reported.
        try {
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        } catch (...) {
        }
        const std::string texto =
            "Error al exportar el desglose " + desgloseTexto + " del artículo " + articulo + ": " + e.what();
        Info(texto);
        Log(0, texto);
    }
}

// Reads the combination from the shop, puts the ERP's values over it and writes the whole document
// back, so what the export does not touch goes back as it was read. A refused read or write is
// reported and ends the method before the synchronised mark.
void TControladorExportacionPS::ActualizarCombinacion(std::size_t fila, const std::string& id) {
    try {
        pugi::xml_document doc;
        const net::HttpResponse r = Leer("combinations/" + id, doc);
        if (r.status != 200) {
            Info("Error recibiendo la plantilla XML para añadir el valor a la combinación " + id + ": " + r.body);
            return;
        }
        const int32_t desglose = std::stoi(Valor(fila, "DESGLOSE_"));
        TArticuloExportacion art;
        art->SetCodigo(Valor(fila, "ARTICULO_"));
        art->Cargar(FQuery);
        TXmlTransform::ExportarCombinacion(doc.document_element(), FQuery, *art, desglose, true);
        // The article and variant reads are finished; their transaction closes before the PUT.
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        const net::HttpResponse w = Escribir("combinations/" + id, 3, doc.document_element());
        if (w.status != 200) {
            Info("Error al actualizar la combinación " + id + ": " + w.body);
            Log(0, "Error al actualizar la combinación " + id + ": " + w.body);
            return;
        }
        EnviarStockCombinacion(fila, id);
        TPasosExportacionPS::TarifaAdicional(FDm, "Sistema", *art, desglose, FQuery,
                                             "Error al exportar la tarifa adicional de la combinación " + id);
        // Marked last, so an exception in the stock or tariff step leaves the combination
        // unmarked.
        TPasosExportacionPS::Marcar(FQuery, "PS_COMBINACION", "ID_COMBINACION", id);
        FTransaccion.Commit();
        const std::string texto = "Combinacion " + id + " actualizada y sincronizada correctamente.";
        Info(texto);
        Log(3, texto);
    } catch (const std::exception& e) {
        // Adds the id and leaves the rollback to ExportarFilaCombinacion, whose message then reads
        // "Error al exportar el desglose 3 del artículo A1: Error al actualizar la combinación 57:
        // ...".
        throw rtl::Exception("Error al actualizar la combinación " + id + ": " + e.what());
    }
}

// Fills the document from the offer, then gets the shop id in one of three ways: from a pending
// link, from a creation, or from overwriting the linked record. An empty id after that means
// failure; any other id goes into the link row.
void TControladorExportacionPS::ExportarFilaPrecioEspecifico(std::size_t fila, pugi::xml_node raiz) {
    const std::string articulo = Valor(fila, "ARTICULO");
    const std::string ofertaTexto = Valor(fila, "OFERTA_");
    try {
        const int32_t oferta = std::stoi(ofertaTexto);
        const int32_t idPrecio = FDm.ObtenerIdPrecioEspecifico(FQuery, oferta, articulo);
        FQuery.Close();
        TOfertaDto o;
        o.SetCodigo(oferta);
        o.Cargar(FQuery);
        TXmlTransform::ExportarPrecioEspecifico(raiz, FQuery, o, articulo);
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        const std::string clave = "O:" + ofertaTexto + "\x1f" + articulo;
        std::string id;
        int status = 0;
        std::string texto;
        // Comes before the test of idPrecio: with a pending id no request is sent and only the
        // link is written.
        if (auto pendiente = EnlacePendiente(clave)) {
            id = *pendiente;
        } else if (idPrecio < 0) {
            const TCreacion c = Crear("specific_prices", "specific_price", 8, raiz);
            status = c.status;
            texto = c.texto;
            // A creation whose answer has no numeric id leaves id empty and ends in the error
            // branch below.
            if (c.creado && EsId(c.id)) id = c.id;
        } else {
            // Overwritten without a read: the filled document carries its id.
            const std::string cuerpo = WebServicePS::TextoXml(raiz);
            FDm.GuardarFicheroDebug(cuerpo, 8);
            const net::HttpResponse r =
                Pedir(net::Method::Put,
                      Url(Ajustes(), "specific_prices/" + std::to_string(idPrecio), WebServicePS::TFormaClave::TrasId),
                      cuerpo);
            status = r.status;
            texto = SinTabulador(r.body);
            if (r.status == 200 || r.status == 201) {
                pugi::xml_document doc;
                WebServicePS::CargarXml(doc, texto);
                // A missing element gives empty text in pugixml, so an answer without the id
                // counts as a failure even with status 200.
                id = doc.document_element().child("specific_price").child("id").text().get();
                if (!EsId(id)) id.clear();
            }
        }
        if (id.empty()) {
            // This refusal is explained to the user as a clash of validity dates; other answers
            // are shown as they came.
            if (texto.find("Unable to save resource") != std::string::npos) {
                const std::string linea =
                    "No es posible exportar el precio específico ya que el producto en PrestaShop tiene un precio "
                    "específico las mismas fechas de validez.";
                Info(linea);
                Log(1, linea);
            } else {
                const std::string linea = "Error al insertar el precio específico: " + texto;
                Info(linea);
                Log(0, linea);
            }
            (void)status;
            return;
        }
        // Also runs after an overwrite, where the matching offer and article row is updated and
        // its PS_SINC set to 'S' again.
        if (EscribirEnlace(
                clave, id,
                [&](const std::string& idTexto) {
                    // The query still serves the earlier reads, so it is closed before its SQL is
                    // replaced.
                    FQuery.Close();
                    FQuery.SQL().SetText(
                        "UPDATE OR INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) "
                        "VALUES (:ID, :OFERTA, :ARTICULO, 'S') MATCHING (OFERTA_, ARTICULO_)");
                    FQuery.ParamByName("ID").SetInteger(std::stoi(idTexto));
                    FQuery.ParamByName("OFERTA").SetInteger(oferta);
                    FQuery.ParamByName("ARTICULO").SetString(articulo);
                    FQuery.ExecSQL();
                },
                "Error al enlazar el precio específico: "))
            Info("Precio específico enlazado correctamente a PrestaShop, con el ID " + id);
    } catch (const std::exception& e) {
        try {
            // Leaves the query and transaction ready for the next row.
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        } catch (...) {
        }
        const std::string linea = "Error al exportar la oferta: " + ofertaTexto + ": " + e.what();
        Info(linea);
        Log(0, linea);
    }
}

void TControladorExportacionPS::ExportarImagenes(const std::string& articulo) {
    // The service's picture export, its lines also shown in the memo; the
    // link rows it writes are committed here.
    TExportadorImagenesPS exportador(FDm);
    // Capturing this is sound because the exporter is local and ends with this call.
    exportador.Salida([this](const std::string& linea) { Info(linea); });
    exportador.ExportarImagenes(FQuery, articulo);
    // Covers only the close and the commit; an exception from the picture export itself goes on to
    // the caller.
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
