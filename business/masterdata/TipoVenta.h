#pragma once
// The ERP's sale type (TIPOVENTA): a code and a description that sales
// delivery notes and sales invoices carry. An invoice made of several
// delivery notes accepts only notes of an equal sale type (EsIgual).
#include <string>

#include "business/core/ObjetoGestion.h"

class TTipoVenta : public TObjetoGestion {
public:
    TTipoVenta();

    void Limpiar() override;
    // TIPOVENTA_ and DESCTIPOVENTA are both required.
    void LeerDeDataSet(db::Query& dataset) override;
    // Stores the code in upper case; the object keeps its code as set.
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;

    TTipoVenta& Asignar(const TTipoVenta& otro);
    // Codes differ (case counts), or descriptions differ once blanks and
    // control characters are trimmed from both ends.
    bool EsDistinto(const TTipoVenta& otro) const;
    bool EsIgual(const TTipoVenta& otro) const { return !EsDistinto(otro); }

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetDescripcion(const std::string& descripcion) { FDescripcion = descripcion; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }

private:
    std::string FCodigo;
    std::string FDescripcion;
};
