/*
 * Stores a cash movement together with its payment-form amounts and portfolio movements. The set
 * it belongs to supplies till, series and shift, so it must be in a set before any database method
 * runs. Cargar reads the main row first and then both lists; Insertar numbers the movement, writes
 * the main row and then the lists. The methods reuse the query or statement passed in, so each
 * result is read before the next SQL is prepared. No method here commits; the transaction is the
 * caller's.
 */
#include "business/receivables/MovimientoCaja.h"

#include "business/core/CamposBD.h"
#include "business/receivables/Caja.h"
#include "business/receivables/ConjuntoMovimientosCaja.h"
#include "business/receivables/Turno.h"
#include "business/receivables/UCartera.h"
#include "business/receivables/VencimientoTPV.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

// These three helpers exist from the start, so the other methods use them without a null check.
// FCliente has no such guarantee and is tested before use.
TMovimientoCaja::TMovimientoCaja()
    : FConcepto(std::make_unique<TConceptoMovimientoCaja>()),
      FRecuento(std::make_unique<TRecuentoSaldoFinal>()),
      FImportesFP(std::make_unique<TConjuntoImportesFP>()) {
    FTabla = "MOVIMIENTOCAJA";
    FCamposClave = "MOVIMIENTO_";
    FCodigoNumerico = true;
}

TMovimientoCaja::~TMovimientoCaja() { LiberarMovimientosCartera(); }

// A till's set is enough here, so Existe, Cargar and Eliminar also work for a movement without a
// shift.
TCaja& TMovimientoCaja::GetCaja() const {
    TCaja* caja = FConjunto ? FConjunto->GetCaja() : nullptr;
    if (!caja) throw rtl::Exception("El movimiento de caja no pertenece a ninguna caja");
    return *caja;
}

// Stricter than GetCaja: a movement in a till's set has a till but no shift and ends in the
// exception.
TTurno& TMovimientoCaja::Turno() const {
    TTurno* turno = FConjunto ? FConjunto->GetTurno() : nullptr;
    if (!turno) throw rtl::Exception("El movimiento de caja no pertenece a ningún turno de caja");
    return *turno;
}

int32_t TMovimientoCaja::GetSerieCaja() const { return GetCaja().GetSerie().GetCodigo(); }

void TMovimientoCaja::Limpiar() {
    // -1 stands until a number is assigned; Insertar replaces it with the first free one.
    FCodigo = -1;
    FFechaHora = rtl::Now();
    FConcepto->Limpiar();
    FDescripcion.clear();
    FReferencia.clear();
    FCtaContable.clear();
    FTpvCecabank.clear();
    FTpvRedsys.clear();
    FImporte = 0;
    FTipoMovimiento = 0;
    FContabilizado = false;
    LiberarMovimientosCartera();
    FRecuento->Limpiar();
    FImportesFP->Limpiar();
}

void TMovimientoCaja::LiberarMovimientosCartera() {
    // The movements go first, because they may hold plain pointers to the due dates freed on the
    // next line.
    FMovimientosCartera.clear();
    FVencimientos.clear();
}

// Takes ownership of both objects. The due date may be null, in which case the movement's own link
// is left as it is.
TMovimientoCartera& TMovimientoCaja::AnadirMovimientoCartera(std::unique_ptr<TMovimientoCartera> m,
                                                             std::unique_ptr<TVencimiento> vencimiento) {
    if (vencimiento) {
        // The plain pointer is taken before the move empties the unique_ptr; it stays valid
        // because only the owner changes, not the object's address.
        m->SetVencimiento(vencimiento.get());
        FVencimientos.push_back(std::move(vencimiento));
    }
    m->SetMovimientoCaja(this);
    FMovimientosCartera.push_back(std::move(m));
    return *FMovimientosCartera.back();
}

// Numbers are unique per series, not per till or shift, so tills that share a series share one
// numbering.
rtl::Variant TMovimientoCaja::SiguienteCodigo(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT MOVIMIENTO_ FROM MOVIMIENTOCAJA WHERE SERIE_=:SERIE_ ORDER BY MOVIMIENTO_ ASC;");
    q.ParamByName("SERIE_").SetInteger(GetSerieCaja());
    return rtl::Variant(UCartera::PrimerHueco(q, 2147483647));
}

// Looks for the current series and code without changing the object.
bool TMovimientoCaja::Existe(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT MOVIMIENTO_ FROM MOVIMIENTOCAJA WHERE SERIE_=:SERIE_ AND MOVIMIENTO_=:MOVIMIENTO_");
    q.ParamByName("SERIE_").SetInteger(GetSerieCaja());
    q.ParamByName("MOVIMIENTO_").SetInteger(FCodigo);
    q.Open();
    const bool existe = !q.IsEmpty();
    q.Close();
    return existe;
}

