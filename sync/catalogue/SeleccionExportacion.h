#pragma once
// The selections of the catalogue export jobs of both shops, read whole on
// the module's article query: the unsynchronised linked web articles that
// are not discontinued, and the unsynchronised linked combinations of web
// articles (discontinued ones included), each with its stock by the export
// rule (TStockExportacion).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TPrestaShopServerData;

struct TFilaExportacion {
    std::string articulo;
    std::string id;            // ID_PRODUCT of a product, ID_COMBINACION of a combination
    int32_t desglose = -1;     // the variant of a combination
    std::optional<float> stock;  // none: no rule chooses the warehouses
};

class TSeleccionExportacion {
public:
    // Fill `filas` and end the reading (TStockExportacion::Terminar with
    // the job's `categoria` and its line for an empty selection); whether
    // the job has elements to walk.
    static bool Productos(TPrestaShopServerData& dm, const char* categoria, std::vector<TFilaExportacion>& filas);
    static bool Combinaciones(TPrestaShopServerData& dm, const char* categoria,
                              std::vector<TFilaExportacion>& filas);
};
