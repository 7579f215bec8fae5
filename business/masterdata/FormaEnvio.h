#pragma once
// The ERP's shipping method (FORMAENVIO): a code and a description with the
// carrier's company data (name, tax id, postal address, phones, e-mail, fax
// and ROPO code). Warehouse documents hold one and copy it when one document
// is served into another.
#include <memory>
#include <string>

#include "business/masterdata/Municipio.h"
#include "business/core/ObjetoGestion.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"

class TFormaEnvio : public TObjetoGestion {
public:
    TFormaEnvio();
    TFormaEnvio(const TFormaEnvio&) = delete;
    TFormaEnvio& operator=(const TFormaEnvio&) = delete;

    // Empty texts, no province, the default country, no municipality.
    void Limpiar() override;
    // FORMAENVIO_ and DESCRIPCION are required; every other column is read
    // only when the row has it. PAIS_ gives the code of the country and of
    // the province's country. The PROVINCIA and PAIS texts are read into the
    // province's and the country's names, so that a loaded method writes
    // back the texts it was stored with.
    void LeerDeDataSet(db::Query& dataset) override;
    // Province and country codes of 0 are written as NULL; the municipality
    // (code and name) only when its code is above 0, NULL otherwise.
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    int Eliminar(db::Statement& statement) override;
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;

    // Copies every field, province, country and municipality included; not
    // the flags.
    TFormaEnvio& Asignar(const TFormaEnvio& otro);

    void SetCodigo(const std::string& v) { FCodigo = v; }
    void SetDescripcion(const std::string& v) { FDescripcion = v; }
    void SetRazonSocial(const std::string& v) { FRazonSocial = v; }
    void SetNif(const std::string& v) { FNif = v; }
    void SetDireccion(const std::string& v) { FDireccion = v; }
    void SetPoblacion(const std::string& v) { FPoblacion = v; }
    void SetCPostal(const std::string& v) { FCPostal = v; }
    void SetTlf1(const std::string& v) { FTlf1 = v; }
    void SetTlf2(const std::string& v) { FTlf2 = v; }
    void SetEmail(const std::string& v) { FEmail = v; }
    void SetFax(const std::string& v) { FFax = v; }
    void SetRopo(const std::string& v) { FRopo = v; }

    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    const std::string& GetRazonSocial() const { return FRazonSocial; }
    const std::string& GetNif() const { return FNif; }
    const std::string& GetDireccion() const { return FDireccion; }
    const std::string& GetPoblacion() const { return FPoblacion; }
    const std::string& GetCPostal() const { return FCPostal; }
    const std::string& GetTlf1() const { return FTlf1; }
    const std::string& GetTlf2() const { return FTlf2; }
    const std::string& GetEmail() const { return FEmail; }
    const std::string& GetFax() const { return FFax; }
    const std::string& GetRopo() const { return FRopo; }

    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }
    TMunicipio& GetMunicipio() { return *FMunicipio; }

private:
    void Enlazar(db::Statement& s);

    std::string FCodigo;       // FORMAENVIO_
    std::string FDescripcion;  // DESCRIPCION
    std::string FRazonSocial;  // RAZONSOCIAL
    std::string FNif;          // NIF
    std::string FDireccion;    // DIRECCION
    std::string FPoblacion;    // POBLACION
    std::string FCPostal;      // CPOSTAL
    TProvincia FProvincia;     // PROVINCIA_, PROVINCIA
    TPais FPais;               // PAIS_, PAIS
    std::string FTlf1;         // TLF1
    std::string FTlf2;         // TLF2
    std::string FEmail;        // EMAIL
    std::string FFax;          // FAX
    std::string FRopo;         // ROPO
    std::unique_ptr<TMunicipio> FMunicipio;  // MUNICIPIO_, MUNICIPIO
};
