/*
 * Moves a bank account through a navigation dataset and reads and writes its row in
 * CUENTABANCARIA. The key is put together at each use from the attached bank's codes and the
 * account's own number, so a bank must be attached before a row is located or a statement is run.
 * The database methods reuse the caller's query or statement, closing it and replacing its SQL,
 * and set the new, modified and loaded flags by which the bank's save chooses what to insert or
 * update.
 */
#include "business/masterdata/CuentaBancaria.h"

#include <vector>

#include "business/masterdata/Banco.h"
#include "business/core/CamposBD.h"
#include "platform/rtl/Exception.h"

namespace {

db::Query& Navegacion(db::Query* ds) {
    if (!ds) throw rtl::Exception("No hay un conjunto de datos de navegación asignado");
    return *ds;
}

// Positions the dataset on the first row whose columns hold the values (in
// their text forms, exact match); the cursor stays where it was otherwise.
bool LocalizarVarios(db::Query& ds, const std::vector<std::string>& columnas, const std::vector<std::string>& valores) {
    std::vector<db::Field*> campos;
    for (const auto& c : columnas) campos.push_back(&ds.FieldByName(c));
    // RecNo counts from 1, so going back means First and then one step fewer than the number: from
    // row 3, two calls of Next.
    int volver = ds.RecNo();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        bool iguales = true;
        for (size_t i = 0; i < campos.size() && iguales; ++i) iguales = campos[i]->AsString() == valores[i];
        if (iguales) return true;
    }
    ds.First();
    for (int i = 1; i < volver; ++i) ds.Next();
    return false;
}

// The whole number is needed for the text match in Localizar: std::to_string of the double
// 1234567890 would give "1234567890.000000". A double holds whole numbers exactly up to 2^53.
int64_t Entero(double cuenta) { return static_cast<int64_t>(cuenta); }

}  // namespace

TCuentaBancaria::TCuentaBancaria() {
    FCaption = "Cuenta Bancaria";
    FTipo = "CTABAN";
}

TBanco& TCuentaBancaria::Banco() const {
    if (!FBanco) throw rtl::Exception("La cuenta bancaria no tiene banco");
    return *FBanco;
}

// Call it once the SQL text is set, since these parameters are named there. Without a bank it
// raises before the statement has run.
void TCuentaBancaria::VincularClave(db::Command& c) const {
    c.ParamByName("ENTIDAD").SetInteger(Banco().GetEntidad());
    c.ParamByName("SUCURSAL").SetInteger(Banco().GetSucursal());
    c.ParamByName("CUENTA_").SetInteger(Entero(FCuenta));
}

// ------------------------------------------------------------- navigation

void TCuentaBancaria::Localizar() {
    // The outcome is not reported: when the account is not in the dataset the cursor stays put,
    // and Siguiente and Anterior then step from that row.
    LocalizarVarios(Navegacion(FDataSet), {"entidad", "sucursal", "cuenta_"},
                    {std::to_string(Banco().GetEntidad()), std::to_string(Banco().GetSucursal()),
                     std::to_string(Entero(FCuenta))});
}

// Uses FDataSet unchecked, so callers go through Navegacion first. Only the number is taken; the
// other fields keep the previous account's values until Cargar.
void TCuentaBancaria::TomarCuenta() { FCuenta = FDataSet->FieldByName("CUENTA_").AsFloat(); }

bool TCuentaBancaria::Siguiente() {
    db::Query& ds = Navegacion(FDataSet);
    Localizar();
    ds.Next();
    TomarCuenta();
    return true;
}

bool TCuentaBancaria::Anterior() {
    db::Query& ds = Navegacion(FDataSet);
    Localizar();
    ds.Prior();
    TomarCuenta();
    return true;
}

bool TCuentaBancaria::Primero() {
    db::Query& ds = Navegacion(FDataSet);
    // Leaves before the number is touched, so an empty dataset keeps the current account.
    if (ds.IsEmpty()) return false;
    ds.First();
    TomarCuenta();
    return true;
}

bool TCuentaBancaria::Ultimo() {
    db::Query& ds = Navegacion(FDataSet);
    if (ds.IsEmpty()) return false;
    ds.Last();
    TomarCuenta();
    return true;
}

// ------------------------------------------------------------------ state

void TCuentaBancaria::Limpiar() {
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
    FCuenta = 0;
    FDC = 0;
    FCtaContable.clear();
    FPropia = false;
    FIban.clear();
}

