/*
 * Allocates every part of a shift up front, since the getters dereference them unchecked.
 */
#include "business/receivables/Turno.h"

TTurno::TTurno()
    : FVendedor1(std::make_unique<TVendedor>()),
      FVendedor2(std::make_unique<TVendedor>()),
      FCaja(std::make_unique<TCaja>()),
      FRecuento1(std::make_unique<TRecuentoSaldoFinal>()),
      FMovimientos(std::make_unique<TConjuntoMovimientosCaja>()),
      FRecuento2(std::make_unique<TRecuentoSaldoFinal>()) {
    // Gives the movements their way back to this shift, through which they reach the till.
    FMovimientos->SetTurno(this);
}

TTurno::~TTurno() = default;
