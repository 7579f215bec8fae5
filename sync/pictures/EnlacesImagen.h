#pragma once
// The link rows of the pictures sent to a shop (PS_IMAGEN_ARTICULO): one
// row per product and file name, with the shop's image (or media) id and
// the file's date when it was sent. A picture counts as sent while its row
// holds the file's present date; a picture replaced under the same name is
// sent again. Rows without a date (the pictures recorded as already in the
// shop when the connector started keeping track) count as sent.
#include <cstdint>
#include <string>

#include "platform/db/Query.h"
#include "platform/rtl/DateTime.h"

class TPrestaShopServerData;

class TEnlacesImagen {
public:
    static constexpr int32_t kSinEnlace = -50;

    // The image id of the file's row for the product, or kSinEnlace.
    static int32_t BuscarEnlaceImagen(db::Query& query, int32_t idProducto, const std::string& nombre);
    // Whether the file was sent as it is now.
    static bool Enviada(db::Query& query, int32_t idProducto, const std::string& nombre, rtl::TDateTime fecha);
    // The media id of the file's pending upload with this date, or
    // kSinEnlace.
    static int32_t SubidaPendiente(db::Query& query, int32_t idProducto, const std::string& nombre,
                                   rtl::TDateTime fecha);
    // Records (or forgets, with idMedio kSinEnlace) the file's pending
    // upload and commits at once, on a transaction of its own on `bd`.
    // Raises on a database error.
    static void GuardarSubidaPendiente(db::Database& bd, int32_t idProducto, const std::string& nombre,
                                       rtl::TDateTime fecha, int32_t idMedio);
    // Writes the row of a file just sent, replacing the rows of an earlier
    // copy (and its pending upload) under the same name; not committed. A database error is logged
    // (category "Sistema") and not passed on.
    static void GuardarEnlaceImagen(TPrestaShopServerData& dm, db::Query& query, int32_t idProducto,
                                    rtl::TDateTime fecha, const std::string& ruta, int32_t idImagen);
};
