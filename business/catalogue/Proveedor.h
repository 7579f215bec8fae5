#pragma once
// The supplier (PROVEEDOR, key PROVEEDOR_). So far what the article and its
// holders use of it: an article carries its usual supplier's code, copies it
// and writes it, and whoever builds an article attaches an empty supplier
// to it.
#include <cstdint>
#include <string>

#include "business/core/ObjetoGestion.h"

class TProveedor : public TObjetoGestion {
public:
    TProveedor();

    // Code and name empty; new set, modified and loaded clear.
    void Limpiar() override;
    // PROVEEDOR_ (required), NOMBRE when the row has it.
    void LeerDeDataSet(db::Query& dataset) override;
    rtl::Variant GetClave() override { return rtl::Variant(FCodigo); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsString(); }
    std::string TextoDescripcion() override { return FNombre; }

    // Copies code and name; not the flags.
    TProveedor& Asignar(const TProveedor& otro);

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }

    // What the purchase lines read of the supplier: its VAT regime (2
    // exempt, 3 equivalence surcharge), withholding kind and operation type,
    // EU flag and Intrastat values, as loaded with it.
    void SetTipoIva(int32_t v) { FTipoIva = v; }
    void SetTipoRetencion(int32_t v) { FTipoRetencion = v; }
    void SetTipoOper(const std::string& v) { FTipoOper = v; }
    void SetCEE(bool v) { FCEE = v; }
    void SetIntstCondiciones(const std::string& v) { FIntstCondiciones = v; }
    void SetIntstNaturaleza(int32_t v) { FIntstNaturaleza = v; }
    void SetIntstTransporte(int32_t v) { FIntstTransporte = v; }
    void SetIntstPuerto(int32_t v) { FIntstPuerto = v; }
    void SetIntstRegimen(int32_t v) { FIntstReg = v; }
    int32_t GetTipoIva() const { return FTipoIva; }
    int32_t GetTipoRetencion() const { return FTipoRetencion; }
    const std::string& GetTipoOper() const { return FTipoOper; }
    bool GetCEE() const { return FCEE; }
    const std::string& GetIntstCondiciones() const { return FIntstCondiciones; }
    int32_t GetIntstNaturaleza() const { return FIntstNaturaleza; }
    int32_t GetIntstTransporte() const { return FIntstTransporte; }
    int32_t GetIntstPuerto() const { return FIntstPuerto; }
    int32_t GetIntstRegimen() const { return FIntstReg; }

private:
    std::string FCodigo;  // PROVEEDOR_
    std::string FNombre;  // NOMBRE
    int32_t FTipoIva = 0;          // TIPOIVA
    int32_t FTipoRetencion = 0;    // TIPORETENCION
    std::string FTipoOper;         // TIPOOPER
    bool FCEE = false;             // CEE
    std::string FIntstCondiciones; // INTST_CONDICIONES_
    int32_t FIntstNaturaleza = 0;  // INTST_NATURALEZA_
    int32_t FIntstTransporte = 0;  // INTST_TRANSPORTE_
    int32_t FIntstPuerto = 0;      // INTST_PUERTO_
    int32_t FIntstReg = 0;         // INTST_REG_
};