void TMovimientoCaja::LeerDeDataSet(db::Query& ds) {
    FCodigo = ds.FieldByName("Movimiento_").AsInteger();
    FFechaHora = ds.FieldByName("FechaHora").AsDateTime();
    FConcepto->SetCodigo(ds.FieldByName("Concepto_").AsInteger());
    // The join delivers two accounts: CTACONTABLE is the movement's and CTACONTABLE_CONCEPTO the
    // concept's. Mixing them up would book under the wrong one.
    FConcepto->LeerDeFila(ds, "CTACONTABLE_CONCEPTO");
    // The kind is not a column written with the movement; it follows from the concept on each
    // load.
    FTipoMovimiento = FConcepto->GetTipoMovimiento();
    FDescripcion = ds.FieldByName("Descripcion").AsString();
    FReferencia = ds.FieldByName("Referencia").AsString();
    FImporte = ds.FieldByName("Importe").AsFloat();
    FContado = ds.FieldByName("Contado").AsFloat();
    // Index i stands for the column at position i of Columnas, the same rule that BindFila uses
    // for writing, so the order of that list must stay consistent for both.
    for (int i = 0; i < TRecuentoSaldoFinal::NDenominaciones; ++i)
        FRecuento->SetCantidad(i, ds.FieldByName(TRecuentoSaldoFinal::Columnas()[static_cast<size_t>(i)]).AsInteger());
    FTarjeta = ds.FieldByName("Tarjeta").AsFloat();
    // Only "S" counts as posted; an empty or different value reads as false.
    FContabilizado = rtl::Trim(ds.FieldByName("CONTABILIZADO").AsString()) == "S";
    FCtaContable = ds.FieldByName("CTACONTABLE").AsString();
    // This customer is partial: only code, NIF and name come with the row.
    if (!ds.FieldByName("CLIENTE_").IsNull()) {
        FCliente = std::make_unique<TCliente>();
        FCliente->SetCodigo(ds.FieldByName("cliente_").AsInteger());
        FCliente->SetNIF(ds.FieldByName("NIF").AsString());
        FCliente->SetNombre(ds.FieldByName("nombre").AsString());
    }
    // These two columns are optional in the result set; when one is absent, its field keeps the
    // earlier value.
    if (db::Field* f = ds.FindField("TPVPC_CECABANK")) FTpvCecabank = f->AsString();
    if (db::Field* f = ds.FindField("TPVPC_REDSYS")) FTpvRedsys = f->AsString();
}

int TMovimientoCaja::Cargar(db::Query& q) {
    // Fetched before the query is touched, so a movement without a till throws with nothing
    // changed.
    const int32_t serie = GetSerieCaja();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT M.*, CM.TIPOMOVIMIENTO, CM.DESCRIPCIONCONCEPTO, CM.CTACONTABLE AS CTACONTABLE_CONCEPTO, C.NIF, "
                "C.NOMBRE FROM MOVIMIENTOCAJA M ");
    q.SQL().Add("JOIN CONCEPTOMOVIMIENTOCAJA CM ON (M.CONCEPTO_=CM.CONCEPTO_) LEFT JOIN CLIENTE C ON "
                "C.CLIENTE_=M.CLIENTE_ ");
    q.SQL().Add("WHERE M.SERIE_=:SERIE_ AND M.MOVIMIENTO_=:MOVIMIENTO_");
    q.ParamByName("SERIE_").SetInteger(serie);
    q.ParamByName("MOVIMIENTO_").SetInteger(FCodigo);
    q.Open();
    const bool hay = !q.IsEmpty();
    if (hay) {
        q.First();
        LeerDeDataSet(q);
    }
    q.Close();
    // Runs even when the main row was not found, so that portfolio movements of an earlier load do
    // not remain in the object. The query must be closed by now, as both loaders reuse it.
    CargarMovimientosCartera(q, serie);
    CargarFormasPago(q);
    return hay ? 1 : 0;
}

