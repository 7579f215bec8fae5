#pragma once
// Values from outside (an order id, a shop's or a server's message) put into
// a log record. The desktop program splits the records at their commas and
// reads one record per line, so such a value loses its commas and line
// breaks before it goes in.
#include <string>

namespace TextoLog {

// Commas, carriage returns, line feeds and tabs become blanks.
std::string Limpio(std::string valor);

}  // namespace TextoLog
