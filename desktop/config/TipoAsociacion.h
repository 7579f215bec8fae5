#pragma once
// One element kind of a shop association window, whatever the shop: its
// grid columns, the statement that lists every ERP element beside its shop
// id, the one that writes the link row, its default order, the conflict
// check run before a write and the pick dialog that fills its id.
#include <string>
#include <vector>

#include "desktop/grid/ColumnaRejilla.h"

struct TTipoAsociacion {
    // A parameter of the conflict check taken from the row.
    struct TParametro {
        std::string Nombre;  // parameter
        std::string Campo;   // row field
        bool Entero = false;
    };

    int Numero = -1;
    std::string Titulo;                    // the kind selector's text
    std::string CampoClave = "ID";         // "MODULE" for payment methods
    bool ClaveTexto = false;               // the shop id is a text, not an integer
    std::vector<TColumnaRejilla> Columnas;  // key column first
    std::vector<std::string> Select;       // lines of the kind's select, before wrapping
    std::vector<std::string> FiltroFijo;   // lines after "SELECT * FROM T1", before ORDER BY
    std::vector<std::string> Escritura;    // UPDATE OR INSERT ... MATCHING
    std::string OrdenDefecto;
    std::vector<std::string> Conflicto;    // conflict check
    std::vector<TParametro> ParametrosConflicto;
    std::string CampoElemento;             // names the element in the conflict message
    std::string CampoMarca;                // "ENLAZADO" / "ANTICIPO" or ""
    bool ComparteId = false;               // several elements may hold one shop id (categories)
    std::string NuevoIdRechazado;          // refusal of any new id, "" when ids may be set
    std::string BusquedaRechazada;         // refusal of a pick, "" when picks are allowed
    int TipoBusqueda = -1;                 // pick dialog type; -1 none

    // The link kinds both shops keep in the same link tables.
    enum class TEnlace { Productos, Propiedades, Valores, Combinaciones, Clientes, Ivas, Categorias, FormasPago, Transportistas };
    // A link kind as both shops' windows show and write it; a shop sets its
    // own numbering, pick dialog and id kind over it.
    static TTipoAsociacion Enlace(TEnlace enlace);

    // The whole select: the kind's lines wrapped in "WITH T1 AS ( ... )",
    // the kind's fixed condition and "ORDER BY <orden> ASC|DESC" (the kind's
    // default order when `orden` is empty). `orden` must be one of the
    // kind's fields: it is checked against them, never taken as typed.
    std::string SentenciaSelect(const std::string& orden, bool ascendente) const;
};
