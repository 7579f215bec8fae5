#pragma once
// A list as a spreadsheet workbook in the Office Open XML format (.xlsx),
// which the usual spreadsheet programs open: one sheet, the column titles in
// bold in its first row, one row per list row. Every cell is written as text
// (codes such as "0012" keep their zeros, and no cell is ever read as a
// formula); column widths are left to the program that opens it.
#include <filesystem>

#include "desktop/grid/ExportadorTabla.h"

namespace ExportadorExcel {

// Throws rtl::Exception when the file cannot be written or the list does
// not fit in a sheet.
void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso);

// The column letters of a 0-based column number: 0 "A", 25 "Z", 26 "AA".
std::string LetrasColumna(std::size_t columna);

}  // namespace ExportadorExcel
