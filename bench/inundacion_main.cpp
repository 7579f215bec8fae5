// How long a quiet caller waits for ShopSyncSvc under the floods of the
// service's flood tests (bench/BancoInundacion.h). Prints one row per flood;
// scripts/bench --inundaciones runs them all. Not a test: nothing here
// passes or fails.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "bench/BancoInundacion.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--cabecera") == 0) {
        std::printf("%-22s %8s %6s %9s %7s %7s %8s %8s %8s %6s\n", "flood", "quiet_ms", "answ", "median_ms", "p90_ms",
                    "max_ms", "opened", "closed", "peak_MB", "cores");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--lista") == 0) {
        for (const auto& n : TBancoInundacion::Inundaciones()) std::printf("%s\n", n.c_str());
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--inundacion") != 0) {
        std::cerr << "uso: shopbridge_bench_inundacion --inundacion NOMBRE | --lista | --cabecera\n";
        return 2;
    }
    TBancoInundacion::TResultado r;
    if (!TBancoInundacion::Medir(argv[2], r)) {
        std::cerr << "No se ha podido medir la inundación " << argv[2] << "\n";
        return 1;
    }
    std::printf("%-22s %8lld %3d/%-2d %9lld %7lld %7lld %8ld %8ld %8.1f %6.2f\n", r.inundacion.c_str(), r.tranquilaMs,
                r.respondidas, r.llamadas, r.medianaMs, r.p90Ms, r.maximaMs, r.aperturas, r.cierres, r.picoKb / 1000.0,
                r.nucleos);
    return 0;
}
