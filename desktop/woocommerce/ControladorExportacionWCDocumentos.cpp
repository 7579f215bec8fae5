// The PDF documents of an article's folder: each is uploaded to the site's
// media library (the pictures' upload) and its media id added to the
// product's documents tab, the meta entry "documents_tab_woocommerce" that
// a documents-tab extension of the shop reads. A document is sent once per
// product; its outcome goes to the log under "ExportarDocumentos".
#include <mutex>
#include <optional>

#include "desktop/woocommerce/ControladorExportacionWC.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Number.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoLog.h"
#include "sync/pictures/EnlacesImagen.h"
#include "sync/pictures/ExportadorImagenesWP.h"
#include "sync/pictures/ImagenesArticulo.h"

namespace {

constexpr const char* kUsuario = "ExportarDocumentos";
// Both the key searched for in the product's meta data and the one given to a new entry.
constexpr const char* kClave = "documents_tab_woocommerce";

}  // namespace

void TControladorExportacionWC::LogDocumentos(uint8_t nivel, const std::string& texto) {
    FDm.EscribirLog(nivel, true, kUsuario, "-", texto);
}

// A read, a change and a write: the product is fetched, its documents entry completed with the new
// media id, and that entry alone sent back. Any status but 200 or an unexpected shape raises, and
// nothing is written after a bad read.
void TControladorExportacionWC::AgregarAPestanaDocumentos(int32_t idProducto, int32_t idMedio,
                                                        const std::string& etiqueta) {
    const std::string recurso = "products/" + std::to_string(idProducto);
    const net::HttpResponse leido = Enviar(net::Method::Get, recurso, {}, false);
    if (leido.status != 200)
        throw rtl::Exception("No se ha obtenido información del artículo. Código de respuesta: " +
                             std::to_string(leido.status));
    const nlohmann::json producto = RestWC::LeerJson(leido.body);
    if (!producto.is_object() || !producto.contains("meta_data") || !producto["meta_data"].is_array())
        throw rtl::Exception("la respuesta de la tienda no es un producto válido");
    const std::string medio = std::to_string(idMedio);

    // Stays null when no entry has the key, which is how the code below tells a new tab from an
    // existing one. The first entry with the key wins.
    nlohmann::ordered_json entrada;
    for (const auto& m : producto["meta_data"]) {
        if (m.is_object() && RestWC::Texto(m, "key") == kClave) {
            // Going through text turns the sorted json into an ordered one, so that fields added
            // from here on keep the order in which they are put.
            entrada = nlohmann::ordered_json::parse(m.dump());
            break;
        }
    }
    nlohmann::ordered_json valor = nlohmann::ordered_json::object();
    if (!entrada.is_null()) {
        // An existing entry whose value is not an object raises instead of being replaced, so
        // content the code does not understand is left as it was in the shop.
        if (!entrada.contains("value") || !entrada["value"].is_object())
            throw rtl::Exception("la pestaña de documentos del producto no es válida");
        valor = entrada["value"];
    } else {
        entrada = {{"key", kClave}};
    }
    // Erased first so that they are added again at the end: a value with tab_label, documents and
    // heading becomes documents, tab_label, heading and footer. With an empty label, tab_label is
    // gone altogether.
    for (const char* m : {"tab_label", "heading", "footer"}) valor.erase(m);
    if (!etiqueta.empty()) valor["tab_label"] = etiqueta;
    valor["heading"] = " ";
    valor["footer"] = " ";
    if (!valor.contains("documents")) valor["documents"] = nlohmann::ordered_json::array();
    if (!valor["documents"].is_array()) throw rtl::Exception("la lista de documentos del producto no es válida");
    // A media id the tab holds already (a link row lost after the update)
    // is not added twice.
    bool esta = false;
    // Ids are compared and stored as text, so media 57 is looked for and added as "57".
    for (const auto& d : valor["documents"]) esta = esta || RestWC::Texto(d) == medio;
    if (!esta) valor["documents"].push_back(medio);
    entrada["value"] = valor;

    // Carries only meta_data, no other field of the product. For a new tab with an empty label and
    // media 57 the entry's value is heading " ", footer " " and documents ["57"].
    const nlohmann::ordered_json cuerpo = {{"meta_data", nlohmann::ordered_json::array({entrada})}};
    const net::HttpResponse r = Enviar(net::Method::Put, recurso, cuerpo.dump(), false);
    if (r.status != 200)
        throw rtl::Exception("No se ha actualizado la pestaña de documentos del artículo. Código de respuesta: " +
                             std::to_string(r.status));
}

