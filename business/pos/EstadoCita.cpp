/*
 * Maps one ESTADOCITA row to four members and back, with one SQL statement each for insert, load,
 * update and delete. FEstado must hold the key before a load, an update or a delete, since those
 * find their row by it alone. LeerDeDataSet carries values from row to members and
 * AsignarParametros carries them the other way; reads and writes both update the new, modified and
 * loaded flags of the base class.
 */
#include "business/pos/EstadoCita.h"

#include "business/pos/Cita.h"

TEstadoCita::TEstadoCita() {
    FTabla = "ESTADOCITA";
    FCamposClave = "ESTADO_";
    FCodigoNumerico = true;
    FCaption = "Estado de cita";
    FTipo = "ESTCITA";
}

void TEstadoCita::Limpiar() {
    FEstado = 0;
    FNombre.clear();
    FDescripcion.clear();
    FColor = 0;
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// Keys are offered from 1 up in ascending order, so the search can settle on the first gap: with
// 1, 2 and 4 stored, the answer is 3.
rtl::Variant TEstadoCita::SiguienteCodigo(db::Query& q) {
    return rtl::Variant(static_cast<int64_t>(TCita::PrimeraClaveLibre(q, "SELECT ESTADO_ FROM ESTADOCITA WHERE estado_ >= 1 ORDER BY estado_ ASC")));
}

void TEstadoCita::LeerDeDataSet(db::Query& ds) {
    FEstado = ds.FieldByName("ESTADO_").AsInteger();
    FNombre = ds.FieldByName("NOMBRE").AsString();
    FDescripcion = ds.FieldByName("DESCRIPCION").AsString();
    FColor = ds.FieldByName("COLOR").AsInteger();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Binds by name, so the order is free, but the SQL must already be set and must name all four
// parameters, as both the insert and the update do.
void TEstadoCita::AsignarParametros(db::Statement& s) const {
    s.ParamByName("ESTADO_").SetInteger(FEstado);
    s.ParamByName("NOMBRE").SetString(FNombre);
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    s.ParamByName("COLOR").SetInteger(FColor);
}

int TEstadoCita::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO ESTADOCITA (ESTADO_, NOMBRE, DESCRIPCION, COLOR) VALUES (:ESTADO_, :NOMBRE, :DESCRIPCION, :COLOR)");
    AsignarParametros(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TEstadoCita::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM ESTADOCITA WHERE ESTADO_ = :ESTADO_");
    q.ParamByName("ESTADO_").SetInteger(FEstado);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    // Stays 0 when no row has the key; members and flags are then untouched, because only
    // LeerDeDataSet changes them.
    int filas = 0;
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        filas = q.RecordCount();
    }
    q.Close();
    return filas;
}

// Removes the row only; the members keep their values afterwards.
int TEstadoCita::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM ESTADOCITA WHERE ESTADO_ = :ESTADO_");
    s.ParamByName("ESTADO_").SetInteger(FEstado);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TEstadoCita::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE ESTADOCITA SET NOMBRE = :NOMBRE, DESCRIPCION = :DESCRIPCION, COLOR = :COLOR WHERE ESTADO_ = :ESTADO_");
    AsignarParametros(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}