void TCuentaBancaria::LeerDeDataSet(db::Query& ds) {
    CamposBD::LeerReal(ds, "CUENTA_", FCuenta);
    CamposBD::LeerEntero(ds, "DC", FDC);
    if (!CamposBD::LeerTexto(ds, "ctacontable1", FCtaContable)) CamposBD::LeerTexto(ds, "CTACONTABLE", FCtaContable);
    CamposBD::LeerSN(ds, "PROPIA", FPropia);
    CamposBD::LeerTexto(ds, "IBAN", FIban);
    // A freshly read account is neither new nor modified, so TBanco::GuardarCuentas has nothing to
    // write for it. The setters do not mark a change themselves; that takes SetModificado.
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

TCuentaBancaria& TCuentaBancaria::Asignar(const TCuentaBancaria& otra) {
    FCuenta = otra.FCuenta;
    FDC = otra.FDC;
    FCtaContable = otra.FCtaContable;
    FPropia = otra.FPropia;
    FIban = otra.FIban;
    return *this;
}

// --------------------------------------------------------------- database

int TCuentaBancaria::Cargar(db::Query& q) {
    // The caller's query may still be open on another statement, so it is closed before its SQL is
    // replaced.
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT ENTIDAD, SUCURSAL, CUENTA_, DC, CTACONTABLE, PROPIA, IBAN FROM CUENTABANCARIA");
    q.SQL().Add("WHERE ENTIDAD = :ENTIDAD AND SUCURSAL = :SUCURSAL AND CUENTA_ = :CUENTA_");
    q.ParamByName("ENTIDAD").SetInteger(Banco().GetEntidad());
    q.ParamByName("SUCURSAL").SetInteger(Banco().GetSucursal());
    q.ParamByName("CUENTA_").SetFloat(FCuenta);
    if (!q.Prepared()) q.Prepare();
    q.Open();
    int filas = 0;
    if (!q.IsEmpty()) {
        q.First();
        LeerDeDataSet(q);
        filas = q.RecordCount();
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

int TCuentaBancaria::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO CUENTABANCARIA (ENTIDAD, SUCURSAL, CUENTA_, DC, CTACONTABLE, PROPIA, IBAN)");
    s.SQL().Add("VALUES (:ENTIDAD, :SUCURSAL, :CUENTA_, :DC, :CTACONTABLE, :PROPIA, :IBAN)");
    VincularClave(s);
    s.ParamByName("DC").SetInteger(static_cast<int16_t>(FDC));
    s.ParamByName("CTACONTABLE").SetString(FCtaContable);
    s.ParamByName("PROPIA").SetString(CamposBD::SN(FPropia));
    s.ParamByName("IBAN").SetString(FIban);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(false);
    // With the flag left on, the next save of the bank's accounts would insert this one a second
    // time.
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TCuentaBancaria::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE CUENTABANCARIA SET DC = :DC, CTACONTABLE = :CTACONTABLE, PROPIA = :PROPIA, IBAN = :IBAN");
    // The key is matched, not written: after a change of number or of the bank's codes the old row
    // is no longer found, and the result is 0 unless the new key has a row.
    s.SQL().Add("WHERE ENTIDAD = :ENTIDAD AND SUCURSAL = :SUCURSAL AND CUENTA_ = :CUENTA_");
    VincularClave(s);
    s.ParamByName("DC").SetInteger(static_cast<int16_t>(FDC));
    s.ParamByName("CTACONTABLE").SetString(FCtaContable);
    s.ParamByName("PROPIA").SetString(CamposBD::SN(FPropia));
    s.ParamByName("IBAN").SetString(FIban);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TCuentaBancaria::Eliminar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM CUENTABANCARIA WHERE ENTIDAD = :ENTIDAD AND SUCURSAL = :SUCURSAL AND CUENTA_ = :CUENTA_");
    VincularClave(s);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The object keeps its values but no longer counts as new, so a later save of the list does
    // not insert it again.
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TCuentaBancaria::ActualizarIban(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE CUENTABANCARIA SET IBAN = :IBAN, DC = :DC");
    s.SQL().Add("WHERE ENTIDAD = :ENTIDAD AND SUCURSAL = :SUCURSAL AND CUENTA_ = :CUENTA_");
    VincularClave(s);
    s.ParamByName("IBAN").SetString(FIban);
    s.ParamByName("DC").SetInteger(FDC);
    if (!s.Prepared()) s.Prepare();
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    SetCargado(true);
    SetNuevo(false);
    // This clears the mark for the whole account, though only IBAN and DC were written; save
    // changes to the accounting account or the own flag with Actualizar first.
    SetModificado(false);
    return filas;
}
