#pragma once
// One shipping address. Customers keep lists of them (DIRECCIONENVIO),
// sales warehouse documents own one read from and written to their own row
// (ENVIO_Direccion to ENVIO_Obra), and the shop order imports fill one
// through the setters. It reads itself from any row, taking only the
// columns the row carries; it has no table operations of its own.
#include <string>
#include <utility>

#include "business/masterdata/Municipio.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "platform/db/Query.h"

class TCliente;

class TDireccionEnvio {
public:
    TDireccionEnvio() = default;
    TDireccionEnvio(const TDireccionEnvio&) = delete;
    TDireccionEnvio& operator=(const TDireccionEnvio&) = delete;

    // Each column only when the row has it; no flag, no cursor move. A
    // column present but not convertible raises, keeping what was read.
    void LeerDeDataSet(db::Query& dataset);
    // Empty texts, province and country cleared (country 724), municipality
    // cleared; the customer stays.
    void Limpiar();
    // Texts, province, country and municipality; the customer stays.
    TDireccionEnvio& Asignar(const TDireccionEnvio& otro);

    void SetDireccion(std::string v) { Direccion = std::move(v); }
    void SetPoblacion(std::string v) { Poblacion = std::move(v); }
    void SetCPostal(std::string v) { CPostal = std::move(v); }
    void SetTelefono1(std::string v) { Telefono1 = std::move(v); }
    void SetTelefono2(std::string v) { Telefono2 = std::move(v); }

    // The other fields are read and written directly by their holders.
    std::string Direccion;              // ENVIO_Direccion
    std::string Poblacion;              // ENVIO_Poblacion
    std::string TextoProvincia;         // ENVIO_Provincia, as written on the address
    std::string CPostal;                // ENVIO_CPostal
    std::string TextoPais;              // ENVIO_Pais, as written on the address
    std::string Telefono1;              // ENVIO_Telefono1
    std::string Telefono2;              // ENVIO_Telefono2
    std::string Fax;                    // ENVIO_Fax
    std::string Email;                  // ENVIO_Email
    std::string Obra;                   // ENVIO_Obra
    TProvincia Provincia;               // Provincia_; its country takes Pais_ too
    TPais Pais;                         // Pais_
    TCliente* Cliente = nullptr;        // the customer it belongs to; not owned
    TMunicipio Municipio;               // MUNICIPIO_, MUNICIPIO
};
