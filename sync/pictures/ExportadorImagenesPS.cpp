#include "sync/pictures/ExportadorImagenesPS.h"

#include <random>
#include <sstream>

#include "platform/net/Headers.h"
#include "sync/pictures/EnlacesImagen.h"
#include "sync/pictures/ImagenesArticulo.h"
#include "sync/pictures/RecorridoImagenes.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace {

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
    return "--" + limite + "\r\nContent-Disposition: form-data; name=\"" + campo + "\"; filename=" +
           net::QuotedString(nombre) + "\r\nContent-Type: " + contentType + "\r\n\r\n" + datos + "\r\n--" + limite +
           "--\r\n";
}

void TExportadorImagenesPS::ExportarImagenes(db::Query& query, const std::string& articulo) noexcept {
    TRecorridoImagenes::TLineas lineas;
    lineas.rutaVacia = {1, true, "Sistema"};
    lineas.noExiste = {0, true, kCategoria};
    lineas.miniatura = {1, false, "Sistema"};
    lineas.noCompatible = {2, true, kCategoria};
    lineas.error = {0, true, "Sistema"};
    WebServicePS::TAjustes ajustes;
    TRecorridoImagenes(FDm, lineas).Recorrer(
        query, articulo, [&] { ajustes = WebServicePS::LeerAjustes(FDm); },
        [&](const TImagenesArticulo::TFichero& f, int32_t idProducto) {
            net::HttpResponse respuesta;
            rtl::TDateTime fecha = 0;
            try {
                fecha = TImagenesArticulo::FechaArchivo(f.ruta);
                if (TEnlacesImagen::Enviada(query, idProducto, f.nombre, fecha)) return;
                // The key always travels in this address.
                const std::string url = ajustes.url + "/api/images/products/" + std::to_string(idProducto) +
                                        "?ws_key=" + ajustes.clave;
                const std::string limite = Limite();
                const std::string cuerpo =
                    CuerpoMultipart(limite, "image", f.nombre, f.contentType, TImagenesArticulo::Leer(f.ruta));
                std::lock_guard<std::mutex> lock(FDm.FMutexNetHTTPClient1);
                WebServicePS::TPeticion p =
                    WebServicePS::Preparar(FDm, FDm.NetHTTPClient1, WebServicePS::TUso::Escritura, ajustes);
                p.contentType = "multipart/form-data; boundary=" + limite;
                respuesta = WebServicePS::Enviar(FDm.NetHTTPClient1, p, net::Method::Post, url, cuerpo);
            } catch (const std::exception& e) {
                FDm.EscribirLog(0, true, kCategoria, "-", "Error al añadir la imagen " + f.nombre + ": " + e.what());
                return;
            }
            try {
                std::string texto = respuesta.body;
                if (!texto.empty() && texto[0] == '\t') texto.erase(0, 1);
                pugi::xml_document doc;
                WebServicePS::CargarXml(doc, texto);
                const std::string id = doc.document_element().child("image").child("id").text().get();
                if (id.empty()) {
                    FDm.EscribirLog(0, true, kCategoria, "-", "La imagen " + f.nombre + " no se ha subido correctamente.");
                    return;
                }
                FDm.EscribirLog(3, true, kCategoria, "-", "Imagen " + f.nombre + " añadida correctamente");
                TEnlacesImagen::GuardarEnlaceImagen(FDm, query, idProducto, fecha, f.ruta, std::stoi(id));
            } catch (const std::exception&) {
                FDm.EscribirLog(0, true, kCategoria, "-", "Error al subir la imagen " + f.nombre + ": " + respuesta.body);
            }
        });
}
