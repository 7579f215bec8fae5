// The lists of the export windows: the columns of each kind, the statement
// that reads its elements with their link and synchronisation state, and
// the copy of the rows into the grid's list.
#include <charconv>
#include <cmath>

#include "desktop/window/InterfazVentana.h"
#include "desktop/shop/ControladorExportacion.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"
#include "sync/catalogue/StockExportacion.h"

namespace {

// Indexed by tariff 0 to 5: 0 is TARIFA1 and 3 is TARIFA2S. These names are pasted into the SQL
// text and must exist in both ARTICULO and DESGLOSE, since the variants' statement reads the
// tariff from either.
const char* const kColumnasTarifa[] = {"TARIFA1", "TARIFA1S", "TARIFA2", "TARIFA2S", "TARIFA3", "TARIFA3S"};

// A number with `decimales` decimals, whatever the process's locale.
std::string Numero(double v, int decimales) {
    char buf[64];
    // std::to_chars writes no terminator, so the length comes from r.ptr. 12.5 with two decimals
    // gives "12.50", with a point in every locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimales);
    return std::string(buf, r.ptr);
}

// A field as text: numbers rounded to the ERP's decimals, a null empty.
std::string Texto(db::Query& q, const char* campo, int decimales = -1) {
    const db::Field& f = q.FieldByName(campo);
    // Tested before the decimals, so a missing price stays empty instead of reading as zero.
    if (f.IsNull()) return "";
    if (decimales >= 0) return Numero(f.AsFloat(), decimales);
    std::string s = f.AsString();
    // Trailing blanks go, as fixed-width CHAR fields come padded with them. "AB  " becomes "AB",
    // and a field of blanks finds no last character and becomes empty; the blank mark of a
    // synchronised product arrives this way.
    const auto fin = s.find_last_not_of(' ');
    s.erase(fin == std::string::npos ? 0 : fin + 1);
    return s;
}

}  // namespace

std::string TControladorExportacion::ColumnaTarifa(int tarifa) const {
    // Stops a bad setting before it indexes the table. CargarElementos catches the exception, so
    // the user sees this text and the list stays closed.
    if (tarifa < 0 || tarifa > 5)
        throw rtl::Exception("La tarifa " + std::to_string(tarifa) +
                             " no es válida: \"Tarifa exportar\" y \"TarifaAdicional\" van de 0 a 5.");
    return kColumnasTarifa[tarifa];
}

