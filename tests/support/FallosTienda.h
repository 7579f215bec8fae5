#pragma once
// Faults of the stand-in shops that the job tests set in the middle of a
// pass.
#include <string>

#include "tests/support/StandInServer.h"

namespace fallostienda {

// An answer of `estado` and `cuerpo` to the method on paths under `ruta`
// (estado 0 leaves the normal answer, for the other kinds of fault).
inline testsupport::Fault Fallo(const char* metodo, const char* ruta, int estado, const char* cuerpo = "") {
    testsupport::Fault f;
    f.method = metodo;
    f.pathPrefix = ruta;
    f.status = estado;
    f.body = cuerpo;
    return f;
}

// The normal answer with its body cut in half.
inline testsupport::Fault Cortado(const char* metodo, const char* ruta) {
    testsupport::Fault f = Fallo(metodo, ruta, 0);
    f.malformed = true;
    return f;
}

}  // namespace fallostienda
