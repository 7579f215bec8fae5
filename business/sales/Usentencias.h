#pragma once
// The statement steps every sales document and line repeats: replace the
// text of a closed statement or query, and run a statement, answering the
// rows affected and leaving it closed.
#include <initializer_list>
#include <string>

#include "platform/db/Query.h"

namespace Usentencias {

// Closes the command and replaces its text by the lines given.
void Preparar(db::Command& c, std::initializer_list<std::string> lineas);
// Prepares when needed, executes, closes; the rows affected.
int Ejecutar(db::Statement& s);

}  // namespace Usentencias
