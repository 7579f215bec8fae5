#pragma once
// One contact person of a customer (TContactoCliente, CONTACTOCLI) or of a
// supplier (TContactoProveedor, CONTACTOPROV). Owners load and store their
// own lists; the contact reads itself from any row, taking only the columns
// the row carries.
#include <cstdint>
#include <string>

#include "business/masterdata/Municipio.h"
#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "platform/db/Query.h"

class TContacto {
public:
    TContacto() {
        Provincia.Limpiar();
        Pais.Limpiar();
    }
    virtual ~TContacto() = default;
    TContacto(const TContacto&) = delete;
    TContacto& operator=(const TContacto&) = delete;

    // Each column only when the row has it; no flag, no cursor move. A
    // column present but not convertible raises, keeping what was read.
    virtual void LeerDeDataSet(db::Query& dataset);
    // Number, texts, province, country and municipality.
    TContacto& Asignar(const TContacto& otro);

    // The fields are read and written directly by the owners.
    int32_t Numero = 0;          // NUMEROCONT_
    std::string Nombre;          // CONTACTO_NOMBRE
    std::string Apellido1;       // CONTACTO_APELLIDO1
    std::string Apellido2;       // CONTACTO_APELLIDO2
    std::string NIF;             // CONTACTO_NIF
    std::string CPostal;         // CONTACTO_CPOSTAL
    std::string Direccion;       // CONTACTO_DIRECCION
    std::string Poblacion;       // CONTACTO_POBLACION
    std::string TextoProvincia;  // CONTACTO_PROVINCIA, as written
    std::string TextoPais;       // CONTACTO_PAIS, as written
    std::string Telefono1;       // CONTACTO_TELEFONO1
    std::string Telefono2;       // CONTACTO_TELEFONO2
    std::string Email;           // CONTACTO_EMAIL
    std::string Fax;             // CONTACTO_FAX
    TProvincia Provincia;        // PROVINCIA_; its country takes PAIS_ too
    TPais Pais;                  // PAIS_
    TMunicipio Municipio;        // MUNICIPIO_, MUNICIPIO
};

// A customer's contact person (CONTACTOCLI).
class TContactoCliente : public TContacto {
public:
    TContactoCliente& Asignar(const TContactoCliente& otro) {
        TContacto::Asignar(otro);
        return *this;
    }
};

// A supplier's contact person (CONTACTOPROV).
class TContactoProveedor : public TContacto {
public:
    TContactoProveedor& Asignar(const TContactoProveedor& otro) {
        TContacto::Asignar(otro);
        return *this;
    }
};
