#pragma once
// Which warehouses make the stock that the export jobs send: the export
// warehouses of PS_CONFIG ("ALMACEN_EXP") when there are any, otherwise
// every warehouse ("Stock a Exportar" 0) or the warehouse "Almacen
// PrestaShop" ("Stock a Exportar" 1). With no rule at all no stock is sent:
// sending 0 would empty the shop's stock.
#include <string>
#include <vector>

#include "platform/db/Query.h"

class TPrestaShopServerData;

class TStockExportacion {
public:
    // Reads the rule (the warehouses on `query`, the settings at the call).
    TStockExportacion(TPrestaShopServerData& dm, db::Query& query);

    // Whether a rule chooses the warehouses.
    bool ConRegla() const { return FConRegla; }
    // The select-list expression of the stock of the article whose code is
    // the column `columnaArticulo` ("A.ARTICULO_"); NULL without a rule.
    std::string Expresion(const std::string& columnaArticulo) const;
    // The same for a variant (its rows of DESG_ALMACEN).
    std::string ExpresionDesglose(const std::string& columnaArticulo, const std::string& columnaDesglose) const;
    // Binds the parameters that Expresion wrote.
    void Asignar(db::Command& comando) const;

    static constexpr const char* kAviso =
        "No se envía el stock: no hay almacenes de exportación configurados y \"Stock a Exportar\" no indica "
        "ningún almacén.";

private:
    std::string Suma(const std::string& tabla, const std::string& condicion) const;

    bool FConRegla = false;
    bool FTodos = false;
    std::vector<std::string> FAlmacenes;
};
