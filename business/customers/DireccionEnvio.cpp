/*
 * Reads, empties and copies a shipping address. A read overwrites just what the row supplies, so a
 * reused address needs Limpiar first if values from an earlier row must not remain. The link to
 * the customer takes no part in these operations.
 */
#include "business/customers/DireccionEnvio.h"

#include "business/core/CamposBD.h"

void TDireccionEnvio::LeerDeDataSet(db::Query& ds) {
    using namespace CamposBD;
    LeerTexto(ds, "ENVIO_Direccion", Direccion);
    LeerTexto(ds, "ENVIO_Poblacion", Poblacion);
    LeerTexto(ds, "ENVIO_CPostal", CPostal);
    // The text is kept twice, as written and as the province object's name; the code arrives from
    // its own column below.
    if (LeerTexto(ds, "ENVIO_Provincia", TextoProvincia)) Provincia.SetNombre(TextoProvincia);
    if (LeerTexto(ds, "ENVIO_Pais", TextoPais)) Pais.SetNombre(TextoPais);
    if (db::Field* f = ds.FindField("Provincia_")) Provincia.SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("Pais_")) {
        int32_t pais = f->AsInteger();
        Pais.SetCodigo(pais);
        Provincia.GetPais().SetCodigo(pais);
    }
    if (db::Field* f = ds.FindField("MUNICIPIO_")) Municipio.SetCodigo(f->AsInteger());
    // The municipality has no separate text member, so its name lives in the object alone.
    if (db::Field* f = ds.FindField("MUNICIPIO")) Municipio.SetNombre(f->AsString());
    LeerTexto(ds, "ENVIO_Telefono1", Telefono1);
    LeerTexto(ds, "ENVIO_Telefono2", Telefono2);
    LeerTexto(ds, "ENVIO_Fax", Fax);
    LeerTexto(ds, "ENVIO_Email", Email);
    LeerTexto(ds, "ENVIO_Obra", Obra);
}

void TDireccionEnvio::Limpiar() {
    Direccion.clear();
    Poblacion.clear();
    TextoProvincia.clear();
    CPostal.clear();
    TextoPais.clear();
    Telefono1.clear();
    Telefono2.clear();
    Fax.clear();
    Email.clear();
    Obra.clear();
    Provincia.Limpiar();
    Pais.Limpiar();
    Municipio.Limpiar();
}

// Cliente is not copied, so the target still points to its own customer afterwards.
TDireccionEnvio& TDireccionEnvio::Asignar(const TDireccionEnvio& otro) {
    Direccion = otro.Direccion;
    Poblacion = otro.Poblacion;
    TextoProvincia = otro.TextoProvincia;
    CPostal = otro.CPostal;
    TextoPais = otro.TextoPais;
    Telefono1 = otro.Telefono1;
    Telefono2 = otro.Telefono2;
    Fax = otro.Fax;
    Email = otro.Email;
    Obra = otro.Obra;
    Provincia.Asignar(otro.Provincia);
    Pais.Asignar(otro.Pais);
    Municipio.Asignar(otro.Municipio);
    return *this;
}
