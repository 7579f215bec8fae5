#pragma once
// Sends the new pictures of one article to its WooCommerce product: each
// file is uploaded to the site's WordPress media library, the media item is
// appended to the product's images (those already there keep their
// order) and its link row is written on the caller's work query, without
// committing: it becomes permanent with the caller's marking of the product.
// A media item whose attach failed is remembered by a pending row committed
// on its own and attached at the next run instead of uploading another
// copy (TEnlacesImagen). Never raises: every failure is logged.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/Query.h"
#include "sync/pictures/ImagenesArticulo.h"
#include "shopdata/RestWC.h"

class TPrestaShopServerData;

class TExportadorImagenesWP {
public:
    explicit TExportadorImagenesWP(TPrestaShopServerData& dm) : FDm(dm) {}

    void ExportarImagenesWP(db::Query& query, const std::string& articulo) noexcept;

    // Where the lines also go besides the log (the export window's
    // information memo); none by default.
    using TSalida = std::function<void(const std::string& linea)>;
    void Salida(TSalida salida) { FSalida = std::move(salida); }

    // The export window's rule: a file is sent at most once per product,
    // whatever its date (a changed file under the same name stays as it
    // was sent); a name too long for the link row is refused before any
    // upload; each file's link row is committed once written (on the
    // query's transaction, which holds nothing else of the caller's); the
    // lines go to the output only, except the empty documents folder and a
    // link row that cannot be written, which are also logged (user
    // "Sistema"); a failure after the upload shows the upload's answer.
    void UnaVezPorProducto() { FUnaVez = true; }

    // The longest file name (in characters) a link row holds, and whether a
    // name is longer.
    static constexpr std::size_t kMaxNombre = 150;
    static bool NombreDemasiadoLargo(const std::string& nombre);

    static constexpr const char* kCategoria = "ExportarImagenesWP";
    static constexpr const char* kErrorEnlace = "Ha ocurrido un error al añadir la imagen en la tabla de enlace: ";

    // Uploads one file of an article's folder to the site's media library
    // (also the product documents of the export window); the answer's text.
    // Raises when the request fails.
    static std::string Subir(TPrestaShopServerData& dm, const TImagenesArticulo::TFichero& fichero,
                             const RestWC::TAjustes& ajustes);

private:
    void Imagen(db::Query& query, const TImagenesArticulo::TFichero& fichero, int32_t idProducto,
                const RestWC::TAjustes& ajustes);
    // Appends the media item to the product's images, unless it is there
    // already (an attach whose link row was rolled back).
    void Adjuntar(int32_t idProducto, int32_t idMedio, const RestWC::TAjustes& ajustes);
    // `respuesta`, a shop's answer text, follows `mensaje`.
    void Linea(uint8_t nivel, const std::string& mensaje, const std::string& respuesta = "") noexcept;

    TPrestaShopServerData& FDm;
    TSalida FSalida;
    bool FUnaVez = false;
};
