#pragma once
// One pass of a job over its pending elements, as every export and import
// job of both shops walks them: each element runs inside its own handler on
// the job's work transaction; an element that succeeded is committed (its
// marking and whatever it wrote become permanent together), an element that
// failed or refused has everything it wrote rolled back before the next one
// starts, so nothing is marked done that was not done. A stop request ends
// the pass after the element in hand. The statements the elements run are
// prepared once for the pass (kept by the database while it walks).
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/db/Database.h"

class TRecorridoElementos {
public:
    // `procesar` handles one element and marks it; true when it is done,
    // false when it refused (having logged why). `fallo` logs an exception
    // of the element (its message); the pass goes on.
    using TProcesar = std::function<bool(size_t elemento)>;
    using TFallo = std::function<void(size_t elemento, const std::string& mensaje)>;
    // Called once the element's work is committed (its success line).
    using THecho = std::function<void(size_t elemento)>;

    TRecorridoElementos(db::Transaction& trabajo, const std::atomic<bool>& parada);

    void Recorrer(size_t elementos, const TProcesar& procesar, const TFallo& fallo, const THecho& hecho = {});

    size_t Hechos() const { return FHechos; }
    size_t Fallidos() const { return FFallidos; }

private:
    void Deshacer() noexcept;

    db::Transaction& FTrabajo;
    const std::atomic<bool>& FParada;
    size_t FHechos = 0;
    size_t FFallidos = 0;
};
