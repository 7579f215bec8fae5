#pragma once
// The proposing body of a public-administration customer for electronic
// invoicing: a plain value record that the customer's administrative centres
// read from FACE_ORG_PROPONENTE (joined with PAIS and PROVINCIA for the
// names), store and copy themselves.
#include <string>

#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"

class TOrganoProponente {
public:
    TOrganoProponente();
    TOrganoProponente(const TOrganoProponente&) = delete;
    TOrganoProponente& operator=(const TOrganoProponente&) = delete;

    // Copies the texts, the province (not its country) and the country (not
    // its provinces).
    TOrganoProponente& Asignar(const TOrganoProponente& otro);
    // Every column is optional: a column the row lacks leaves its field as
    // it was. A column that cannot be converted raises the conversion error.
    void LeerDeDataSet(db::Query& dataset);

    void SetCodigo(const std::string& v) { FCodigo = v; }
    void SetNombre(const std::string& v) { FNombre = v; }
    void SetDireccion(const std::string& v) { FDireccion = v; }
    void SetCodPostal(const std::string& v) { FCodPostal = v; }
    void SetPoblacion(const std::string& v) { FPoblacion = v; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    const std::string& GetDireccion() const { return FDireccion; }
    const std::string& GetCodPostal() const { return FCodPostal; }
    const std::string& GetPoblacion() const { return FPoblacion; }
    TProvincia& GetProvincia() { return FProvincia; }
    TPais& GetPais() { return FPais; }

private:
    std::string FCodigo;     // op_codigo
    std::string FNombre;     // op_nombre
    std::string FDireccion;  // op_direccion
    std::string FCodPostal;  // op_codpostal
    std::string FPoblacion;  // op_poblacion
    TProvincia FProvincia;   // op_provincia, provincia
    TPais FPais;             // op_pais, pais
};
