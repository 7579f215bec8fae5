/*
 * Walks elements one at a time and settles the work transaction after each, so no element inherits
 * another's uncommitted writes. The counters add up over successive calls to Recorrer on the same
 * object.
 */
#include "sync/catalogue/RecorridoElementos.h"

#include <exception>

#include "sync/catalogue/SentenciasPasada.h"

TRecorridoElementos::TRecorridoElementos(db::Transaction& trabajo, const std::atomic<bool>& parada)
    : FTrabajo(trabajo), FParada(parada) {}

void TRecorridoElementos::Recorrer(size_t elementos, const TProcesar& procesar, const TFallo& fallo,
                                   const THecho& hecho) {
    TSentenciasPasada sentencias(FTrabajo.GetDatabase());
    for (size_t i = 0; i < elementos && !FParada.load(); ++i) {
        try {
            if (procesar(i)) {
                // The commit sits inside the try: if it throws, the element counts as failed and
                // no success line is written.
                if (FTrabajo.InTransaction()) FTrabajo.Commit();
                ++FHechos;
                if (hecho) hecho(i);
                continue;
            }
        } catch (const std::exception& e) {
            Deshacer();
            ++FFallidos;
            fallo(i, e.what());
            continue;
        }
        // Reached only when `procesar` returned false; `fallo` is not called.
        Deshacer();
        ++FFallidos;
    }
}

void TRecorridoElementos::Deshacer() noexcept {
    try {
        if (FTrabajo.InTransaction()) FTrabajo.Rollback();
    } catch (...) {
        // A lost attachment has already dropped the work.
    }
}
