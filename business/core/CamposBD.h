#pragma once
// Row reading and NULL binding rules shared by every business object:
// a row reader takes a column only when the row has it (names compared
// without regard to case) and leaves the field unchanged otherwise; a code
// of 0, an empty optional text and a date of 0 are written as NULL where the
// table asks for it; yes/no columns hold "S" or "N" and read as true only for
// the exact text "S".
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/Error.h"
#include "platform/db/Query.h"

namespace CamposBD {

// Each reader returns whether the column was there.
bool LeerTexto(db::Command& ds, const std::string& columna, std::string& destino);
bool LeerEntero(db::Command& ds, const std::string& columna, int32_t& destino);
bool LeerEntero64(db::Command& ds, const std::string& columna, int64_t& destino);
bool LeerReal(db::Command& ds, const std::string& columna, double& destino);
bool LeerFecha(db::Command& ds, const std::string& columna, rtl::TDateTime& destino);
bool LeerSN(db::Command& ds, const std::string& columna, bool& destino);

inline const char* SN(bool valor) { return valor ? "S" : "N"; }

void EnteroONulo(db::Param& p, int64_t valor);             // 0 -> NULL
void TextoONulo(db::Param& p, const std::string& valor);   // "" -> NULL
void FechaONulo(db::Param& p, rtl::TDateTime valor);       // 0 -> NULL

// The columns of `tabla`, as a select list for the alias `alias` that reads
// as "alias.*" would (the table's columns, in its order, under their own
// names), but with each column of `sinLeer` (text blobs whose value the
// caller already holds) given as a NULL text blob of the same name in its
// place. Every text blob value read makes the engine convert it to the
// connection's character set, some fifty system calls even for an empty
// one. The list is read from the catalogue with `q` (a reference read,
// kept while the database's metadata stays as it was); `q` is left closed.
// An unknown table gives "alias.*".
std::string ColumnasSin(db::Query& q, const std::string& tabla, const std::string& alias,
                        const std::vector<std::string>& sinLeer);

// The character set of a text column of `tabla` as the database declares
// it ("WIN1252", "UTF8"...; the database's default for a column that names
// none); "" for an unknown column. A reference read with `q`, left closed.
std::string JuegoCaracteres(db::Query& q, const std::string& tabla, const std::string& columna);

// A primary or unique key violation: another writer stored the key first.
bool ClaveDuplicada(const db::Error& e);

}  // namespace CamposBD
