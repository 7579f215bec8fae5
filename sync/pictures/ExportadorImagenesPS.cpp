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

void TExportadorImagenesPS::Linea(uint8_t nivel, const std::string& mensaje, const std::string& respuesta) noexcept {
    // The log's record takes the answer without credentials, commas and
    // line breaks; the memo shows it as it came (and takes the credentials
    // out itself).
    FDm.EscribirLog(nivel, true, kCategoria, "-", mensaje + TImagenesArticulo::RespuestaParaLog(FDm, respuesta));
    if (FSalida) {
        try {
            FSalida(mensaje + respuesta);
        } catch (...) {
            // The export never raises.
        }
    }
}

void TExportadorImagenesPS::BorrarAnteriores(int32_t idProducto, const std::string& nombre,
                                             const std::vector<int32_t>& anteriores) noexcept {
    // The new copy is in the shop: the earlier one goes, or it would stay
    // there for good once its link row is replaced.
    for (const int32_t anterior : anteriores) {
        std::string motivo;
        try {
            if (FDm.EliminarImagenPS(idProducto, anterior)) continue;
            motivo = "la tienda lo ha rechazado";
        } catch (const std::exception& e) {
            motivo = e.what();
        }
        Linea(1, "No se ha podido eliminar de la tienda la imagen anterior " + std::to_string(anterior) + " de " +
                     nombre + " (producto " + std::to_string(idProducto) + "); elimínela a mano: " + motivo);
    }
}

void TExportadorImagenesPS::ExportarImagenes(db::Query& query, const std::string& articulo) noexcept {
    TRecorridoImagenes::TLineas lineas;
    lineas.rutaVacia = {1, true, "Sistema"};
    lineas.noExiste = {0, true, kCategoria};
    lineas.miniatura = {1, false, "Sistema"};
    lineas.noCompatible = {2, true, kCategoria};
    lineas.error = {0, true, "Sistema"};
    WebServicePS::TAjustes ajustes;
    bool flujo = false;
    TRecorridoImagenes recorrido(FDm, lineas);
    recorrido.Salida(FSalida);
    recorrido.Recorrer(
        query, articulo,
        [&] {
            ajustes = WebServicePS::LeerAjustes(FDm);
            flujo = FDm.Ini()->ReadInteger("PrestaShop", "Imagen Stream", 0) != 0;
        },
        [&](const TImagenesArticulo::TFichero& f, int32_t idProducto) {
            net::HttpResponse respuesta;
            rtl::TDateTime fecha = 0;
            std::vector<int32_t> anteriores;
            int32_t pendiente = TEnlacesImagen::kSinEnlace;
            try {
                fecha = TImagenesArticulo::FechaArchivo(f.ruta);
                if (TEnlacesImagen::Enviada(query, idProducto, f.nombre, fecha)) return;
                // Sent before, but its link row was lost: linked from the
                // id the shop gave then, without a second copy in the shop.
                pendiente = TEnlacesImagen::SubidaPendiente(query, idProducto, f.nombre, fecha);
            } catch (const std::exception& e) {
                Linea(0, "Error al añadir la imagen " + f.nombre + ": " + e.what());
                return;
            }
            if (pendiente != TEnlacesImagen::kSinEnlace) {
                anteriores = TEnlacesImagen::GuardarEnlaceImagen(FDm, query, idProducto, fecha, f.ruta, pendiente);
                Linea(3, "Imagen " + f.nombre + " enlazada con la imagen " + std::to_string(pendiente) +
                             " ya subida a la tienda");
                BorrarAnteriores(idProducto, f.nombre, anteriores);
                return;
            }
            try {
                // The key always travels in this address.
                const std::string url = ajustes.url + "/api/images/products/" + std::to_string(idProducto) +
                                        "?ws_key=" + ajustes.clave;
                const std::string limite = Limite();
                const std::string cuerpo =
                    CuerpoMultipart(limite, "image", f.nombre, f.contentType, TImagenesArticulo::Leer(f.ruta));
                if (flujo) {
                    // "Imagen Stream": the reading client, set up bare as for
                    // an image deletion (the key as Basic user with the first
                    // request, connect time-out "Timeout"); an answer with an
                    // error status fails the upload.
                    std::lock_guard<std::mutex> lock(FDm.FMutexIdHTTP1);
                    WebServicePS::TPeticion p =
                        WebServicePS::Preparar(FDm, FDm.IdHTTP1, WebServicePS::TUso::BorradoImagen, ajustes);
                    p.contentType = "multipart/form-data; boundary=" + limite;
                    respuesta = WebServicePS::Enviar(FDm.IdHTTP1, p, net::Method::Post, url, cuerpo);
                } else {
                    // The writing client: credentials only when the shop asks
                    // for them; the answer is read whatever its status.
                    std::lock_guard<std::mutex> lock(FDm.FMutexNetHTTPClient1);
                    WebServicePS::TPeticion p =
                        WebServicePS::Preparar(FDm, FDm.NetHTTPClient1, WebServicePS::TUso::Escritura, ajustes);
                    p.contentType = "multipart/form-data; boundary=" + limite;
                    respuesta = WebServicePS::Enviar(FDm.NetHTTPClient1, p, net::Method::Post, url, cuerpo);
                }
            } catch (const std::exception& e) {
                // A refused upload: the shop's answer says why.
                const std::string rechazo = TImagenesArticulo::RespuestaRechazo(e);
                Linea(0, "Error al añadir la imagen " + f.nombre + ": " + e.what() + (rechazo.empty() ? "" : ": "),
                      rechazo);
                return;
            }
            try {
                std::string texto = respuesta.body;
                if (!texto.empty() && texto[0] == '\t') texto.erase(0, 1);
                pugi::xml_document doc;
                WebServicePS::CargarXml(doc, texto);
                const std::string id = doc.document_element().child("image").child("id").text().get();
                if (id.empty()) {
                    Linea(0, "La imagen " + f.nombre + " no se ha subido correctamente.");
                    return;
                }
                const int32_t idImagen = std::stoi(id);
                Linea(3, "Imagen " + f.nombre + " añadida correctamente");
                // The shop's id is kept on its own first: should the link
                // row below be lost, the next export links it instead of
                // uploading the file again.
                try {
                    TEnlacesImagen::GuardarSubidaPendiente(query.GetDatabase(), idProducto, f.nombre, fecha, idImagen);
                } catch (const std::exception& e) {
                    Linea(1, "No se ha podido anotar la imagen " + f.nombre + " subida a la tienda: " + e.what());
                }
                anteriores = TEnlacesImagen::GuardarEnlaceImagen(FDm, query, idProducto, fecha, f.ruta, idImagen);
            } catch (const std::exception&) {
                Linea(0, "Error al subir la imagen " + f.nombre + ": " + respuesta.body);
                return;
            }
            BorrarAnteriores(idProducto, f.nombre, anteriores);
        });
}
