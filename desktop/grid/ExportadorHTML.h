#pragma once
// A list as an HTML page titled "Grid to HTML Export": one table, the
// column titles as its header row, one row per list row. The page is
// well-formed XML as well (every element closed), so any HTML or XML reader
// opens it; line breaks inside a cell are kept on display.
#include <filesystem>

#include "desktop/grid/ExportadorTabla.h"

namespace ExportadorHTML {

// Throws rtl::Exception when the file cannot be written.
void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso);

}  // namespace ExportadorHTML
