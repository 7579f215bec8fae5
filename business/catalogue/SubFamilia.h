#pragma once
// An article subfamily (SUBFAMILIA): a subdivision of a family with its own
// sales and purchase accounts, a stock formula and the variant properties
// that apply to its articles (SUBF_PROP). The family is attached by the
// caller and never freed by the subfamily.
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/core/ObjetoGestion.h"

class TFamilia;
class TArticulo;

class TSubFamilia : public TObjetoGestion {
public:
    TSubFamilia();
    ~TSubFamilia() override;
    TSubFamilia(const TSubFamilia&) = delete;
    TSubFamilia& operator=(const TSubFamilia&) = delete;

    // Empties the fields, frees the articles and the properties and clears
    // the attached family's fields (the family stays attached).
    void Limpiar() override;
    // SUBFAMILIA_, then the name, the accounts (aliases NOMSF,
    // CTACONSF_VENTAS, CTACONSF_COMPRAS, else the plain columns) and, when
    // the row has it, FORMULASTOCK; an attached family reads the same row.
    void LeerDeDataSet(db::Query& dataset) override;
    // The subfamily with its family's name and accounts; a subfamily whose
    // family row is missing is not found. Properties are not loaded.
    int Cargar(db::Query& query) override;
    // The SUBFAMILIA row and one SUBF_PROP row per property. Needs an
    // attached family.
    int Insertar(db::Statement& statement) override;
    // Updates the row and replaces the SUBF_PROP rows with the current
    // properties. When the replacement fails, the stored property rows are
    // put back as they were and the error reaches the caller. Needs an
    // attached family.
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;
    std::string TextoSecundario() override;

    // Copies code, name, accounts, properties (deep), stock formula and the
    // two reserved integers; the family's data only when both have a family
    // attached. The articles are not copied.
    TSubFamilia& Asignar(const TSubFamilia& otro);

    // One SUBF_PROP row per property, in set order; the number of
    // properties.
    int InsertarPropiedades(db::Statement& statement);
    // The subfamily's SUBF_PROP rows deleted; the rows affected.
    int EliminarPropiedades(db::Statement& statement);
    // Frees every article of the list with the objects attached to it.
    void LimpiarArticulos();

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    void SetCtaVentas(const std::string& cuenta) { FCtaVentas = cuenta; }
    void SetCtaCompras(const std::string& cuenta) { FCtaCompras = cuenta; }
    void SetFormulaStock(const std::string& formula) { FFormulaStock = formula; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetCtaVentas() const { return FCtaVentas; }
    const std::string& GetCtaCompras() const { return FCtaCompras; }
    const std::string& GetFormulaStock() const { return FFormulaStock; }

    // The family the subfamily belongs to; attached by the caller, not owned.
    TFamilia* Familia = nullptr;
    // The properties that apply to the subfamily's articles; callers fill
    // them before saving.
    TConjuntoPropiedades Propiedades;
    // Articles of the subfamily, each holding its own subfamily, family,
    // unit, VAT and supplier objects, freed with it. No operation of the
    // subfamily fills the list.
    std::vector<std::unique_ptr<TArticulo>> Articulos;

private:
    void Vincular(db::Statement& s);

    std::string FNombre;
    std::string FCtaVentas;
    std::string FCtaCompras;
    std::string FFormulaStock;
    std::string FCodigo;
};
