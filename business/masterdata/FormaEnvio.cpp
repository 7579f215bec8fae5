/*
 * Moves a shipping method between its table row and an object whose province, country and
 * municipality are objects of their own. LeerDeDataSet spreads the row's columns over those parts,
 * and Enlazar gathers them again as parameters for both Insertar and Actualizar. Codes and their
 * texts travel as separate columns, so a place can carry a name without a code. The code in
 * FCodigo must be set before loading, updating or deleting.
 */
#include "business/masterdata/FormaEnvio.h"

#include "business/core/CamposBD.h"

// The municipality is created here and lives as long as the object, so the other methods and
// GetMunicipio dereference it without a null test. Province and country are cleared to start from
// the same state that Limpiar gives.
TFormaEnvio::TFormaEnvio() : FMunicipio(std::make_unique<TMunicipio>()) {
    FCaption = "Forma Envío";
    FTipo = "FRMENV";
    FTabla = "FORMAENVIO";
    FCamposClave = "FORMAENVIO_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
    FProvincia.Limpiar();
    FPais.Limpiar();
}

void TFormaEnvio::Limpiar() {
    FCodigo.clear();
    FDescripcion.clear();
    FRazonSocial.clear();
    FNif.clear();
    FDireccion.clear();
    FPoblacion.clear();
    FCPostal.clear();
    FTlf1.clear();
    FTlf2.clear();
    FEmail.clear();
    FFax.clear();
    FRopo.clear();
    FProvincia.Limpiar();
    FPais.Limpiar();
    // The municipality is cleared in place, not replaced, so references handed out by GetMunicipio
    // stay valid.
    FMunicipio->Limpiar();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// Place columns missing from the row leave the earlier values in place. Call Limpiar before
// reading a partial row into an object that has been used, or the old province, country or
// municipality remains.
void TFormaEnvio::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("formaenvio_").AsString();
    FDescripcion = ds.FieldByName("Descripcion").AsString();
    CamposBD::LeerTexto(ds, "RAZONSOCIAL", FRazonSocial);
    CamposBD::LeerTexto(ds, "NIF", FNif);
    CamposBD::LeerTexto(ds, "DIRECCION", FDireccion);
    CamposBD::LeerTexto(ds, "CPOSTAL", FCPostal);
    CamposBD::LeerTexto(ds, "POBLACION", FPoblacion);
    CamposBD::LeerTexto(ds, "TLF1", FTlf1);
    CamposBD::LeerTexto(ds, "TLF2", FTlf2);
    CamposBD::LeerTexto(ds, "FAX", FFax);
    CamposBD::LeerTexto(ds, "EMAIL", FEmail);
    // The trailing underscore tells the columns apart: PROVINCIA_ is the numeric code and
    // PROVINCIA the text. Country and municipality follow the same pattern.
    if (db::Field* f = ds.FindField("PROVINCIA_")) FProvincia.SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("PROVINCIA")) FProvincia.SetNombre(f->AsString());
    if (db::Field* f = ds.FindField("PAIS_")) {
        FPais.SetCodigo(f->AsInteger());
        // The province holds a country object separate from FPais, so the code has to be set in
        // both to keep them in agreement.
        FProvincia.GetPais().SetCodigo(f->AsInteger());
    }
    if (db::Field* f = ds.FindField("PAIS")) FPais.SetNombre(f->AsString());
    if (db::Field* f = ds.FindField("MUNICIPIO_")) FMunicipio->SetCodigo(f->AsInteger());
    if (db::Field* f = ds.FindField("MUNICIPIO")) FMunicipio->SetNombre(f->AsString());
    CamposBD::LeerTexto(ds, "ROPO", FRopo);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TFormaEnvio::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT *");
    q.SQL().Add("FROM FORMAENVIO");
    q.SQL().Add("WHERE formaenvio_=:formaenvio_");
    q.ParamByName("formaenvio_").SetString(FCodigo);
    // The parameter is bound before the query is prepared and opened, the same order the writing
    // methods follow.
    if (!q.Prepared()) q.Prepare();
    q.OpenReference();
    int filas = q.RecordCount();
    // With no row the object is left unchanged and the result is 0.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Binds the full parameter set, key included. Both writing statements must name each of these
