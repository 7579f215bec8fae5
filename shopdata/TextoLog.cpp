/*
 * Blanks separators in its own copy, so the text keeps its length.
 */
#include "shopdata/TextoLog.h"

namespace TextoLog {

std::string Limpio(std::string valor) {
    for (char& c : valor)
        if (c == ',' || c == '\r' || c == '\n' || c == '\t') c = ' ';
    return valor;
}

}  // namespace TextoLog
