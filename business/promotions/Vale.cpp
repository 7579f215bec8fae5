/*
 * Reads, numbers and stores credit vouchers in the VALE table. Loading goes by the number already
 * set in the object and copies the row into the fields. Inserting and updating share one binding
 * step, which covers only the columns that both statements write. The flags change only after the
 * database work has succeeded, so an exception leaves them as they were.
 */
#include "business/promotions/Vale.h"

#include "business/core/CamposBD.h"
#include "business/sales/Usentencias.h"

TVale::TVale() {
    FTabla = "VALE";
    FCamposClave = "VALE_";
    FCodigoNumerico = true;
}

TVale::~TVale() = default;

// The branch is not touched, so a cleared voucher is still saved under the branch it had.
void TVale::Limpiar() {
    FSincronizado = false;
    FTimeUpdate = rtl::Now();
    FCodigo = 0;
    FCliente = 0;
    FImporte = 0;
    FFechaExped = 0;
    FCaducidad = 0;
    FFechaCancelacion = 0;
    FCaja.Limpiar();
    FObservaciones.clear();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

// Walks the used numbers in ascending order while they match a counter, and stops at the first
// gap: with 1, 2 and 4 stored, the counter reaches 3, meets 4 and gives 3. An empty table gives 1.
// The number is not reserved; it is taken only once a voucher is inserted with it.
rtl::Variant TVale::SiguienteCodigo(db::Query& q) {
    // The sort is essential to finding the gap, and a number of 0 or less would stop the walk at
    // its first row.
    Usentencias::Preparar(q, {"SELECT vale_ FROM vale WHERE vale_>0 ORDER BY vale_ ASC"});
    q.Open();
    int64_t numero = 1;
    for (q.First(); !q.Eof() && numero < 9999 && q.Fields(0).AsInteger() == numero; q.Next()) ++numero;
    q.Close();
    return rtl::Variant(numero);
}

void TVale::LeerDeDataSet(db::Query& ds) {
    FCliente = ds.FieldByName("CLIENTE_").AsInteger();
    FCodigo = ds.FieldByName("VALE_").AsInteger();
    FImporte = ds.FieldByName("IMPORTE").AsFloat();
    FFechaExped = ds.FieldByName("FECHAEXPED").AsDateTime();
    FFechaCancelacion = ds.FieldByName("FECHACANCELACION").AsDateTime();
    FCaducidad = ds.FieldByName("CADUCIDAD").AsDateTime();
    FCaja.SetCodigo(ds.FieldByName("CAJA_").AsInteger());
    // Anything but exactly "S" counts as not synchronised, NULL included.
    FSincronizado = ds.FieldByName("SINCRONIZADO").AsString() == "S";
    FTimeUpdate = ds.FieldByName("TIMEUPDATE").AsDateTime();
    FDelegacion = ds.FieldByName("DELEGACION").AsInteger();
    FObservaciones = ds.FieldByName("OBSERVACIONES").AsString();
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

int TVale::Cargar(db::Query& q) {
    Usentencias::Preparar(q, {"SELECT * FROM VALE WHERE VALE_ = :VALE_"});
    q.ParamByName("VALE_").SetInteger(FCodigo);
    q.Open();
    // Without a matching row the result is 0 and the fields and flags stay as they were.
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    return filas;
}

// Expiry and cancellation are not bound because neither statement has a parameter for them. A
// column added here must appear in both the INSERT and the UPDATE.
void TVale::Vincular(db::Statement& s) const {
    s.ParamByName("VALE_").SetInteger(FCodigo);
    s.ParamByName("IMPORTE").SetFloat(FImporte);
    s.ParamByName("FECHAEXPED").SetDate(FFechaExped);
    s.ParamByName("CLIENTE_").SetInteger(FCliente);
    s.ParamByName("CAJA_").SetInteger(FCaja.GetCodigo());
    s.ParamByName("SINCRONIZADO").SetString(CamposBD::SN(FSincronizado));
    // Stores the change time that the object holds, with its time of day; saving does not renew
    // it.
    s.ParamByName("TIMEUPDATE").SetDateTime(FTimeUpdate);
    s.ParamByName("DELEGACION").SetInteger(FDelegacion);
    s.ParamByName("OBSERVACIONES").SetString(FObservaciones);
}

int TVale::Insertar(db::Statement& s) {
    Usentencias::Preparar(
        s, {"INSERT INTO VALE (VALE_, IMPORTE, FECHAEXPED, FECHACANCELACION, CADUCIDAD, CLIENTE_, CAJA_, "
            "SINCRONIZADO, TIMEUPDATE, DELEGACION, OBSERVACIONES) ",
            "VALUES (:VALE_, :IMPORTE, :FECHAEXPED, NULL, NULL, :CLIENTE_, :CAJA_, :SINCRONIZADO, :TIMEUPDATE, "
            ":DELEGACION, :OBSERVACIONES)"});
    Vincular(s);
    int filas = Usentencias::Ejecutar(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

int TVale::Actualizar(db::Statement& s) {
    Usentencias::Preparar(
        s, {"UPDATE VALE SET IMPORTE = :IMPORTE, FECHAEXPED = :FECHAEXPED, CLIENTE_ = :CLIENTE_, CAJA_ = :CAJA_, "
            "SINCRONIZADO=:SINCRONIZADO, TIMEUPDATE=:TIMEUPDATE, DELEGACION=:DELEGACION, "
            "OBSERVACIONES=:OBSERVACIONES WHERE VALE_ = :VALE_"});
    Vincular(s);
    int filas = Usentencias::Ejecutar(s);
    SetNuevo(false);
    SetModificado(false);
    // The object no longer counts as loaded after a save, although its fields keep their values.
    SetCargado(false);
    return filas;
}

int TVale::Eliminar(db::Statement& s) {
    Usentencias::Preparar(s, {"DELETE FROM VALE WHERE VALE_ = :VALE_"});
    s.ParamByName("VALE_").SetInteger(FCodigo);
    int filas = Usentencias::Ejecutar(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}