// Finds the article's folder and its product id, then passes each PDF to Documento, which handles
// its own upload failures so that the next file still gets its turn. An error raised in this
// method itself ends the whole article and is logged.
void TControladorExportacionWC::ExportarDocumentos(const std::string& articulo) {
    try {
        const RestWC::TAjustes ajustes = Ajustes();
        const std::string etiqueta = FDm.Ini()->ReadString("WooCommerce", "EtiquetaDocumentos", "Documentos");
        const std::string ruta = TImagenesArticulo::RutaDocumentos(FQuery);
        FQuery.Close();
        // The read transaction ends before messages are processed, so none stays open while other
        // events run.
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        rtl::ProcessMessages();
        if (ruta.empty()) {
            LogDocumentos(0, "La ruta por defecto de imágenes se encuentra vacía. Vuelve a seleccionarla en Quilto ERP");
            return;
        }
        const std::string carpeta = TImagenesArticulo::Carpeta(FDm, ruta, articulo);
        // An article without a folder has no documents to send; it is not an error and leaves no
        // log line.
        if (carpeta.empty()) return;
        std::vector<TImagenesArticulo::TFichero> ficheros = TImagenesArticulo::Listar(carpeta);
        const std::string idTexto = FDm.ObtenerIdProducto(FQuery, articulo);
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        // An empty or non-numeric id gives no value, and 0 or less is refused too; both raise and
        // end up as the log line of the catch below.
        const std::optional<int32_t> idProducto = rtl::TryStrToInt(idTexto);
        if (!idProducto || *idProducto <= 0)
            throw rtl::Exception("el artículo " + articulo + " no tiene identificador de WooCommerce");
        rtl::ProcessMessages();
        for (TImagenesArticulo::TFichero& f : ficheros) {
            rtl::ProcessMessages();
            TImagenesArticulo::Clasificar(f);
            if (f.clase == TImagenesArticulo::TClase::NoExiste) {
                LogDocumentos(0, "Error al exportar: el documento " + f.ruta + " no existe");
                continue;
            }
            // Tested before the class, so a file with this mark in its name is logged as left out
            // even when it is not a PDF.
            if (f.nombre.find("th_pkdk_") != std::string::npos) {
                LogDocumentos(0, "El documento " + f.nombre + " no se traspasa.");
                continue;
            }
            // The folder holds other kinds of file as well; they are passed over without a log
            // line.
            if (f.clase != TImagenesArticulo::TClase::Pdf) continue;
            Documento(f, *idProducto, ajustes, etiqueta);
            rtl::ProcessMessages();
        }
    } catch (const std::exception& e) {
        // A failure while closing or rolling back is swallowed, so that the first error still gets
        // logged and nothing leaves the method.
        try {
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        } catch (...) {
        }
        LogDocumentos(0, e.what());
    }
}

