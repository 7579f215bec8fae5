/*
 * Keeps a vehicle in memory and moves it to and from its AUTOMOVIL row. Cargar selects by the held
 * plate and passes the row to LeerDeDataSet. Insertar and Actualizar build their SQL and then
 * share VincularDueno and VincularTextos for the parameters. The owner is held in one of two
 * places: a non-null FSubcuenta wins, otherwise the code inside FCliente counts, and reading,
 * binding and copying all follow that rule. The plate must be set before Cargar or Actualizar,
 * since it is their only search condition.
 */
#include "business/customers/Automovil.h"

#include <cmath>

#include "business/core/CamposBD.h"
#include "business/customers/Cliente.h"
#include "business/customers/Subcuenta.h"

namespace {

// Takes the common base, so queries and statements both pass through it; a command that is already
// prepared is left as it is.
void Preparar(db::Command& c) {
    if (!c.Prepared()) c.Prepare();
}

// A date of the insert: NULL when its day part is 0.
void FechaInsercion(db::Param& p, rtl::TDateTime v) {
    // The time of day does not count: 0.75 truncates to 0 and is stored as NULL, while 45000.5 is
    // stored as a date.
    if (std::trunc(v) == 0) p.SetNull();
    else p.SetDate(v);
}

}  // namespace

// The customer object is created once and later only changed in place, which is why GetCliente can
// dereference it without a check. FSubcuenta starts null, meaning no sub-account.
TAutomovil::TAutomovil() : FCliente(std::make_unique<TCliente>()) {
    FCaption = "Automóvil";
    FTipo = "AUTOM";
    FTabla = "AUTOMOVIL";
    FCamposClave = "MATRICULA_";
    FCodigoNumerico = false;
    FLongitudCodigo = 18;
}

// Defaulted here and not in the header, because the header only forward-declares TCliente and
// TSubcuenta and unique_ptr needs the complete types to delete them.
TAutomovil::~TAutomovil() = default;

// The previous sub-account is destroyed, so pointers or references obtained earlier from
// GetSubcuenta or from this method must not be used afterwards.
TSubcuenta& TAutomovil::CrearSubcuenta() {
    FSubcuenta = std::make_unique<TSubcuenta>();
    return *FSubcuenta;
}