// Serves both INSERT and UPDATE, so a parameter bound here has to appear in both texts. In the
// UPDATE the till, shift, warehouse, series, opening date and number form the WHERE clause.
void TMovimientoCaja::BindFila(db::Statement& s) {
    TTurno& turno = Turno();
    TCaja& caja = turno.GetCaja();
    s.ParamByName("CAJA_").SetInteger(caja.GetCodigo());
    s.ParamByName("TURNO_").SetInteger(turno.GetNumero());
    s.ParamByName("ALMACEN_").SetString(caja.GetAlmacen().GetCodigo());
    s.ParamByName("SERIE_").SetInteger(caja.GetSerie().GetCodigo());
    s.ParamByName("FECHA_APERTURA_").SetDateTime(turno.GetFechaApertura());
    s.ParamByName("MOVIMIENTO_").SetInteger(FCodigo);
    s.ParamByName("FECHAHORA").SetDateTime(FFechaHora);
    s.ParamByName("CONCEPTO_").SetInteger(FConcepto->GetCodigo());
    s.ParamByName("DESCRIPCION").SetString(FDescripcion);
    s.ParamByName("REFERENCIA").SetString(FReferencia);
    s.ParamByName("IMPORTE").SetFloat(FImporte);
    s.ParamByName("contado").SetFloat(FContado);
    s.ParamByName("tarjeta").SetFloat(FTarjeta);
    // The column holds the total of the list, while the single amounts go to MOVIMIENTOCAJA_FP.
    s.ParamByName("OTRASFP").SetFloat(FImportesFP->GetTotal());
    // Each insert or update writes "N", so changing a row that was marked otherwise resets the
    // mark.
    s.ParamByName("SINCRONIZADO").SetString("N");
    s.ParamByName("ctacontable").SetString(FCtaContable);
    s.ParamByName("contabilizado").SetString(CamposBD::SN(FContabilizado));
    if (FCliente) s.ParamByName("CLIENTE_").SetInteger(FCliente->GetCodigo());
    else s.ParamByName("CLIENTE_").SetNull();
    s.ParamByName("TPVPC_CECABANK").SetString(FTpvCecabank);
    s.ParamByName("TPVPC_REDSYS").SetString(FTpvRedsys);
    for (int i = 0; i < TRecuentoSaldoFinal::NDenominaciones; ++i)
        s.ParamByName(TRecuentoSaldoFinal::Columnas()[static_cast<size_t>(i)]).SetInteger(FRecuento->GetCantidad(i));
}

