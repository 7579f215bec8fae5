/*
 * Uploads the images of an article's folder to the shop, one POST per file, and records the id
 * that the shop returns. The settings, the folder and the product id are obtained once; then each
 * file is classified, checked against the link table by name and date, sent, and linked through
 * TEnlacesImagen. A failure before the loop ends the export of the article, while one inside it is
 * logged and the next file follows.
 */
#include "service/ExportadorImagenesPS.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/rtl/Exception.h"
#include "service/EnlacesImagen.h"
#include "service/ImagenesArticulo.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace {

// Binary mode keeps the image's bytes as they are. The exception for a file that does not open is
// caught per file by ExportarImagenes, so the others are still sent.
std::string LeerFichero(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) throw rtl::Exception("No se puede leer el fichero " + ruta);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A file name as a quoted string of a header parameter.
std::string Entrecomillado(const std::string& texto) {
    std::string r = "\"";
    for (char c : texto) {
        // A quote or backslash gets a backslash before it, so a"b.jpg gives "a\"b.jpg"; a line
        // break becomes a blank, since it would end the header line.
        if (c == '"' || c == '\\') r += '\\';
        if (c == '\r' || c == '\n') c = ' ';
        r += c;
    }
    return r + "\"";
}

// The boundary must not occur in the image's own bytes; two random numbers in hexadecimal make
// that improbable.
std::string Limite() {
    std::random_device rd;
    std::ostringstream s;
    s << "----ShopBridge" << std::hex << rd() << rd();
    return s.str();
}

}  // namespace

std::string TExportadorImagenesPS::CuerpoMultipart(const std::string& limite, const std::string& campo,
                                                   const std::string& nombre, const std::string& contentType,
                                                   const std::string& datos) {
    // With the boundary X the part opens with --X and the body ends with --X--, while the
    // Content-Type header of the request carries X alone. The empty line separates the part's
    // headers from the data.
    return "--" + limite + "\r\nContent-Disposition: form-data; name=\"" + campo + "\"; filename=" +
           Entrecomillado(nombre) + "\r\nContent-Type: " + contentType + "\r\n\r\n" + datos + "\r\n--" + limite +
           "--\r\n";
}

void TExportadorImagenesPS::ExportarImagenes(db::Query& query, const std::string& articulo) noexcept {
    try {
        const WebServicePS::TAjustes ajustes = WebServicePS::LeerAjustes(FDm);
        const std::string rutaDocumentos = TImagenesArticulo::RutaDocumentos(query);
        if (rutaDocumentos.empty()) {
            FDm.EscribirLog(1, true, "Sistema", "-", TImagenesArticulo::kRutaVacia);
            return;
        }
        const std::string carpeta = TImagenesArticulo::Carpeta(FDm, rutaDocumentos, articulo);
        if (carpeta.empty()) return;
        std::vector<TImagenesArticulo::TFichero> ficheros = TImagenesArticulo::Listar(carpeta);
        const std::string idTexto = FDm.ObtenerIdProducto(query, articulo);
        query.Close();
        // An id text that does not start with a number makes stoi throw, and the outer catch ends
        // the export before any file is sent.
        const int32_t idProducto = std::stoi(idTexto);
        for (TImagenesArticulo::TFichero& f : ficheros) {
            TImagenesArticulo::Clasificar(f);
            // A `continue` here moves on to the next file; only the Imagen case leaves the switch
            // towards the upload.
            switch (f.clase) {
                case TImagenesArticulo::TClase::NoExiste:
                    FDm.EscribirLog(0, true, kCategoria, "-", "Error al exportar: la imagen " + f.ruta + " no existe");
                    continue;
                case TImagenesArticulo::TClase::Miniatura:
                    FDm.EscribirLog(1, false, "Sistema", "-", "La imagen " + f.nombre + " no se traspasa.");
                    continue;
                case TImagenesArticulo::TClase::NoCompatible:
                    FDm.EscribirLog(2, true, kCategoria, "-", TImagenesArticulo::kNoCompatible);
                    continue;
                case TImagenesArticulo::TClase::Pdf: continue;
                case TImagenesArticulo::TClase::Imagen: break;
            }
            // Declared outside the first try because the second one needs both: the reply to read
            // the id, the date to save the link.
            net::HttpResponse respuesta;
            rtl::TDateTime fecha = 0;
            try {
                // The date is taken before the contents are read: a file rewritten during the
                // upload then differs from the saved date and is sent again at the next export.
                fecha = TImagenesArticulo::FechaArchivo(f.ruta);
                if (TEnlacesImagen::Enviada(query, idProducto, f.nombre, fecha)) continue;
                // The key always travels in this address.
                const std::string url = ajustes.url + "/api/images/products/" + std::to_string(idProducto) +
                                        "?ws_key=" + ajustes.clave;
                const std::string limite = Limite();
                const std::string cuerpo =
                    CuerpoMultipart(limite, "image", f.nombre, f.contentType, LeerFichero(f.ruta));
                // The HTTP client is shared, so the lock covers its preparation and the request
                // together. The file has been read by then, and the lock ends with this try block,
                // before the reply is parsed and the database written.
                std::lock_guard<std::mutex> lock(FDm.FMutexNetHTTPClient1);
                WebServicePS::TPeticion p =
                    WebServicePS::Preparar(FDm, FDm.NetHTTPClient1, WebServicePS::TUso::Escritura, ajustes);
                p.contentType = "multipart/form-data; boundary=" + limite;
                respuesta = WebServicePS::Enviar(FDm.NetHTTPClient1, p, net::Method::Post, url, cuerpo);
            } catch (const std::exception& e) {
                FDm.EscribirLog(0, true, kCategoria, "-", "Error al añadir la imagen " + f.nombre + ": " + e.what());
                continue;
            }
            try {
                std::string texto = respuesta.body;
                // A tab before the XML declaration would make the document malformed, so a single
                // leading one is dropped.
                if (!texto.empty() && texto[0] == '\t') texto.erase(0, 1);
                pugi::xml_document doc;
                WebServicePS::CargarXml(doc, texto);
                // In pugixml a missing element yields an empty node, so a reply lacking any of
                // these levels gives an empty id rather than an error.
                const std::string id = doc.document_element().child("image").child("id").text().get();
                if (id.empty()) {
                    FDm.EscribirLog(0, true, kCategoria, "-", "La imagen " + f.nombre + " no se ha subido correctamente.");
                    continue;
                }
                FDm.EscribirLog(3, true, kCategoria, "-", "Imagen " + f.nombre + " añadida correctamente");
                // An id that is no number throws here and is logged below with the reply's body. A
                // failure to save the link is logged by GuardarEnlaceImagen itself and does not
                // reach that catch.
                TEnlacesImagen::GuardarEnlaceImagen(FDm, query, idProducto, fecha, f.ruta, std::stoi(id));
            } catch (const std::exception&) {
                FDm.EscribirLog(0, true, kCategoria, "-", "Error al subir la imagen " + f.nombre + ": " + respuesta.body);
            }
        }
    } catch (const std::exception& e) {
        FDm.EscribirLog(0, true, "Sistema", "-", std::string("Error al exportar imagen: ") + e.what());
    }
}
