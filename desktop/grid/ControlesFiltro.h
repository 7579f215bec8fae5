#pragma once
// The state of a grid's filter controls: the search box and its column, the
// range boxes and their column (column titles, empty when none is chosen),
// and the two link check boxes. Typing changes them without filtering; the
// filter is built from them when it is applied.
#include <string>
#include <vector>

struct TControlesFiltro {
    std::string Buscar;        // "Buscar:"
    std::string CampoFiltro;   // "Campo:" of the search
    std::string Desde;         // "Desde:"
    std::string Hasta;         // "Hasta:"
    std::string CampoRango;    // "Campo:" of the range
    bool MostrarEnlazados = false;
    bool OcultarSincronizados = false;
    // The titles the two column boxes offer.
    std::vector<std::string> TitulosCampos;
};
