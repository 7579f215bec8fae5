#pragma once
// The concept of a cash movement (CONCEPTOMOVIMIENTOCAJA): its number, the
// kind of movement it stands for, a description and an account.
#include <cstdint>
#include <string>

#include "business/core/ObjetoGestion.h"

class TConceptoMovimientoCaja : public TObjetoGestion {
public:
    TConceptoMovimientoCaja();

    void Limpiar() override;
    // The smallest free code, at most 99999999.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    // Concepto_, TipoMovimiento, DescripcionConcepto, CTACONTABLE.
    void LeerDeDataSet(db::Query& dataset) override;
    int Insertar(db::Statement& statement) override;
    // 1 when found, 0 otherwise.
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    std::string TextoDescripcion() override { return FDescripcion; }

    void SetCodigo(int32_t v) { FCodigo = v; }
    int32_t GetCodigo() const { return FCodigo; }
    void SetTipoMovimiento(int32_t v) { FTipoMovimiento = v; }
    int32_t GetTipoMovimiento() const { return FTipoMovimiento; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    void SetCtaContable(const std::string& v) { FCtaContable = v; }
    const std::string& GetCtaContable() const { return FCtaContable; }

    // Reads the concept's columns of a joined row whose account column is
    // named `columnaCuenta`.
    void LeerDeFila(db::Query& dataset, const std::string& columnaCuenta);

private:
    int Ejecutar(db::Statement& s, const std::string& sql, bool conValores);

    int32_t FCodigo = 0;          // CONCEPTO_
    int32_t FTipoMovimiento = 0;  // TIPOMOVIMIENTO
    std::string FDescripcion;     // DESCRIPCIONCONCEPTO
    std::string FCtaContable;     // CTACONTABLE
};
