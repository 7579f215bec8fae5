/*
 * Builds and runs the SQL that keeps the rows hanging from a stored document in step with it, for
 * sales and purchases alike: the side flag of the document key picks the tables. One group of
 * functions deletes, renumbers or moves lines together with their references; another corrects
 * what orders count as served; a third turns stored rows into text or sets that can be compared
 * later. References of removed lines must be deleted before the lines, because the absent numbers
 * are read from the line table. Reordering comes after both, when the numbers given up are free.
 * Nothing here commits: the work stays in the caller's transaction.
 */
#include "business/sales/Usentencias.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace Usentencias {

// Closes the command before replacing its text, so one object can serve many statements in turn.
// Each string becomes a line of its own, which is why callers put no space between them.
// Parameters are bound afterwards, as they belong to the new text.
void Preparar(db::Command& c, std::initializer_list<std::string> lineas) {
    c.Close();
    c.SQL().Clear();
    for (const std::string& l : lineas) c.SQL().Add(l);
}

// Runs a statement whose parameters are already bound. The row count is taken before Close, while
// the statement still holds its result.
int Ejecutar(db::Statement& s) {
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// The SQL for a long text value: a parameter named like the column, or an empty literal when there
// is no text. In the second case the statement has no such parameter, so the binding must go
// through TextoLargo with the same text.
std::string ValorTextoLargo(const std::string& columna, const std::string& texto) {
    return texto.empty() ? std::string("_NONE ''") : ":" + columna;
}

// Skips the empty text because ValorTextoLargo then wrote a literal and there is no parameter to
// find.
void TextoLargo(db::Command& c, const std::string& columna, const std::string& texto) {
    if (!texto.empty()) c.ParamByName(columna).SetString(texto);
}

// The query must give distinct numbers in ascending order, none below `inicio`; the walk ends at
// the first row that differs from the candidate. From 5, rows 5, 6, 8 give 7, while no rows, or a
// first row of 9, give 5. Counting stops at INT32_MAX, so the candidate does not outgrow a 32-bit
// number.
int64_t PrimerHueco(db::Query& q, int64_t inicio) {
    q.Open();
    int64_t candidato = inicio;
    while (!q.Eof() && q.Fields(0).AsLargeInt() == candidato && candidato < INT32_MAX) {
        q.Next();
        ++candidato;
    }
    q.Close();
    return candidato;
}

namespace {

// A table with one or more rows per document line, found by TIPO_, SERIE_, NUMERO_ and NUM_LIN.
// The name may be only a stem that NombreTabla completes for the side.
struct TTablaLinea {
    const char* tabla;
    bool conLado;  // rows of both sides share the table: ES names the side
    // Purchase documents skip the table altogether.
    bool soloVenta;
};

// Both the deletion and the renumbering of lines walk this list, so a table added here takes part
// in both. MoverNumeracion has its own list, because its column names vary, and needs the same
// addition.
const TTablaLinea kTablasLinea[] = {
    {"LINEA", false, false}, {"INTST_DECLARACION", true, false}, {"VAL_PROP_LIN_", false, false},
    {"FACE_AMP_LIN_FAC", false, true}};

// LINEA and VAL_PROP_LIN_ stand for a pair of tables, one per side; the other names are used as
// they are.
std::string NombreTabla(const TTablaLinea& t, bool venta) {
    const std::string n = t.tabla;
    if (n == "LINEA") return venta ? "LINEASALIDA" : "LINEAENTRADA";
    if (n == "VAL_PROP_LIN_") return venta ? "VAL_PROP_LIN_SAL" : "VAL_PROP_LIN_ENT";
    return n;
}

// Expects the parameters to be called TIPO_, SERIE_ and NUMERO_ whatever columns they are compared
// with. That lets the statements on the _REF columns share this binding.
void VincularDocumento(db::Command& s, const TLineasDocumento& d) {
    s.ParamByName("TIPO_").SetInteger(d.tipo);
    s.ParamByName("SERIE_").SetInteger(d.serie);
    s.ParamByName("NUMERO_").SetInteger(d.numero);
}

// Gives one line a new number wherever the old one is stored: its own rows, its references, and
// the references of other lines to it. `ahora` must be unused in the document, or the rows of two
// lines would mix.
void MoverLinea(db::Statement& s, const TLineasDocumento& d, int32_t antes, int32_t ahora) {
    const std::string lado = d.venta ? "'S'" : "'E'";
    std::vector<std::pair<std::string, bool>> propias;
    for (const TTablaLinea& t : kTablasLinea)
        if (!t.soloVenta || d.venta) propias.emplace_back(NombreTabla(t, d.venta), t.conLado);
    // The document's own references are in the table of its side; here NUM_LIN is the near end of
    // the link.
    propias.emplace_back(d.venta ? "REFERENCIASSALIDA" : "REFERENCIASENTRADA", true);
    for (const auto& [tabla, conLado] : propias) {
        Preparar(s, {"UPDATE " + tabla + " SET NUM_LIN=:AHORA WHERE " + (conLado ? "ES=" + lado + " AND " : "") +
                     "TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:ANTES"});
        VincularDocumento(s, d);
        s.ParamByName("ANTES").SetInteger(antes);
        s.ParamByName("AHORA").SetInteger(ahora);
        Ejecutar(s);
    }
    // Now the far end: a line of either side may point at this one, so both tables are searched
    // and ES_REF tells whether the target is a sale or a purchase.
    for (const char* tabla : {"REFERENCIASSALIDA", "REFERENCIASENTRADA"}) {
        Preparar(s, {std::string("UPDATE ") + tabla + " SET NUM_LIN_REF=:AHORA WHERE ES_REF=" + lado +
                     " AND TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ AND NUM_LIN_REF=:ANTES"});
        VincularDocumento(s, d);
        s.ParamByName("ANTES").SetInteger(antes);
        s.ParamByName("AHORA").SetInteger(ahora);
        Ejecutar(s);
    }
}

}  // namespace

// Deletes the stored lines whose number is not in `conservar`, with their dependent rows. An empty
// list adds no filter, so every line of the document goes. References are left to
// BorrarReferenciasAusentes.
void BorrarLineasAusentes(db::Statement& s, const TLineasDocumento& d, const std::vector<int32_t>& conservar) {
    constexpr size_t kMaxLista = 1500;
    std::string filtro;
    // The numbers are split into lists of at most 1500, joined by AND, which excludes the same
    // rows as one long list. Parameter names run on across the lists: with 1600 numbers the first
    // holds L0 to L1499 and the second L1500 to L1599.
    for (size_t inicio = 0; inicio < conservar.size(); inicio += kMaxLista) {
        filtro += " AND NUM_LIN NOT IN (";
        for (size_t i = inicio; i < std::min(conservar.size(), inicio + kMaxLista); ++i)
            filtro += (i == inicio ? ":L" : ", :L") + std::to_string(i);
        filtro += ")";
    }
    for (const TTablaLinea& t : kTablasLinea) {
        if (t.soloVenta && !d.venta) continue;
        Preparar(s, {"DELETE FROM " + NombreTabla(t, d.venta) + " WHERE " +
                     (t.conLado ? std::string(d.venta ? "ES='S' AND " : "ES='E' AND ") : std::string()) +
                     "TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_" + filtro});
        VincularDocumento(s, d);
        for (size_t i = 0; i < conservar.size(); ++i) s.ParamByName("L" + std::to_string(i)).SetInteger(conservar[i]);
        Ejecutar(s);
    }
}

void BorrarReferenciasAusentes(db::Statement& s, const TLineasDocumento& d, const std::vector<int32_t>& conservar) {
    // The stored numbers are read first: a save that removes no line
    // deletes nothing (the reference tables have no index on these
    // columns).
    const std::set<int32_t> conservadas(conservar.begin(), conservar.end());
    std::vector<int32_t> ausentes;
    {
        // Reads on the statement's own transaction, so it sees what this save has already written.
        // The block ends the query before the deletes begin.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        Preparar(q, {std::string("SELECT NUM_LIN FROM ") + (d.venta ? "LINEASALIDA" : "LINEAENTRADA") +
                     " WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_"});
        q.ParamByName("TIPO_").SetInteger(d.tipo);
        q.ParamByName("SERIE_").SetInteger(d.serie);
        q.ParamByName("NUMERO_").SetInteger(d.numero);
        for (q.Open(); !q.Eof(); q.Next()) {
            const int32_t n = q.Fields(0).AsInteger();
            if (!conservadas.count(n)) ausentes.push_back(n);
        }
        q.Close();
    }
    const std::string lado = d.venta ? "'S'" : "'E'";
    const std::string propia = d.venta ? "REFERENCIASSALIDA" : "REFERENCIASENTRADA";
    // The first statement removes the line's own references; the other two remove those pointing
    // at it from sales and from purchases. They share parameter names, so the loop below binds
    // them alike.
    const std::string sentencias[] = {
        "DELETE FROM " + propia + " WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN",
        "DELETE FROM REFERENCIASSALIDA WHERE ES_REF=" + lado +
            " AND TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ AND NUM_LIN_REF=:NUM_LIN",
        "DELETE FROM REFERENCIASENTRADA WHERE ES_REF=" + lado +
            " AND TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ AND NUM_LIN_REF=:NUM_LIN"};
    for (int32_t n : ausentes) {
        for (const std::string& sql : sentencias) {
            Preparar(s, {sql});
            VincularDocumento(s, d);
            s.ParamByName("NUM_LIN").SetInteger(n);
            Ejecutar(s);
        }
    }
}

