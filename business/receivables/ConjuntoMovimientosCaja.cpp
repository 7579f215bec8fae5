/*
 * Owns the cash movements of a shift or till and links each one back to the set.
 */
#include "business/receivables/ConjuntoMovimientosCaja.h"

#include "business/receivables/Caja.h"
#include "business/receivables/MovimientoCaja.h"
#include "business/receivables/Turno.h"

TConjuntoMovimientosCaja::TConjuntoMovimientosCaja() = default;

TConjuntoMovimientosCaja::~TConjuntoMovimientosCaja() { Limpiar(); }

void TConjuntoMovimientosCaja::Limpiar() {
    FMovimientos.clear();
    FReferencias1.clear();
    FReferencias2.clear();
}

TMovimientoCaja& TConjuntoMovimientosCaja::Anadir(std::unique_ptr<TMovimientoCaja> m) {
    m->SetConjunto(this);
    // The movement itself stays in place on the heap, so the returned reference survives later
    // growth of the list.
    FMovimientos.push_back(std::move(m));
    return *FMovimientos.back();
}

TCaja* TConjuntoMovimientosCaja::GetCaja() const {
    if (FTurno) return &FTurno->GetCaja();
    return FCaja;
}
