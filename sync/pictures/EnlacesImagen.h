#pragma once
// The link rows of the pictures sent to a shop (PS_IMAGEN_ARTICULO): one
// row per product and file name, with the shop's image (or media) id and
// the file's date when it was sent. A picture counts as sent while its row
// holds the file's present date; a picture replaced under the same name is
// sent again. Rows without a date (the pictures recorded as already in the
// shop when the connector started keeping track) count as sent.
#include <cstdint>
#include <string>
#include <vector>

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
    // (category "Sistema") and not passed on. Answers the shop's ids of the
    // earlier copies whose rows it replaced (the caller deletes them from
    // the shop).
    // Records every picture already in the folder of each article linked to
    // a shop product as sent, without sending anything: the schema update
    // runs it once, when the link table is created, for the pictures that
    // were in the shop before the connector kept track of them. A row holds
    // no shop id and no date: minus the file's position in its folder's
    // listing (0, -1, ...) and its name; such a row counts as sent and is
    // never taken for a shop id. Pictures are the files the exports send
    // (.jpg, .jpeg, .png, any letter case) and .bmp. A failure on one file
    // or one article is logged and passed over; reading "ArtDocsPath" or
    // the links, and the final commit of the query's transaction, raise.
    static void MarcarTodasImagenesSincronizadas(TPrestaShopServerData& dm, db::Query& query);

    // With `error`, a failure's message is also left there.
    static std::vector<int32_t> GuardarEnlaceImagen(TPrestaShopServerData& dm, db::Query& query, int32_t idProducto,
                                    rtl::TDateTime fecha, const std::string& ruta, int32_t idImagen,
                                    std::string* error = nullptr);
};
