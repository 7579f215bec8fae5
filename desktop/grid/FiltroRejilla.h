#pragma once
// The filter of a shop window's list, built from its filter controls: a
// search on one column, a from/to range on one column and the two link
// check boxes. It is a predicate on a row: the typed texts are values it
// compares with, never part of an expression, so quotes, "%" or "_" in
// them are matched as they stand.
//
// - Search: only when the text and its column are both given. On the id
//   field it exists only for a whole number and is equality with it;
//   elsewhere the field contains the text, ignoring case.
// - Range: only when "Hasta" and its column are both given (an empty
//   "Desde" is no lower bound). On the id field the bounds are numbers (a
//   "Desde" that is not one is 0, a "Hasta" 9999999). Elsewhere they compare
//   as numbers when "Desde" is a whole number and "Hasta" a number, and as
//   texts ignoring case otherwise. Both ends are included; a row whose value
//   is not a number never lies in a numeric range.
// - "Mostrar enlazados": the link field is "N" or "S"; "Ocultar
//   sincronizados": it is not "S" (a row without a link stays).
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/grid/ModeloRejilla.h"

class TFiltroRejilla {
public:
    struct TBusqueda {
        std::string Campo;
        bool PorId = false;
        int64_t Id = 0;
        std::string Texto;  // lower case
    };
    struct TRango {
        enum class TModo { Id, Numero, Texto };
        std::string Campo;
        TModo Modo = TModo::Texto;
        double DesdeNumero = 0, HastaNumero = 0;
        std::string DesdeTexto, HastaTexto;  // lower case
    };

    // Search and range on fields already found by their column titles (an
    // empty field gives no condition), and the check boxes on the link
    // field (empty: none).
    static TFiltroRejilla Construir(const std::string& campoBusqueda, const std::string& textoBusqueda,
                                    const std::string& campoRango, const std::string& desde,
                                    const std::string& hasta, const std::string& campoId,
                                    const std::string& campoEnlace, bool mostrarEnlazados,
                                    bool ocultarSincronizados);

    // No condition at all: every row shows.
    bool Vacio() const;
    bool Acepta(const TModeloRejilla& lista, std::size_t fila) const;

    const std::optional<TBusqueda>& Busqueda() const { return FBusqueda; }
    const std::optional<TRango>& Rango() const { return FRango; }

private:
    std::optional<TBusqueda> FBusqueda;
    std::optional<TRango> FRango;
    std::string FCampoEnlace;
    bool FMostrarEnlazados = false;
    bool FOcultarSincronizados = false;
};
