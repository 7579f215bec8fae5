/*
 * Rounds by counting whole steps of the last kept decimal: -2.5 to 0 decimals gives trunc(-3.0) =
 * -3.
 */
#include "business/sales/Uimportes.h"

#include <cmath>

namespace Uimportes {

double RedondeoSimple(double valor, int decimales) {
    long double f = 1.0L;
    for (int i = 0; i < decimales; ++i) f /= 10.0L;
    const long double x = valor;
    const long double pasos = x >= 0 ? std::trunc(x / f + 0.5L) : std::trunc(x / f - 0.5L);
    return static_cast<double>(pasos * f);
}

}  // namespace Uimportes
