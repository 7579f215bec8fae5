#pragma once
// The list interface of business objects that hold a list of other objects
// (a family its subfamilies, a property set its properties, a profile's
// permission set its permissions): load, clear, item at an index, number of
// items. It has no data; a class that is also a master-data object takes it
// as its second base.
#include "platform/db/Query.h"

class TObjetoGestion;

class TConjuntoBaseClass {
public:
    TConjuntoBaseClass() = default;
    // Virtual so that a list is destroyed completely through the interface.
    virtual ~TConjuntoBaseClass() = default;

    // Loads the items from the database; the number of rows read.
    virtual int Cargar(db::Query& query) = 0;
    // Frees every item and empties the list; the number of positions walked.
    virtual int Limpiar() = 0;
    // The item at a zero-based index; an index outside the list raises
    // std::out_of_range.
    virtual TObjetoGestion* GetElemento(int indice) = 0;
    virtual int GetNumElementos() = 0;

protected:
    TConjuntoBaseClass(const TConjuntoBaseClass&) = default;
    TConjuntoBaseClass& operator=(const TConjuntoBaseClass&) = default;
};
