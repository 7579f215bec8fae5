#pragma once
// A column of a shop window's grid: the list field it shows, its title, its
// width in pixels and whether it is shown. Its position is its place in the
// grid's column list.
#include <string>

struct TColumnaRejilla {
    std::string Campo;
    std::string Titulo;
    int Ancho = 64;       // kept while the column is hidden, for when it shows again
    bool Visible = true;
};
