#pragma once
// A list as CSV text: UTF-8 with a byte order mark (so that spreadsheet
// programs read accented letters right), fields separated by ";" (the list
// separator of the Spanish regional settings), the titles first, lines
// ending in CR LF; a field holding ";", a quote or a line break is quoted,
// its quotes doubled.
#include <filesystem>

#include "desktop/grid/ExportadorTabla.h"

namespace ExportadorCSV {

// Throws rtl::Exception when the file cannot be written.
void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso);

}  // namespace ExportadorCSV
