#pragma once
// A prospective supplier (POSIBLEPROVEEDOR): the party a purchase quote or
// order is addressed to before it exists as a supplier; the twin of the
// prospective customer, with a text code of at most 8 characters. It records
// in PROVEEDOR_ the supplier it has become.
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "business/masterdata/Pais.h"
#include "business/customers/PosibleCliente.h"
#include "business/masterdata/Provincia.h"
#include "platform/rtl/DateTime.h"

class TProveedor;
class TVendedor;

class TPosibleProveedor : public TObjetoGestion {
public:
    TPosibleProveedor();
    ~TPosibleProveedor() override;
    TPosibleProveedor(const TPosibleProveedor&) = delete;
    TPosibleProveedor& operator=(const TPosibleProveedor&) = delete;

    // Empty code and texts, province and country cleared (724), salesperson
    // and supplier cleared, registration date now; new set.
    void Limpiar() override;
    // Reads a POSIBLEPROVEEDOR row; every column is required (a missing one
    // raises to the caller). PROVEEDOR_ sets the supplier's code only when
    // not NULL.
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    int Cargar(db::Query& query) override;
    // Always registered now: the date is set before the row is written.
    int Insertar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(FCodigo); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsString(); }
    std::string TextoDescripcion() override { return FDatos.Nombre; }

    TPosibleProveedor& Asignar(const TPosibleProveedor& otro);

    void SetCodigo(const std::string& v) { FCodigo = v; }
    const std::string& GetCodigo() const { return FCodigo; }
    void SetFechaAlta(rtl::TDateTime v) { FFechaAlta = v; }
    rtl::TDateTime GetFechaAlta() const { return FFechaAlta; }

    TDatosPosible& Datos() { return FDatos; }
    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }
    TVendedor& GetVendedor() { return *FVendedor; }
    // The supplier the prospect became (empty code: none yet).
    TProveedor& GetProveedor() { return *FProveedor; }

private:
    void VincularFila(db::Statement& s);

    std::string FCodigo;  // POSIBLEPROVEEDOR_
    TDatosPosible FDatos;
    rtl::TDateTime FFechaAlta = 0;
    TProvincia FProvincia;  // PROVINCIA_
    TPais FPais;            // PAIS_
    std::unique_ptr<TVendedor> FVendedor;      // VENDEDOR_PRO
    std::unique_ptr<TProveedor> FProveedor;    // PROVEEDOR_
};
