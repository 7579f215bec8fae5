#pragma once
// The walk of an import window's run over its marked rows, shared by both
// shops' import windows: each element in its own failure scope on the
// window's transaction, committed when its import returns and rolled back
// when it raises, so nothing of a failed element is left for the next
// element's commit to keep. The element's line is written after the commit
// or rollback: never a success line over work that did not stay. A failure
// never ends the run, but the end of a wait (TEsperaTerminada: the user's
// "Cancelar" or the program's end) does, with the element in hand rolled
// back; window messages are processed after each element.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/db/Database.h"

class TRecorridoImportacion {
public:
    using TImportar = std::function<void(std::size_t)>;
    using TExito = std::function<void(std::size_t)>;
    using TFallo = std::function<void(std::size_t, const std::string& mensaje)>;
    // `info` receives what a failing report itself raised.
    static void Recorrer(db::Transaction& transaccion, std::size_t elementos, const TImportar& importar,
                         const TExito& exito, const TFallo& fallo, const std::function<void(const std::string&)>& info);
};
