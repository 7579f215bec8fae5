#pragma once
// A customer sub-account (SUBCUENTA, keyed by CLIENTE_ and NUMERO): a
// numbered branch of a customer with its own address, tax number, contact
// data, reference, bar code and delivery route. The customer stores its
// sub-accounts itself; delivery notes and customer vehicles read theirs from
// their own joined rows.
#include <cstdint>
#include <memory>
#include <string>

#include "business/masterdata/Municipio.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "platform/db/Query.h"

class TAlbaranVenta;
class TCliente;
class TRuta;

class TSubcuenta {
public:
    TSubcuenta();
    ~TSubcuenta();
    TSubcuenta(const TSubcuenta&) = delete;
    TSubcuenta& operator=(const TSubcuenta&) = delete;

    // Each column only when the row has it; no flag, no cursor move. A
    // column present but not convertible raises, keeping what was read.
    void LeerDeDataSet(db::Query& dataset);
    // The sub-account of its customer's code and its number, then that
    // customer, on the same query; the sub-account rows found (0 leaves the
    // customer unloaded). The query is left closed.
    int Cargar(db::Query& query);
    // Every field but the customer and the delivery note.
    TSubcuenta& Asignar(const TSubcuenta& otro);

    void SetNumero(int32_t numero) { FNumero = numero; }
    int32_t GetNumero() const { return FNumero; }

    // The fields are read and written directly by their holders.
    std::string NIF;             // NIF
    std::string Descripcion;     // descripcion
    std::string Direccion;       // Direccion
    std::string Poblacion;       // Poblacion
    std::string TextoProvincia;  // Provincia, as written
    std::string CPostal;         // CPostal
    std::string TextoPais;       // Pais, as written
    std::string TlfFijo;         // Tlffijo
    std::string TlfMovil;        // Tlfmovil
    std::string Fax;             // Fax
    std::string Email;           // Email
    std::string Observaciones;   // Observaciones
    std::string EAN13;           // EAN13
    std::string Referencia;      // referencia
    TProvincia Provincia;        // Provincia_; its country takes Pais_ too
    TPais Pais;                  // Pais_
    double Longitud = 0;
    double Latitud = 0;
    TAlbaranVenta* Albaran = nullptr;  // the delivery note it belongs to; not owned

    TCliente& GetCliente() { return *FCliente; }
    TRuta& GetRuta() { return *FRuta; }
    TMunicipio& GetMunicipio() { return *FMunicipio; }

private:
    int32_t FNumero = 0;                   // numero
    std::unique_ptr<TCliente> FCliente;    // Cliente_ (only its code is read)
    std::unique_ptr<TRuta> FRuta;          // RUTA_ (only its code is read)
    std::unique_ptr<TMunicipio> FMunicipio;  // MUNICIPIO_, MUNICIPIO
};
