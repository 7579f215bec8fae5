#include "sync/pictures/ExportadorImagenesWP.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "sync/pictures/EnlacesImagen.h"
#include "sync/pictures/RecorridoImagenes.h"
#include "shopdata/TextoLog.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// The shop refused an images entry: the media item is gone from the site.
class TMedioInvalido : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

}  // namespace

bool TExportadorImagenesWP::NombreDemasiadoLargo(const std::string& nombre) {
    std::size_t caracteres = 0;
    for (unsigned char c : nombre)
        if ((c & 0xC0) != 0x80) ++caracteres;  // UTF-8: continuation bytes are no character of their own
    return caracteres > kMaxNombre;
}

void TExportadorImagenesWP::Linea(uint8_t nivel, const std::string& mensaje, const std::string& respuesta) noexcept {
    // Only the log's record loses the answer's commas and line breaks
    // (they would split it); the memo shows the answer as it came.
    if (!FUnaVez)
        FDm.EscribirLog(nivel, true, kCategoria, "-", mensaje + TImagenesArticulo::RespuestaParaLog(FDm, respuesta));
    if (FSalida) {
        try {
            FSalida(mensaje + respuesta);
        } catch (...) {
            // The export never raises.
        }
    }
}

void TExportadorImagenesWP::ExportarImagenesWP(db::Query& query, const std::string& articulo) noexcept {
    const TRecorridoImagenes::TLinea linea{0, true, kCategoria};
    TRecorridoImagenes::TLineas lineas{linea, linea, linea, linea, linea};
    lineas.noCompatible.nivel = 2;
    if (FUnaVez) {
        lineas.noExiste.registrar = lineas.miniatura.registrar = lineas.noCompatible.registrar =
            lineas.error.registrar = false;
        lineas.miniaturaInicio = "El fichero ";
        lineas.rutaVacia.categoria = "Sistema";
    }
    RestWC::TAjustes ajustes;
    TRecorridoImagenes recorrido(FDm, lineas);
    recorrido.Salida(FSalida);
    recorrido.Recorrer(
        query, articulo, [&] { ajustes = RestWC::LeerAjustes(FDm); },
        [&](const TImagenesArticulo::TFichero& f, int32_t idProducto) { Imagen(query, f, idProducto, ajustes); });
}

std::string TExportadorImagenesWP::Subir(TPrestaShopServerData& dm, const TImagenesArticulo::TFichero& f,
                                         const RestWC::TAjustes& ajustes) {
    std::string datos = TImagenesArticulo::Leer(f.ruta);
    std::lock_guard<std::mutex> lock(dm.FMutexIdHTTP1);
    // The WordPress user and password go as the client's Basic credentials,
    // for the site's own address only, and never into a log line.
    const RestWC::TPeticion p = RestWC::PrepararSubidaMedios(dm, dm.IdHTTP1, ajustes, f.nombre);
    return RestWC::Enviar(dm.IdHTTP1, p, net::Method::Post, RestWC::DireccionMedios(ajustes), std::move(datos)).body;
}

void TExportadorImagenesWP::Adjuntar(int32_t idProducto, int32_t idMedio, const RestWC::TAjustes& ajustes) {
    const std::string recurso = "products/" + std::to_string(idProducto);
    const std::string direccion = RestWC::Direccion(ajustes, recurso, ajustes.urlWebservice != 0);
    const std::string medio = std::to_string(idMedio);
    std::lock_guard<std::mutex> lock(FDm.FMutexNetHTTPClient1);
    const RestWC::TPeticion p = RestWC::PrepararEscritura(FDm, FDm.NetHTTPClient1, ajustes);

    net::HttpResponse r = RestWC::Enviar(FDm.NetHTTPClient1, p, net::Method::Get, direccion);
    if (r.status != 200)
        throw rtl::Exception("No se ha obtenido información del artículo. Código de respuesta: " +
                             std::to_string(r.status));
    const nlohmann::json producto = RestWC::LeerJson(r.body);
    if (!producto.is_object())
        throw rtl::Exception("La tienda online no ha devuelto el producto " + std::to_string(idProducto) +
                             ": su respuesta no es válida.");
    nlohmann::json imagenes = producto.contains("images") && producto["images"].is_array() ? producto["images"]
                                                                                         : nlohmann::json::array();
    for (const auto& imagen : imagenes)
        if (RestWC::Texto(imagen, "id") == medio) return;
    imagenes.push_back({{"id", medio}});

    r = RestWC::Enviar(FDm.NetHTTPClient1, p, net::Method::Put, direccion,
                       nlohmann::json{{"images", std::move(imagenes)}}.dump());
    if (r.status == 200) return;
    const std::string mensaje = "No se ha actualizado correctamente las imágenes del artículo. Código de respuesta: " +
                                std::to_string(r.status);
    if (r.status == 400 && RestWC::Texto(RestWC::LeerJson(r.body), "code") == "woocommerce_product_invalid_image_id")
        throw TMedioInvalido(mensaje);
    throw rtl::Exception(mensaje);
}

