#pragma once

#include "desktop/grid/TablaExportable.h"

#include <filesystem>
#include <functional>
#include <string>

// The five file kinds a list can be exported to, numbered as the save
// dialog's file types.
enum class TFormatoExportacion { Excel = 1, Word = 2, HTML = 3, CSV = 4, XML = 5 };

// Called with the row written and the number of rows.
using TProgresoExportacion = std::function<void(int posicion, int total)>;

namespace ExportadorTabla {

// Writes `tabla` to `fichero` (used as given: no extension is added). Returns
// false and leaves the reason in `error` when the file cannot be written.
// The file is written beside `fichero` and renamed over it once complete, so
// a failure leaves no half-written file and keeps a file that stood there.
bool Exportar(const TTablaExportable& tabla, TFormatoExportacion formato,
              const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso = {}, std::string* error = nullptr);

}  // namespace ExportadorTabla