int TMovimientoCaja::Insertar(db::Statement& s) {
    Turno();  // a movement outside a shift cannot be stored
    TSerie& serie = GetCaja().GetSerie();
    int32_t libre = 0;
    {
        // A separate query on the statement's own transaction, so the search also sees numbers
        // inserted earlier in it. It is gone before the statement is used.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        libre = SiguienteCodigo(q).AsInteger();
    }
    // The series is moved on before the row is written: if 41 is free, the series receives 42 and
    // the movement becomes 41. No updated series row means an exception, with FCodigo still
    // unchanged.
    if (serie.ActualizarSigMovimientoCaja(s, libre + 1) == 0)
        throw rtl::Exception("No existe la serie " + std::to_string(serie.GetCodigo()) +
                             " de la caja: no se puede numerar el movimiento de caja");
    FCodigo = libre;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, ALMACEN_, SERIE_, FECHA_APERTURA_, MOVIMIENTO_, FECHAHORA, "
                "CONCEPTO_, DESCRIPCION, REFERENCIA, IMPORTE, ");
    s.SQL().Add("contado, tarjeta, OTRASFP, SINCRONIZADO, ctacontable, contabilizado, CLIENTE_, TPVPC_CECABANK, "
                "TPVPC_REDSYS,");
    s.SQL().Add("CANT001C, CANT002C, CANT005C, CANT010C, CANT020C, CANT050C, CANT001E, CANT002E, CANT005E, CANT010E, "
                "CANT020E, CANT050E, CANT100E, CANT200E, CANT500E)");
    s.SQL().Add("VALUES (:CAJA_, :TURNO_, :ALMACEN_, :SERIE_, :FECHA_APERTURA_, :MOVIMIENTO_, :FECHAHORA, :CONCEPTO_, "
                ":DESCRIPCION, :REFERENCIA, :IMPORTE, ");
    s.SQL().Add(":contado, :tarjeta, :OTRASFP, :SINCRONIZADO, :ctacontable, :contabilizado, :CLIENTE_, "
                ":TPVPC_CECABANK, :TPVPC_REDSYS,");
    s.SQL().Add(":CANT001C, :CANT002C, :CANT005C, :CANT010C, :CANT020C, :CANT050C, :CANT001E, :CANT002E, :CANT005E, "
                ":CANT010E, :CANT020E, :CANT050E, :CANT100E, :CANT200E, :CANT500E)");
    BindFila(s);
    s.ExecQuery();
    // Read now, because the list inserts reuse the statement. The result therefore counts the
    // movement row alone, not its list rows.
    const int filas = static_cast<int>(s.RowsAffected());
    // The lists come after the main row, when FCodigo already holds the final number.
    InsertarMovimientosCartera(s);
    InsertarFormasPago(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// The portfolio movements are not written here, only the main row and the payment forms. Since the
// shift is part of the key, a movement placed in another shift's set matches no row and returns 0.
int TMovimientoCaja::Actualizar(db::Statement& s) {
    Turno();
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE MOVIMIENTOCAJA SET FECHAHORA=:FECHAHORA, CONCEPTO_=:CONCEPTO_, DESCRIPCION=:DESCRIPCION, "
                "REFERENCIA=:REFERENCIA, IMPORTE=:IMPORTE, contado=:contado, ");
    s.SQL().Add("tarjeta=:tarjeta, OTRASFP=:OTRASFP, SINCRONIZADO=:SINCRONIZADO, ctacontable=:ctacontable, "
                "contabilizado=:contabilizado, cliente_=:cliente_, TPVPC_CECABANK=:TPVPC_CECABANK, "
                "TPVPC_REDSYS=:TPVPC_REDSYS,");
    s.SQL().Add("CANT001C = :CANT001C, CANT002C = :CANT002C,CANT005C = :CANT005C, CANT010C = :CANT010C, CANT020C = "
                ":CANT020C, CANT050C = :CANT050C, CANT001E = :CANT001E, CANT002E = :CANT002E, CANT005E = :CANT005E, "
                "CANT010E = :CANT010E, CANT020E = :CANT020E, CANT050E = :CANT050E, CANT100E = :CANT100E, CANT200E = "
                ":CANT200E, CANT500E = :CANT500E");
    s.SQL().Add("WHERE CAJA_=:CAJA_ AND TURNO_=:TURNO_ AND ALMACEN_=:ALMACEN_ AND SERIE_=:SERIE_ AND "
                "FECHA_APERTURA_=:FECHA_APERTURA_ AND MOVIMIENTO_=:MOVIMIENTO_");
    BindFila(s);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    // The payment forms are replaced as a whole, so items removed from the list disappear from the
    // table and the positions start again from 0.
    EliminarFormasPago(s);
    InsertarFormasPago(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

// Clears everything that refers to the movement before deleting its row. The lists in memory are
// kept.
int TMovimientoCaja::Eliminar(db::Statement& s) {
    const int32_t serie = GetSerieCaja();
    EliminarFormasPago(s);
    s.Close();
    s.SQL().Clear();
    // Portfolio movements outlive the cash movement: they only lose their link to it, so the
    // history of the due date remains.
    s.SQL().Add("UPDATE MOVIMIENTOCARTERA SET MOVIMIENTOCAJA_=NULL, SERIE_MOV_=NULL "
                "WHERE MOVIMIENTOCAJA_=:MOVIMIENTO_ AND SERIE_MOV_=:SERIE_");
    s.ParamByName("MOVIMIENTO_").SetInteger(FCodigo);
    s.ParamByName("SERIE_").SetInteger(serie);
    s.ExecQuery();
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM MOVIMIENTOCAJA WHERE SERIE_=:SERIE_ AND MOVIMIENTO_=:MOVIMIENTO_");
    s.ParamByName("MOVIMIENTO_").SetInteger(FCodigo);
    s.ParamByName("SERIE_").SetInteger(serie);
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}

// The number alone is ambiguous across series, so the link is matched on number and series
// together.
int TMovimientoCaja::CargarMovimientosCartera(db::Query& q, int32_t serie) {
    LiberarMovimientosCartera();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT M.* FROM MOVIMIENTOCARTERA M JOIN MOVIMIENTOCAJA CAJ ON CAJ.MOVIMIENTO_=M.MOVIMIENTOCAJA_ AND "
                "CAJ.SERIE_=M.SERIE_MOV_");
    q.SQL().Add("JOIN CONCEPTOMOVIMIENTOCAJA CM ON (CM.CONCEPTO_=CAJ.CONCEPTO_) LEFT JOIN CLIENTE C ON "
                "C.CLIENTE_=CAJ.CLIENTE_ ");
    q.SQL().Add("WHERE M.MOVIMIENTOCAJA_=:MOV and m.serie_mov_=:serie_mov_");
    q.SQL().Add("ORDER BY M.VENCIMIENTO_, M.NUMERO ASC;");
    q.ParamByName("MOV").SetInteger(FCodigo);
    q.ParamByName("serie_mov_").SetInteger(serie);
    q.Open();
    int filas = 0;
    for (q.First(); !q.Eof(); q.Next(), ++filas) {
        // Each row gets its own due date object carrying just the id; two movements of due date 7
        // give two objects with id 7. It is attached before LeerDeDataSet reads the rest of the
        // row.
        auto vencimiento = std::make_unique<TVencimientoTPV>();
        vencimiento->SetId(q.FieldByName("VENCIMIENTO_").AsInteger());
        TMovimientoCartera& m = AnadirMovimientoCartera(std::make_unique<TMovimientoCartera>(), std::move(vencimiento));
        m.LeerDeDataSet(q);
    }
    q.Close();
    return filas;
}

int TMovimientoCaja::InsertarMovimientosCartera(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    int filas = 0;
    for (auto& m : FMovimientosCartera) {
        // Numbers are asked for one at a time, just before each insert. The query shares the
        // statement's transaction, so the search for the second movement can see the row of the
        // first.
        m->SetNumero(m->SiguienteNumero(q));
        filas += m->Insertar(s);
    }
    return filas;
}

int TMovimientoCaja::CargarFormasPago(db::Query& q) {
    FImportesFP->Limpiar();
    // The total is zero even when the movement has no payment forms.
    FImportesFP->SetTotal(0);
    q.Close();
    q.SQL().Clear();
    // An account stored with the payment wins; when it is NULL, COALESCE takes the one of the
    // payment form.
    q.SQL().Add("SELECT MFP.FORMAPAGO_,MFP.DESCFORMAPAGO AS DESCRIPCION, MFP.IMPORTE, COALESCE(MFP.CTACONTABLEFP, "
                "FP.CTACONTABLE) AS CTACONTABLE, FP.*");
    q.SQL().Add("FROM MOVIMIENTOCAJA_FP MFP JOIN FORMAPAGO FP ON MFP.FORMAPAGO_=FP.FORMAPAGO_");
    q.SQL().Add("WHERE MFP.SERIE_=:SERIE_ AND MFP.MOVIMIENTO_=:MOVIMIENTO_");
    q.SQL().Add("ORDER BY MFP.NUMERO ASC;");
    q.ParamByName("SERIE_").SetInteger(GetSerieCaja());
    q.ParamByName("MOVIMIENTO_").SetInteger(FCodigo);
    q.Open();
    int filas = 0;
    for (q.First(); !q.Eof(); q.Next(), ++filas) FImportesFP->AnadirImporte(q, q.FieldByName("IMPORTE").AsFloat());
    q.Close();
    return filas;
}

// Expects no rows for this movement yet: Insertar calls it for a new number, Actualizar after
// EliminarFormasPago.
int TMovimientoCaja::InsertarFormasPago(db::Statement& s) {
    const int32_t serie = GetSerieCaja();
    int filas = 0;
    for (int i = 0; i < FImportesFP->GetNumItems(); ++i) {
        const TImporteFP& item = FImportesFP->GetItem(i);
        s.Close();
        s.SQL().Clear();
        s.SQL().Add("INSERT INTO MOVIMIENTOCAJA_FP (SERIE_, MOVIMIENTO_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, CTACONTABLEFP, "
                    "IMPORTE) VALUES (:SERIE_, :MOVIMIENTO_, :NUMERO, :FORMAPAGO_, :DESCFORMAPAGO, :CTACONTABLEFP, "
                    ":IMPORTE)");
        s.ParamByName("SERIE_").SetInteger(serie);
        s.ParamByName("MOVIMIENTO_").SetInteger(FCodigo);
        // The list position serves as line number and is bound as text, so three items get "0",
        // "1" and "2".
        s.ParamByName("NUMERO").SetString(std::to_string(i));
        s.ParamByName("FORMAPAGO_").SetInteger(item.FormaPago->GetCodigo());
        s.ParamByName("DESCFORMAPAGO").SetString(item.FormaPago->GetDescripcion());
        CamposBD::TextoONulo(s.ParamByName("CTACONTABLEFP"), rtl::Trim(item.FormaPago->GetCtaContable()));
        s.ParamByName("IMPORTE").SetFloat(item.Importe);
        s.ExecQuery();
        filas += static_cast<int>(s.RowsAffected());
    }
    return filas;
}

// Removes all payment forms of the movement; 0 is a normal result when it had none.
int TMovimientoCaja::EliminarFormasPago(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM MOVIMIENTOCAJA_FP WHERE SERIE_=:SERIE_ AND MOVIMIENTO_=:MOVIMIENTO_");
    s.ParamByName("SERIE_").SetInteger(GetSerieCaja());
    s.ParamByName("MOVIMIENTO_").SetInteger(FCodigo);
    s.ExecQuery();
    return static_cast<int>(s.RowsAffected());
}
