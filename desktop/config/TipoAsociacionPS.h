#pragma once
// One element kind of the PrestaShop association window: its grid columns,
// the statement that lists every ERP element beside its shop id, the one
// that writes the link row, its default order, the conflict check run
// before a write and the pick dialog that fills its id.
#include <string>
#include <vector>

#include "desktop/ColumnaRejilla.h"

struct TTipoAsociacionPS {
    // A parameter of the conflict check taken from the row.
    struct TParametro {
        std::string Nombre;  // parameter
        std::string Campo;   // row field
        bool Entero = false;
    };

    int Numero = -1;
    std::string Titulo;                    // the kind selector's text
    std::string CampoClave = "ID";         // "MODULE" for payment methods
    std::vector<TColumnaRejilla> Columnas;  // key column first
    std::vector<std::string> Select;       // lines of the kind's select, before wrapping
    std::vector<std::string> Escritura;    // UPDATE OR INSERT ... MATCHING
    std::string OrdenDefecto;
    std::vector<std::string> Conflicto;    // conflict check
    std::vector<TParametro> ParametrosConflicto;
    std::string CampoElemento;             // names the element in the conflict message
    std::string CampoMarca;                // "ENLAZADO" / "ANTICIPO" or ""
    int TipoBusqueda = -1;                 // pick dialog type; -1 none

    static constexpr int kNumTipos = 11;
    enum : int {
        Productos = 0, Propiedades, Valores, Combinaciones, Clientes, Ivas, Categorias, Marcas,
        PreciosEspecificos, FormasPago, Transportistas
    };
    // The kind 0 to 10; throws rtl::Exception for another number.
    static const TTipoAsociacionPS& Tipo(int tipo);
    // The kind selector's entries, "-- SELECCIONAR --" first.
    static std::vector<std::string> Titulos();

    // The whole select: the kind's lines wrapped in "WITH T1 AS ( ... )",
    // the exclusion of combinations whose first property has dynamic values
    // and "ORDER BY <orden> ASC|DESC" (the kind's default order when `orden`
    // is empty), products included. `orden` must be one of the kind's
    // fields: it is checked against them, never taken as typed.
    std::string SentenciaSelect(const std::string& orden, bool ascendente) const;
};
