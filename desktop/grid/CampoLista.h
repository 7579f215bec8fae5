#pragma once
// A field of a shop window's list: every field is a text of limited length;
// a longer value is cut to it (in characters, never inside one).
#include <cstddef>
#include <string>

struct TCampoLista {
    std::string Nombre;
    std::size_t Longitud = 255;
};
