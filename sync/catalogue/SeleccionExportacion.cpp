/*
 * Selects the unsynchronised rows of linked web articles or their combinations and copies them
 * into a vector, so the job no longer depends on the shared QueryArticulos cursor while it sends.
 * TStockExportacion supplies the stock expression, its parameters and the value of each row, and
 * its closing call decides the result.
 */
#include "sync/catalogue/SeleccionExportacion.h"

#include "sync/catalogue/StockExportacion.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

bool Leer(TPrestaShopServerData& dm, const char* categoria, const char* todoSincronizado, bool combinaciones,
          std::vector<TFilaExportacion>& filas) {
    db::Query& sel = dm.QueryArticulos;
    const TStockExportacion stock(dm, sel);
    sel.Close();
    // The inner joins filter too: an article whose IVA_ has no row in IVA, or a combination
    // without its DESGLOSE row, is not selected and stays pending.
    if (combinaciones)
        sel.SQL().SetText(
            "SELECT C.ID_COMBINACION AS ID, C.ARTICULO_, C.DESGLOSE_, " +
            stock.ExpresionDesglose("C.ARTICULO_", "C.DESGLOSE_") +
            " AS STOCK FROM PS_COMBINACION C "
            "JOIN PS_ARTICULO P ON P.ARTICULO_ = C.ARTICULO_ AND P.ID_PRODUCT IS NOT NULL "
            "JOIN ARTICULO A ON A.ARTICULO_ = C.ARTICULO_ JOIN IVA I ON I.IVA_ = A.IVA_ "
            "JOIN DESGLOSE D ON D.ARTICULO_ = C.ARTICULO_ AND D.DESGLOSE_ = C.DESGLOSE_ "
            "WHERE C.ID_COMBINACION IS NOT NULL AND C.PS_SINC = 'N' AND A.ARTWEB = 1");
    else
        sel.SQL().SetText(
            "SELECT P.ID_PRODUCT AS ID, A.ARTICULO_, " + stock.Expresion("A.ARTICULO_") +
            " AS STOCK FROM ARTICULO A JOIN PS_ARTICULO P ON P.ARTICULO_ = A.ARTICULO_ "
            "JOIN IVA I ON I.IVA_ = A.IVA_ "
            "WHERE P.PS_SINC = 'N' AND P.ID_PRODUCT IS NOT NULL AND A.ARTWEB = 1 "
            "AND (A.FECHABAJA IS NULL OR A.FECHABAJA = DATE '1899-12-30')");
    // Has to follow the SQL text, which contains the stock expression, and precede Open, which
    // runs it.
    stock.Asignar(sel);
    sel.Open();
    for (; !sel.Eof(); sel.Next()) {
        TFilaExportacion f;
        f.id = sel.FieldByName("ID").AsString();
        f.articulo = sel.FieldByName("ARTICULO_").AsString();
        // The product query has no such column, so products keep the field's default.
        if (combinaciones) f.desglose = sel.FieldByName("DESGLOSE_").AsInteger();
        f.stock = stock.Stock(sel);
        filas.push_back(std::move(f));
    }
    // The jobs stop when this is false, without starting their walk.
    return stock.Terminar(dm, filas.empty(), categoria, todoSincronizado);
}

}  // namespace

// The flag picks the query: false for articles, true for combinations. The text goes to Terminar
// along with whether the list is empty.
bool TSeleccionExportacion::Productos(TPrestaShopServerData& dm, const char* categoria,
                                      std::vector<TFilaExportacion>& filas) {
    return Leer(dm, categoria, "Todos los artículos están sincronizados en la tienda online.", false, filas);
}

bool TSeleccionExportacion::Combinaciones(TPrestaShopServerData& dm, const char* categoria,
                                          std::vector<TFilaExportacion>& filas) {
    return Leer(dm, categoria, "Todos las combinaciones están sincronizadas en la tienda online.", true, filas);
}
