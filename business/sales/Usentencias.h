#pragma once
// The statement steps every sales document and line repeats: replace the
// text of a closed statement or query, and run a statement, answering the
// rows affected and leaving it closed.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/db/Query.h"

namespace Usentencias {

// Closes the command and replaces its text by the lines given.
void Preparar(db::Command& c, std::initializer_list<std::string> lineas);
// Prepares when needed, executes, closes; the rows affected.
int Ejecutar(db::Statement& s);
// Opens a query whose first column lists the numbers taken from `inicio` on,
// in ascending order, and answers the first one not taken (at most the
// largest 32-bit number); closes the query.
int64_t PrimerHueco(db::Query& q, int64_t inicio);

}  // namespace Usentencias
