/*
 * Holds an article brand and writes it to table MARCA, with the code as key. Rows are read from a
 * dataset that the caller has already opened and positioned, since no load by code is defined
 * here. Insert and update return the rows affected and adjust the state flags only after the
 * statement has run.
 */
#include "business/masterdata/Marca.h"

TMarca::TMarca() {
    FCaption = "Marca";
    FTipo = "MARCA";
    FTabla = "MARCA";
    FCamposClave = "MARCA_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
}

void TMarca::Limpiar() {
    FCodigo.clear();
    FMarca.clear();
    FDescripcion.clear();
    FEntero1 = 0;
    FEntero2 = 0;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// The three columns are fetched directly, without the helpers for optional ones, so a joined row
// that lacks one of them has to be read through the setters instead.
void TMarca::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("marca_").AsString();
    FMarca = ds.FieldByName("marca").AsString();
    FDescripcion = ds.FieldByName("descripcion").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TMarca::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO MARCA ");
    s.SQL().Add(" (MARCA_,MARCA, DESCRIPCION)");
    s.SQL().Add(" VALUES (:MARCA_,:MARCA,:DESCRIPCION)");
    s.ParamByName("MARCA_").SetString(FCodigo);
    s.ParamByName("MARCA").SetString(FMarca);
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    // The count is taken before Close, so it does not depend on what the closed statement still
    // remembers.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Name and description are both overwritten with the object's current values, so an object filled
// only in part must be completed before it is saved.
int TMarca::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE MARCA SET MARCA=:MARCA,DESCRIPCION = :DESCRIPCION WHERE MARCA_ = :MARCA_");
    s.ParamByName("MARCA_").SetString(FCodigo);
    s.ParamByName("MARCA").SetString(FMarca);
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

rtl::Variant TMarca::GetClave() { return rtl::Variant(FCodigo); }
// Replaces the code alone; name, description and flags still describe the earlier brand.
void TMarca::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TMarca::TextoDescripcion() { return FDescripcion; }
std::string TMarca::TextoSecundario() { return ""; }

TMarca& TMarca::Asignar(const TMarca& otro) {
    FCodigo = otro.FCodigo;
    FMarca = otro.FMarca;
    FDescripcion = otro.FDescripcion;
    FEntero1 = otro.FEntero1;
    FEntero2 = otro.FEntero2;
    return *this;
}