// Takes one document through four steps: look for a link or an earlier upload, upload if there is
// neither, add the media id to the tab, write the link row. The link comes last because it is what
// marks the document as sent: a failure before it leaves the document to be tried again.
void TControladorExportacionWC::Documento(const TImagenesArticulo::TFichero& f, int32_t idProducto,
                                          const RestWC::TAjustes& ajustes, const std::string& etiqueta) {
    rtl::TDateTime fecha = 0;
    // kSinEnlace here means that no media id is known yet; whatever replaces it, an earlier upload
    // or a new one, skips or ends the upload step.
    int32_t idMedio = TEnlacesImagen::kSinEnlace;
    std::string respuesta;
    try {
        fecha = TImagenesArticulo::FechaArchivo(f.ruta);
        const bool enviado = TEnlacesImagen::BuscarEnlaceImagen(FQuery, idProducto, f.nombre) != TEnlacesImagen::kSinEnlace;
        // An earlier run may have uploaded the file and failed later; its media id is then used
        // again and Subir is not called.
        if (!enviado) idMedio = TEnlacesImagen::SubidaPendiente(FQuery, idProducto, f.nombre, fecha);
        FQuery.Close();
        // Committed before the upload, which can take long, so that the transaction does not stay
        // open across it.
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        // Sent once per product, whatever its date.
        if (enviado) return;
        if (idMedio == TEnlacesImagen::kSinEnlace) respuesta = TExportadorImagenesWP::Subir(FDm, f, ajustes);
    } catch (const net::HttpError& e) {
        // Caught ahead of the general case for its status: a 503 gets a hint that the server could
        // not process the document.
        LogDocumentos(0, "Error al añadir el documento " + f.nombre + ": " + e.what() +
                             (e.Status() == 503 ? " (El servidor no es capaz de procesar el documento)" : ""));
        return;
    } catch (const std::exception& e) {
        LogDocumentos(0, "Error al añadir el documento " + f.nombre + ": " + e.what());
        return;
    }

    if (idMedio == TEnlacesImagen::kSinEnlace) {
        const nlohmann::json item = RestWC::LeerJson(respuesta, true);
        const std::optional<int32_t> id = rtl::TryStrToInt(RestWC::Texto(item, "id"));
        // The answers are sorted from the clearest refusal on: an object without id, then one with
        // id but no guid, then the rest, such as a list, an id that is not a number or an id of 0.
        // The last two cases log the answer's text, passed through TextoLog::Limpio.
        if (item.is_object() && !item.contains("id")) {
            LogDocumentos(0, "El documento " + f.nombre + " no se ha subido correctamente.");
            return;
        }
        if (item.is_object() && !item.contains("guid")) {
            LogDocumentos(0, "El documento " + f.nombre + " no se ha subido correctamente: " +
                                 TextoLog::Limpio(respuesta));
            return;
        }
        if (!item.is_object() || !id || *id <= 0) {
            LogDocumentos(0, "Error al subir el documento " + f.nombre + ": " + TextoLog::Limpio(respuesta));
            return;
        }
        idMedio = *id;
        try {
            // Kept first: when a later step fails, the next run adds this
            // upload to the tab instead of uploading the file again.
            TEnlacesImagen::GuardarSubidaPendiente(FDm.AlmacenDB, idProducto, f.nombre, fecha, idMedio);
        } catch (const std::exception& e) {
            // Only logged: the upload exists in the shop by now, so the document still goes on to
            // the tab.
            LogDocumentos(0, std::string("Ha ocurrido un error al añadir el documento en la tabla de enlace: ") +
                                 e.what());
        }
    }

    try {
        AgregarAPestanaDocumentos(idProducto, idMedio, etiqueta);
    } catch (const std::exception& e) {
        // Returns before the link row is written, so the document does not count as sent and the
        // next run tries the tab again.
        LogDocumentos(0, "Error al subir el documento " + f.nombre + ": " + e.what());
        return;
    }
    LogDocumentos(2, "Documento " + f.nombre + " añadido correctamente.");
    try {
        // When this fails the tab already holds the document; a later run finds no link, and the
        // check for a repeated id in AgregarAPestanaDocumentos keeps the tab from listing the same
        // media twice.
        TEnlacesImagen::GuardarEnlaceImagen(FDm, FQuery, idProducto, fecha, f.ruta, idMedio);
        FQuery.Close();
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
    } catch (const std::exception& e) {
        // Leaves the shared query and transaction closed for the next document, and a failure here
        // does not hide the error reported below.
        try {
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        } catch (...) {
        }
        const std::string texto =
            std::string("Ha ocurrido un error al añadir la imagen en la tabla de enlace: ") + e.what();
        Info(texto);
        Log(0, texto);
    }
}
