/*
 * Keeps a unit of measure in memory and exchanges it with table magnitud, using the code as key.
 * Reading goes through LeerDeDataSet, whether the row comes from Cargar or from a caller's own
 * query. Writing binds the five fields to named parameters and returns the number of rows
 * affected. The query or statement is the caller's, so each database method closes it and clears
 * its SQL before use.
 */
#include "business/masterdata/Magnitud.h"

#include "business/core/CamposBD.h"

TMagnitud::TMagnitud() {
    FCaption = "Magnitud";
    FTipo = "MAGNIT";
    FTabla = "MAGNITUD";
    FCamposClave = "MAGNITUD_";
    FCodigoNumerico = false;
    FLongitudCodigo = 2;
}

void TMagnitud::Limpiar() {
    FCodigo.clear();
    FDescripcion.clear();
    FSexagesimal = false;
    FPorCajas = false;
    FRetoCodUd.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// The code is fetched directly because a row without it identifies no unit; the other four columns
// go through the helpers for optional ones.
void TMagnitud::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("magnitud_").AsString();
    CamposBD::LeerTexto(ds, "descripcion", FDescripcion);
    CamposBD::LeerSN(ds, "sexagesimal", FSexagesimal);
    CamposBD::LeerSN(ds, "porcajas", FPorCajas);
    CamposBD::LeerTexto(ds, "RETO_CODUD", FRetoCodUd);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Needs the code to be set beforehand. When no row matches, it returns 0 and touches neither the
// fields nor the flags.
int TMagnitud::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM magnitud WHERE magnitud_ = :magnitud_");
    q.ParamByName("magnitud_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        // LeerDeDataSet has already set both flags to these values; repeating them changes
        // nothing.
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// The insert names no columns: MAGNITUD holds exactly these five, in this
// order.
int TMagnitud::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO magnitud VALUES (UPPER(:magnitud_), :descripcion, :sexagesimal, :porcajas, :RETO_CODUD)");
    s.ParamByName("magnitud_").SetString(FCodigo);
    s.ParamByName("descripcion").SetString(FDescripcion);
    // SN gives the stored text for a switch and LeerSN reads it back, so the two helpers must
    // agree on that text.
    s.ParamByName("sexagesimal").SetString(CamposBD::SN(FSexagesimal));
    s.ParamByName("porcajas").SetString(CamposBD::SN(FPorCajas));
    s.ParamByName("RETO_CODUD").SetString(FRetoCodUd);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // After an insert the object counts as neither new nor loaded, whereas an update leaves it
    // marked as loaded.
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// The code serves only to find the row and is never rewritten. A result of 0 means that no row had
// it, although the flags are set in that case too.
int TMagnitud::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE magnitud SET descripcion = :descripcion, sexagesimal=:sexagesimal, porcajas=:porcajas, "
                "RETO_CODUD=:RETO_CODUD WHERE magnitud_ = :magnitud_");
    s.ParamByName("magnitud_").SetString(FCodigo);
    s.ParamByName("descripcion").SetString(FDescripcion);
    s.ParamByName("sexagesimal").SetString(CamposBD::SN(FSexagesimal));
    s.ParamByName("porcajas").SetString(CamposBD::SN(FPorCajas));
    s.ParamByName("RETO_CODUD").SetString(FRetoCodUd);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

rtl::Variant TMagnitud::GetClave() { return rtl::Variant(FCodigo); }
void TMagnitud::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TMagnitud::TextoDescripcion() { return FDescripcion; }
std::string TMagnitud::TextoSecundario() { return ""; }

// Copies the five data fields and leaves the target's state flags alone.
TMagnitud& TMagnitud::Asignar(const TMagnitud& otro) {
    FCodigo = otro.FCodigo;
    FDescripcion = otro.FDescripcion;
    FSexagesimal = otro.FSexagesimal;
    FPorCajas = otro.FPorCajas;
    FRetoCodUd = otro.FRetoCodUd;
    return *this;
}
