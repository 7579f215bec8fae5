/*
 * Keeps a profile's permission entries in a list it owns; entries come in through Agregar, are
 * read by index and are destroyed by Limpiar, which the destructor also runs.
 */
#include "business/staff/ConjuntoPermisos.h"

#include <stdexcept>

TConjuntoPermisos::~TConjuntoPermisos() { Limpiar(); }

int TConjuntoPermisos::Cargar(db::Query&) { return 0; }

int TConjuntoPermisos::Limpiar() {
    int posiciones = 0;
    for (auto& permiso : FPermisos) {
        permiso.reset();  // in list order; an empty position is only counted
        ++posiciones;
    }
    FPermisos.clear();
    return posiciones;
}

// The pointer stays the set's and may be null for an empty position; Limpiar ends its life.
TObjetoGestion* TConjuntoPermisos::GetElemento(int indice) {
    if (indice < 0 || static_cast<size_t>(indice) >= FPermisos.size())
        throw std::out_of_range("Índice de permiso fuera de la lista: " + std::to_string(indice));
    return FPermisos[static_cast<size_t>(indice)].get();
}

int TConjuntoPermisos::GetNumElementos() { return static_cast<int>(FPermisos.size()); }

void TConjuntoPermisos::Agregar(std::unique_ptr<TObjetoGestion> permiso) { FPermisos.push_back(std::move(permiso)); }
