#pragma once
// The rounding of the document amounts.
namespace Uimportes {

// `valor` rounded half away from zero to `decimales` decimals the way the
// document amounts are: with F = 1 / 10^decimales in extended precision,
// trunc(valor / F + 0.5) x F, or trunc(valor / F - 0.5) x F below zero,
// under the thread's current rounding direction (trunc cuts toward zero
// whatever the direction).
double RedondeoSimple(double valor, int decimales);

}  // namespace Uimportes
