// The data module's clean-up of article pictures: a file that is gone from
// the article's folder under the ERP's "ArtDocsPath" is deleted from the
// shop (a PrestaShop product image or a WordPress media item) and its link
// row in PS_IMAGEN_ARTICULO goes with it.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/CarpetaArticulo.h"
#include "shopdata/ConsultasComun.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"
#include "shopdata/WebServicePS.h"

namespace fs = std::filesystem;

namespace {

struct TFilaImagen {
    int32_t producto = 0;
    int32_t imagen = 0;
    std::string nombre;
    // A picture recorded as already in the shop when the connector started
    // keeping track: its number (0 or below) is no id of the shop.
    bool sinId = false;
};

// What the shop answered to the deletion of one file.
enum class TBorrado {
    Borrado,     // deleted now, or already gone: the link row goes
    NoBorrado,   // refused: the row stays for the next pass
};

struct TPasada {
    const char* avisoRutaVacia;
    std::string errorPasada;     // before the error's message
    std::string exito;           // before the file name
    std::string fallo;           // before the file name
    const char* carpetaIlegible; // warning of a folder that cannot be read
};

// "ArtDocsPath" of the ERP's CONFIG, whatever its section.
std::string RutaDocumentos(db::Query& lectura) {
    ConsultasComun::Sentencia(lectura, {"SELECT OPTIONVALUE FROM CONFIG WHERE OPTIONNAME = :NOMBRE",
                                        "ORDER BY SECTION"});
    lectura.ParamByName("NOMBRE").SetString("ArtDocsPath");
    return ConsultasComun::PrimerTexto(lectura);
}

std::vector<TFilaImagen> FilasDelArticulo(db::Query& lectura, const std::string& articulo) {
    ConsultasComun::Sentencia(lectura, {"SELECT ID_PRODUCT,DECLINATION,NOMBRE_IMAGEN,FECHA_ARCHIVO FROM PS_IMAGEN_ARTICULO",
                                        "WHERE ID_PRODUCT = (SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_=:ARTICULO_)"});
    lectura.ParamByName("ARTICULO_").SetString(articulo);
    lectura.Open();
    std::vector<TFilaImagen> filas;
    for (lectura.First(); !lectura.Eof(); lectura.Next()) {
        TFilaImagen f;
        f.producto = lectura.FieldByName("ID_PRODUCT").AsInteger();
        f.imagen = lectura.FieldByName("DECLINATION").AsInteger();
        f.nombre = lectura.FieldByName("NOMBRE_IMAGEN").AsString();
        f.sinId = f.imagen <= 0 && lectura.FieldByName("FECHA_ARCHIVO").IsNull();
        filas.push_back(std::move(f));
    }
    return filas;
}

// Whether the article's folder can be listed. A folder that is missing or
// unreadable (an unmounted share, a wrong path map) says nothing about its
// files, so no picture may be taken for deleted.
bool CarpetaLegible(const std::string& carpeta) {
    std::error_code ec;
    if (!fs::is_directory(carpeta, ec) || ec) return false;
    fs::directory_iterator it(carpeta, ec);
    return !ec;
}

// The file is known to be gone; an error while asking counts as present.
bool FicheroBorrado(const std::string& ruta) {
    std::error_code ec;
    const fs::file_status estado = fs::status(ruta, ec);
    if (ec) return estado.type() == fs::file_type::not_found;
    return !fs::exists(estado);
}

// Deletes one link row; a failure is logged and answers false.
bool BorrarEnlace(TPrestaShopServerData& dm, db::Query& query, int32_t idProducto, int32_t idImagen) {
    try {
        ConsultasComun::Sentencia(query, {"DELETE FROM PS_IMAGEN_ARTICULO",
                                          "WHERE ID_PRODUCT = :ID_PRODUCT AND DECLINATION=:DECLINATION"});
        query.ParamByName("ID_PRODUCT").SetInteger(idProducto);
        query.ParamByName("DECLINATION").SetInteger(idImagen);
        query.ExecSQL();
        return true;
    } catch (const std::exception& e) {
        dm.EscribirLog(0, true, "Sistema", "-",
                       std::string("Ha ocurrido un error al eliminar la imagen en la tabla de enlace: ") + e.what());
        return false;
    }
}

// One pass over the article's link rows; `borrar` asks the shop to delete
// one file. A failure of the pass is logged and ends it.
void Pasada(TPrestaShopServerData& dm, db::Query& query, const std::string& articulo, const TPasada& pasada,
            const std::function<TBorrado(const TFilaImagen&)>& borrar) {
    try {
        // Reads go through a query of their own on the caller's database
        // and transaction; the deletions through the caller's query.
        db::Query lectura(query.GetDatabase(), query.GetTransaction());
        const std::string ruta = RutaDocumentos(lectura);
        rtl::ProcessMessages();
        if (ruta.empty()) {
            dm.EscribirLog(1, true, "Sistema", "-", pasada.avisoRutaVacia);
            return;
        }
        const std::vector<TFilaImagen> filas = FilasDelArticulo(lectura, articulo);
        if (filas.empty()) return;

        const std::string carpeta = CarpetaArticulo::Ruta(dm, ruta, articulo);
        if (!CarpetaLegible(carpeta)) {
            dm.EscribirLog(1, true, "Sistema", "-",
                           std::string(pasada.carpetaIlegible) + articulo + " (" + carpeta +
                               "); no se elimina ninguna de la tienda");
            return;
        }
        for (const TFilaImagen& f : filas) {
            if (!FicheroBorrado(carpeta + "/" + f.nombre)) continue;
            const std::string producto = std::to_string(f.producto);
            if (f.sinId) {
                // Its id in the shop is unknown: asking the shop to delete
                // its number would delete another picture (or nothing).
                if (BorrarEnlace(dm, query, f.producto, f.imagen))
                    dm.EscribirLog(1, true, "Sistema", "-",
                                   "La imagen " + f.nombre + " del artículo " + articulo + " (ID: " + producto +
                                       ") ya no existe, pero no se conoce su identificador en la tienda: elimínela "
                                       "de la tienda a mano.");
                continue;
            }
            if (borrar(f) == TBorrado::Borrado) {
                if (!BorrarEnlace(dm, query, f.producto, f.imagen)) continue;
                dm.EscribirLog(3, true, "Sistema", "-",
                               pasada.exito + f.nombre + " del artículo " + articulo + " (ID: " + producto + ")");
            } else {
                dm.EscribirLog(0, true, "Sistema", "-",
                               pasada.fallo + f.nombre + " del artículo " + articulo + "(ID: " + producto +
                                   ". Declination: " + std::to_string(f.imagen) + ")");
            }
        }
    } catch (const std::exception& e) {
        dm.EscribirLog(0, true, "Sistema", "-", pasada.errorPasada + e.what());
    }
}

}  // namespace