// The first item of each column is also the field name CargarElementos looks up in the statement's
// result. A new column therefore needs a field of that name there, or a branch that computes it,
// as ACTIVO, PROPIEDAD1, VALOR1, PROPIEDAD2 and VALOR2 have.
void TControladorExportacion::ConfigurarColumnas(TControladorRejilla& r) {
    std::vector<TColumnaRejilla> c;
    const bool adicional = FTraspasarTarifaAdicional;
    switch (TipoElemento()) {
        case Ninguno: c = {{"", "Seleccionar tipo de elemento", 758, true}}; break;
        case Productos:
            c = {{"EXPORTAR", "Exportar", 50, true}, {"ARTICULO_", "Codigo", 80, true},
                 {"NOMBRE", "Nombre", 200, true},    {"SUBFAMILIA_", "Subfamilia", 60, true},
                 {"MARCA_", "Marca", 60, true},      {"TARIFA", "Tarifa", 80, true}};
            // Must follow the same condition as `ta` in CargarElementos. A column without its
            // field in the statement would ask the query for a name it does not return.
            if (adicional) c.push_back({"TARIFA_ADICIONAL", "Tarifa adicional", 80, true});
            c.insert(c.end(), {{"STOCK", "Stock", 50, true},
                               {"IVA_", FVariante.tituloIva, 80, true},
                               {"TASA_", "Tasa", 45, true},
                               {"PESO", "Peso", 40, true},
                               {"TEXTOAMPLIADO", "Descripción", 80, true},
                               {"TEXTO", "Descripción corta", 80, true},
                               {"PS_SINC", "Sincronizado", 80, FVariante.sincronizadoProductosVisible},
                               {"ACTIVO", "Activo", 20, true}});
            break;
        case Propiedades:
            c = {{"EXPORTAR", "Exportar", 50, true},
                 {"PROPIEDAD_", "Cód. Propiedad", 80, true},
                 {"NOMBRE", "Nombre", 150, true},
                 {"DESCRIPCION", "Descripción", 150, true},
                 {"PS_SINC", "Sincronizado", 80, true}};
            break;
        case Valores:
            c = {{"EXPORTAR", "Exportar", 50, true},
                 {"PROPIEDAD_", "Cód. Propiedad", 80, true},
                 {"NOMBRE_PROPIEDAD", "Nombre Propiedad", 100, true},
                 {"VALOR", "Cód. Valor", 80, true},
                 {"DESCRIPCION", "Descripción", 120, true}};
            break;
        case Combinaciones:
            c = {{"EXPORTAR", "Exportar", 50, true},  {"ARTICULO_", "Cód. Artículo", 80, true},
                 {"NOMBRE", "Nombre", 100, true},      {"DESGLOSE_", "Desglose", 80, true},
                 {"PROPIEDAD1", "Propiedad 1", 80, true}, {"VALOR1", "Valor 1", 80, true},
                 {"PROPIEDAD2", "Propiedad 2", 80, true}, {"VALOR2", "Valor 2", 80, true},
                 {"TARIFA", "Tarifa", 80, true}};
            if (adicional) c.push_back({"TARIFA_ADICIONAL", "Tarifa adicional", 80, true});
            c.insert(c.end(), {{"STOCK", "Stock", 80, true},
                               {"IMAGEN", "Imagen", 60, true},
                               {"IMPACTO", "Impacto en precio", 80, true},
                               {"PS_SINC", "Sincronizado", 60, true}});
            break;
        // Kinds beyond 3 get no columns here; the shop that adds them defines theirs in its
        // override.
        default: break;
    }
    r.DefinirColumnas(std::move(c));
}

std::string TControladorExportacion::SentenciaLista(int) { return {}; }

