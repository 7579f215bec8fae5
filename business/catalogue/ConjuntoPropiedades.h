#pragma once
// The owned list of variant properties that an article and a subfamily
// carry, through the list interface.
#include <memory>
#include <vector>

#include "business/core/ConjuntoBaseClass.h"
#include "business/catalogue/Propiedad.h"

class TConjuntoPropiedades : public TConjuntoBaseClass {
public:
    TConjuntoPropiedades() = default;
    ~TConjuntoPropiedades() override;
    TConjuntoPropiedades(const TConjuntoPropiedades&) = delete;
    TConjuntoPropiedades& operator=(const TConjuntoPropiedades&) = delete;

    // Every PROPIEDAD row in code order, without values; the rows read.
    int Cargar(db::Query& query) override;
    // Frees every property; the number there were.
    int Limpiar() override;
    // Out of range: std::out_of_range.
    TObjetoGestion* GetElemento(int indice) override { return GetPropiedad(indice); }
    int GetNumElementos() override { return GetNumPropiedades(); }

    TPropiedad* GetPropiedad(int indice) const { return FPropiedades.at(static_cast<size_t>(indice)).get(); }
    int GetNumPropiedades() const { return static_cast<int>(FPropiedades.size()); }
    // Appends a property (the set takes it) and returns it.
    TPropiedad& Agregar(std::unique_ptr<TPropiedad> propiedad);

    // Frees this set's properties, then appends a deep copy of each of the
    // other's.
    void Asignar(const TConjuntoPropiedades& otro);
    // Index of the first property whose trimmed code equals the given
    // property's, or -1.
    int BuscarPropiedad(const TPropiedad& propiedad) const;
    // No property has variable values (true for an empty set).
    bool SinValoresVariables() const;
    // Some property has dynamic values (false for an empty set).
    bool TieneValoresDinamicos() const;

private:
    std::vector<std::unique_ptr<TPropiedad>> FPropiedades;
};
