/*
 * Handles a loyalty card that has no table of its own: its number, balances, date and active flag
 * are TFIDE_ columns of the customer's CLIENTE row. Loading therefore finds a customer by card
 * number, saving updates that row, and deleting sets the columns to NULL while the customer stays.
 * The card's type is an owned object, read through a join and then loaded in full.
 */
#include "business/promotions/TarjetaFidelizacion.h"

#include <cmath>

#include "business/core/CamposBD.h"
#include "business/customers/Cliente.h"
#include "business/sales/Usentencias.h"
#include "platform/rtl/Exception.h"

TTarjetaFidelizacion::TTarjetaFidelizacion() : FTipoTarjeta(std::make_unique<TTipoTarjetaFidelizacion>()) {
    FCaption = "Tarjeta fidelización";
    FTipo = "TARFID";
    FTabla = "CLIENTE";
    FCamposClave = "TFIDE_NUMERO_";
    FCodigoNumerico = false;
    FLongitudCodigo = 15;
}

TTarjetaFidelizacion::~TTarjetaFidelizacion() = default;

void TTarjetaFidelizacion::Limpiar() {
    FNumero.clear();
    FSaldo = 0;
    FSaldoConsol = 0;
    FFechaConsol = 0;
    FActiva = true;
    FCodigoCliente = 0;
    FTipoTarjeta->Limpiar();
    SetNuevo(true);
    SetModificado(false);
    SetCargado(false);
}

void TTarjetaFidelizacion::LeerFila(db::Query& ds) {
    using namespace CamposBD;
    LeerTexto(ds, "TFIDE_NUMERO_", FNumero);
    LeerEntero(ds, "TFIDE_SALDO", FSaldo);
    LeerEntero(ds, "TFIDE_SALDO_CONSOL", FSaldoConsol);
    LeerFecha(ds, "TFIDE_FECHA_CONSOL", FFechaConsol);
    // A result without this column leaves the flag as it was, while a NULL in it makes the card
    // inactive.
    if (db::Field* f = ds.FindField("TFIDE_ACTIVA")) FActiva = !f->IsNull() && f->AsString() == "S";
    LeerEntero(ds, "CLIENTE_", FCodigoCliente);
    if (db::Field* f = ds.FindField("TFIDE_TIPO_")) {
        // The code is taken before the type reads the row, because that reading can overwrite it
        // with the joined, possibly NULL, key.
        int32_t tipo = f->AsInteger();
        FTipoTarjeta->LeerDeDataSet(ds);
        // A card whose type row is missing keeps the type its customer names.
        FTipoTarjeta->SetCodigo(tipo);
    }
}

// When a read fails the method returns early, so the three state flags are not changed by it.
void TTarjetaFidelizacion::LeerDeDataSet(db::Query& ds) {
    try {
        LeerFila(ds);
    } catch (const rtl::Exception&) {
        return;  // the columns read so far keep their new values
    }
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
}

// Copies the values into this card's own type object, so the two cards share nothing. The customer
// object and the state flags are left as they are.
TTarjetaFidelizacion& TTarjetaFidelizacion::Asignar(const TTarjetaFidelizacion& otra) {
    FNumero = otra.FNumero;
    FSaldo = otra.FSaldo;
    FSaldoConsol = otra.FSaldoConsol;
    FFechaConsol = otra.FFechaConsol;
    FActiva = otra.FActiva;
    FCodigoCliente = otra.FCodigoCliente;
    FTipoTarjeta->Asignar(*otra.FTipoTarjeta);
    return *this;
}

int TTarjetaFidelizacion::Cargar(db::Query& q) {
    Usentencias::Preparar(
        q, {"SELECT * FROM CLIENTE C LEFT OUTER JOIN FIDE_TIPO_TARJETA TT ON TT.FIDE_TT_TIPO_=C.TFIDE_TIPO_",
            "WHERE C.TFIDE_NUMERO_=:NUMERO_"});
    q.ParamByName("NUMERO_").SetString(FNumero);
    q.Open();
    // Counted before the type is loaded, since that step is handed the same query. The outer join
    // keeps a card whose type has no row.
    int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
        FTipoTarjeta->Cargar(q);
        SetNuevo(false);
        SetModificado(false);
    }
    q.Close();
    return filas;
}

// Writes nothing and reports 0 rows, as a card exists only within a customer's row.
int TTarjetaFidelizacion::Insertar(db::Statement&) { return 0; }

// The attached customer object, when there is one, wins over the code read with the card.
int32_t TTarjetaFidelizacion::CodigoClienteClave() const { return FCliente ? FCliente->GetCodigo() : FCodigoCliente; }

// The number is only matched, not written, so the result is 0 when the customer's row holds a
// different card number.
int TTarjetaFidelizacion::Actualizar(db::Statement& s) {
    Usentencias::Preparar(
        s, {"UPDATE CLIENTE SET TFIDE_TIPO_=:TFIDE_TIPO_, TFIDE_SALDO=:TFIDE_SALDO, "
            "TFIDE_SALDO_CONSOL=:TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL=:TFIDE_FECHA_CONSOL, "
            "TFIDE_ACTIVA=:TFIDE_ACTIVA, SINCRONIZADO='N' WHERE CLIENTE_=:CLIENTE_ AND TFIDE_NUMERO_=:TFIDE_NUMERO_"});
    s.ParamByName("TFIDE_TIPO_").SetInteger(FTipoTarjeta->GetCodigo());
    s.ParamByName("TFIDE_SALDO").SetInteger(FSaldo);
    s.ParamByName("TFIDE_SALDO_CONSOL").SetInteger(FSaldoConsol);
    // A value whose whole-day part is 0 counts as no date, even with a time in it: 0.5 is stored
    // as NULL.
    if (std::trunc(FFechaConsol) == 0) s.ParamByName("TFIDE_FECHA_CONSOL").SetNull();
    else s.ParamByName("TFIDE_FECHA_CONSOL").SetDateTime(FFechaConsol);
    s.ParamByName("TFIDE_ACTIVA").SetString(CamposBD::SN(FActiva));
    s.ParamByName("CLIENTE_").SetInteger(CodigoClienteClave());
    s.ParamByName("TFIDE_NUMERO_").SetString(FNumero);
    int filas = Usentencias::Ejecutar(s);
    SetCargado(true);
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

int TTarjetaFidelizacion::Eliminar(db::Statement& s) {
    Usentencias::Preparar(
        s, {"UPDATE CLIENTE SET TFIDE_NUMERO_=NULL, TFIDE_TIPO_=NULL, TFIDE_SALDO=NULL, TFIDE_SALDO_CONSOL=NULL, "
            "TFIDE_FECHA_CONSOL=NULL, TFIDE_ACTIVA=NULL, SINCRONIZADO='N' WHERE CLIENTE_=:CLIENTE_"});
    // Without its customer object the card answers only for the row it was
    // read from.
    if (!FCliente) s.SQL().Add("AND TFIDE_NUMERO_=:TFIDE_NUMERO_");
    s.ParamByName("CLIENTE_").SetInteger(CodigoClienteClave());
    // Bound under the same condition that added the clause, since otherwise the statement has no
    // such parameter.
    if (!FCliente) s.ParamByName("TFIDE_NUMERO_").SetString(FNumero);
    int filas = Usentencias::Ejecutar(s);
    SetNuevo(false);
    SetModificado(false);
    SetCargado(false);
    return filas;
}
