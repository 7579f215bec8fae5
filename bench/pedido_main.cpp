// The shop's call for an order the ERP holds beside callers flooding the
// service with fresh order ids from 16 addresses (bench/BancoPedidoImportado
// .h); scripts/bench --inundaciones runs it after the floods. Not a test:
// nothing here passes or fails.
#include <cstdio>
#include <iostream>

#include "bench/BancoPedidoImportado.h"

int main() {
    constexpr int kDirecciones = 16;
    constexpr int kLlamadas = 200;
    TBancoPedidoImportado::TResultado r;
    if (!TBancoPedidoImportado::Medir(kDirecciones, kLlamadas, r)) {
        std::cerr << "No se ha podido iniciar el servidor de la prueba\n";
        return 1;
    }
    std::printf("%-22s %6s %7s %9s %7s %7s %10s\n", "imported-order", "addr", "answ", "median_ms", "p90_ms", "max_ms",
                "flood/s");
    std::printf("%-22s %6d %3d/%-3d %9lld %7lld %7lld %10.0f\n", "beside-fresh-ids", r.direcciones, r.respondidas,
                r.llamadas, r.medianaMs, r.p90Ms, r.maximaMs, r.inundacionPorSegundo);
    const double parte = r.llamadas ? 100.0 * r.respondidas / r.llamadas : 0;
    std::printf("target: the shop's call for an imported order answered 200 in >= 95 %% of calls: %.1f %% %s\n", parte,
                parte >= 95 ? "(met)" : "(NOT met)");
    return 0;
}
