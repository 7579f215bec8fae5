#pragma once
// Sends the new pictures of one article to its PrestaShop product (a
// multipart upload per file) and writes their link rows on the caller's
// work query, without committing: they become permanent with the caller's
// marking of the product. The shop's id of an upload is first kept in a
// pending row committed on its own, so that a link row that is lost (a
// failed write, a work rolled back) is written from it at the next export
// instead of uploading a second copy (TEnlacesImagen). Never raises: every
// failure is logged.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Query.h"

class TPrestaShopServerData;

class TExportadorImagenesPS {
public:
    explicit TExportadorImagenesPS(TPrestaShopServerData& dm) : FDm(dm) {}

    void ExportarImagenes(db::Query& query, const std::string& articulo) noexcept;

    // Where the lines also go besides the log (the export window's
    // information memo); none by default.
    using TSalida = std::function<void(const std::string& linea)>;
    void Salida(TSalida salida) { FSalida = std::move(salida); }

    static constexpr const char* kCategoria = "ExportarImagenes";

    // The multipart body of one file field (tests read it back).
    static std::string CuerpoMultipart(const std::string& limite, const std::string& campo,
                                       const std::string& nombre, const std::string& contentType,
                                       const std::string& datos);

private:
    // `respuesta`, a shop's answer text, follows `mensaje`.
    void Linea(uint8_t nivel, const std::string& mensaje, const std::string& respuesta = "") noexcept;
    void BorrarAnteriores(int32_t idProducto, const std::string& nombre, const std::vector<int32_t>& anteriores) noexcept;

    TPrestaShopServerData& FDm;
    TSalida FSalida;
};
