/*
 * Keeps one sale type in memory and moves it to and from its table row through a query or
 * statement that the caller supplies. Loading, updating and deleting find the row by the code held
 * in the object, so the code has to be set first. The state flags change after the statement has
 * run, so an error raised by the database leaves them as they were. Nothing here starts or ends a
 * transaction.
 */
#include "business/masterdata/TipoVenta.h"

#include "platform/rtl/Strings.h"

TTipoVenta::TTipoVenta() {
    FCaption = "Tipo venta";
    FTipo = "TIPVEN";
    FTabla = "TIPOVENTA";
    FCamposClave = "TIPOVENTA_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
}

void TTipoVenta::Limpiar() {
    FCodigo.clear();
    FDescripcion.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TTipoVenta::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("TIPOVENTA_").AsString();
    FDescripcion = ds.FieldByName("DESCTIPOVENTA").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// When no row has the code, the fields and flags keep what they had and 0 is returned, so a caller
// that reuses an object has to check the result.
int TTipoVenta::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM TIPOVENTA WHERE TIPOVENTA_ = :TIPOVENTA_");
    q.ParamByName("TIPOVENTA_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

int TTipoVenta::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO TIPOVENTA(TIPOVENTA_,DESCTIPOVENTA) VALUES (UPPER(:TIPOVENTA_), :descripcion)");
    s.ParamByName("TIPOVENTA_").SetString(FCodigo);
    s.ParamByName("descripcion").SetString(FDescripcion);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// The code is the search key and is not itself written: after SetCodigo with another code, the
// update addresses that other row.
int TTipoVenta::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE TIPOVENTA SET DESCTIPOVENTA = :descripcion WHERE TIPOVENTA_ = :TIPOVENTA_");
    s.ParamByName("TIPOVENTA_").SetString(FCodigo);
    s.ParamByName("descripcion").SetString(FDescripcion);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TTipoVenta::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM TIPOVENTA WHERE TIPOVENTA_ = :TIPOVENTA_");
    s.ParamByName("TIPOVENTA_").SetString(FCodigo);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

rtl::Variant TTipoVenta::GetClave() { return rtl::Variant(FCodigo); }
void TTipoVenta::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TTipoVenta::TextoDescripcion() { return FDescripcion; }

// Copies the two values; the new, modified and loaded flags of this object stay as they are.
TTipoVenta& TTipoVenta::Asignar(const TTipoVenta& otro) {
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    return *this;
}

// For example, "A1" with "Mayor " equals "A1" with "Mayor", while "a1" and "A1" differ.
bool TTipoVenta::EsDistinto(const TTipoVenta& otro) const {
    return FCodigo != otro.FCodigo || rtl::Trim(FDescripcion) != rtl::Trim(otro.FDescripcion);
}
