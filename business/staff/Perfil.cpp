/*
 * Stores a user profile as one PERFIL row plus one PERF_PERM row per permission in its set.
 * Inserting and updating both write the PERFIL row first and then hand the same statement to
 * GuardarPermisos, which replaces its text. Loading reads only the PERFIL row and leaves the
 * permission set as it is. The code must be set before a load, a save or a delete, as it is the
 * key of each.
 */
#include "business/staff/Perfil.h"

#include "business/staff/Permiso.h"
#include "platform/db/Error.h"

TPerfil::TPerfil() : FPermisos(std::make_unique<TConjuntoPermisos>()) {
    FPermisos->SetPerfil(this);
    FCaption = "Perfil de usuario";
    FTipo = "PERUSR";
    FTabla = "PERFIL";
    FCamposClave = "PERFIL_";
    FCodigoNumerico = false;
    FLongitudCodigo = 8;
}

TPerfil::~TPerfil() = default;

void TPerfil::Limpiar() {
    FCodigo.clear();
    FNombre.clear();
    // Only the entries go; the set object and its link to this profile stay for reuse.
    FPermisos->Limpiar();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TPerfil::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("PERFIL_").AsString();
    FNombre = ds.FieldByName("NOMBRE").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TPerfil::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO PERFIL (PERFIL_, NOMBRE) VALUES (:PERFIL_, :NOMBRE)");
    s.ParamByName("PERFIL_").SetString(FCodigo);
    s.ParamByName("NOMBRE").SetString(FNombre);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // Runs before the flags change, so an error in a permission leaves the profile still marked as
    // new.
    GuardarPermisos(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// Finds the row by the current code. When there is none it returns 0 and leaves the name and the
// state flags untouched.
int TPerfil::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT PERFIL_, NOMBRE");
    q.SQL().Add("FROM PERFIL PF");
    q.SQL().Add("WHERE PF.PERFIL_ = :PERFIL_");
    q.ParamByName("PERFIL_").SetString(FCodigo);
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

int TPerfil::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM PERFIL WHERE PERFIL_ = :PERFIL_");
    s.ParamByName("PERFIL_").SetString(FCodigo);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TPerfil::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    // The name's parameter is NOMBRE_, unlike the insert's NOMBRE; the one PERFIL_ value serves
    // both the SET and the WHERE.
    s.SQL().Add("UPDATE PERFIL SET PERFIL_=:PERFIL_, NOMBRE=:NOMBRE_");
    s.SQL().Add("WHERE PERFIL_=:PERFIL_");
    s.ParamByName("PERFIL_").SetString(FCodigo);
    s.ParamByName("NOMBRE_").SetString(FNombre);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    GuardarPermisos(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

rtl::Variant TPerfil::GetClave() { return rtl::Variant(FCodigo); }
void TPerfil::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TPerfil::TextoDescripcion() { return FNombre; }

namespace {

// Sets every parameter on each run and closes the statement afterwards, so the text prepared by
// GuardarPermisos can be run again for the next permission or for a retry.
void EjecutarValor(db::Statement& s, const std::string& perfil, const TPermiso& permiso) {
    s.ParamByName("PERFIL_").SetString(perfil);
    s.ParamByName("PERMISO_").SetString(permiso.GetCodigo());
    s.ParamByName("VALOR").SetString(std::to_string(permiso.GetValor()));
    s.ExecQuery();
    s.Close();
}

}  // namespace

int TPerfil::GuardarPermisos(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE OR INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) VALUES (:PERFIL_, :PERMISO_, :VALOR) "
                "MATCHING (PERFIL_, PERMISO_)");
    int escritos = 0;
    for (int i = 0; i < FPermisos->GetNumElementos(); ++i) {
        auto* permiso = dynamic_cast<TPermiso*>(FPermisos->GetElemento(i));
        // Skips empty positions and entries of another type, which do not count: a set of three
        // with one empty position returns 2.
        if (!permiso) continue;
        try {
            EjecutarValor(s, FCodigo, *permiso);
        } catch (const db::Error& e) {
            s.Close();
            // Only an error whose text names PERF_PERM_PERMISO is handled here; any other goes on
            // to the caller, with the statement already closed.
            if (std::string(e.what()).find("PERF_PERM_PERMISO") == std::string::npos) throw;
            // The permission is unknown to PERMISO: create it under its own
            // code, then write the value again.
            {
                // A separate statement in the same transaction, so `s` keeps its PERF_PERM text
                // for the second try.
                db::Statement alta(s.GetDatabase(), s.GetTransaction());
                alta.SQL().Add("INSERT INTO PERMISO (PERMISO_, NOMBRE) VALUES (:PERMISO_, :NOMBRE)");
                alta.ParamByName("PERMISO_").SetString(permiso->GetCodigo());
                alta.ParamByName("NOMBRE").SetString(permiso->GetCodigo());
                alta.ExecQuery();
            }
            // A second failure is not caught and ends the save.
            EjecutarValor(s, FCodigo, *permiso);
        }
        ++escritos;
    }
    return escritos;
}
