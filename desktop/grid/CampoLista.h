#pragma once
// A field of a shop window's list: every field is a text of limited length;
// a longer value is cut to it (in characters, never inside one). An integer
// field is held as its text too but sorts by its value.
#include <cstddef>
#include <string>

struct TCampoLista {
    std::string Nombre;
    std::size_t Longitud = 255;
    // An integer field: sorted by its value ("9" before "10"), an empty or
    // unreadable value first.
    bool Numerico = false;
};