// Whether the stored header is marked as having moved stock. No value means that the document is
// not stored, which callers must tell apart from false, a stored header with another mark.
std::optional<bool> StockAplicado(db::Query& q, const TLineasDocumento& d) {
    Preparar(q, {std::string("SELECT STOCK FROM ") + (d.venta ? "SALIDAALMACEN WHERE NUMEROSALIDA_" : "ENTRADAALMACEN WHERE NUMEROENTRADA_") +
                 " =:NUMERO_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
    VincularDocumento(q, d);
    q.Open();
    std::optional<bool> aplicado;
    if (!q.Eof()) aplicado = q.FieldByName("STOCK").AsString() == "S";
    q.Close();
    return aplicado;
}

// `numeros[i]` is the number under which the line now at position i is stored, negative when it
// has no row. Moves the stored rows to their positions and tells which lines have one; the others
// are still to be inserted. {2, 0, -1, 0} moves 2 to 0 and 0 to 1 and returns true, true, false,
// false: a repeated number belongs to the first line that names it. Stored rows not listed must
// already be gone, or a move could land on them.
std::vector<bool> OrdenarLineas(db::Statement& s, const TLineasDocumento& d, const std::vector<int32_t>& numeros) {
    // First out of the way (negative numbers), then into place, so that a
    // reordered list never takes a number still in use.
    std::set<int32_t> tomadas;
    std::vector<bool> guardadas(numeros.size(), false);
    std::vector<std::pair<int32_t, int32_t>> movimientos;
    for (size_t i = 0; i < numeros.size(); ++i) {
        const int32_t antes = numeros[i];
        if (antes < 0 || !tomadas.insert(antes).second) continue;
        guardadas[i] = true;
        // A line already in its place costs no statements.
        if (antes != static_cast<int32_t>(i)) movimientos.emplace_back(antes, static_cast<int32_t>(i));
    }
    // The passing number is derived from the target: 0 waits at -2 and 1 at -3. Targets differ, so
    // passing numbers do too, and -1 is not used.
    for (const auto& [antes, ahora] : movimientos) MoverLinea(s, d, antes, -2 - ahora);
    for (const auto& [antes, ahora] : movimientos) MoverLinea(s, d, -2 - ahora, ahora);
    return guardadas;
}

// Takes the rows hanging from a document to another series and number; the kind stays. The header
// row is not among them, so the caller renumbers it. The new key must have no rows of its own, or
// those of two documents would mix.
void MoverNumeracion(db::Statement& s, const TLineasDocumento& antes, int32_t serie, int32_t numero) {
    // How one table names a document: the columns with its kind, series and number, and a further
    // condition, empty when those three are enough.
    struct TClave {
        std::string tabla, tipo, serie, numero, condicion;
    };
    const std::string lado = antes.venta ? "'S'" : "'E'";
    std::vector<TClave> claves;
    if (antes.venta)
        claves = {{"LINEASALIDA", "TIPO_", "SERIE_", "NUMERO_", ""},
                  {"VAL_PROP_LIN_SAL", "TIPO_", "SERIE_", "NUMERO_", ""},
                  {"FACE_AMP_LIN_FAC", "TIPO_", "SERIE_", "NUMERO_", ""},
                  {"REFERENCIASSALIDA", "TIPO_", "SERIE_", "NUMERO_", ""},
                  {"VTOANTICOBRO", "TIPO_", "SERIE_", "NUMEROSALIDA_", ""},
                  {"ORDEN_REPARACION", "TIPO_ALB_", "SERIE_ALB_", "NUMERO_ALB_", ""}};
    else
        claves = {{"LINEAENTRADA", "TIPO_", "SERIE_", "NUMERO_", ""},
                  {"VAL_PROP_LIN_ENT", "TIPO_", "SERIE_", "NUMERO_", ""},
                  {"REFERENCIASENTRADA", "TIPO_", "SERIE_", "NUMERO_", ""},
                  {"VTOANTIPAGO", "TIPO_", "SERIE_", "NUMEROENTRADA_", ""}};
    // Rows of both sides share these tables: the side names the document.
    claves.push_back({"INTST_DECLARACION", "TIPO_", "SERIE_", "NUMERO_", "ES=" + lado});
    // The reference tables come again, now by the columns of the document referred to, so that
    // links held by other documents follow the move. The due date references are likewise moved by
    // each of their two ends.
    claves.push_back({"REFERENCIASSALIDA", "TIPO_REF", "SERIE_REF", "NUMERO_REF", "ES_REF=" + lado});
    claves.push_back({"REFERENCIASENTRADA", "TIPO_REF", "SERIE_REF", "NUMERO_REF", "ES_REF=" + lado});
    claves.push_back({"REFERENCIASVTO", "TIPODOC_", "SERIE_", "NUMERODOC_", "ES=" + lado});
    claves.push_back({"REFERENCIASVTO", "TIPO_REF", "SERIE_REF", "NUMDOC_REF", "ES=" + lado});
    for (const TClave& c : claves) {
        // The same columns are set and searched, hence separate parameter names for the new and
        // the old values.
        Preparar(s, {"UPDATE " + c.tabla + " SET " + c.serie + "=:NUEVA_SERIE, " + c.numero + "=:NUEVO_NUMERO",
                     "WHERE " + c.tipo + "=:TIPO_ AND " + c.serie + "=:SERIE_ AND " + c.numero + "=:NUMERO_" +
                         (c.condicion.empty() ? "" : " AND " + c.condicion)});
        VincularDocumento(s, antes);
        s.ParamByName("NUEVA_SERIE").SetInteger(serie);
        s.ParamByName("NUEVO_NUMERO").SetInteger(numero);
        Ejecutar(s);
    }
}

// What each line of a stored note serves of order lines (TIPO_ 9) on its own side, one entry per
// reference. The quantity is CANT_SERVIDA when positive, otherwise CANTIDAD: a returned line of -1
// therefore counts -1. Read it before the save touches the lines or their references, since it
// joins both.
std::vector<TServidoLinea> ServidoGuardado(db::Query& q, const TLineasDocumento& nota) {
    const std::string lado = nota.venta ? "'S'" : "'E'";
    Preparar(q, {std::string("SELECT R.NUM_LIN, R.SERIE_REF, R.NUMERO_REF, R.NUM_LIN_REF, ") +
                     "CASE WHEN L.CANT_SERVIDA > 0 THEN L.CANT_SERVIDA ELSE L.CANTIDAD END AS SIRVE",
                 std::string("FROM ") + (nota.venta ? "REFERENCIASSALIDA R JOIN LINEASALIDA L" : "REFERENCIASENTRADA R JOIN LINEAENTRADA L") +
                     " ON L.TIPO_=R.TIPO_ AND L.SERIE_=R.SERIE_ AND L.NUMERO_=R.NUMERO_ AND L.NUM_LIN=R.NUM_LIN",
                 "WHERE R.TIPO_=:TIPO_ AND R.SERIE_=:SERIE_ AND R.NUMERO_=:NUMERO_ AND R.TIPO_REF=9 AND R.ES=" + lado +
                     " AND R.ES_REF=" + lado});
    VincularDocumento(q, nota);
    std::vector<TServidoLinea> servido;
    for (q.Open(); !q.Eof(); q.Next())
        servido.push_back({q.FieldByName("NUM_LIN").AsInteger(), q.FieldByName("SERIE_REF").AsInteger(),
                           q.FieldByName("NUMERO_REF").AsInteger(), q.FieldByName("NUM_LIN_REF").AsInteger(),
                           q.FieldByName("SIRVE").AsFloat()});
    q.Close();
    return servido;
}

// Corrects the orders after a note's quantities change. `antes` holds the links as ServidoGuardado
// read them and `ahora` the new quantity by line number, so its keys must follow the numbering of
// `antes`. A line missing from `ahora` serves nothing any more: 5 before and 3 now take 2 off the
// order line, and a removed line takes off 5. Links absent from `antes` are not counted here.
void AjustarServido(db::Statement& s, bool venta, const std::vector<TServidoLinea>& antes,
                    const std::map<int32_t, double>& ahora) {
    // Keyed by order line and summed, since several lines of the note may serve the same one.
    std::map<std::tuple<int32_t, int32_t, int32_t>, double> cambios;
    for (const TServidoLinea& a : antes) {
        const auto it = ahora.find(a.numLin);
        const double diferencia = (it == ahora.end() ? 0 : it->second) - a.cantidad;
        // Differences within 1e-9 are floating-point noise and would only cause needless updates.
        if (std::abs(diferencia) > 1e-9) cambios[{a.serieRef, a.numeroRef, a.numLinRef}] += diferencia;
    }
    const std::string lineas = venta ? "LINEASALIDA" : "LINEAENTRADA";
    std::set<std::pair<int32_t, int32_t>> pedidos;
    // The quantity is updated first and the state in a second statement, which has to read the new
    // quantity. With 10 ordered, 0 served gives state 0, 10 gives 1 and 4 gives 2.
    for (const auto& [linea, cantidad] : cambios) {
        const auto& [serie, numero, numLin] = linea;
        // The state is that of the served quantity against the ordered one,
        // by magnitude: a returned line of -1 is served by -1.
        for (const std::string& sql :
             {"UPDATE " + lineas + " SET CANT_SERVIDA=CANT_SERVIDA+:CANTIDAD",
              "UPDATE " + lineas + " SET SERVIDO=CASE WHEN ABS(CANT_SERVIDA) < 0.0000001 THEN 0 WHEN ABS(CANT_SERVIDA) "
                                   ">= ABS(CASE WHEN CANT_PEDIDA > 0 THEN CANT_PEDIDA ELSE CANTIDAD END) - 0.0000001 THEN "
                                   "1 ELSE 2 END"}) {
            Preparar(s, {sql, "WHERE TIPO_=9 AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
            // The colon matters in the search: the second statement mentions the column CANTIDAD
            // but has no such parameter, and binding it there would be an error.
            if (sql.find(":CANTIDAD") != std::string::npos) s.ParamByName("CANTIDAD").SetFloat(cantidad);
            s.ParamByName("SERIE_").SetInteger(serie);
            s.ParamByName("NUMERO_").SetInteger(numero);
            s.ParamByName("NUM_LIN").SetInteger(numLin);
            Ejecutar(s);
        }
        // Collected in a set so that each order's header is worked out once, after all its lines
        // are final.
        pedidos.insert({serie, numero});
    }
    // The header's state follows from its lines: 1 when all are 1, 0 when all are 0, otherwise 2.
    // Lines with 1 and 0 thus leave the order at 2, partly served.
    for (const auto& [serie, numero] : pedidos) {
        Preparar(s, {std::string("UPDATE ") + (venta ? "SALIDAALMACEN" : "ENTRADAALMACEN") +
                         " SET SERVIDO=COALESCE((SELECT CASE WHEN MIN(L.SERVIDO)=1 AND MAX(L.SERVIDO)=1 THEN 1 WHEN "
                         "MAX(L.SERVIDO)=0 THEN 0 ELSE 2 END FROM " + lineas +
                         " L WHERE L.TIPO_=9 AND L.SERIE_=:SERIE_ AND L.NUMERO_=:NUMERO_), 0)",
                     std::string("WHERE TIPO_=9 AND SERIE_=:SERIE_ AND ") +
                         (venta ? "NUMEROSALIDA_" : "NUMEROENTRADA_") + "=:NUMERO_"});
        s.ParamByName("SERIE_").SetInteger(serie);
        s.ParamByName("NUMERO_").SetInteger(numero);
        Ejecutar(s);
    }
}

// The origins of each stored line, by line number. For an order (9) the notes that served it (10)
// are left out by the comparison of kinds. A line without origins has no entry, a shape that
// OrigenesSabidos and SinVacios reproduce.
std::map<int32_t, std::set<TOrigenLinea>> OrigenesGuardados(db::Query& q, const TLineasDocumento& d) {
    // A document of an earlier kind (a quote for an order, an order or a
    // quote for a note) is one the line was made from.
    Preparar(q, {std::string("SELECT NUM_LIN, ES_REF, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF FROM ") +
                 (d.venta ? "REFERENCIASSALIDA WHERE ES='S'" : "REFERENCIASENTRADA WHERE ES='E'") +
                 " AND TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND TIPO_REF<:TIPO_"});
    VincularDocumento(q, d);
    std::map<int32_t, std::set<TOrigenLinea>> origenes;
    for (q.Open(); !q.Eof(); q.Next())
        origenes[q.FieldByName("NUM_LIN").AsInteger()].insert(
            {q.FieldByName("ES_REF").AsString(), q.FieldByName("TIPO_REF").AsInteger(),
             q.FieldByName("SERIE_REF").AsInteger(), q.FieldByName("NUMERO_REF").AsInteger(),
             q.FieldByName("NUM_LIN_REF").AsInteger()});
    q.Close();
    return origenes;
}

// Fills in the origins of the lines that have a stored row, taking them from `conocidos` when
// given and from the database otherwise. `guardadas` maps each line to its row's number. Other
// fields of the records are left alone.
void LeerOrigenes(db::Query& q, const TLineasDocumento& d, const std::map<const TLineaAlmacen*, int32_t>& guardadas,
                  std::map<const TLineaAlmacen*, THuellaFila>& huellas, const TOrigenesFilas* conocidos) {
    if (guardadas.empty()) return;
    const auto origenes = conocidos ? *conocidos : OrigenesGuardados(q, d);
    for (const auto& [l, fila] : guardadas) {
        const auto o = origenes.find(fila);
        // A line without references gets an empty set, which also clears origins recorded earlier.
        huellas[l].origenes = o == origenes.end() ? std::set<TOrigenLinea>() : o->second;
    }
}

// The reverse of LeerOrigenes: from the records kept per line back to origins by row number,
// without a query. Lines with no origins are left out, as in OrigenesGuardados, so the two results
// can be compared directly.
TOrigenesFilas OrigenesSabidos(const std::map<const TLineaAlmacen*, int32_t>& guardadas,
                               const std::map<const TLineaAlmacen*, THuellaFila>& huellas) {
    TOrigenesFilas origenes;
    for (const auto& [l, fila] : guardadas) {
        const auto h = huellas.find(l);
        if (h != huellas.end() && !h->second.origenes.empty()) origenes[fila] = h->second.origenes;
    }
    return origenes;
}

namespace {

// Text for that many null columns. It must match what Devueltos writes for a null field, or
// written and read records would differ.
std::string Nulos(int campos) {
    std::string texto;
    for (int i = 0; i < campos; ++i) texto += "\x01\x02";
    return texto;
}

// The rows as one text, in an order of their own: the record compares the
// set of rows, whatever order the server gives them in or the collation of
// their columns would sort them by (each row holds its line's number and
// property, so no two rows of a document are alike).
std::string Juntar(std::vector<std::string> filas) {
    std::sort(filas.begin(), filas.end());
    std::string texto;
    for (const std::string& f : filas) texto += f + '\n';
    return texto;
}

}  // namespace

// For a statement with a RETURNING clause. The values have to be read before Close; when no row is
// affected, `devuelto` keeps its former content.
int EjecutarDevolviendo(db::Statement& s, std::string& devuelto) {
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    if (filas > 0) devuelto = Devueltos(s, s.FieldCount());
    s.Close();
    return filas;
}

// Builds, from what a save wrote, the text EstadoGuardado would read back, sparing that query. It
// imitates the outer joins: two lines, one with two values and one with none, give three rows. The
// pieces must hold the same columns in the same order as that query, encoded as in Devueltos.
std::string EstadoEscrito(const std::string& cabecera, const std::vector<TLineaEscrita>& lineas) {
    std::vector<std::string> filas;
    // A document without lines still gives one row, with the line and value columns null.
    if (lineas.empty()) filas.push_back(cabecera + Nulos(kCamposLinea + kCamposValor));
    for (const TLineaEscrita& l : lineas) {
        if (l.valores.empty()) filas.push_back(cabecera + l.linea + Nulos(kCamposValor));
        for (const std::string& v : l.valores) filas.push_back(cabecera + l.linea + v);
    }
    return Juntar(std::move(filas));
}

// The document's stored rows as one text, to compare with a text taken earlier. It is empty when
// the header is not stored.
std::string EstadoGuardado(db::Query& q, const TLineasDocumento& d) {
    // One read by the document's key: the header's columns a save of the
    // document writes and nothing else of this system does (its stock mark,
    // served states and synchronised flag are written by other steps), each
    // line's article, quantity and price, and its lot and variant rows.
    const std::string h = d.venta ? "SALIDAALMACEN" : "ENTRADAALMACEN";
    const std::string numero = d.venta ? "NUMEROSALIDA_" : "NUMEROENTRADA_";
    const std::string l = d.venta ? "LINEASALIDA" : "LINEAENTRADA";
    const std::string v = d.venta ? "VAL_PROP_LIN_SAL" : "VAL_PROP_LIN_ENT";
    // The order of these columns is part of the record: the header ones are repeated in
    // DevolverCabecera, and the line and value ones must agree with the counts EstadoEscrito uses
    // for nulls.
    Preparar(q, {std::string("SELECT ") + (d.venta ? "H.CLIENTE_" : "H.PROVEEDOR_") +
                     ", H.ALMACEN_, H.FECHA, H.FORMAPAGO_, H.TOTAL, H.REFERENCIA, L.NUM_LIN, L.ARTICULO_, L.CANTIDAD, "
                     "L.PRECIO, V.PROPIEDAD_, V.DESGLOSE_, V.ARTICULO_ AS ARTICULO_V, V.VALOR_, V.VALOR_LIN",
                 "FROM " + h + " H LEFT OUTER JOIN " + l + " L ON L.TIPO_=H.TIPO_ AND L.SERIE_=H.SERIE_ AND L.NUMERO_=H." +
                     numero,
                 "LEFT OUTER JOIN " + v + " V ON V.TIPO_=L.TIPO_ AND V.SERIE_=L.SERIE_ AND V.NUMERO_=L.NUMERO_ AND "
                                          "V.NUM_LIN=L.NUM_LIN",
                 "WHERE H.TIPO_=:TIPO_ AND H.SERIE_=:SERIE_ AND H." + numero + "=:NUMERO_"});
    VincularDocumento(q, d);
    std::vector<std::string> filas;
    for (q.Open(); !q.Eof(); q.Next()) filas.push_back(Devueltos(q, q.FieldCount()));
    q.Close();
    return Juntar(std::move(filas));
}

// Clause to append to the statement that writes the header, giving back the header columns of
// EstadoGuardado in the same order. The count of lines already stored under that number follows
// them and is not part of the record. It reuses the statement's own parameters, so those must be
// named TIPO_, SERIE_ and the side's number column.
std::string DevolverCabecera(bool venta) {
    const std::string numero = venta ? "NUMEROSALIDA_" : "NUMEROENTRADA_";
    return std::string(" RETURNING ") + (venta ? "CLIENTE_" : "PROVEEDOR_") +
           ", ALMACEN_, FECHA, FORMAPAGO_, TOTAL, REFERENCIA, (SELECT COUNT(*) FROM " +
           (venta ? "LINEASALIDA" : "LINEAENTRADA") + " P WHERE P.TIPO_=:TIPO_ AND P.SERIE_=:SERIE_ AND P.NUMERO_=:" +
           numero + ") AS LINEAS_PREVIAS";
}

// Ends each field with \x02, so "AB", "C" and "A", "BC" stay different, and writes null as \x01 to
// tell it from an empty text. A `campos` beyond the fields available is cut to them.
std::string Devueltos(db::Command& c, int campos) {
    std::string texto;
    for (int i = 0; i < campos && i < c.FieldCount(); ++i) {
        db::Field& f = c.Fields(i);
        texto += f.IsNull() ? std::string("\x01") : f.AsString();
        texto += '\x02';
    }
    return texto;
}

std::string DocumentoCambiado(const std::string& documento) {
    return "No se puede guardar " + documento +
           ": otro usuario o programa lo ha cambiado desde que se abrió. Vuelva a abrirlo.";
}

// Stores a link between two lines as two rows, one seen from each end, so either document finds it
// by its own key.
void InsertarEnlace(db::Statement& s, const TLineasDocumento& d, int32_t numLin, const TOrigenLinea& otra) {
    const std::string es = d.venta ? "S" : "E";
    const auto& [esRef, tipoRef, serieRef, numeroRef, numLinRef] = otra;
    // Each pair is the owning end followed by the end it refers to; the second pair is the first
    // one swapped.
    const std::tuple<std::string, int32_t, int32_t, int32_t, int32_t> lados[2][2] = {
        {{es, d.tipo, d.serie, d.numero, numLin}, {esRef, tipoRef, serieRef, numeroRef, numLinRef}},
        {{esRef, tipoRef, serieRef, numeroRef, numLinRef}, {es, d.tipo, d.serie, d.numero, numLin}}};
    for (const auto& [de, a] : lados) {
        // The owning end picks the table: a link between two sales puts both rows in
        // REFERENCIASSALIDA, one between a sale and a purchase puts one in each table.
        Preparar(s, {std::string("INSERT INTO ") + (std::get<0>(de) == "S" ? "REFERENCIASSALIDA" : "REFERENCIASENTRADA") +
                         " (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, NUM_LIN, ES, ES_REF)",
                     "VALUES (:TIPO_REF, :SERIE_REF, :NUMERO_REF, :NUM_LIN_REF, :TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, "
                     ":ES, :ES_REF)"});
        s.ParamByName("TIPO_REF").SetInteger(std::get<1>(a));
        s.ParamByName("SERIE_REF").SetInteger(std::get<2>(a));
        s.ParamByName("NUMERO_REF").SetInteger(std::get<3>(a));
        s.ParamByName("NUM_LIN_REF").SetInteger(std::get<4>(a));
        s.ParamByName("TIPO_").SetInteger(std::get<1>(de));
        s.ParamByName("SERIE_").SetInteger(std::get<2>(de));
        s.ParamByName("NUMERO_").SetInteger(std::get<3>(de));
        s.ParamByName("NUM_LIN").SetInteger(std::get<4>(de));
        s.ParamByName("ES").SetString(std::get<0>(de));
        s.ParamByName("ES_REF").SetString(std::get<0>(a));
        Ejecutar(s);
    }
}

// Works on its own copy. The loop continues from the iterator that erase returns, as the erased
// one is no longer valid.
TOrigenesFilas SinVacios(TOrigenesFilas origenes) {
    for (auto it = origenes.begin(); it != origenes.end();) it = it->second.empty() ? origenes.erase(it) : std::next(it);
    return origenes;
}

// Served quantity and served state of each stored line, by line number; a document without lines
// gives an empty map.
std::map<int32_t, std::pair<double, int32_t>> ServidoLineas(db::Query& q, const TLineasDocumento& d) {
    Preparar(q, {std::string("SELECT NUM_LIN, CANT_SERVIDA, SERVIDO FROM ") + (d.venta ? "LINEASALIDA" : "LINEAENTRADA") +
                 " WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_"});
    VincularDocumento(q, d);
    std::map<int32_t, std::pair<double, int32_t>> servido;
    for (q.Open(); !q.Eof(); q.Next())
        servido[q.FieldByName("NUM_LIN").AsInteger()] = {q.FieldByName("CANT_SERVIDA").AsFloat(),
                                                         q.FieldByName("SERVIDO").AsInteger()};
    q.Close();
    return servido;
}

}  // namespace Usentencias
