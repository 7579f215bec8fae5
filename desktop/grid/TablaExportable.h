#pragma once

#include <string>
#include <vector>

// What a list shows, as the exporters take it: the visible columns' titles
// and, row by row, the text of each visible cell. Whoever fills it decides
// which rows are visible (a filtered grid hands over only what the filter
// leaves).
struct TTablaExportable {
    std::string Nombre;                          // title of the exported table
    std::vector<std::string> Titulos;            // one per visible column
    std::vector<std::vector<std::string>> Filas; // each as long as Titulos
};
