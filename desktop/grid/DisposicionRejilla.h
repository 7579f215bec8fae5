#pragma once
// The stored column layout of a grid: one key per column,
// "<prefix><field>" = "<position>,<width>" (0-based position, width in
// pixels, -1 for a hidden column), in the grid section of the
// window-layout file.
//
// Reading is forgiving, since the file is the user's: a value without a
// comma is ignored; a position that is a whole number outside the grid
// (negative, or not below the number of columns) voids its whole entry; a
// position that is not a number leaves the column where it is but its width
// still applies; a width of -1 hides the column, a width of 0 or more shows
// it with that width, anything else leaves both alone. Every column is read
// once, and the moves are made in the order of their target positions, so a
// layout that was saved comes back exactly.
#include <optional>
#include <string>
#include <vector>

#include "desktop/grid/ColumnaRejilla.h"
#include "platform/rtl/IniFile.h"

namespace DisposicionRejilla {

struct TEntrada {
    std::optional<int> Posicion;  // a position inside the grid
    std::optional<int> Ancho;     // -1 or a width of 0 or more
};

// One stored value read against a grid of `columnas` columns; nothing when
// the whole entry is void.
std::optional<TEntrada> LeerEntrada(const std::string& valor, std::size_t columnas);

void Aplicar(const rtl::IniFile& ini, const std::string& seccion, const std::string& prefijo,
             std::vector<TColumnaRejilla>& columnas);

// Throws rtl::Exception when the file cannot be written.
void Guardar(rtl::IniFile& ini, const std::string& seccion, const std::string& prefijo,
             const std::vector<TColumnaRejilla>& columnas);

}  // namespace DisposicionRejilla
