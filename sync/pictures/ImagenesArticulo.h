#pragma once
// The picture files of one article as both shops' picture exports see
// them: the files of the article's folder under the ERP's "ArtDocsPath"
// (through the settings file's path map), the folder only, in the order of
// the listing, each with what it is for the export.
#include <exception>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"

class TPrestaShopServerData;

class TImagenesArticulo {
public:
    enum class TClase {
        Imagen,        // .jpg, .jpeg or .png, any letter case
        Miniatura,     // the name holds "th_pkdk_" anywhere
        Pdf,           // passed over without a line
        NoCompatible,  // any other extension
        NoExiste,      // gone since the listing
    };
    struct TFichero {
        std::string ruta;
        std::string nombre;
        TClase clase = TClase::NoCompatible;
        std::string contentType;  // "image/" and the extension in lower case, for a picture
    };

    // "ArtDocsPath" of the ERP's CONFIG, read with the query ("" when unset).
    static std::string RutaDocumentos(db::Query& query);
    // The article's folder on this machine; "" when it does not exist.
    // A code that would leave the documents folder raises (CarpetaArticulo).
    static std::string Carpeta(TPrestaShopServerData& dm, const std::string& rutaDocumentos,
                               const std::string& articulo);
    // The files of the folder, classified at the call.
    static std::vector<TFichero> Listar(const std::string& carpeta);
    // Classifies one file again (it may be gone since the listing).
    static void Clasificar(TFichero& fichero);
    // The file's bytes; rtl::Exception when it cannot be read.
    static std::string Leer(const std::string& ruta);
    // The file's last-write time, to the second.
    static rtl::TDateTime FechaArchivo(const std::string& ruta);
    // What the shop answered to an upload it refused (the body of an answer
    // with an error status, whose status line alone says nothing of why);
    // "" for any other failure. Whole and as it came: the memo and the log
    // take the credentials out and cut it.
    static std::string RespuestaRechazo(const std::exception& error);
    // A shop's answer as a log record takes it: without the settings'
    // credentials, commas and line breaks; "" when the credentials cannot
    // be read (the answer is never logged with them).
    static std::string RespuestaParaLog(TPrestaShopServerData& dm, const std::string& respuesta) noexcept;

    static constexpr const char* kRutaVacia =
        "La ruta por defecto de imágenes se encuentra vacía. Vuelve a seleccionarla en Quilto ERP";
    static constexpr const char* kNoCompatible =
        "La extensión de la imagen no es compatible. Solo se aceptan imágenes con extensión jpg, jpeg o png.";
};
