/*
 * Gives business objects generic handling of one table with one key column: moving through an
 * assigned data set, checking, loading and deleting by key, and finding a free code. The SQL is
 * built from FTabla and FCamposClave and the key passes through the virtual GetClave and SetClave,
 * so a derived class must supply all four. Navigation raises when there is no data set. Existe,
 * Cargar and Eliminar catch standard exceptions, report them and return false or 0, whereas the
 * code searches let errors reach the caller.
 */
#include "business/core/ObjetoGestion.h"

#include <time.h>

#include <algorithm>
#include <atomic>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"

namespace {

// Removes blanks at both ends but no tabs or other control characters; a text of blanks alone
// becomes empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// An optional sign and decimal digits within the signed 32-bit range; "-1"
// is taken as "no code" rather than as a number.
bool EsEntero(const std::string& s) {
    if (s == "-1") return false;
    if (s.empty()) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    // The loop has checked the characters, so this call settles the range: 2147483648 is all
    // digits but does not fit, and is therefore treated as text.
    return rtl::TryStrToInt(s).has_value();
}

// Zeros go between the sign and the digits: 7 at width 3 gives "007" and -7 gives "-007". A longer
// number is not cut, so 1000 at width 3 stays "1000".
std::string Rellenar(int64_t n, size_t ancho) {
    std::string t = std::to_string(n);
    bool neg = !t.empty() && t[0] == '-';
    std::string digits = neg ? t.substr(1) : t;
    if (digits.size() < ancho) digits.insert(0, ancho - digits.size(), '0');
    return neg ? "-" + digits : digits;
}

// Leaves a sign out of the count, which makes the result usable as a width for Rellenar.
size_t Digitos(const std::string& s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

db::Query& Preparada(db::Query& q) {
    if (!q.Prepared()) q.Prepare();
    return q;
}

// What the walks for a first free code cost (CosteBusquedaCodigosLibres).
std::atomic<uint64_t> busquedasCodigoLibre{0};
std::atomic<uint64_t> cpuCodigoLibreNs{0};

// Processor time of the calling thread, so time spent waiting does not count. A reading means
// something as a difference from an earlier one on the same thread.
uint64_t CpuHiloNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace

void TObjetoGestion::ReportarError(const std::string& texto, const std::string& detalle) const {
    rtl::CurrentReporter().Error("Error", texto, detalle);
}

// ---------------------------------------------------------------- navigation

static db::Query& Navegacion(db::Query* ds) {
    if (!ds) throw rtl::Exception("No hay un conjunto de datos de navegación asignado");
    return *ds;
}

void TObjetoGestion::Localizar() {
    Navegacion(FDataSet).Locate(FCamposClave, rtl::Variant(GetClave().AsString()));
}

// Reads the whole first row into the object, unlike Primero, which takes the key alone.
bool TObjetoGestion::BuscarPrimero() {
    db::Query& ds = Navegacion(FDataSet);
    ds.First();
    if (ds.IsEmpty()) return false;
    LeerDeDataSet(ds);
    return true;
}

bool TObjetoGestion::Siguiente() {
    db::Query& ds = Navegacion(FDataSet);
    // The step starts from the object's own key and not from wherever the data set stands, since
    // other code may have moved its cursor. Afterwards just the key is handed over; the caller
    // loads the rest if it needs it.
    Localizar();
    ds.Next();
    SetClave(rtl::Variant(ds.FieldByName(FCamposClave).AsString()));
    return true;
}

bool TObjetoGestion::Anterior() {
    db::Query& ds = Navegacion(FDataSet);
    Localizar();
    ds.Prior();
    SetClave(rtl::Variant(ds.FieldByName(FCamposClave).AsString()));
    return true;
}

bool TObjetoGestion::Primero() {
    db::Query& ds = Navegacion(FDataSet);
    if (ds.IsEmpty()) return false;
    ds.First();
    SetClave(rtl::Variant(ds.FieldByName(FCamposClave).AsString()));
    return true;
}

bool TObjetoGestion::Ultimo() {
    db::Query& ds = Navegacion(FDataSet);
    if (ds.IsEmpty()) return false;
    ds.Last();
    SetClave(rtl::Variant(ds.FieldByName(FCamposClave).AsString()));
    return true;
}

// ------------------------------------------------------- existence, load, delete

bool TObjetoGestion::Existe(db::Query& q) {
    try {
        q.Close();
        q.SQL().Clear();
        // Identifiers cannot be bound as parameters, so they are joined into the text. This works
        // for a single key column; a key list with semicolons does not form a valid statement, and
        // such a class needs its own version.
        q.SQL().Add("SELECT " + FCamposClave + " FROM " + FTabla + " WHERE " + FCamposClave + " = :codigo");
        q.ParamByName("codigo").SetString(GetClave().AsString());
        if (FLecturaReferencia)
            Preparada(q).OpenReference();
        else
            Preparada(q).Open();
        bool found = !q.IsEmpty();
        if (found) {
            q.First();
            // The key is taken back as the table stores it, which can differ from the text
            // searched for, for instance in trailing blanks that the SQL comparison ignores.
            SetClave(q.Fields(0).AsVariant());
        }
        q.Close();
        return found;
    } catch (const std::exception& e) {
        q.Close();
        ReportarError("Existe - " + FCaption + "\n\n", e.what());
        // A failed query gives the same false as a missing key; the report is what tells them
        // apart.
        return false;
    }
}

int TObjetoGestion::Cargar(db::Query& q) {
    try {
        q.Close();
        q.SQL().Clear();
        q.SQL().Add("SELECT * FROM " + FTabla + " WHERE " + FCamposClave + " = :codigo");
        q.ParamByName("codigo").SetString(GetClave().AsString());
        if (FLecturaReferencia)
            Preparada(q).OpenReference();
        else
            Preparada(q).Open();
        int rows = q.RecordCount();
        if (rows > 0) {
            q.First();
            LeerDeDataSet(q);
            // The object now mirrors a stored row, so it counts as neither new nor modified.
            // Without a row, fields and flags stay as they were.
            SetNuevo(false);
            SetModificado(false);
        }
        q.Close();
        return rows;
    } catch (const std::exception& e) {
        q.Close();
        ReportarError("Consulta - " + FCaption + "\n\n", e.what());
        return 0;
    }
}

int TObjetoGestion::Eliminar(db::Statement& s) {
    try {
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("DELETE FROM " + FTabla + " WHERE " + FCamposClave + " = :codigo");
        s.ParamByName("codigo").SetString(GetClave().AsString());
        if (!s.Prepared()) s.Prepare();
        s.ExecQuery();
        int rows = static_cast<int>(s.RowsAffected());
        s.Close();
        // Reached once the delete has run without error, even if it matched no row; the returned
        // count shows that. After an exception the flags keep their values.
        SetNuevo(false);
        SetModificado(false);
        SetCargado(false);
        return rows;
    } catch (const std::exception& e) {
        s.Close();
        ReportarError("Eliminar - " + FCaption + "\n\n" + e.what(), e.what());
        return 0;
    }
}

int TObjetoGestion::Insertar(db::Statement&) { return 0; }
int TObjetoGestion::Actualizar(db::Statement&) { return 0; }
// These defaults suit a class without a key. The generic statements above bind GetClave, so they
// need an override to find anything.
rtl::Variant TObjetoGestion::GetClave() { return {}; }
void TObjetoGestion::SetClave(const rtl::Variant&) {}
std::string TObjetoGestion::TextoDescripcion() { return ""; }
std::string TObjetoGestion::TextoSecundario() { return ""; }

// ------------------------------------------------------------- next free code

rtl::Variant TObjetoGestion::SiguienteCodigo(db::Query& q) {
    // A composite key has no single next value, so the result is an empty variant.
    if (FCamposClave.find(';') != std::string::npos) return {};
    std::string tabla = FTabla, clave = FCamposClave;
    // Menus, packs and vouchers take their codes from the article code space.
    if (tabla == "MENU" || tabla == "PACK" || tabla == "BONO") {
        tabla = "ARTICULO";
        clave = "ARTICULO_";
    }
    // The numeric search looks for the lowest gap from 1 whatever the current key is; the text
    // search takes its pattern from the current key.
    return FCodigoNumerico ? SiguienteCodigoNumerico(q, tabla, clave) : SiguienteCodigoTexto(q, tabla, clave);
}

rtl::Variant TObjetoGestion::SiguienteCodigoNumerico(db::Query& q, const std::string& tabla,
                                                     const std::string& clave) {
    // With every code in use the search returns one past the upper bound, 2147483648, and the
    // limit brings that back into the signed 32-bit range.
    return rtl::Variant(std::min<int64_t>(PrimerCodigoNumericoLibre(q, tabla, clave, 1, 2147483647), 2147483647));
}

TObjetoGestion::CosteCodigosLibres TObjetoGestion::CosteBusquedaCodigosLibres() {
    // The two counters are loaded one after the other, so a search finishing in between can show
    // in one and not yet in the other.
    return {busquedasCodigoLibre.load(std::memory_order_relaxed), cpuCodigoLibreNs.load(std::memory_order_relaxed)};
}

// Finds the lowest unused number between `desde` and `hasta` in a block run by the server, which
// returns one row instead of all the codes. C is the number expected next: with 1, 2 and 4 stored
// and a start of 1 it moves to 2 and 3, then 4 > 3 leaves the loop and 3 is the answer. An empty
// range gives `desde`, a full one `hasta` + 1.
int64_t TObjetoGestion::PrimerCodigoNumericoLibre(db::Query& q, const std::string& tabla,
                                                  const std::string& clave, int64_t desde, int64_t hasta) {
    // The bounds are whole numbers written into the block: its :K and :C are
    // the block's own variables, not parameters.
    q.Close();
    q.SQL().Clear();
    q.SetParamCheck(false);
    const std::string d = std::to_string(desde), h = std::to_string(hasta);
    q.SQL().Add("EXECUTE BLOCK RETURNS (C BIGINT) AS DECLARE K BIGINT; BEGIN C = " + d + ";");
    q.SQL().Add("  FOR SELECT " + clave + " FROM " + tabla + " WHERE " + clave + " >= " + d + " AND " + clave +
                " <= " + h + " ORDER BY " + clave + " INTO :K DO");
    q.SQL().Add("  BEGIN IF (K > C) THEN LEAVE; C = K + 1; END");
    q.SQL().Add("  SUSPEND; END");
    const uint64_t inicio = CpuHiloNs();
    try {
        q.Open();
    } catch (...) {
        // The query belongs to the caller, whose next statement may use named parameters, so the
        // check is switched back on when Open fails too.
        q.SetParamCheck(true);
        throw;
    }
    q.SetParamCheck(true);
    // Both counters are updated after a successful Open, so failed searches enter neither the
    // number nor the time.
    busquedasCodigoLibre.fetch_add(1, std::memory_order_relaxed);
    cpuCodigoLibreNs.fetch_add(CpuHiloNs() - inicio, std::memory_order_relaxed);
    // No test for an empty result is needed: SUSPEND stands after the loop, so the block yields
    // exactly one row.
    const int64_t libre = q.Fields(0).AsLargeInt();
    q.Close();
    return libre;
}

// Continues the pattern of the current key. A key that is not an integer keeps its prefix and
// number width: from "AB07", with AB01, AB02 and AB04 stored, the result is "AB03". An empty or
// integer key goes to the plain number search further down.
rtl::Variant TObjetoGestion::SiguienteCodigoTexto(db::Query& q, const std::string& tabla,
                                                  const std::string& clave) {
    const size_t L = FLongitudCodigo;
    std::string C = Trim(GetClave().AsString());
    int intentos = 0;
    while (intentos < 4) {
        bool modoPrefijo = !C.empty() && !EsEntero(C);
        if (modoPrefijo) {
            // The prefix ends before the trailing run of digits: "A1B07" splits into "A1B" and a
            // width of 2, and "AB" has a width of 0.
            size_t finPrefijo = C.size();
            while (finPrefijo > 0 && C[finPrefijo - 1] >= '0' && C[finPrefijo - 1] <= '9') --finPrefijo;
            std::string P = C.substr(0, finPrefijo);
            size_t N = C.size();
            size_t W = N - P.size();
            if (P.size() >= L) {
                // The prefix leaves no room for a number: count plain numbers.
                C.clear();
                // No attempt is counted, and none is needed: with C empty the next pass takes the
                // number search, which returns.
                continue;
            }
            // The server cannot type bare parameters of SUBSTRING's bounds:
            // they are cast to INTEGER.
            q.Close();
            q.SQL().Clear();
            // Selects codes with the same prefix and total length whose remainder is all digits.
            // Because the lengths are equal, text order is also numeric order, which the walk
            // below relies on.
            q.SQL().Add("SELECT TRIM(" + clave + ") AS " + clave + " FROM " + tabla + " WHERE TRIM(" + clave +
                        ") LIKE :CODPREFIXLIKE AND CHAR_LENGTH(TRIM(" + clave + "))=:LENCOD AND SUBSTRING(TRIM(" +
                        clave + ") FROM CAST(:START AS INTEGER) FOR CAST(:COUNT AS INTEGER)) SIMILAR TO '[0-9]*' AND TRIM(" + clave +
                        ")>:CODPREFIX ORDER BY 1 ASC");
            q.ParamByName("CODPREFIXLIKE").SetString(P + "%");
            q.ParamByName("LENCOD").SetInteger(static_cast<int64_t>(N));
            // SUBSTRING counts from 1, so after the prefix "AB" the digits start at 3.
            q.ParamByName("START").SetInteger(static_cast<int64_t>(P.size() + 1));
            q.ParamByName("COUNT").SetInteger(static_cast<int64_t>(W));
            q.ParamByName("CODPREFIX").SetString(P);
            Preparada(q).Open();
            int64_t n = 1;
            std::string candidato = P + Rellenar(n, W);
            q.First();
            // Rows arrive in ascending order, so the first one above the candidate shows that the
            // candidate is not among them.
            while (!q.Eof() && Trim(q.Fields(0).AsString()) <= candidato) {
                ++n;
                candidato = P + Rellenar(n, W);
                q.Next();
            }
            q.Close();
            q.SQL().Clear();
            // The walk saw codes of length N, but the candidate can be longer: with A1 to A9 taken
            // it is "A10", and from "AB" it is "AB1". This query checks the candidate against the
            // whole table.
            q.SQL().Add("SELECT " + clave + " FROM " + tabla + " WHERE " + clave + " = :CODIGO");
            q.ParamByName("CODIGO").SetString(candidato);
            Preparada(q).Open();
            bool ocupado = !q.IsEmpty();
            q.Close();
            if (!ocupado) return rtl::Variant(candidato);
            // The occupied candidate becomes the new pattern. From "AB" with AB1 taken, the next
            // round works with width 1 and walks AB1, AB2 and so on to the first gap.
            C = candidato;
            ++intentos;
            continue;
        }

        // Number mode ends the search in one pass.
        std::string A = C.empty() ? "0" : C;
        // DECIMAL takes 1 to 18 digits. A class without a maximum length
        // (0) counts the codes that such a cast holds: a limit of 0 would
        // leave out every stored code and hand out one already taken.
        const size_t limite = L == 0 ? 18 : L;
        size_t precision = std::clamp<size_t>(limite, 1, 18);
        // The cast makes the comparison numeric; as text, "9" would come after "10".
        std::string cast = "CAST(" + clave + " AS DECIMAL(" + std::to_string(precision) + ",0))>:CODIGO";
        q.Close();
        q.SQL().Clear();
        q.SQL().Add("SELECT CAST(" + clave + " AS DOUBLE PRECISION) AS CODNUM, TRIM(" + clave + ") AS " + clave +
                    ", CHAR_LENGTH(TRIM(" + clave + ")) FROM " + tabla + " WHERE TRIM(" + clave +
                    ") SIMILAR TO '[0-9]*'");
        // Leading zeros mark a fixed width, so codes of the same length are compared as text:
        // "007" looks at three-digit codes above it and starts with "008".
        if (A.size() > 1 && A[0] == '0') {
            q.SQL().Add("AND CHAR_LENGTH(TRIM(" + clave + "))=:LENCOD AND TRIM(" + clave + ")>:CODIGO ORDER BY 1 ASC");
            q.ParamByName("LENCOD").SetInteger(static_cast<int64_t>(C.size()));
            q.ParamByName("CODIGO").SetString(C);
        } else if (A == "0") {
            // Without a starting code the search runs from 1 over codes that do not begin with
            // zero. With 1, 2 and 5 stored the result is "3".
            q.SQL().Add("AND TRIM(" + clave + ")<>'' AND SUBSTRING(TRIM(" + clave + ") FROM 1 FOR 1)<>'0' AND CHAR_LENGTH(TRIM(" +
                        clave + "))<=:LENCOD AND " + cast + " ORDER BY 1 ASC, 2 ASC");
            q.ParamByName("LENCOD").SetInteger(static_cast<int64_t>(limite));
            q.ParamByName("CODIGO").SetFloat(0.0);
        } else {
            // Sorting by length before value keeps zero-padded twins out of the run. From 12 with
            // 13, 013 and 14 stored, the order is 13, 14, 013, and the result is "15"; by value
            // alone, 013 could come before 14 and stop the walk early.
            q.SQL().Add("AND TRIM(" + clave + ")<>'' AND CHAR_LENGTH(TRIM(" + clave + "))<=:LENCOD AND " + cast +
                        " ORDER BY 3 ASC, 1 ASC");
            q.ParamByName("LENCOD").SetInteger(static_cast<int64_t>(limite));
            q.ParamByName("CODIGO").SetFloat(static_cast<double>(rtl::StrToInt64(A)));
        }
        Preparada(q).Open();
        int64_t base = rtl::StrToInt64(A);
        // The width keeps the zeros of the starting code: "009" gives "010", while "999" grows to
        // "1000".
        size_t ancho = Digitos(A);
        int64_t k = 1;
        std::string candidato = Rellenar(base + k, ancho);
        q.First();
        while (!q.Eof()) {
            // The rows begin just above the starting number, so the first one that differs from
            // the candidate marks a gap. If there are no rows, the starting number plus one is
            // returned.
            if (Trim(q.FieldByName(clave).AsString()) != candidato) break;
            ++k;
            candidato = Rellenar(base + k, ancho);
            q.Next();
        }
        q.Close();
        return rtl::Variant(candidato);
    }
    // Four candidates in a row were already taken; the empty text tells the caller that no code
    // was found.
    return rtl::Variant(std::string());
}
