/*
 * Maps one department row to an object and back, with the code in FCodigo as the link between the
 * two. Cargar, Insertar, Actualizar and Eliminar each reset the query object they are given,
 * replace its SQL, bind parameters, run it and return a row count. Set the code before calling any
 * of them, since it is the value they bind as the key. The new, modified and loaded flags are set
 * at the end of each operation and describe the object's state towards the table.
 */
#include "business/masterdata/Departamento.h"

TDepartamento::TDepartamento() {
    FCaption = "Departamento";
    FTipo = "DPTO";
    FTabla = "DEPARTAMENTO";
    FCamposClave = "DEPARTAMENTO_";
    FCodigoNumerico = false;
    FLongitudCodigo = 4;
}

void TDepartamento::Limpiar() {
    FCodigo.clear();
    FDescripcion.clear();
    FObservaciones.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TDepartamento::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("departamento_").AsString();
    FDescripcion = ds.FieldByName("descripcion").AsString();
    FObservaciones = ds.FieldByName("observaciones").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TDepartamento::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT departamento_, descripcion, observaciones FROM departamento WHERE departamento_ = :departamento_");
    q.ParamByName("departamento_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    // A code without a row returns 0 and leaves the texts and flags as they were, so test the
    // result before using the object.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

int TDepartamento::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO DEPARTAMENTO (DEPARTAMENTO_, DESCRIPCION, OBSERVACIONES) VALUES "
                "(:DEPARTAMENTO_, :DESCRIPCION, :OBSERVACIONES)");
    s.ParamByName("DEPARTAMENTO_").SetString(FCodigo);
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    s.ParamByName("OBSERVACIONES").SetString(FObservaciones);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    // The count is taken while the statement is still open, before Close.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // An insert leaves the loaded flag off, whereas Actualizar turns it on.
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TDepartamento::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE DEPARTAMENTO SET DESCRIPCION=:DESCRIPCION, OBSERVACIONES=:OBSERVACIONES "
                "WHERE DEPARTAMENTO_=:DEPARTAMENTO_");
    s.ParamByName("DEPARTAMENTO_").SetString(FCodigo);
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    s.ParamByName("OBSERVACIONES").SetString(FObservaciones);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Only the table row goes: code, description and observations stay in memory. The flags are reset
// even when no row matched and the result is 0.
int TDepartamento::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM DEPARTAMENTO WHERE DEPARTAMENTO_=:DEPARTAMENTO_");
    s.ParamByName("DEPARTAMENTO_").SetString(FCodigo);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

rtl::Variant TDepartamento::GetClave() { return rtl::Variant(FCodigo); }
void TDepartamento::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TDepartamento::TextoDescripcion() { return FDescripcion; }

// Copies the three texts only; the target keeps its own flags.
TDepartamento& TDepartamento::Asignar(const TDepartamento& otro) {
    SetCodigo(otro.FCodigo);
    SetDescripcion(otro.FDescripcion);
    SetObservaciones(otro.FObservaciones);
    return *this;
}
