#include "business/receivables/Cartera.h"

TCartera::~TCartera() { LiberarMovimientos(); }

void TCartera::LiberarMovimientos() { FMovimientos.clear(); }

void TCartera::Limpiar() {
    LiberarMovimientos();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
}
