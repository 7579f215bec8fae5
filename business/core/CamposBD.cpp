/*
 * Moves single values between rows, parameters and fields under one set of rules, and asks the
 * Firebird system tables about columns. The readers look a column up first and touch the
 * destination when it exists, so one reader can serve queries with different select lists. The
 * catalogue functions replace the SQL of the query they are given and close it before returning.
 */
#include "business/core/CamposBD.h"

#include <algorithm>

namespace CamposBD {

bool LeerTexto(db::Command& ds, const std::string& columna, std::string& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsString();
    return true;
}

bool LeerEntero(db::Command& ds, const std::string& columna, int32_t& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsInteger();
    return true;
}

bool LeerEntero64(db::Command& ds, const std::string& columna, int64_t& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsLargeInt();
    return true;
}

bool LeerReal(db::Command& ds, const std::string& columna, double& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsFloat();
    return true;
}

bool LeerFecha(db::Command& ds, const std::string& columna, rtl::TDateTime& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    destino = f->AsDateTime();
    return true;
}

bool LeerSN(db::Command& ds, const std::string& columna, bool& destino) {
    db::Field* f = ds.FindField(columna);
    if (!f) return false;
    // Any text other than "S", lower-case "s" included, gives false; the return value still says
    // that the column was there.
    destino = f->AsString() == "S";
    return true;
}

void EnteroONulo(db::Param& p, int64_t valor) {
    if (valor == 0) p.SetNull();
    else p.SetInteger(valor);
}

void TextoONulo(db::Param& p, const std::string& valor) {
    if (valor.empty()) p.SetNull();
    else p.SetString(valor);
}

void FechaONulo(db::Param& p, rtl::TDateTime valor) {
    if (valor == 0) p.SetNull();
    else p.SetDateTime(valor);
}

std::string ColumnasSin(db::Query& q, const std::string& tabla, const std::string& alias,
                        const std::vector<std::string>& sinLeer) {
    q.Close();
    q.SQL().Clear();
    // The catalogue is compared by exact text, so `tabla` must be spelled as stored there, which
    // is upper case for names created without quotes. TRIM removes the padding of the fixed-width
    // name column, without which the search in `sinLeer` would fail.
    q.SQL().Add("SELECT TRIM(RDB$FIELD_NAME) AS NOMBRE FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :TABLA "
                "ORDER BY RDB$FIELD_POSITION");
    q.ParamByName("TABLA").SetString(tabla);
    q.OpenReference();
    std::string lista;
    for (q.First(); !q.Eof(); q.Next()) {
        const std::string nombre = q.FieldByName("NOMBRE").AsString();
        std::string citado = "\"";
        // Inside a quoted identifier a quote is written twice: A"B becomes "A""B".
        for (char c : nombre) citado += c == '"' ? std::string("\"\"") : std::string(1, c);
        citado += '"';
        if (!lista.empty()) lista += ", ";
        const bool omitir = std::find(sinLeer.begin(), sinLeer.end(), nombre) != sinLeer.end();
        // With alias T, columns X and Y and Y in `sinLeer`, the list is T."X", CAST(NULL AS BLOB
        // SUB_TYPE TEXT) AS "Y". The name and position of Y survive, so readers find it as an
        // empty column.
        lista += omitir ? "CAST(NULL AS BLOB SUB_TYPE TEXT) AS " + citado : alias + "." + citado;
    }
    q.Close();
    return lista.empty() ? alias + ".*" : lista;
}

std::string JuegoCaracteres(db::Query& q, const std::string& tabla, const std::string& columna) {
    q.Close();
    q.SQL().Clear();
    // The left join keeps columns that have no character set of their own; COALESCE then falls
    // back to the default in RDB$DATABASE, a single-row table that the cross join adds without
    // multiplying rows.
    q.SQL().Add("SELECT TRIM(COALESCE(CS.RDB$CHARACTER_SET_NAME, D.RDB$CHARACTER_SET_NAME)) AS JUEGO "
                "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
                "CROSS JOIN RDB$DATABASE D WHERE RF.RDB$RELATION_NAME = :TABLA AND RF.RDB$FIELD_NAME = :COLUMNA");
    q.ParamByName("TABLA").SetString(tabla);
    q.ParamByName("COLUMNA").SetString(columna);
    q.OpenReference();
    q.First();
    const std::string juego = q.Eof() ? std::string() : q.FieldByName("JUEGO").AsString();
    q.Close();
    return juego;
}

bool ClaveDuplicada(const db::Error& e) { return e.Code() == 335544665 || e.Code() == 335544349; }

}  // namespace CamposBD
