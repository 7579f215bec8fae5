/*
 * Reads and stores the user part of a record. LeerDeDataSet fills it from a row the caller has
 * already fetched, while Cargar and Actualizar go to the user's own USR row and exchange only the
 * password and tag, so the login must be set first.
 */
#include "business/staff/Usuario.h"

#include "business/core/CamposBD.h"

// The profile exists from construction because GetPerfil and the methods here dereference it
// without a test.
TUsuario::TUsuario() : FPerfil(std::make_shared<TPerfil>()) { FValoresPermiso.fill(ValorPermisoInicial); }

void TUsuario::Limpiar() {
    FBitsPermiso = {8, 4, 2, 1};
    // The profile is cleared in place, so users sharing it through Asignar see it cleared too.
    FPerfil->Limpiar();
    FUsrTagId.clear();
}

void TUsuario::LeerDeDataSet(db::Query& ds) {
    SetLogin(ds.FieldByName("LOGIN").AsString());
    SetPass(ds.FieldByName("PASS").AsString());
    SetPin(ds.FieldByName("PIN").AsString());
    CamposBD::LeerTexto(ds, "USRTAGID", FUsrTagId);
    CamposBD::LeerTexto(ds, "VENDEDOR_", FVendedor);
    FPerfil->Limpiar();
    // Only the code is set; the profile's other data is not loaded here.
    if (db::Field* f = ds.FindField("PERFIL_"); f && !f->IsNull()) FPerfil->SetCodigo(f->AsString());
}

// The user's own row is addressed by its login: a user's password must
// never land on another user's row.
int TUsuario::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM USR WHERE UPPER(LOGIN) = UPPER(:LOGIN)");
    q.ParamByName("LOGIN").SetString(FLogin);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        FPass = q.FieldByName("PASS").AsString();
        FUsrTagId = q.FieldByName("USRTAGID").AsString();
    }
    q.Close();
    return filas;
}

int TUsuario::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE USR SET PASS = :NEWPASS, USRTAGID = :USRTAGID WHERE UPPER(LOGIN) = UPPER(:LOGIN)");
    s.ParamByName("NEWPASS").SetString(FPass);
    CamposBD::TextoONulo(s.ParamByName("USRTAGID"), FUsrTagId);
    s.ParamByName("LOGIN").SetString(FLogin);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

TUsuario& TUsuario::Asignar(const TUsuario& otro) {
    FLogin = otro.FLogin;
    FPass = otro.FPass;
    FPin = otro.FPin;
    FVendedor = otro.FVendedor;
    FUsrTagId = otro.FUsrTagId;
    // This copies the pointer, not the profile: a later change through either user shows in both.
    FPerfil = otro.FPerfil;
    return *this;
}
