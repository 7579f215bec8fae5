#pragma once
// A list as an XML document (UTF-8):
//
//   <Tabla Nombre="...">
//     <Columnas><Columna>title</Columna>...</Columnas>
//     <Filas>
//       <Fila><Celda Columna="title">text</Celda>...</Fila>
//     </Filas>
//   </Tabla>
//
// Column titles are attributes, not element names, so any title (blanks,
// accents, a leading digit) is written as it stands.
#include <filesystem>

#include "desktop/grid/ExportadorTabla.h"

namespace ExportadorXML {

// Throws rtl::Exception when the file cannot be written.
void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso);

}  // namespace ExportadorXML