void TExportadorImagenesWP::Imagen(db::Query& query, const TImagenesArticulo::TFichero& f, int32_t idProducto,
                                   const RestWC::TAjustes& ajustes) {
    rtl::TDateTime fecha = 0;
    int32_t idMedio = TEnlacesImagen::kSinEnlace;
    std::string respuesta;
    try {
        fecha = TImagenesArticulo::FechaArchivo(f.ruta);
        if (FUnaVez) {
            // Its link row could not be written: every run would upload
            // and append it again.
            if (NombreDemasiadoLargo(f.nombre)) {
                Linea(0, "La imagen " + f.nombre + " no se traspasa: su nombre supera los " +
                             std::to_string(kMaxNombre) + " caracteres.");
                return;
            }
            if (TEnlacesImagen::BuscarEnlaceImagen(query, idProducto, f.nombre) != TEnlacesImagen::kSinEnlace)
                return;
        } else if (TEnlacesImagen::Enviada(query, idProducto, f.nombre, fecha)) {
            return;
        }
        idMedio = TEnlacesImagen::SubidaPendiente(query, idProducto, f.nombre, fecha);
        if (idMedio == TEnlacesImagen::kSinEnlace) respuesta = Subir(FDm, f, ajustes);
    } catch (const std::exception& e) {
        // A refused upload: the shop's answer says why, not its status line.
        const std::string rechazo = TImagenesArticulo::RespuestaRechazo(e);
        Linea(0, "Error al añadir la imagen " + f.nombre + ": " + e.what() + (rechazo.empty() ? "" : ": "), rechazo);
        return;
    }

    if (idMedio == TEnlacesImagen::kSinEnlace) {
        const nlohmann::json item = RestWC::LeerJson(respuesta, true);
        const std::optional<int32_t> id = rtl::TryStrToInt(RestWC::Texto(item, "id"));
        if (item.is_object() && !item.contains("id")) {
            Linea(0, "La imagen " + f.nombre + " no se ha subido correctamente.");
            return;
        }
        if (item.is_object() && !item.contains("guid")) {
            Linea(0, "La imagen " + f.nombre + " no se ha subido correctamente: ", respuesta);
            return;
        }
        if (!item.is_object() || !id || *id <= 0) {
            Linea(0, "Error al subir la imagen " + f.nombre + ": ", respuesta);
            return;
        }
        idMedio = *id;
        try {
            TEnlacesImagen::GuardarSubidaPendiente(FDm.AlmacenDB, idProducto, f.nombre, fecha, idMedio);
        } catch (const std::exception& e) {
            // The attach goes on; only the reuse after a failed attach is lost.
            Linea(0, std::string("Ha ocurrido un error al añadir la imagen en la tabla de enlace: ") + e.what());
        }
    }

    // A failure after the upload: the window shows the upload's answer
    // (what the shop said of the file); the service logs the reason. A
    // media item reused from an earlier run has no answer of this run.
    const auto trasSubir = [&](const std::exception& e) {
        if (FUnaVez && !respuesta.empty())
            Linea(0, "Error al subir la imagen " + f.nombre + ": ", respuesta);
        else
            Linea(0, "Error al subir la imagen " + f.nombre + ": " + e.what());
    };
    try {
        Adjuntar(idProducto, idMedio, ajustes);
    } catch (const TMedioInvalido& e) {
        trasSubir(e);
        // The media item is not one the shop takes (gone from the site):
        // the next run uploads the file again.
        try {
            TEnlacesImagen::GuardarSubidaPendiente(FDm.AlmacenDB, idProducto, f.nombre, fecha,
                                                   TEnlacesImagen::kSinEnlace);
        } catch (const std::exception& b) {
            Linea(0, std::string("Ha ocurrido un error al eliminar la imagen en la tabla de enlace: ") + b.what());
        }
        return;
    } catch (const std::exception& e) {
        trasSubir(e);
        return;
    }
    Linea(2, "Imagen " + f.nombre + " añadida correctamente.");
    std::string error;
    TEnlacesImagen::GuardarEnlaceImagen(FDm, query, idProducto, fecha, f.ruta, idMedio, &error);
    if (!FUnaVez) return;
    // The window commits each file's link row at once: a window closed (or
    // killed) after this file never sends it again. A row that could not be
    // written or committed is rolled back, so that no later commit stores
    // half of it, and the memo says so (the log has it already).
    db::Transaction& tr = query.GetTransaction();
    if (error.empty()) {
        try {
            query.Close();
            if (tr.InTransaction()) tr.Commit();
            return;
        } catch (const std::exception& e) {
            error = e.what();
            FDm.EscribirLog(0, true, "Sistema", "-", kErrorEnlace + error);
        }
    }
    try {
        query.Close();
        if (tr.InTransaction()) tr.Rollback();
    } catch (...) {
    }
    Linea(0, kErrorEnlace + error);
}