void TPrestaShopServerData::EliminarImagenesBorradas(db::Query& query, const std::string& articulo) {
    TPasada pasada;
    pasada.avisoRutaVacia = "La ruta por defecto de imágenes se encuentra vacía. Vuelve a seleccionarla en Quilto ERP";
    pasada.errorPasada = "Error al comprobar imágenes del artículo " + articulo + ": ";
    pasada.exito = "Se ha eliminado correctamente la imagen ";
    pasada.fallo = "No se ha podido eliminar de PrestaShop la imagen ";
    pasada.carpetaIlegible = "No se puede leer la carpeta de imágenes del artículo ";
    Pasada(*this, query, articulo, pasada, [&](const TFilaImagen& f) {
        return EliminarImagenPS(f.producto, f.imagen) ? TBorrado::Borrado : TBorrado::NoBorrado;
    });
}

bool TPrestaShopServerData::EliminarImagenPS(int32_t idProducto, int32_t idImagen) {
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(*this);
    const std::string direccion = WebServicePS::ConClave(
        WebServicePS::Direccion(a, "images/products/" + std::to_string(idProducto) + "/" + std::to_string(idImagen)),
        a, WebServicePS::TFormaClave::TrasId, WebServicePS::TClave::SoloUno);
    std::lock_guard<std::mutex> lock(FMutexIdHTTP1);
    const WebServicePS::TPeticion p = WebServicePS::Preparar(*this, IdHTTP1, WebServicePS::TUso::BorradoImagen, a);
    try {
        const net::HttpResponse r = WebServicePS::Enviar(IdHTTP1, p, net::Method::Delete, direccion);
        return r.status == 200;
    } catch (const net::HttpError& e) {
        // An image the shop no longer has only leaves its link row.
        if (e.Status() == 404) return true;
        throw;
    }
}

void TPrestaShopServerData::EliminarImagenesBorradasWC(db::Query& query, const std::string& articulo) {
    TPasada pasada;
    pasada.avisoRutaVacia =
        "La ruta por defecto de documentación se encuentra vacía. Vuelve a seleccionarla en Quilto ERP";
    pasada.errorPasada = "Error al comprobar imágenes/documentos del artículo " + articulo + ": ";
    pasada.exito = "Se ha eliminado correctamente la imagen/documento ";
    pasada.fallo = "No se ha podido eliminar de WooCommerce la imagen/documento ";
    pasada.carpetaIlegible = "No se puede leer la carpeta de imágenes y documentos del artículo ";
    Pasada(*this, query, articulo, pasada, [&](const TFilaImagen& f) {
        const RestWC::TAjustes a = RestWC::LeerAjustes(*this);
        // A negative id is a media item uploaded but never attached to the
        // product: it goes with its file all the same.
        const std::string direccion = RestWC::DireccionMedios(a, std::to_string(std::abs(f.imagen))) + "/?force=true";
        std::lock_guard<std::mutex> lock(FMutexIdHTTP1);
        RestWC::TPeticion p = RestWC::PrepararMedios(*this, IdHTTP1, a);
        // Error answers are judged here; a failed connection still raises.
        p.fallaPorEstado = false;
        const net::HttpResponse r = RestWC::Enviar(IdHTTP1, p, net::Method::Delete, direccion);
        if (r.status == 200) return TBorrado::Borrado;
        if (r.status == 404 && r.body.find("rest_post_invalid_id") != std::string::npos) return TBorrado::Borrado;
        return TBorrado::NoBorrado;
    });
}

void TPrestaShopServerData::EliminarEnlaceImagen(db::Query& query, int32_t idProducto, int32_t idImagen) {
    BorrarEnlace(*this, query, idProducto, idImagen);
}