void TAutomovil::Limpiar() {
    FMatricula.clear();
    FModelo.clear();
    FBastidor.clear();
    FFechaCompra = FFechaIniGarantia = FFechaFinGarantia = 0;
    FTextoGarantia.clear();
    FAseguradora.clear();
    FAgenteSeg.clear();
    FTlfSeg.clear();
    FFaxSeg.clear();
    FEmailSeg.clear();
    FMarca.clear();
    FCilindrada.clear();
    FColor.clear();
    FObservaciones.clear();
    // The customer is cleared in place, so references to it stay valid; the sub-account is
    // destroyed instead, since its mere presence would make it the owner.
    FCliente->Limpiar();
    FSubcuenta.reset();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TAutomovil::LeerDeDataSet(db::Query& ds) {
    using namespace CamposBD;
    LeerTexto(ds, "MATRICULA_", FMatricula);
    LeerTexto(ds, "MODELO", FModelo);
    LeerTexto(ds, "BASTIDOR", FBastidor);
    LeerFecha(ds, "FECHACOMPRA", FFechaCompra);
    LeerFecha(ds, "FECHA_INI_GARANTIA", FFechaIniGarantia);
    LeerFecha(ds, "FECHA_FIN_GARANTIA", FFechaFinGarantia);
    // Read through a variant, the counterpart of the SetVariant in VincularTextos.
    if (db::Field* f = ds.FindField("TEXTO_GARANTIA")) FTextoGarantia = f->AsVariant().AsString();
    LeerTexto(ds, "ASEGURADORA", FAseguradora);
    LeerTexto(ds, "AGENTE_SEG", FAgenteSeg);
    LeerTexto(ds, "TLF_SEG", FTlfSeg);
    LeerTexto(ds, "FAX_SEG", FFaxSeg);
    LeerTexto(ds, "EMAIL_SEG", FEmailSeg);
    LeerTexto(ds, "MARCA", FMarca);
    LeerTexto(ds, "CILINDRADA", FCilindrada);
    LeerTexto(ds, "COLOR", FColor);
    LeerTexto(ds, "OBSERVACIONES", FObservaciones);
    // Dropped first, so that a row without NUMERO does not keep the sub-account of the row read
    // before.
    FSubcuenta.reset();
    db::Field* cliente = ds.FindField("CLIENTE_");
    // NUMERO decides the owner. With CLIENTE_ 120 and NUMERO 3, a sub-account 120/3 is created and
    // FCliente ends at 0; with NUMERO NULL, FCliente takes 120 and there is no sub-account.
    if (db::Field* numero = ds.FindField("NUMERO"); numero && !numero->IsNull()) {
        TSubcuenta& sc = CrearSubcuenta();
        if (cliente) sc.GetCliente().SetCodigo(cliente->AsInteger());
        sc.SetNumero(numero->AsInteger());
        sc.LeerDeDataSet(ds);
    }
    // Reset before the test, so a row with no customer, or one owned by a sub-account, does not
    // leave an old code behind.
    FCliente->SetCodigo(0);
    if (!FSubcuenta && cliente && !cliente->IsNull()) FCliente->SetCodigo(cliente->AsInteger());
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TAutomovil::Cargar(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM AUTOMOVIL");
    q.SQL().Add("WHERE MATRICULA_ = :MATRICULA_");
    q.ParamByName("MATRICULA_").SetString(FMatricula);
    Preparar(q);
    q.Open();
    // The count is taken while the query is open, because it is returned after the close. With no
    // rows, the fields and flags stay untouched.
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return filas;
}

// Binds both owner columns in every case, as both SQL texts name them. The customer code of a
// sub-account comes from the sub-account's own customer object, not from FCliente.
void TAutomovil::VincularDueno(db::Statement& s) const {
    if (FSubcuenta) {
        s.ParamByName("CLIENTE_").SetInteger(FSubcuenta->GetCliente().GetCodigo());
        s.ParamByName("NUMERO").SetInteger(FSubcuenta->GetNumero());
    } else {
        s.ParamByName("NUMERO").SetNull();
        if (FCliente->GetCodigo() > 0) s.ParamByName("CLIENTE_").SetInteger(FCliente->GetCodigo());
        else s.ParamByName("CLIENTE_").SetNull();
    }
}

// Shared by Insertar and Actualizar, so a text column added here needs its parameter in both SQL
// texts. The plate is left to the callers.
void TAutomovil::VincularTextos(db::Statement& s) const {
    s.ParamByName("MODELO").SetString(FModelo);
    s.ParamByName("BASTIDOR").SetString(FBastidor);
    s.ParamByName("TEXTO_GARANTIA").SetVariant(rtl::Variant(FTextoGarantia));
    s.ParamByName("ASEGURADORA").SetString(FAseguradora);
    s.ParamByName("AGENTE_SEG").SetString(FAgenteSeg);
    s.ParamByName("TLF_SEG").SetString(FTlfSeg);
    s.ParamByName("FAX_SEG").SetString(FFaxSeg);
    s.ParamByName("EMAIL_SEG").SetString(FEmailSeg);
    s.ParamByName("MARCA").SetString(FMarca);
    s.ParamByName("CILINDRADA").SetString(FCilindrada);
    s.ParamByName("COLOR").SetString(FColor);
    s.ParamByName("OBSERVACIONES").SetString(FObservaciones);
}

int TAutomovil::Insertar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO AUTOMOVIL (CLIENTE_, NUMERO, MATRICULA_, MODELO, BASTIDOR, FECHACOMPRA, "
                "FECHA_INI_GARANTIA, FECHA_FIN_GARANTIA, TEXTO_GARANTIA, ASEGURADORA, AGENTE_SEG, TLF_SEG, FAX_SEG, "
                "EMAIL_SEG, MARCA, CILINDRADA, COLOR, OBSERVACIONES) VALUES (:CLIENTE_, :NUMERO, :MATRICULA_, "
                ":MODELO, :BASTIDOR, :FECHACOMPRA, :FECHA_INI_GARANTIA, :FECHA_FIN_GARANTIA, :TEXTO_GARANTIA, "
                ":ASEGURADORA, :AGENTE_SEG, :TLF_SEG, :FAX_SEG, :EMAIL_SEG, :MARCA, :CILINDRADA, :COLOR, "
                ":OBSERVACIONES)");
    VincularDueno(s);
    s.ParamByName("MATRICULA_").SetString(FMatricula);
    FechaInsercion(s.ParamByName("FECHACOMPRA"), FFechaCompra);
    FechaInsercion(s.ParamByName("FECHA_INI_GARANTIA"), FFechaIniGarantia);
    FechaInsercion(s.ParamByName("FECHA_FIN_GARANTIA"), FFechaFinGarantia);
    VincularTextos(s);
    Preparar(s);
    s.ExecQuery();
    // Read before the statement is closed. If ExecQuery throws, the flags below keep their former
    // values.
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // After an insert the object counts as neither new nor loaded, whereas Actualizar leaves it
    // marked as loaded.
    SetCargado(false);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TAutomovil::Actualizar(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE AUTOMOVIL SET MODELO=:MODELO, BASTIDOR=:BASTIDOR, FECHACOMPRA=:FECHACOMPRA, "
                "FECHA_INI_GARANTIA=:FECHA_INI_GARANTIA, FECHA_FIN_GARANTIA=:FECHA_FIN_GARANTIA, "
                "TEXTO_GARANTIA=:TEXTO_GARANTIA, ASEGURADORA=:ASEGURADORA, AGENTE_SEG=:AGENTE_SEG, TLF_SEG=:TLF_SEG, "
                "FAX_SEG=:FAX_SEG, EMAIL_SEG=:EMAIL_SEG, CLIENTE_=:CLIENTE_, NUMERO=:NUMERO, MARCA=:MARCA, "
                "CILINDRADA=:CILINDRADA, COLOR=:COLOR, OBSERVACIONES=:OBSERVACIONES");
    // The plate appears only in the condition, so changing it beforehand does not rename the row:
    // the update addresses the row of the new plate.
    s.SQL().Add("WHERE MATRICULA_=:MATRICULA_");
    VincularDueno(s);
    s.ParamByName("MATRICULA_").SetString(FMatricula);
    s.ParamByName("FECHACOMPRA").SetDate(FFechaCompra);
    s.ParamByName("FECHA_INI_GARANTIA").SetDate(FFechaIniGarantia);
    s.ParamByName("FECHA_FIN_GARANTIA").SetDate(FFechaFinGarantia);
    VincularTextos(s);
    Preparar(s);
    s.ExecQuery();
    int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    // The flags are set whatever the count, so only the returned value tells whether the plate had
    // a row.
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

TAutomovil& TAutomovil::Asignar(const TAutomovil& otro) {
    FMatricula = otro.FMatricula;
    FModelo = otro.FModelo;
    FBastidor = otro.FBastidor;
    FFechaCompra = otro.FFechaCompra;
    FFechaIniGarantia = otro.FFechaIniGarantia;
    FFechaFinGarantia = otro.FFechaFinGarantia;
    FTextoGarantia = otro.FTextoGarantia;
    // Only the code is taken over; any other data held in the customer object is not copied.
    FCliente->SetCodigo(otro.FCliente->GetCodigo());
    if (otro.FSubcuenta) {
        // Each vehicle owns its sub-account through a unique_ptr, so a separate one is built from
        // the two numbers that identify it.
        TSubcuenta& sc = CrearSubcuenta();
        sc.GetCliente().SetCodigo(otro.FSubcuenta->GetCliente().GetCodigo());
        sc.SetNumero(otro.FSubcuenta->GetNumero());
    }
    FAseguradora = otro.FAseguradora;
    FAgenteSeg = otro.FAgenteSeg;
    FTlfSeg = otro.FTlfSeg;
    FFaxSeg = otro.FFaxSeg;
    FEmailSeg = otro.FEmailSeg;
    FMarca = otro.FMarca;
    FCilindrada = otro.FCilindrada;
    FColor = otro.FColor;
    FObservaciones = otro.FObservaciones;
    return *this;
}
