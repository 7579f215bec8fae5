/*
 * Moves one customer group between its three text fields and its row in GRUPO_CLIENTE. The code is
 * the key: a caller sets it first, and loading, updating and deleting then look the row up by it.
 * Every database method reuses a query or statement lent by the caller, closing it before
 * replacing the SQL and again at the end. The new, modified and loaded flags change only after the
 * database call has returned, so an exception on the way leaves them as they were.
 */
#include "business/masterdata/GrupoCliente.h"

#include "business/core/CamposBD.h"

// The SQL below spells out the table and key names itself, so a rename has to be made here and in
// each statement.
TGrupoCliente::TGrupoCliente() {
    FTabla = "GRUPO_CLIENTE";
    FCamposClave = "GRUPO_CLIENTE_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
}

void TGrupoCliente::Limpiar() {
    FCodigo.clear();
    FDescripcion.clear();
    FObservaciones.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TGrupoCliente::LeerDeDataSet(db::Query& ds) {
    CamposBD::LeerTexto(ds, "GRUPO_CLIENTE_", FCodigo);
    CamposBD::LeerTexto(ds, "DESC_GRUPO_CLIENTE", FDescripcion);
    CamposBD::LeerTexto(ds, "OBS_GRUPO_CLIENTE", FObservaciones);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// The row is copied by LeerDeDataSet while the query is still open. With no matching row that step
// is skipped, and fields and flags keep their earlier values.
int TGrupoCliente::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM GRUPO_CLIENTE WHERE GRUPO_CLIENTE_ = :GRUPO_CLIENTE_");
    q.ParamByName("GRUPO_CLIENTE_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int resultado = 0;
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        resultado = 1;
    }
    q.Close();
    return resultado;
}

int TGrupoCliente::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO GRUPO_CLIENTE (GRUPO_CLIENTE_, DESC_GRUPO_CLIENTE, OBS_GRUPO_CLIENTE) VALUES "
                "(:GRUPO_CLIENTE_, :DESC_GRUPO_CLIENTE, :OBS_GRUPO_CLIENTE)");
    s.ParamByName("GRUPO_CLIENTE_").SetString(FCodigo);
    s.ParamByName("DESC_GRUPO_CLIENTE").SetString(FDescripcion);
    s.ParamByName("OBS_GRUPO_CLIENTE").SetString(FObservaciones);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// The code appears only in the WHERE clause, so this cannot rename a group: a code changed
// beforehand selects a different row. The flags are set even when the count is 0, so only the
// return value tells whether a row matched.
int TGrupoCliente::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE GRUPO_CLIENTE SET DESC_GRUPO_CLIENTE=:DESC_GRUPO_CLIENTE, OBS_GRUPO_CLIENTE=:OBS_GRUPO_CLIENTE "
                "WHERE GRUPO_CLIENTE_=:GRUPO_CLIENTE_");
    s.ParamByName("GRUPO_CLIENTE_").SetString(FCodigo);
    s.ParamByName("DESC_GRUPO_CLIENTE").SetString(FDescripcion);
    s.ParamByName("OBS_GRUPO_CLIENTE").SetString(FObservaciones);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Only the flags are reset; code, description and observations stay in the object after the row is
// gone.
int TGrupoCliente::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM GRUPO_CLIENTE WHERE GRUPO_CLIENTE_ = :GRUPO_CLIENTE_");
    s.ParamByName("GRUPO_CLIENTE_").SetString(FCodigo);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

rtl::Variant TGrupoCliente::GetClave() { return rtl::Variant(FCodigo); }
void TGrupoCliente::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TGrupoCliente::TextoDescripcion() { return FDescripcion; }

// The flags are not copied, so the target keeps its own new, modified and loaded state.
TGrupoCliente& TGrupoCliente::Asignar(const TGrupoCliente& otro) {
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FObservaciones = otro.FObservaciones;
    return *this;
}
