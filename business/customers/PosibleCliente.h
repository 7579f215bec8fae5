#pragma once
// A prospective customer (POSIBLECLIENTE): the person or firm a sales quote
// or order is addressed to before it exists as a customer. It carries its
// contact data, a salesperson, a province and a country, its registration
// date and the customer it has become, whose code it records in CLIENTE_
// once a document turns it into one (the document fills a new customer from
// it with TCliente::CopiarDePosibleCliente).
//
// The PROVINCIA and PAIS columns are written from the prospect's own texts,
// so that saving a loaded prospect keeps what is stored; reading a row also
// gives the province and country objects those texts as their names, so
// that a customer filled from the prospect carries them.
#include <cstdint>
#include <memory>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "platform/rtl/DateTime.h"

class TCliente;
class TVendedor;

// The contact data that prospective customers and suppliers share.
struct TDatosPosible {
    std::string NIF;
    std::string Nombre;
    std::string Direccion;
    std::string Poblacion;
    std::string Provincia;  // PROVINCIA, the province name as stored
    std::string Pais;       // PAIS, the country name as stored
    std::string Email;
    std::string CPostal;
    std::string TlfFijo;
    std::string TlfMovil;
    std::string Fax;
    std::string Observaciones;
};

class TPosibleCliente : public TObjetoGestion {
public:
    TPosibleCliente();
    ~TPosibleCliente() override;
    TPosibleCliente(const TPosibleCliente&) = delete;
    TPosibleCliente& operator=(const TPosibleCliente&) = delete;

    // Code 0, empty texts, province and country cleared (724), salesperson
    // and customer cleared, registration date now; new set.
    void Limpiar() override;
    // The first code from 1 that no prospect has, at most 9999;
    // rtl::Exception when every code up to 9999 is in use.
    rtl::Variant SiguienteCodigo(db::Query& query) override;
    // Reads a POSIBLECLIENTE row: every column is required but TIPODOCUMENTO;
    // CLIENTE_ sets the customer's code only when not NULL. A read that
    // fails stops there, keeps what it read and leaves the flags.
    void LeerDeDataSet(db::Query& dataset) override;
    bool Existe(db::Query& query) override;
    // The row of the code, after clearing the owned customer; the rows
    // found (0 changes nothing).
    int Cargar(db::Query& query) override;
    // A registration date of 0 becomes now before the row is written.
    int Insertar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    int Eliminar(db::Statement& statement) override;
    rtl::Variant GetClave() override { return rtl::Variant(static_cast<int64_t>(FCodigo)); }
    void SetClave(const rtl::Variant& clave) override { FCodigo = clave.AsInteger(); }
    std::string TextoDescripcion() override { return FDatos.Nombre; }

    // Deep copy of every field and owned object; not the flags.
    TPosibleCliente& Asignar(const TPosibleCliente& otro);

    void SetCodigo(int32_t v) { FCodigo = v; }
    int32_t GetCodigo() const { return FCodigo; }
    void SetFechaAlta(rtl::TDateTime v) { FFechaAlta = v; }
    rtl::TDateTime GetFechaAlta() const { return FFechaAlta; }
    void SetTipoDocumento(const std::string& v) { FTipoDocumento = v; }
    const std::string& GetTipoDocumento() const { return FTipoDocumento; }
    void SetNomComercial(const std::string& v) { FNomComercial = v; }
    const std::string& GetNomComercial() const { return FNomComercial; }

    // The contact data, read and written directly.
    TDatosPosible& Datos() { return FDatos; }
    const std::string& GetNIF() const { return FDatos.NIF; }
    const std::string& GetNombre() const { return FDatos.Nombre; }
    const std::string& GetDireccion() const { return FDatos.Direccion; }
    const std::string& GetPoblacion() const { return FDatos.Poblacion; }
    const std::string& GetProvinciaTexto() const { return FDatos.Provincia; }
    const std::string& GetPaisTexto() const { return FDatos.Pais; }
    const std::string& GetEmail() const { return FDatos.Email; }
    const std::string& GetCPostal() const { return FDatos.CPostal; }
    const std::string& GetTlfFijo() const { return FDatos.TlfFijo; }
    const std::string& GetTlfMovil() const { return FDatos.TlfMovil; }
    const std::string& GetFax() const { return FDatos.Fax; }
    const std::string& GetObservaciones() const { return FDatos.Observaciones; }

    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }
    TVendedor& GetVendedor() { return *FVendedor; }
    // The customer the prospect became (code 0: none yet).
    TCliente& GetCliente() { return *FCliente; }

private:
    void LeerFila(db::Query& ds);
    void VincularFila(db::Statement& s);

    int32_t FCodigo = 0;  // POSIBLECLIENTE_
    TDatosPosible FDatos;
    std::string FNomComercial;  // NOMCOMERCIAL
    rtl::TDateTime FFechaAlta = 0;
    TProvincia FProvincia;       // PROVINCIA_
    TPais FPais;                 // PAIS_
    std::string FTipoDocumento;  // TIPODOCUMENTO
    std::unique_ptr<TVendedor> FVendedor;  // VENDEDOR_CLI
    std::unique_ptr<TCliente> FCliente;    // CLIENTE_
};
