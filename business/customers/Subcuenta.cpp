/*
 * Fills a customer's sub-account from a database row, either one the caller has already fetched or
 * one that Cargar looks up by customer code and number. Both ways go through LeerDeDataSet, which
 * takes whichever columns the row offers and leaves the other fields alone. For Cargar, the
 * customer's code and FNumero must be set beforehand, and the query it is lent serves first the
 * sub-account and then its customer.
 */
#include "business/customers/Subcuenta.h"

#include "business/core/CamposBD.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Ruta.h"

TSubcuenta::TSubcuenta()
    : FCliente(std::make_unique<TCliente>()),
      FRuta(std::make_unique<TRuta>()),
      FMunicipio(std::make_unique<TMunicipio>()) {
    Provincia.Limpiar();
    Pais.Limpiar();
}

// Needs the complete TCliente and TRuta included above, since the header merely forward-declares
// them.
TSubcuenta::~TSubcuenta() = default;

void TSubcuenta::LeerDeDataSet(db::Query& ds) {
    using namespace CamposBD;
    if (db::Field* f = ds.FindField("Cliente_")) FCliente->SetCodigo(f->AsInteger());
    LeerEntero(ds, "numero", FNumero);
    LeerTexto(ds, "referencia", Referencia);
    LeerTexto(ds, "descripcion", Descripcion);
    LeerTexto(ds, "NIF", NIF);
    LeerTexto(ds, "Direccion", Direccion);
    LeerTexto(ds, "Poblacion", Poblacion);
    LeerTexto(ds, "CPostal", CPostal);
    // The written name is kept as text and also handed to the Provincia object, but the latter
    // just when LeerTexto reports success.
    if (LeerTexto(ds, "Provincia", TextoProvincia)) Provincia.SetNombre(TextoProvincia);
    if (LeerTexto(ds, "Pais", TextoPais)) Pais.SetNombre(TextoPais);
    if (db::Field* f = ds.FindField("Provincia_")) Provincia.SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("Pais_")) {
        int32_t pais = f->AsInteger();
        Provincia.GetPais().SetCodigo(pais);
        Pais.SetCodigo(pais);
    }
    if (db::Field* f = ds.FindField("MUNICIPIO_")) FMunicipio->SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("MUNICIPIO")) FMunicipio->SetNombre(f->AsString());
    LeerTexto(ds, "Tlffijo", TlfFijo);
    LeerTexto(ds, "Tlfmovil", TlfMovil);
    LeerTexto(ds, "Fax", Fax);
    LeerTexto(ds, "Email", Email);
    LeerTexto(ds, "Observaciones", Observaciones);
    LeerTexto(ds, "EAN13", EAN13);
    // A NULL route keeps the code already held, so an object reused for several rows can carry
    // over the route of an earlier one.
    if (db::Field* f = ds.FindField("RUTA_"); f && !f->IsNull()) FRuta->SetCodigo(f->AsString());
    // Joined rows may carry the customer's coordinates; the sub-account's own
    // row keeps its coordinates as SCLONGITUD and SCLATITUD, which win.
    LeerReal(ds, "LONGITUD", Longitud);
    LeerReal(ds, "LATITUD", Latitud);
    // The order decides: with LONGITUD 2.1 and SCLONGITUD 2.3 in the row, Longitud is first 2.1
    // and ends as 2.3.
    LeerReal(ds, "SCLONGITUD", Longitud);
    LeerReal(ds, "SCLATITUD", Latitud);
}

int TSubcuenta::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM SUBCUENTA S");
    q.SQL().Add("WHERE S.CLIENTE_ = :CLIENTE_ AND S.NUMERO=:NUMERO");
    q.ParamByName("CLIENTE_").SetString(std::to_string(FCliente->GetCodigo()));
    q.ParamByName("NUMERO").SetString(std::to_string(FNumero));
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = 0;
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        // Counted before the customer is loaded, because that load reuses q and the sub-account's
        // result is gone afterwards.
        filas = q.RecordCount();
        FCliente->Cargar(q);
    }
    q.Close();
    return filas;
}

TSubcuenta& TSubcuenta::Asignar(const TSubcuenta& otro) {
    FNumero = otro.FNumero;
    Referencia = otro.Referencia;
    Descripcion = otro.Descripcion;
    NIF = otro.NIF;
    Direccion = otro.Direccion;
    Poblacion = otro.Poblacion;
    CPostal = otro.CPostal;
    TextoProvincia = otro.TextoProvincia;
    TextoPais = otro.TextoPais;
    Provincia.Asignar(otro.Provincia);
    Pais.Asignar(otro.Pais);
    FMunicipio->Asignar(*otro.FMunicipio);
    TlfFijo = otro.TlfFijo;
    TlfMovil = otro.TlfMovil;
    Fax = otro.Fax;
    Email = otro.Email;
    Observaciones = otro.Observaciones;
    EAN13 = otro.EAN13;
    // The route is copied by its code alone, unlike the province, country and municipality, which
    // are copied through their own Asignar.
    FRuta->SetCodigo(otro.FRuta->GetCodigo());
    Longitud = otro.Longitud;
    Latitud = otro.Latitud;
    return *this;
}
