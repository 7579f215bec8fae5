/*
 * Copies and resets the code and name of a municipality.
 */
#include "business/masterdata/Municipio.h"

TMunicipio& TMunicipio::Asignar(const TMunicipio& otro) {
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    return *this;
}

void TMunicipio::Limpiar() {
    FCodigo = 0;
    FNombre.clear();
}
