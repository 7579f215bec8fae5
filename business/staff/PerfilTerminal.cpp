/*
 * Stores a terminal profile, a code and a description, as one PERFIL_TERM row. Each operation
 * closes the statement or query it is given, replaces its text and binds the current code as the
 * key, so the code must be set first. The writing methods finish through the local Ejecutar and
 * return the rows affected; Cargar passes the row it finds to LeerDeDataSet.
 */
#include "business/staff/PerfilTerminal.h"

TPerfilTerminal::TPerfilTerminal() {
    FCaption = "Perfil Terminal";
    FTipo = "PERTER";
    FTabla = "PERFIL_TERM";
    FCamposClave = "PERFIL_";
    FCodigoNumerico = false;
}

void TPerfilTerminal::Limpiar() {
    FCodigo.clear();
    FDescripcion.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// Sets only the loaded flag; Cargar clears the new and modified flags itself after calling it.
void TPerfilTerminal::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("PERFIL_").AsString();
    FDescripcion = ds.FieldByName("DESCPERFIL").AsString();
    SetCargado(true);
}

namespace {

// Takes the row count before closing the statement; the caller has already set the text and the
// parameters.
int Ejecutar(db::Statement& s) {
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

}  // namespace

int TPerfilTerminal::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO PERFIL_TERM (PERFIL_, DESCPERFIL) VALUES (:PERFIL_, :DESCPERFIL)");
    s.ParamByName("PERFIL_").SetString(FCodigo);
    s.ParamByName("DESCPERFIL").SetString(FDescripcion);
    int filas = Ejecutar(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TPerfilTerminal::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT PERFIL_, DESCPERFIL");
    q.SQL().Add("FROM PERFIL_TERM");
    q.SQL().Add("WHERE PERFIL_ = :PERFIL_");
    q.ParamByName("PERFIL_").SetString(FCodigo);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    // With no row for the code, the description and flags keep their values and the result is 0.
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

int TPerfilTerminal::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM PERFIL_TERM WHERE PERFIL_ = :PERFIL_");
    s.ParamByName("PERFIL_").SetString(FCodigo);
    int filas = Ejecutar(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TPerfilTerminal::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    // PERFIL_ appears in both the SET and the WHERE and takes one value, so the row found keeps
    // its key and only its description changes. The result is 0 when no row has the code.
    s.SQL().Add("UPDATE PERFIL_TERM SET PERFIL_=:PERFIL_, DESCPERFIL=:DESCPERFIL");
    s.SQL().Add("WHERE PERFIL_=:PERFIL_");
    s.ParamByName("PERFIL_").SetString(FCodigo);
    s.ParamByName("DESCPERFIL").SetString(FDescripcion);
    int filas = Ejecutar(s);
    SetCargado(true);
    return filas;
}

rtl::Variant TPerfilTerminal::GetClave() { return rtl::Variant(FCodigo); }
void TPerfilTerminal::SetClave(const rtl::Variant& clave) { FCodigo = clave.AsString(); }
std::string TPerfilTerminal::TextoDescripcion() { return FDescripcion; }
