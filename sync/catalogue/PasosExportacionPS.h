#pragma once
// The steps that the PrestaShop product and combination jobs share after
// the shop took the record: the additional tariff (whose failure is logged
// and does not stop the element), the marking of the link row, and the line
// of a failed element (a 404 advises unlinking it).
#include <cstdint>
#include <string>

#include "platform/db/Query.h"

class TPrestaShopServerData;
class TArticulo;

class TPasosExportacionPS {
public:
    // "TraspasarTarifaAdicional" above 0: sends the article's (desglose -1)
    // or variant's additional tariff; a failure is logged as `error` + ": "
    // + its message under `categoria`.
    static void TarifaAdicional(TPrestaShopServerData& dm, const char* categoria, TArticulo& articulo,
                                int32_t desglose, db::Query& query, const std::string& error);
    // Sets PS_SINC to "S" on the link rows of `tabla` whose `columna` is the
    // id (not committed: the element walk commits).
    static void Marcar(db::Query& query, const char* tabla, const char* columna, const std::string& id);
    // The line of a failed element: `aviso404` at level 1 when the shop did
    // not know it, `prefijo` + message at level 0 otherwise.
    static void RegistrarFallo(TPrestaShopServerData& dm, const char* categoria, const std::string& mensaje,
                               const std::string& aviso404, const std::string& prefijo);
};
