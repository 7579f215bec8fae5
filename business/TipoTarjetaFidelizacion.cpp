/*
 * Finds the loyalty rule that applies to a sales line with one query, a union of six SELECTs built
 * from a table of branches. Each branch tags its rows with a priority, the result is sorted by it,
 * and the first row becomes the returned rule.
 */
#include "business/TipoTarjetaFidelizacion.h"

#include "business/DetalleTjtaFidelizacion.h"

namespace {

// One branch of the rule look-up: its priority, the rule column it matches
// on and whether the rule's window must hold the day or be absent.
struct Rama {
    int prioridad;
    const char* columna;
    const char* parametro;
    bool conVentana;
};

// The number in prioridad decides which rule wins, not the position in this table. A brand rule
// with a valid window (2) therefore beats an article rule without one (4).
const Rama kRamas[] = {
    {1, "FIDE_TT_ARTICULO_", "ART", true},    {2, "FIDE_TT_MARCA_", "MARCA", true},
    {3, "FIDE_TT_SUBFAMILIA_", "SUBF", true}, {4, "FIDE_TT_ARTICULO_", "ART", false},
    {5, "FIDE_TT_SUBFAMILIA_", "SUBF", false}, {6, "FIDE_TT_MARCA_", "MARCA", false},
};

}  // namespace

std::unique_ptr<TDetalleTjtaFidelizacion> TTipoTarjetaFidelizacion::BuscarDetalle(
    db::Query& q, const std::string& articulo, const std::string& subfamilia, const std::string& marca,
    rtl::TDateTime fecha) const {
    q.Close();
    q.SQL().Clear();
    bool primera = true;
    for (const Rama& r : kRamas) {
        if (!primera) q.SQL().Add("UNION ALL");
        primera = false;
        q.SQL().Add("SELECT " + std::to_string(r.prioridad) +
                    " AS PRIORIDAD, T.*, A.NOMBRE AS NOMBRE_ART, S.NOMBRE AS NOMBRE_SUBF, M.MARCA AS NOMBRE_MARCA");
        q.SQL().Add("FROM FIDE_DETALLE_TIPO_TARJETA T");
        q.SQL().Add("LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_ = T.FIDE_TT_ARTICULO_");
        q.SQL().Add("LEFT OUTER JOIN SUBFAMILIA S ON S.SUBFAMILIA_ = T.FIDE_TT_SUBFAMILIA_");
        q.SQL().Add("LEFT OUTER JOIN MARCA M ON M.MARCA_ = T.FIDE_TT_MARCA_");
        q.SQL().Add(std::string("WHERE T.FIDE_TT_TIPO_ = :TIPO_ AND T.") + r.columna + " = :" + r.parametro);
        // BETWEEN includes both end days. A rule with only one of its two dates set matches
        // neither kind of branch, since a comparison with NULL is not true and the other test
        // wants both dates absent.
        if (r.conVentana)
            q.SQL().Add("AND CAST(:HORA_LINEA AS DATE) BETWEEN T.FIDE_TT_INICIO AND T.FIDE_TT_FIN");
        else
            q.SQL().Add("AND T.FIDE_TT_INICIO IS NULL AND T.FIDE_TT_FIN IS NULL");
    }
    // Column 1 is PRIORIDAD, so the first row fetched is the best match.
    q.SQL().Add("ORDER BY 1");
    q.ParamByName("TIPO_").SetInteger(FCodigo);
    q.ParamByName("ART").SetString(articulo);
    q.ParamByName("SUBF").SetString(subfamilia);
    q.ParamByName("MARCA").SetString(marca);
    q.ParamByName("HORA_LINEA").SetDate(fecha);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    std::unique_ptr<TDetalleTjtaFidelizacion> regla;
    if (!q.IsEmpty()) {
        q.First();
        regla = std::make_unique<TDetalleTjtaFidelizacion>();
        // The rule must be read while the query is still open on its row.
        regla->LeerDeDataSet(q);
    }
    q.Close();
    return regla;
}
