#pragma once
// Steps shared by the data module's look-ups (ConsultasEnlace.cpp,
// ConsultasERP.cpp); not for other units.
#include <initializer_list>
#include <string>

#include "platform/db/Query.h"

namespace ConsultasComun {

// Closes the query and replaces its statement by the lines given.
inline void Sentencia(db::Query& query, std::initializer_list<const char*> lineas) {
    query.Close();
    query.SQL().Clear();
    for (const char* linea : lineas) query.SQL().Add(linea);
}

// Opens the query on its first row; true when there is one.
inline bool Abrir(db::Query& query) {
    query.Open();
    query.First();
    return !query.IsEmpty();
}

// Opens a look-up of reference data (VAT types, countries, payment and
// shipping methods, settings) on its first row; true when there is one.
// During an order pass the rows may be those kept from the same look-up
// earlier in the pass (db::Query::OpenReference): only for tables that the
// pass never writes.
inline bool AbrirReferencia(db::Query& query) {
    query.OpenReference();
    query.First();
    return !query.IsEmpty();
}

// A column read as text; a CHAR column without the blanks that pad it to
// its width (codes are compared and stored without them).
inline std::string Texto(db::Field& campo) {
    std::string texto = campo.AsString();
    if (campo.DataType() == db::FieldType::Char) {
        const size_t fin = texto.find_last_not_of(' ');
        texto.erase(fin == std::string::npos ? 0 : fin + 1);
    }
    return texto;
}

// The first column of the first row as text, or "" without a row.
inline std::string PrimerTexto(db::Query& query) { return Abrir(query) ? Texto(query.Fields(0)) : std::string(); }
inline std::string PrimerTextoReferencia(db::Query& query) {
    return AbrirReferencia(query) ? Texto(query.Fields(0)) : std::string();
}

// The first column of the first row as an integer (NULL reads 0), or
// `sinFila` without a row.
inline int32_t PrimerEntero(db::Query& query, int32_t sinFila) {
    return Abrir(query) ? query.Fields(0).AsInteger() : sinFila;
}
inline int32_t PrimerEnteroReferencia(db::Query& query, int32_t sinFila) {
    return AbrirReferencia(query) ? query.Fields(0).AsInteger() : sinFila;
}

}  // namespace ConsultasComun
