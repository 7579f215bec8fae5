#include "business/Articulo.h"

TArticulo& TArticulo::Asignar(const TArticulo& otro) {
    FCodigo = otro.FCodigo;
    FNombre = otro.FNombre;
    return *this;
}
