/*
 * Builds the stock column of the export selections and reads it back. The constructor settles the
 * rule; Expresion or ExpresionDesglose then writes the SQL, Asignar binds its parameters, Stock
 * reads a row and Terminar ends the reading. One object must serve all these steps, as the
 * parameters depend on the rule it holds.
 */
#include "sync/catalogue/StockExportacion.h"

#include "shopdata/PrestaShopServerData.h"

TStockExportacion::TStockExportacion(TPrestaShopServerData& dm, db::Query& query) {
    FAlmacenes = dm.ObtenerAlmacenesExportacion(query);
    query.Close();
    if (!FAlmacenes.empty()) {
        FConRegla = true;
        return;
    }
    // Any value but 0 or 1, the default -1 included, leaves FConRegla false.
    const int regla = dm.Ini()->ReadInteger("PrestaShop", "Stock a Exportar", -1);
    if (regla == 0) {
        FConRegla = true;
        FTodos = true;
    } else if (regla == 1) {
        FConRegla = true;
        FAlmacenes.push_back(dm.Ini()->ReadString("PrestaShop", "Almacen PrestaShop", ""));
    }
}

std::string TStockExportacion::Expresion(const std::string& columnaArticulo) const {
    return Suma("ARTALMACEN", "S.ARTICULO_ = " + columnaArticulo);
}

std::string TStockExportacion::ExpresionDesglose(const std::string& columnaArticulo,
                                                 const std::string& columnaDesglose) const {
    return Suma("DESG_ALMACEN", "S.ARTICULO_ = " + columnaArticulo + " AND S.DESGLOSE_ = " + columnaDesglose);
}

std::string TStockExportacion::Suma(const std::string& tabla, const std::string& condicion) const {
    // A typed NULL keeps the column in the select list when there is no rule.
    if (!FConRegla) return "CAST(NULL AS NUMERIC(15,3))";
    std::string sql = "(SELECT SUM(S.STOCK) FROM " + tabla + " S WHERE " + condicion;
    // Three chosen warehouses ask for three parameters; Asignar must keep to this same condition
    // and prefix.
    if (!FTodos)
        sql += " AND S.ALMACEN_ IN " + TConsultasServerData::ParametrosLista("ALMACEN", FAlmacenes.size());
    return sql + ")";
}

void TStockExportacion::Asignar(db::Command& comando) const {
    if (FConRegla && !FTodos) TConsultasServerData::AsignarParametrosLista(comando, "ALMACEN", FAlmacenes);
}

std::optional<float> TStockExportacion::Stock(db::Query& seleccion) const {
    if (!FConRegla) return std::nullopt;
    // SUM over no rows is NULL in SQL, which under a rule means a stock of 0.
    const db::Field& f = seleccion.FieldByName("STOCK");
    return f.IsNull() ? 0.0f : static_cast<float>(f.AsFloat());
}

bool TStockExportacion::Terminar(TPrestaShopServerData& dm, bool vacia, const char* categoria,
                                 const char* todoSincronizado) const {
    dm.QueryArticulos.Close();
    if (dm.TranArt.InTransaction()) dm.TranArt.Commit();
    if (vacia) {
        dm.EscribirLog(2, true, categoria, "-", todoSincronizado);
        return false;
    }
    if (!FConRegla) dm.EscribirLog(1, true, categoria, "-", kAviso);
    return true;
}
