/*
 * Finds an article's files on disk and prepares them for upload. The documents root read from
 * CONFIG leads to the article's folder, whose files are listed and sorted into classes; a file's
 * bytes and write time are then read by path. Two further helpers turn a failed upload into text
 * for the log. No state is kept between calls.
 */
#include "sync/pictures/ImagenesArticulo.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/net/HttpClient.h"
#include "platform/rtl/Exception.h"

#include "shopdata/CarpetaArticulo.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoLog.h"
#include "shopdata/TextoRespuesta.h"

namespace fs = std::filesystem;

std::string TImagenesArticulo::RutaDocumentos(db::Query& query) {
    // Closes whatever result the caller still had open on this query, so its rows must be finished
    // with first.
    query.Close();
    query.SQL().SetText("SELECT OPTIONVALUE FROM CONFIG WHERE OPTIONNAME = :NOMBRE ORDER BY SECTION");
    query.ParamByName("NOMBRE").SetString("ArtDocsPath");
    // Only the first row is used: if several sections hold the option, the lowest SECTION wins.
    query.Open();
    std::string ruta = query.Eof() ? "" : query.FieldByName("OPTIONVALUE").AsString();
    query.Close();
    return ruta;
}

std::string TImagenesArticulo::Carpeta(TPrestaShopServerData& dm, const std::string& rutaDocumentos,
                                       const std::string& articulo) {
    const std::string carpeta = CarpetaArticulo::Ruta(dm, rutaDocumentos, articulo);
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as absent instead of raising.
    return fs::is_directory(carpeta, ec) ? carpeta : "";
}

std::vector<TImagenesArticulo::TFichero> TImagenesArticulo::Listar(const std::string& carpeta) {
    std::vector<TFichero> ficheros;
    // Raises if the folder cannot be opened, so an empty result from Carpeta must be caught before
    // this call.
    for (const fs::directory_entry& e : fs::directory_iterator(carpeta)) {
        std::error_code ec;
        if (e.is_directory(ec)) continue;
        TFichero f;
        f.ruta = e.path().string();
        f.nombre = e.path().filename().string();
        Clasificar(f);
        ficheros.push_back(std::move(f));
    }
    return ficheros;
}

void TImagenesArticulo::Clasificar(TFichero& f) {
    std::error_code ec;
    if (!fs::exists(f.ruta, ec)) {
        f.clase = TClase::NoExiste;
        return;
    }
    // Tested before the extension: "th_pkdk_1.jpg" is a thumbnail, not a picture. The match is
    // case-sensitive.
    if (f.nombre.find("th_pkdk_") != std::string::npos) {
        f.clase = TClase::Miniatura;
        return;
    }
    std::string ext = fs::path(f.nombre).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".png") {
        f.clase = TClase::Imagen;
        // "Foto.PNG" gives ".png" and so "image/png".
        f.contentType = "image/" + ext.substr(1);
    } else {
        f.clase = ext == ".pdf" ? TClase::Pdf : TClase::NoCompatible;
    }
}

std::string TImagenesArticulo::Leer(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) throw rtl::Exception("No se puede leer el fichero " + ruta);
    std::ostringstream s;
    // An empty file yields an empty string, not an error.
    s << f.rdbuf();
    return s.str();
}

rtl::TDateTime TImagenesArticulo::FechaArchivo(const std::string& ruta) {
    const auto escrito = fs::last_write_time(ruta);
    const auto sistema = std::chrono::file_clock::to_sys(escrito);
    return rtl::UnixToDateTime(
        std::chrono::duration_cast<std::chrono::seconds>(sistema.time_since_epoch()).count());
}

std::string TImagenesArticulo::RespuestaRechazo(const std::exception& error) {
    // The pointer form of the cast gives null for other exceptions instead of throwing.
    const auto* http = dynamic_cast<const net::HttpError*>(&error);
    if (!http || http->Status() <= 0) return "";
    return http->Body();
}

std::string TImagenesArticulo::RespuestaParaLog(TPrestaShopServerData& dm, const std::string& respuesta) noexcept {
    if (respuesta.empty()) return "";
    try {
        // Credentials go first, while the text still matches them as stored.
        return TextoLog::Limpio(TextoRespuesta::SinClaves(respuesta, TextoRespuesta::Claves(dm)));
    } catch (...) {
        return "";
    }
}
