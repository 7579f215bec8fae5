/*
 * Reads, inserts, updates and deletes one delivery route by its text code. Each operation closes
 * the query or statement it is given, replaces its SQL, binds, runs and closes it again, so the
 * caller can reuse the same one. The state flags change only after the database call has
 * succeeded; an exception leaves them as they were.
 */
#include "business/masterdata/Ruta.h"

#include "business/core/CamposBD.h"

TRuta::TRuta() {
    FCaption = "Ruta";
    FTipo = "RUTA";
    FTabla = "RUTA";
    FCamposClave = "RUTA_";
    FCodigoNumerico = false;
    FLongitudCodigo = 5;
}

void TRuta::Limpiar() {
    FCodigo.clear();
    FDescripcion.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TRuta::LeerDeDataSet(db::Query& ds) {
    // Nothing is cleared beforehand, so a column the row lacks keeps its earlier value.
    CamposBD::LeerTexto(ds, "ruta_", FCodigo);
    CamposBD::LeerTexto(ds, "Descripcion_ruta", FDescripcion);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TRuta::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT ruta_,descripcion_ruta");
    q.SQL().Add("FROM RUTA");
    q.SQL().Add("WHERE ruta_=:ruta_");
    q.ParamByName("ruta_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    // Without a row the code, the description and the flags all stay as they were; only the
    // returned 0 tells the caller.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

int TRuta::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO RUTA ");
    s.SQL().Add(" (ruta_,DESCRIPCION_ruta)");
    s.SQL().Add(" VALUES (:RUTA_,:DESCRIPCION)");
    s.ParamByName("RUTA_").SetString(FCodigo);
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // An inserted route counts as not loaded, whereas Actualizar marks it as loaded.
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TRuta::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE RUTA SET DESCRIPCION_ruta=:DESCRIPCION ");
    s.SQL().Add("WHERE RUTA_=:RUTA_");
    // The code only selects the row and is not itself updated. A route whose code was changed in
    // memory therefore matches another row or none.
    s.ParamByName("RUTA_").SetString(FCodigo);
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

int TRuta::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM RUTA WHERE ruta_=:ruta_");
    s.ParamByName("ruta_").SetString(FCodigo);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The code and description stay in memory after the delete; only the flags are reset.
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

rtl::Variant TRuta::GetClave() { return rtl::Variant(FCodigo); }
void TRuta::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TRuta::TextoDescripcion() { return FDescripcion; }

TRuta& TRuta::Asignar(const TRuta& otro) {
    // The state flags are not copied, so the target keeps its own.
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    return *this;
}