// parameters, so a new column has to be added here, in the INSERT column and value lists, and in
// the UPDATE.
void TFormaEnvio::Enlazar(db::Statement& s) {
    s.ParamByName("FORMAENVIO_").SetString(FCodigo);
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    s.ParamByName("RAZONSOCIAL").SetString(FRazonSocial);
    s.ParamByName("NIF").SetString(FNif);
    s.ParamByName("Direccion").SetString(FDireccion);
    s.ParamByName("Poblacion").SetString(FPoblacion);
    // The province text is written whatever the code is: code 0 with a name stores NULL in
    // Provincia_ and the name in Provincia.
    s.ParamByName("Provincia").SetString(FProvincia.GetNombre());
    s.ParamByName("CPostal").SetString(FCPostal);
    s.ParamByName("Pais").SetString(FPais.GetNombre());
    s.ParamByName("Tlf1").SetString(FTlf1);
    s.ParamByName("Tlf2").SetString(FTlf2);
    s.ParamByName("Fax").SetString(FFax);
    s.ParamByName("Email").SetString(FEmail);
    CamposBD::EnteroONulo(s.ParamByName("Provincia_"), FProvincia.GetCodigo());
    CamposBD::EnteroONulo(s.ParamByName("Pais_"), FPais.GetCodigo());
    // Unlike province and country, the municipality's text depends on its code. Code 0 with a name
    // set stores NULL in both columns, so that name is not there on the next load.
    if (FMunicipio->GetCodigo() > 0) {
        s.ParamByName("MUNICIPIO_").SetInteger(FMunicipio->GetCodigo());
        s.ParamByName("MUNICIPIO").SetString(FMunicipio->GetNombre());
    } else {
        s.ParamByName("MUNICIPIO_").SetNull();
        s.ParamByName("MUNICIPIO").SetNull();
    }
    s.ParamByName("ROPO").SetString(FRopo);
}

int TFormaEnvio::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION, RAZONSOCIAL, NIF, Direccion, Poblacion, Provincia, "
                "CPostal, Pais, Tlf1, Tlf2, Fax, Email, Provincia_, Pais_, MUNICIPIO_, MUNICIPIO, ROPO)");
    s.SQL().Add("VALUES (:FORMAENVIO_, :DESCRIPCION, :RAZONSOCIAL, :NIF, :Direccion, :Poblacion, :Provincia, "
                ":CPostal, :Pais, :Tlf1, :Tlf2, :Fax, :Email, :Provincia_, :Pais_, :MUNICIPIO_, :MUNICIPIO, :ROPO)");
    // Binding comes after the whole SQL text is in place, since the parameters looked up are the
    // ones that text names.
    Enlazar(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TFormaEnvio::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE FORMAENVIO SET DESCRIPCION=:DESCRIPCION, RAZONSOCIAL=:RAZONSOCIAL, NIF=:NIF, "
                "Direccion=:Direccion, Poblacion=:Poblacion, Provincia=:Provincia, CPostal=:CPostal, Pais=:Pais, "
                "Tlf1=:Tlf1, Tlf2=:Tlf2, Fax=:Fax, Email=:Email, Provincia_=:Provincia_, Pais_=:Pais_, "
                "MUNICIPIO_=:MUNICIPIO_, MUNICIPIO=:MUNICIPIO, ROPO=:ROPO");
    s.SQL().Add("WHERE FORMAENVIO_=:FORMAENVIO_");
    Enlazar(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The flags are set whether or not a row matched; a result of 0 is the only sign that the code
    // was not in the table.
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TFormaEnvio::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM FORMAENVIO WHERE formaenvio_=:formaenvio_");
    // The key is bound directly because this statement has none of the other parameters Enlazar
    // looks up.
    s.ParamByName("formaenvio_").SetString(FCodigo);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

rtl::Variant TFormaEnvio::GetClave() { return rtl::Variant(FCodigo); }
void TFormaEnvio::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TFormaEnvio::TextoDescripcion() { return FDescripcion; }

TFormaEnvio& TFormaEnvio::Asignar(const TFormaEnvio& otro) {
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FRazonSocial = otro.FRazonSocial;
    FNif = otro.FNif;
    FDireccion = otro.FDireccion;
    FPoblacion = otro.FPoblacion;
    FCPostal = otro.FCPostal;
    FProvincia.Asignar(otro.FProvincia);
    FPais.Asignar(otro.FPais);
    FTlf1 = otro.FTlf1;
    FTlf2 = otro.FTlf2;
    FEmail = otro.FEmail;
    FFax = otro.FFax;
    // The contents are copied, not the pointer, so each shipping method keeps its own municipality
    // and later changes to one do not reach the other.
    FMunicipio->Asignar(*otro.FMunicipio);
    FRopo = otro.FRopo;
    return *this;
}
