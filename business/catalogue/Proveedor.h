#pragma once
// The supplier (PROVEEDOR, key PROVEEDOR_). So far what the article and its
// holders use of it: an article carries its usual supplier's code, copies it
// and writes it, and whoever builds an article attaches an empty supplier
// to it.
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

private:
    std::string FCodigo;  // PROVEEDOR_
    std::string FNombre;  // NOMBRE
};
