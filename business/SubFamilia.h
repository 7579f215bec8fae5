#pragma once
// An article subfamily (SUBFAMILIA): a subdivision of a family with its own
// sales and purchase accounts and a stock formula. The family is attached by
// the caller and never freed by the subfamily.
#include <string>

#include "business/ObjetoGestion.h"

class TFamilia;

class TSubFamilia : public TObjetoGestion {
public:
    TSubFamilia();

    // Empties the fields and clears the attached family's fields (the family
    // stays attached).
    void Limpiar() override;
    // SUBFAMILIA_, then the name, the accounts (aliases NOMSF,
    // CTACONSF_VENTAS, CTACONSF_COMPRAS, else the plain columns) and, when
    // the row has it, FORMULASTOCK; an attached family reads the same row.
    void LeerDeDataSet(db::Query& dataset) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;
    std::string TextoSecundario() override;

    // Copies code, name, accounts, stock formula and the two reserved
    // integers; the family's data only when both have a family attached.
    TSubFamilia& Asignar(const TSubFamilia& otro);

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

private:
    std::string FNombre;
    std::string FCtaVentas;
    std::string FCtaCompras;
    std::string FFormulaStock;
    std::string FCodigo;
};