// Needs the columns of the kind already defined, since the fields to read are taken from them.
// Errors do not leave this method: they are shown and written to the memo, and rows copied before
// the failure stay in the list.
void TControladorExportacion::CargarElementos(TControladorRejilla& r) {
    FTodosActivo = true;
    FTodosMarcados = false;
    const int tipo = TipoElemento();
    TModeloRejilla& lista = r.Lista();
    lista.Cerrar();
    if (tipo < 0) {
        r.ListaModificada();
        return;
    }
    try {
        // Both this check and the one on the stock rule apply to every kind, also to properties
        // and values, whose statements use no stock.
        if (FAlmacenPrestaShop.empty())
            throw rtl::Exception(
                "El código de almacén por defecto no está configurado en el Tendalia. Debes de configurarlo para "
                "continuar...");
        TStockExportacion stock(FDm, FQuery);
        // Ends any transaction the stock rule opened through the shared query, so the list is read
        // in one of its own.
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        if (!stock.ConRegla())
            throw rtl::Exception(
                "El stock a exportar no está configurado en el Tendalia. Debes de configurarlo para continuar...");

        // The list's fields take the order of the grid's columns, and each row below is pushed in
        // that same order.
        std::vector<TCampoLista> campos;
        for (const TColumnaRejilla& c : r.Columnas()) campos.push_back({c.Campo, 255});
        // The same number of decimals rounds in the SQL and formats the text, so the two cannot
        // disagree.
        const int n = FDm.NDecimales();
        const std::string N = std::to_string(n);
        // Only properties and values go without a tariff column. A kind beyond 3 also passes the
        // range check, even if its own statement does not use the tariff.
        const std::string t = tipo == Propiedades || tipo == Valores ? "" : ColumnaTarifa(FTarifaExportar);
        const std::string ta =
            FTraspasarTarifaAdicional && (tipo == Productos || tipo == Combinaciones) ? ColumnaTarifa(FTarifaAdicional)
                                                                                       : "";
        std::string sql;
        switch (tipo) {
            case Productos:
                // The initial mark comes from the link: linked and synchronised gives an empty
                // mark, linked but pending gives "S", and anything else gives "N". A product
                // without a link row also gets "N", because the comparison with a null is not
                // true. A leaving date of 30.12.1899 counts as no date.
                sql = "SELECT CAST(IIF(PSA.ENLAZADO = 'S', IIF(PSA.PS_SINC = 'S', '', 'S'), 'N') AS CHAR(1)) AS "
                      "EXPORTAR, A.ARTICULO_, A.SUBFAMILIA_, A.MARCA_, A.NOMBRE, I.IVA_, "
                      "CAST(SUBSTRING(A.TEXTOAMPLIADO FROM 1 FOR 1000) AS VARCHAR(1000)) AS TEXTOAMPLIADO, A.TEXTO, "
                      "PSA.PS_SINC, A.PESO, A.TASA_, ROUND(A." + t + ", " + N + ") AS TARIFA, " +
                      (ta.empty() ? "" : "ROUND(A." + ta + ", " + N + ") AS TARIFA_ADICIONAL, ") +
                      stock.Expresion("A.ARTICULO_") +
                      " AS STOCK "
                      "FROM ARTICULO A "
                      "LEFT JOIN PS_ARTICULO PSA ON PSA.ARTICULO_ = A.ARTICULO_ "
                      "LEFT JOIN IVA I ON I.IVA_ = A.IVA_ "
                      "WHERE CHAR_LENGTH(A.NOMBRE) > 0 AND (A.FECHABAJA IS NULL OR A.FECHABAJA = '30.12.1899') "
                      "AND A.ARTWEB = 1 "
                      "ORDER BY PSA.PS_SINC DESC, A.ARTICULO_";
                break;
            case Propiedades:
                // A null VALORESDINAMICOS counts as 0, so only properties with another value in it
                // are left out.
                sql = "SELECT CAST('N' AS CHAR(1)) AS EXPORTAR, P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, PSP.PS_SINC "
                      "FROM PROPIEDAD P LEFT JOIN PS_PROPIEDAD PSP ON PSP.PROPIEDAD_ = P.PROPIEDAD_ "
                      "WHERE COALESCE(P.VALORESDINAMICOS, 0) = 0 ORDER BY PSP.PS_SINC DESC, P.PROPIEDAD_";
                break;
            case Valores:
                // Only values without a shop id are listed, whether their link row is absent or
                // holds none. Once linked, a value is gone from the next load, so this list needs
                // no synchronisation column.
                sql = "SELECT CAST('N' AS CHAR(1)) AS EXPORTAR, VP.PROPIEDAD_, P.NOMBRE AS NOMBRE_PROPIEDAD, "
                      "VP.VALOR, VP.DESCRIPCION FROM VALOR_PROP VP "
                      "JOIN PROPIEDAD P ON P.PROPIEDAD_ = VP.PROPIEDAD_ "
                      "LEFT JOIN PS_VALOR_PROP PSVP ON PSVP.PROPIEDAD_ = VP.PROPIEDAD_ AND PSVP.VALOR = VP.VALOR "
                      "WHERE PSVP.ID_PRODUCT_OPTION_VALUE IS NULL AND COALESCE(P.VALORESDINAMICOS, 0) = 0 "
                      "ORDER BY VP.PROPIEDAD_, VP.DESCRIPCION DESC";
                break;
            // A variant's own tariff counts unless it is zero or null; then the article's is used
            // and the impact is 0. With 10 for the article, a variant at 12.5 shows 12.5 and
            // impact 2.5, and one at 0 shows 10 and impact 0. Only a variant whose link row says
            // "N" starts marked; one without a link row does not. Its article must already have a
            // shop id, and the variant a row in DESG_ALMACEN.
            case Combinaciones:
                // One row per property/value pair of each variant, ordered,
                // so that a property is always shown with its own value.
                sql = "SELECT IIF(PSC.PS_SINC = 'N', 'S', CAST('N' AS CHAR(1))) AS EXPORTAR, A.NOMBRE, DP.ARTICULO_, "
                      "DP.DESGLOSE_, IIF(D." + t + " <> 0, ROUND(D." + t + ", " + N + "), ROUND(A." + t + ", " + N +
                      ")) AS TARIFA, " +
                      (ta.empty() ? ""
                                  : "IIF(D." + ta + " <> 0, ROUND(D." + ta + ", " + N + "), ROUND(A." + ta + ", " + N +
                                        ")) AS TARIFA_ADICIONAL, ") +
                      "PSC.PS_SINC, " + stock.ExpresionDesglose("DP.ARTICULO_", "DP.DESGLOSE_") +
                      " AS STOCK, IIF(D." + t + " <> 0, ROUND(D." + t + " - A." + t + ", " + N +
                      "), 0) AS IMPACTO, D.IMAGEN, DP.PROPIEDAD_, DP.VALOR_, P.VALORESDINAMICOS "
                      "FROM DESG_PROP_VAL DP "
                      "JOIN ARTICULO A ON A.ARTICULO_ = DP.ARTICULO_ "
                      "JOIN DESGLOSE D ON D.DESGLOSE_ = DP.DESGLOSE_ AND D.ARTICULO_ = DP.ARTICULO_ "
                      "JOIN VALOR_PROP VP ON VP.PROPIEDAD_ = DP.PROPIEDAD_ AND VP.VALOR = DP.VALOR_ "
                      "JOIN PROPIEDAD P ON P.PROPIEDAD_ = DP.PROPIEDAD_ "
                      "LEFT JOIN PS_COMBINACION PSC ON PSC.ARTICULO_ = DP.ARTICULO_ AND PSC.DESGLOSE_ = DP.DESGLOSE_ "
                      "WHERE DP.ARTICULO_ IN (SELECT ARTICULO_ FROM PS_ARTICULO WHERE ID_PRODUCT IS NOT NULL) "
                      "AND (A.FECHABAJA IS NULL OR A.FECHABAJA = '30.12.1899') AND A.ARTWEB = 1 "
                      "AND EXISTS (SELECT 1 FROM DESG_ALMACEN X WHERE X.ARTICULO_ = DP.ARTICULO_ AND "
                      "X.DESGLOSE_ = DP.DESGLOSE_) "
                      "ORDER BY PSC.PS_SINC DESC, DP.ARTICULO_, DP.DESGLOSE_, DP.PROPIEDAD_, DP.VALOR_";
                break;
            // The rows of these kinds go through the general branch below, which copies the fields
            // by column name.
            default: sql = SentenciaLista(tipo); break;
        }

        // Opened only after the checks and the building of the statement, so a wrong setting
        // leaves the list closed.
        lista.Abrir(campos);
        FQuery.Close();
        FQuery.SQL().SetText(sql);
        // Gives the stock expressions their parameters; only these two statements contain them.
        if (tipo == Productos || tipo == Combinaciones) stock.Asignar(FQuery);
        FQuery.Open();
        // The query goes to its last row before the total is taken, and back to the first before
        // the copy. For variants the total counts property pairs: ten variants with two pairs each
        // make 20.
        FQuery.Last();
        const int total = FQuery.RecordCount();
        FQuery.First();
        FUI.Progreso(0, total);
        int leidas = 0;
        // The key, the row number and the dynamic flag carry one variant over its consecutive
        // rows. This relies on the statement's ORDER BY, which keeps the pairs of a variant
        // together; in another order one variant would appear as several rows.
        std::string clave;  // article and variant of the list's last row (variants)
        std::size_t ultima = 0;
        bool dinamica = false;
        for (; !FQuery.Eof(); FQuery.Next()) {
            // Lets the window paint during a long read. User events can run here too, which is why
            // the callers keep the controls disabled until the load ends.
            rtl::ProcessMessages();
            if (tipo == Combinaciones) {
                // The separator keeps codes from running together: article "A1" with variant "2"
                // and article "A" with variant "12" give different keys.
                const std::string esta = Texto(FQuery, "ARTICULO_") + "\x1f" + Texto(FQuery, "DESGLOSE_");
                const std::string propiedad = Texto(FQuery, "PROPIEDAD_");
                const std::string valor = Texto(FQuery, "VALOR_");
                if (esta != clave) {
                    // A variant whose first property has dynamic values is left out.
                    clave = esta;
                    // The key is stored before this test, so the later pairs of a left-out variant
                    // are recognised as the same one and skipped too. Only the first pair, the
                    // lowest PROPIEDAD_, decides; a dynamic property further on is joined like the
                    // others.
                    dinamica = FQuery.FieldByName("VALORESDINAMICOS").AsInteger() == 1;
                    if (dinamica) continue;
                    std::vector<std::string> v;
                    for (const TCampoLista& c : campos) {
                        if (c.Nombre == "TARIFA" || c.Nombre == "TARIFA_ADICIONAL" || c.Nombre == "IMPACTO")
                            v.push_back(Texto(FQuery, c.Nombre.c_str(), n));
                        else if (c.Nombre == "PROPIEDAD1")
                            v.push_back(propiedad);
                        else if (c.Nombre == "VALOR1")
                            v.push_back(valor);
                        else if (c.Nombre == "PROPIEDAD2" || c.Nombre == "VALOR2")
                            v.push_back("");
                        else
                            v.push_back(Texto(FQuery, c.Nombre.c_str()));
                    }
                    // Remembers the new row, because the following pairs of this variant are added
                    // to it and not to rows of their own.
                    ultima = lista.Agregar(v);
                } else if (!dinamica) {
                    // The rest of the pairs, joined by commas, as the second property and value.
                    auto unir = [&](const char* campo, const std::string& texto) {
                        // Both columns grow in step, so positions match. Pairs COLOR/ROJO,
                        // MATERIAL/LANA and TALLA/M leave COLOR and ROJO in the first columns,
                        // then "MATERIAL,TALLA" and "LANA,M" in the second.
                        const std::string antes = lista.Valor(ultima, campo);
                        lista.Asignar(ultima, campo, antes.empty() ? texto : antes + "," + texto);
                    };
                    unir("PROPIEDAD2", propiedad);
                    unir("VALOR2", valor);
                }
            } else {
                std::vector<std::string> v;
                for (const TCampoLista& c : campos) {
                    if (tipo == Productos && c.Nombre == "STOCK") {
                        // A whole number, halves to the even one.
                        const db::Field& f = FQuery.FieldByName("STOCK");
                        // 2.5 gives "2", 3.5 gives "4" and a null gives "0". Only products are
                        // rounded to units; the stock of a variant is copied as the query returns
                        // it.
                        v.push_back(Numero(f.IsNull() ? 0.0 : std::nearbyint(f.AsFloat()), 0));
                    } else if (tipo == Productos && c.Nombre == "ACTIVO") {
                        // Not a field of the statement: every product starts with the value of the
                        // "Productos Visibles" setting, and the user changes it from there.
                        v.push_back(FProductosVisibles ? "S" : "N");
                    } else if (c.Nombre == "TARIFA" || c.Nombre == "TARIFA_ADICIONAL") {
                        v.push_back(Texto(FQuery, c.Nombre.c_str(), n));
                    } else {
                        v.push_back(Texto(FQuery, c.Nombre.c_str()));
                    }
                }
                lista.Agregar(v);
            }
            // Advances by result rows copied or joined, the same unit as the total. The first row
            // of a left-out variant skips this step.
            FUI.Progreso(++leidas, total);
        }
        FQuery.Close();
        // Closes the reading transaction, leaving the query free for the next load or the link
        // writes that share it.
        if (FTransaccion.InTransaction()) FTransaccion.Commit();
        FUI.Progreso(0, 0);
    } catch (const std::exception& e) {
        // A second failure while tidying up, as after a lost connection, is ignored so that the
        // first error is the one shown.
        try {
            FQuery.Close();
            if (FTransaccion.InTransaction()) FTransaccion.Rollback();
        } catch (...) {
        }
        FUI.Progreso(0, 0);
        FUI.Error(e.what());
        Info(std::string("Exception: ") + e.what());
    }
    // Reached after success and failure alike, so the grid is told about the list in both cases.
    r.ListaModificada();
}
