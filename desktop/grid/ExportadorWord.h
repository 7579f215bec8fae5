#pragma once
// A list as a word-processor document in the Office Open XML format (.docx),
// which the usual word processors open: a landscape page holding one table,
// the column titles as its bold header row (repeated on every page), one
// table row per list row; a line break inside a cell stays a line break.
#include <filesystem>

#include "desktop/grid/ExportadorTabla.h"

namespace ExportadorWord {

// Throws rtl::Exception when the file cannot be written.
void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso);

}  // namespace ExportadorWord
