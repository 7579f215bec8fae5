#pragma once
// Which warehouses make the stock that the export jobs send: the export
// warehouses of PS_CONFIG ("ALMACEN_EXP") when there are any, otherwise
// every warehouse ("Stock a Exportar" 0) or the warehouse "Almacen
// PrestaShop" ("Stock a Exportar" 1). With no rule at all no stock is sent:
// sending 0 would empty the shop's stock.
#include <optional>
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
    // The column STOCK of the selection's row: none without a rule, 0 for
    // an element without stock rows in the chosen warehouses.
    std::optional<float> Stock(db::Query& seleccion) const;
    // Ends the reading of a job's selection on the module's article query:
    // closes it, ends its transaction, logs `todoSincronizado` (level 2)
    // when it was empty or the warning of a missing rule. Whether the job
    // has elements to walk.
    bool Terminar(TPrestaShopServerData& dm, bool vacia, const char* categoria,
                  const char* todoSincronizado) const;

    static constexpr const char* kAviso =
        "No se envía el stock: no hay almacenes de exportación configurados y \"Stock a Exportar\" no indica "
        "ningún almacén.";

private:
    std::string Suma(const std::string& tabla, const std::string& condicion) const;

    bool FConRegla = false;
    bool FTodos = false;
    std::vector<std::string> FAlmacenes;
};
