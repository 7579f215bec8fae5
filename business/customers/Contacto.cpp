/*
 * Fills a contact from a query row and copies one contact into another. Reading keeps the texts in
 * plain strings and also hands the province and country texts to their objects as names, while the
 * codes come from separate columns. A missing column is skipped, so a contact that is read into a
 * second time keeps its earlier value there.
 */
#include "business/customers/Contacto.h"

#include "business/core/CamposBD.h"

void TContacto::LeerDeDataSet(db::Query& ds) {
    using namespace CamposBD;
    LeerEntero(ds, "NUMEROCONT_", Numero);
    LeerTexto(ds, "CONTACTO_NOMBRE", Nombre);
    LeerTexto(ds, "CONTACTO_APELLIDO1", Apellido1);
    LeerTexto(ds, "CONTACTO_APELLIDO2", Apellido2);
    LeerTexto(ds, "CONTACTO_NIF", NIF);
    LeerTexto(ds, "CONTACTO_DIRECCION", Direccion);
    LeerTexto(ds, "CONTACTO_CPOSTAL", CPostal);
    LeerTexto(ds, "CONTACTO_POBLACION", Poblacion);
    if (LeerTexto(ds, "CONTACTO_PROVINCIA", TextoProvincia)) Provincia.SetNombre(TextoProvincia);
    if (LeerTexto(ds, "CONTACTO_PAIS", TextoPais)) Pais.SetNombre(TextoPais);
    LeerTexto(ds, "CONTACTO_TELEFONO1", Telefono1);
    LeerTexto(ds, "CONTACTO_TELEFONO2", Telefono2);
    LeerTexto(ds, "CONTACTO_FAX", Fax);
    LeerTexto(ds, "CONTACTO_EMAIL", Email);
    if (db::Field* f = ds.FindField("PROVINCIA_")) Provincia.SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("PAIS_")) {
        // One country code serves two objects, the province's own country and the contact's, so
        // both are set here to stay equal.
        int32_t pais = f->AsInteger();
        Provincia.GetPais().SetCodigo(pais);
        Pais.SetCodigo(pais);
    }
    if (db::Field* f = ds.FindField("MUNICIPIO_")) Municipio.SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("MUNICIPIO")) Municipio.SetNombre(f->AsString());
}

TContacto& TContacto::Asignar(const TContacto& otro) {
    Numero = otro.Numero;
    Nombre = otro.Nombre;
    Apellido1 = otro.Apellido1;
    Apellido2 = otro.Apellido2;
    NIF = otro.NIF;
    CPostal = otro.CPostal;
    Direccion = otro.Direccion;
    Poblacion = otro.Poblacion;
    TextoProvincia = otro.TextoProvincia;
    TextoPais = otro.TextoPais;
    Telefono1 = otro.Telefono1;
    Telefono2 = otro.Telefono2;
    Email = otro.Email;
    Fax = otro.Fax;
    // Copy assignment is deleted in this class, so the nested objects are copied through their own
    // Asignar.
    Provincia.Asignar(otro.Provincia);
    Pais.Asignar(otro.Pais);
    Municipio.Asignar(otro.Municipio);
    return *this;
}
