/*
 * Supplies the column names and face values of a coin and note count as two parallel tables, and
 * resets a count.
 */
#include "business/receivables/RecuentoSaldoFinal.h"

const std::array<const char*, TRecuentoSaldoFinal::NDenominaciones>& TRecuentoSaldoFinal::Columnas() {
    static const std::array<const char*, NDenominaciones> columnas = {
        "CANT001C", "CANT002C", "CANT005C", "CANT010C", "CANT020C", "CANT050C", "CANT001E", "CANT002E",
        "CANT005E", "CANT010E", "CANT020E", "CANT050E", "CANT100E", "CANT200E", "CANT500E"};
    return columnas;
}

// Shares its index with Columnas and the counts: index 6 is CANT001E, worth 1. Reordering one
// table alone would value counts at the wrong denomination.
const std::array<double, TRecuentoSaldoFinal::NDenominaciones>& TRecuentoSaldoFinal::Valores() {
    static const std::array<double, NDenominaciones> valores = {0.01, 0.02, 0.05, 0.10, 0.20, 0.50, 1,  2,
                                                                5,    10,   20,   50,   100,  200,  500};
    return valores;
}

void TRecuentoSaldoFinal::Limpiar() {
    FCantidades.fill(0);
    FImporte = 0;
    FValor = 0;
}
