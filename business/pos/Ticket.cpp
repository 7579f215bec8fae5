/*
 * Keeps a till ticket in three stores, TICKET for sales, TICKET_APARCADO for parked tickets and
 * TICKET_RESERVADO for reserved ones, and works out its promotions and taxes. The parked key lives
 * in its own fields beside FNumero, and some methods swap identities for the length of a write so
 * that shared code stores rows under the right key. Saving a parked or reserved ticket writes the
 * header and then replaces its lines, and Insertar removes the parked rows before it writes the
 * sale. RecalcularLineas applies promotions first, then taxes, the overall discount and the
 * rounding. Callers supply the statement and with it the transaction.
 */
#include "business/pos/Ticket.h"

#include <climits>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Marca.h"
#include "business/pos/CargaLineasTPV.h"
#include "business/pos/Localizador.h"
#include "business/pos/RegistroTicketBai.h"
#include "business/promotions/OfertaDto.h"
#include "business/promotions/OfertaVol.h"
#include "business/promotions/OfertaXY.h"
#include "business/receivables/Turno.h"
#include "business/receivables/VencimientoTPV.h"
#include "business/core/Ustringsutils.h"
#include "business/receivables/Caja.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"

namespace {

// Exactly "S" means yes; anything else reads as no.
bool EsS(db::Query& ds, const char* c) { return ds.FieldByName(c).AsString() == "S"; }

// The count is taken before Close, while it still belongs to this execution.
int Ejecutar(db::Statement& s) {
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

// Parameters belong to the SQL text, so callers bind them after this call and again after each
// change of text.
void Texto(db::Statement& s, const std::string& sql) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add(sql);
}

// Updates the row `donde` picks with the columns given; a row not stored
// yet is inserted, the key columns `claves` first. `vincular` binds the
// values of both statements. The rows written.
template <size_t N>
int ActualizarOInsertar(db::Statement& s, const std::string& tabla, const std::string& donde,
                        std::initializer_list<const char*> claves, const char* const (&columnas)[N],
                        const std::function<void(db::Statement&)>& vincular) {
    // Column names double as parameter names: TURNO and CAJA_ give "TURNO = :TURNO, CAJA_ =
    // :CAJA_".
    std::string asignaciones;
    for (const char* c : columnas) asignaciones += std::string(asignaciones.empty() ? "" : ", ") + c + " = :" + c;
    Texto(s, "UPDATE " + tabla + " SET " + asignaciones + " WHERE " + donde);
    vincular(s);
    int filas = Ejecutar(s);
    // No row updated is taken to mean not stored yet. The columns are appended with a leading
    // comma, so `claves` has to name at least one key: TICKET_ with TURNO gives "(TICKET_, TURNO)
    // VALUES (:TICKET_, :TURNO)".
    if (filas == 0) {
        std::string lista, valores;
        for (const char* c : claves) {
            lista += std::string(lista.empty() ? "" : ", ") + c;
            valores += std::string(valores.empty() ? ":" : ", :") + c;
        }
        for (const char* c : columnas) {
            lista += std::string(", ") + c;
            valores += std::string(", :") + c;
        }
        Texto(s, "INSERT INTO " + tabla + " (" + lista + ") VALUES (" + valores + ")");
        // The new text has new parameters, so the values are bound a second time. The insert may
        // name keys that the update lacks, which is why `vincular` has to tolerate names that the
        // statement does not have.
        vincular(s);
        filas = Ejecutar(s);
    }
    return filas;
}

}  // namespace

TTicket::TTicket() { FNombreClase = "TTicket"; }

TTicket::~TTicket() = default;

// ------------------------------------------------------------------ storing

namespace {

// Each name here is both a column and a parameter. A column added to the list also needs its value
// bound in VincularCabecera or VincularComunes, and Actualizar keeps a list of its own.
const char* const ColumnasInsertar[] = {
    "TICKET_", "CAJA_", "TURNO", "VENDEDOR_", "NOMVENDEDOR", "ALMACEN_", "SERIE_", "FECHA_APERTURA", "CLIENTE_",
    "LOCALIZADOR", "TIPOLOCALIZADOR", "NCOMENSALES", "FECHAAPERTURA", "FECHACIERRE", "NUMLINEAS", "NOMCLI", "PORDTO",
    "IMPORTEDTO", "PORCOMI_VENDEDOR", "BASE", "CUANTIAIVA", "CUANTIARECARGO", "IMPORTETOTAL", "CONTADO", "CUENTA",
    "TARJETA", "VALE", "OTRASFP", "POSAVEL", "HABITACION_POSAVEL", "BASE1", "BASE2", "BASE3", "BASEEXENTA",
    "IMPORTEIVA1", "IMPORTEIVA2", "IMPORTEIVA3", "RECARGO1", "RECARGO2", "RECARGO3", "CAMBIO", "IMPRESO", "VALIDADO",
    "BONIFICACION", "APAGAR", "SINCRONIZADO", "OBSERVACIONES", "NUMCOMANDA", "REFERENCIA", "ID_TERMINAL",
    "HORAIMPCUENTA", "ID", "TFIDE_NUMERO_", "TFIDE_MOV_PUNTOS", "TPVPC_CECABANK", "TPVPC_REDSYS", "TICKETBAI_ID",
    "SERIE_TICKET_RECT", "NUMERO_TICKET_RECT", "ENVIADO_EMAIL"};

}  // namespace

// Binds by name and passes over names that the statement does not contain, so that the insert and
// the narrower update can share it. VincularComunes binds further values at the end. `insertar`
// matters only for the choice of seller.
void TTicket::VincularCabecera(db::Statement& s, bool insertar) {
    auto p = [&](const char* n) -> db::Param* { return s.HasParam(n) ? &s.ParamByName(n) : nullptr; };
    TCaja& caja = FTurno->GetCaja();
    auto entero = [&](const char* n, int64_t v) { if (auto* x = p(n)) x->SetInteger(v); };
    auto real = [&](const char* n, double v) { if (auto* x = p(n)) x->SetFloat(v); };
    auto texto = [&](const char* n, const std::string& v) { if (auto* x = p(n)) x->SetString(v); };
    auto sn = [&](const char* n, bool v) { if (auto* x = p(n)) x->SetString(v ? "S" : "N"); };
    entero("TICKET_", FNumero);
    entero("CAJA_", caja.GetCodigo());
    entero("TURNO", FTurno->GetNumero());
    std::string vendedor = FVendedor.GetVendedor();
    // A new sale without a seller code takes the code of its first line. Only the local copy
    // changes, so FVendedor stays blank, and an update writes the ticket's own code even when it
    // is blank.
    if (insertar && rtl::Trim(vendedor).empty() && !FLineas.empty() && FLineas.front())
        vendedor = FLineas.front()->GetVendedor().GetVendedor();
    texto("VENDEDOR_", vendedor);
    texto("NOMVENDEDOR", FVendedor.GetNombre());
    texto("ALMACEN_", caja.GetAlmacen().GetCodigo());
    entero("SERIE_", caja.GetSerie().GetCodigo());
    if (auto* x = p("FECHA_APERTURA")) x->SetDateTime(FTurno->GetFechaApertura());
    entero("CLIENTE_", FCliente.GetCodigo());
    if (auto* x = p("FECHAAPERTURA")) x->SetDateTime(FFechaApertura);
    if (auto* x = p("FECHACIERRE")) x->SetDateTime(FFechaCierre);
    entero("NUMLINEAS", GetNumLineas());
    texto("NOMCLI", NombreClienteGuardado());
    real("OTRASFP", FImportesFP->GetTotal());
    real("POSAVEL", static_cast<double>(FPosavel));
    texto("HABITACION_POSAVEL", FHabitacionPosavel);
    sn("IMPRESO", FImpreso);
    sn("VALIDADO", FValidado);
    real("BONIFICACION", FBonificacion);
    real("APAGAR", FAPagar);
    sn("SINCRONIZADO", FSincronizado);
    texto("OBSERVACIONES", FObservaciones);
    entero("NUMCOMANDA", FNumComanda);
    texto("REFERENCIA", FReferencia);
    // Card number and points go together: without a card both are NULL, so that points never stand
    // in a row that names no card.
    if (rtl::Trim(FNumTarjetaFidelizacion).empty()) {
        for (const char* n : {"TFIDE_NUMERO_", "TFIDE_MOV_PUNTOS"})
            if (auto* x = p(n)) x->SetNull();
    } else {
        texto("TFIDE_NUMERO_", FNumTarjetaFidelizacion);
        entero("TFIDE_MOV_PUNTOS", FMovPuntosFidelizacion);
    }
    texto("TPVPC_CECABANK", FTpvpcCecabank);
    texto("TPVPC_REDSYS", FTpvpcRedsys);
    entero("TICKETBAI_ID", FIdTicketBai);
    // Series and number of the rectified ticket make sense only as a pair. If either is below 1,
    // for example series 3 with number 0, both columns are set to NULL.
    if (FSerieTicketRect >= 1 && FNumeroTicketRect >= 1) {
        entero("SERIE_TICKET_RECT", FSerieTicketRect);
        entero("NUMERO_TICKET_RECT", FNumeroTicketRect);
    } else {
        for (const char* n : {"SERIE_TICKET_RECT", "NUMERO_TICKET_RECT"})
            if (auto* x = p(n)) x->SetNull();
    }
    sn("ENVIADO_EMAIL", FEnviadoEmail);
    VincularComunes(s);
}

int TTicket::Insertar(db::Statement& s) {
    // A parked ticket becomes one sale: its parked rows go in this same
    // transaction, and a copy whose parked rows another terminal already
    // took (issuing it) is refused instead of selling it a second time.
    const bool aparcado = FEsAparcado && FTicketAparcado > 0;
    // EliminarAparcado zeroes these three fields even when it deletes nothing, so they are copied
    // first for the message and for putting them back.
    const int32_t ticketAparcado = FTicketAparcado, serieAparcado = FSerieAparcado, cajaAparcado = FCajaAparcado;
    // The deletion is tried for every new sale. A ticket without a parked number gets 0 back at
    // once and goes on to the insert; the same 0 is an error only for a ticket that was held as
    // parked.
    if (EliminarAparcado(s, true) == 0 && aparcado) {
        // Mark and identity go back before raising, so that the object does not look like a ticket
        // that was never parked. Rows deleted up to here are undone only by the caller's rollback.
        FEsAparcado = true;
        SetAparcado(ticketAparcado, serieAparcado, cajaAparcado);
        throw rtl::Exception("No se puede cobrar el ticket aparcado " + std::to_string(serieAparcado) + "/" +
                             std::to_string(ticketAparcado) + ": ya no está aparcado");
    }
    std::string columnas, valores;
    for (const char* c : ColumnasInsertar) {
        columnas += std::string(columnas.empty() ? "" : ", ") + c;
        valores += std::string(valores.empty() ? ":" : ", :") + c;
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO TICKET (" + columnas + ") VALUES (" + valores + ")");
    VincularCabecera(s, true);
    const int filas = Ejecutar(s);
    InsertarDependientes(s);
    return filas;
}

// Rewrites the header found by number and series, and then the dependent rows. Till, terminal, ID
// and TICKETBAI_ID are not in the list, so they keep the values they were inserted with. The count
// returned is that of the header.
int TTicket::Actualizar(db::Statement& s) {
    std::vector<std::string> columnas = {"TURNO", "VENDEDOR_", "NOMVENDEDOR", "ALMACEN_", "FECHA_APERTURA"};
    // While FTicketDef holds a number, IMPRESO stays out of the update and the stored mark
    // survives whatever FImpreso says.
    if (FTicketDef <= 0) columnas.emplace_back("IMPRESO");
    for (const char* c :
         {"CLIENTE_", "LOCALIZADOR", "TIPOLOCALIZADOR", "NCOMENSALES", "FECHAAPERTURA", "FECHACIERRE", "NUMLINEAS",
          "NOMCLI", "PORDTO", "IMPORTEDTO", "PORCOMI_VENDEDOR", "BASE", "CUANTIAIVA", "CUANTIARECARGO", "IMPORTETOTAL",
          "CONTADO", "CUENTA", "TARJETA", "VALE", "OTRASFP", "POSAVEL", "HABITACION_POSAVEL", "BASE1", "BASE2",
          "BASE3", "BASEEXENTA", "IMPORTEIVA1", "IMPORTEIVA2", "IMPORTEIVA3", "RECARGO1", "RECARGO2", "RECARGO3",
          "CAMBIO", "VALIDADO", "BONIFICACION", "APAGAR", "SINCRONIZADO", "OBSERVACIONES", "NUMCOMANDA",
          "REFERENCIA", "HORAIMPCUENTA", "TFIDE_NUMERO_", "TFIDE_MOV_PUNTOS", "TPVPC_CECABANK", "TPVPC_REDSYS",
          "SERIE_TICKET_RECT", "NUMERO_TICKET_RECT", "ENVIADO_EMAIL"})
        columnas.emplace_back(c);
    std::string asignaciones;
    for (const std::string& c : columnas) asignaciones += (asignaciones.empty() ? "" : ", ") + c + " = :" + c;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE TICKET SET " + asignaciones + " WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_");
    VincularCabecera(s, false);
    const int filas = Ejecutar(s);
    ReemplazarDependientes(s);
    return filas;
}

int TTicket::GuardarLineas(db::Statement& s) {
    // FCajaLineas is set only while the lines are being written and is 0 at any other time. When
    // FTicketDef holds a number it takes the till stored in the sale's row; if there is no such
    // row, or its till is not above 0, it stays 0.
    FCajaLineas = 0;
    if (FTicketDef > 0) {
        // The query shares the statement's transaction, so it also sees a header written just
        // before and not yet committed.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        q.SQL().Add("SELECT CAJA_ FROM TICKET WHERE TICKET_=:TICKET_ AND SERIE_=:SERIE_");
        q.ParamByName("TICKET_").SetInteger(FNumero);
        q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
        q.Open();
        if (!q.Eof() && q.Fields(0).AsInteger() > 0) FCajaLineas = q.Fields(0).AsInteger();
        q.Close();
    }
    try {
        const int n = GuardarLineasEn(s, TTablaLineasTPV::LineaVenta);
        FCajaLineas = 0;
        return n;
    } catch (...) {
        // Cleared on failure too; otherwise the next save would start with the till of this one.
        FCajaLineas = 0;
        throw;
    }
}

int TTicket::EliminarLineas(db::Statement& s) {
    // The property values go with their lines.
    Texto(s, "DELETE FROM VAL_PROP_LINEAVENTA WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_");
    s.ParamByName("TICKET_").SetInteger(FNumero);
    s.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    Ejecutar(s);
    Texto(s, "DELETE FROM LINEAVENTA WHERE ticket_ = :ticket_ AND serie_ = :serie_");
    s.ParamByName("ticket_").SetInteger(FNumero);
    s.ParamByName("serie_").SetInteger(GetSerieCodigo());
    return Ejecutar(s);
}

// RechazarEliminar has the first word: if it refuses, nothing is deleted and the result is 0.
// Otherwise lines, due dates and payments go before the header they belong to, and the count
// returned is that of the header alone.
int TTicket::Eliminar(db::Statement& s) {
    if (RechazarEliminar(s, "Eliminar ticket")) return 0;
    EliminarLineas(s);
    EliminarVencimientos(s);
    EliminarFormasPago(s);
    Texto(s, "DELETE FROM TICKET WHERE ticket_ = :ticket_ AND serie_ = :serie_");
    s.ParamByName("ticket_").SetInteger(FNumero);
    s.ParamByName("serie_").SetInteger(GetSerieCodigo());
    return Ejecutar(s);
}

// Stores the mark that FImpreso already holds; it does not change it. Set the field before
// calling.
int TTicket::SetImpreso(db::Statement& s) {
    return ActualizarCabecera(
        s, "IMPRESO = :IMPRESO", [&](db::Statement& st) { st.ParamByName("IMPRESO").SetString(FImpreso ? "S" : "N"); },
        true);
}

// ------------------------------------------------------------------ parked

namespace {

// ID and ID_TERMINAL are missing on purpose from this list: ActualizarAparcado passes them with
// the keys, so they are written when the row is inserted and no later update touches them.
const char* const ColumnasAparcado[] = {
    "TURNO", "VENDEDOR_", "NOMVENDEDOR", "ALMACEN_", "FECHA_APERTURA", "CLIENTE_", "LOCALIZADOR", "CAJA_",
    "TIPOLOCALIZADOR", "NCOMENSALES", "FECHAAPERTURA", "FECHACIERRE", "NUMLINEAS", "NOMCLI", "PORDTO", "IMPORTEDTO",
    "PORCOMI_VENDEDOR", "BASE", "CUANTIAIVA", "CUANTIARECARGO", "IMPORTETOTAL", "CONTADO", "CUENTA", "TARJETA",
    "VALE", "POSAVEL", "HABITACION_POSAVEL", "BASE1", "BASE2", "BASE3", "BASEEXENTA", "IMPORTEIVA1", "IMPORTEIVA2",
    "IMPORTEIVA3", "RECARGO1", "RECARGO2", "RECARGO3", "CAMBIO", "IMPRESO", "IMPRESOBORRADOR", "VALIDADO",
    "NUMCOMANDA", "SERIE_DEF", "TICKET_DEF", "MAXORDENVIADO", "REFERENCIA", "HORAIMPCUENTA", "HORAENVORDEN",
    "TFIDE_NUMERO_", "TFIDE_MOV_PUNTOS"};

}  // namespace

// Takes the number from a sequence, so two terminals cannot get the same one, and a number taken
// and not used leaves a gap. RDB$DATABASE is Firebird's one-row table. The number goes into
// FNumero; ActualizarAparcado needs it in FTicketAparcado, which this method does not set.
int32_t TTicket::SiguienteIdAparcado(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT NEXT VALUE FOR ID_TICKETAPARCADO AS NUMERO FROM RDB$DATABASE");
    q.Open();
    FNumero = q.FieldByName("NUMERO").AsInteger();
    q.Close();
    return FNumero;
}

// Looks for the sale that the parked ticket points to (FTicketDef and FSerieDef), not for FNumero,
// and does so inside the statement's transaction.
bool TTicket::ExisteTicketDefinitivo(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    q.SQL().Add("SELECT COUNT(*) FROM TICKET WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_");
    q.ParamByName("TICKET_").SetInteger(FTicketDef);
    q.ParamByName("SERIE_").SetInteger(FSerieDef);
    q.Open();
    const bool existe = q.Fields(0).AsInteger() == 1;
    q.Close();
    return existe;
}

// Serves parked and reserved rows alike, skipping names that the statement lacks. The key and the
// till come from the FTicketAparcado group and not from the shift's till, which lets
// ActualizarReservado lend it another key by swapping those fields.
void TTicket::VincularAparcado(db::Statement& s) {
    auto p = [&](const char* n) -> db::Param* { return s.HasParam(n) ? &s.ParamByName(n) : nullptr; };
    auto entero = [&](const char* n, int64_t v) { if (auto* x = p(n)) x->SetInteger(v); };
    auto real = [&](const char* n, double v) { if (auto* x = p(n)) x->SetFloat(v); };
    auto texto = [&](const char* n, const std::string& v) { if (auto* x = p(n)) x->SetString(v); };
    auto sn = [&](const char* n, bool v) { if (auto* x = p(n)) x->SetString(v ? "S" : "N"); };
    auto nulo = [&](const char* n) { if (auto* x = p(n)) x->SetNull(); };
    // The whole part of a date is its day, so a value with day 0 counts as no date: 0.75, which is
    // only a time of 18:00, is stored as NULL, while 45000.5 is stored as it is.
    auto fecha = [&](const char* n, rtl::TDateTime v) {
        if (auto* x = p(n)) {
            if (std::trunc(v) != 0) x->SetDateTime(v);
            else x->SetNull();
        }
    };
    TCaja& caja = FTurno->GetCaja();
    entero("TICKET_", FTicketAparcado);
    entero("SERIE_", FSerieAparcado);
    entero("CAJA_", FCajaAparcado);
    entero("TURNO", FTurno->GetNumero());
    if (auto* x = p("FECHA_APERTURA")) x->SetDateTime(FTurno->GetFechaApertura());
    texto("VENDEDOR_", FVendedor.GetVendedor());
    texto("NOMVENDEDOR", FVendedor.GetNombre());
    texto("ALMACEN_", caja.GetAlmacen().GetCodigo());
    entero("CLIENTE_", FCliente.GetCodigo());
    texto("NOMCLI", NombreClienteGuardado());
    if (auto* x = p("FECHAAPERTURA")) x->SetDateTime(FFechaApertura);
    if (auto* x = p("FECHACIERRE")) x->SetDateTime(FFechaCierre);
    entero("NUMLINEAS", GetNumLineas());
    real("POSAVEL", static_cast<double>(FPosavel));
    texto("HABITACION_POSAVEL", FHabitacionPosavel);
    sn("IMPRESO", FImpreso);
    sn("IMPRESOBORRADOR", FImpresoBorrador);
    // VALIDADO carries the parked mark here, not FValidado. CargarAparcadoCon reads it back into
    // the same field.
    sn("VALIDADO", FValidadoAparcado);
    entero("NUMCOMANDA", FNumComanda);
    if (FTicketDef > 0) entero("TICKET_DEF", FTicketDef);
    else nulo("TICKET_DEF");
    if (FSerieDef > 0) entero("SERIE_DEF", FSerieDef);
    else nulo("SERIE_DEF");
    entero("MAXORDENVIADO", FMaxOrdenEnviado);
    texto("REFERENCIA", FReferencia);
    fecha("HORAENVORDEN", FHoraEnvOrden);
    if (FNumTarjetaFidelizacion.empty()) {
        nulo("TFIDE_NUMERO_");
        nulo("TFIDE_MOV_PUNTOS");
    } else {
        texto("TFIDE_NUMERO_", FNumTarjetaFidelizacion);
        entero("TFIDE_MOV_PUNTOS", FMovPuntosFidelizacion);
    }
    VincularComunes(s);
}

int TTicket::ActualizarAparcado(db::Statement& s) {
    // Lines under no parked identity would belong to no parked ticket.
    if (FTicketAparcado <= 0)
        throw rtl::Exception("No se puede aparcar el ticket: no tiene número de ticket aparcado");
    // A link to a sale that is not in TICKET is dropped, number and series together, and
    // VincularAparcado then stores both as NULL.
    if (FTicketDef > 0 && !ExisteTicketDefinitivo(s)) {
        FTicketDef = 0;
        FSerieDef = 0;
    }
    // Parked for the first time: the row is written here. A ticket read from
    // its parked rows (or parked by this object) whose row is gone was issued
    // or removed by another terminal since: parking it again would bring back
    // a sale already made.
    int filas = 0;
    if (FEsAparcado) {
        std::string asignaciones;
        for (const char* c : ColumnasAparcado)
            asignaciones += std::string(asignaciones.empty() ? "" : ", ") + c + " = :" + c;
        Texto(s, "UPDATE TICKET_APARCADO SET " + asignaciones + " WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_");
        VincularAparcado(s);
        filas = Ejecutar(s);
        if (filas == 0)
            throw rtl::Exception("No se puede aparcar el ticket aparcado " + std::to_string(FSerieAparcado) + "/" +
                                 std::to_string(FTicketAparcado) + ": ya no está aparcado");
    } else {
        // The helper tries the UPDATE first, so a row that already has this number is overwritten
        // rather than refused. This is acceptable only for a ticket not yet marked as parked.
        filas = ActualizarOInsertar(s, "TICKET_APARCADO", "TICKET_ = :TICKET_ AND SERIE_ = :SERIE_",
                                    {"TICKET_", "SERIE_", "ID", "ID_TERMINAL"}, ColumnasAparcado,
                                    [&](db::Statement& st) { VincularAparcado(st); });
    }
    // Lines are replaced as a whole: the stored ones go first, so lines removed from the ticket do
    // not survive in the table.
    EliminarLineasAparcado(s, true);
    GuardarLineasAparcado(s);
    // Set only after header and lines are written. From here on, a missing row means that another
    // terminal took the ticket, and the next save raises instead of inserting.
    FEsAparcado = true;
    return filas;
}

// The ticket takes on its parked number, series and till while the lines are written, so that they
// are stored under the parked key. `restaurar` runs on success and on failure; without it the
// ticket would go on with the parked number as its own.
int TTicket::GuardarLineasAparcado(db::Statement& s) {
    TCaja& caja = FTurno->GetCaja();
    const int32_t numero = FNumero, serie = caja.GetSerie().GetCodigo(), codigoCaja = caja.GetCodigo();
    FNumero = FTicketAparcado;
    caja.GetSerie().SetCodigo(FSerieAparcado);
    caja.SetCodigo(FCajaAparcado);
    auto restaurar = [&] {
        FNumero = numero;
        caja.GetSerie().SetCodigo(serie);
        caja.SetCodigo(codigoCaja);
    };
    try {
        SetLineasGuardadas(0);
        int n = 0;
        // Empty positions hold no line: they are passed over.
        for (size_t i = 0; i < FLineas.size(); ++i) {
            if (!FLineas[i]) continue;
            // The line number is the position in the list, so empty positions leave gaps: with
            // lines at 0 and 2 and nothing at 1, the numbers stored are 0 and 2 and the result is
            // 2.
            FLineas[i]->SetNumLin(static_cast<int32_t>(i));
            FLineas[i]->GuardarEnTabla(s, TTablaLineasTPV::Aparcado);
            FLineas[i]->GuardadaAparcado = true;
            ++n;
        }
        restaurar();
        return n;
    } catch (...) {
        restaurar();
        throw;
    }
}

// `porAparcado` chooses the key: the parked identity, or FNumero with the till's series when the
// ticket is held directly under its parked number. Property values go before the lines they
// describe.
int TTicket::EliminarLineasAparcado(db::Statement& s, bool porAparcado) {
    const int32_t numero = porAparcado ? FTicketAparcado : FNumero;
    const int32_t serie = porAparcado ? FSerieAparcado : GetSerieCodigo();
    Texto(s, "DELETE FROM VAL_PROP_LINEAVENTA_APARCADO WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_");
    s.ParamByName("TICKET_").SetInteger(numero);
    s.ParamByName("SERIE_").SetInteger(serie);
    Ejecutar(s);
    Texto(s, "DELETE FROM LINEAVENTA_APARCADO WHERE ticket_ = :ticket_ AND serie_ = :serie_");
    s.ParamByName("ticket_").SetInteger(numero);
    s.ParamByName("serie_").SetInteger(serie);
    return Ejecutar(s);
}

// Deletes lines, header and, when FBorrarComandas asks for it, the COMANDA rows linked to the
// parked ticket. The result counts only the header rows, and Insertar relies on that to learn
// whether the ticket was still parked.
int TTicket::EliminarAparcado(db::Statement& s, bool porAparcado) {
    const int32_t numero = porAparcado ? FTicketAparcado : FNumero;
    const int32_t serie = porAparcado ? FSerieAparcado : GetSerieCodigo();
    // A ticket never parked has no parked row to remove.
    if (porAparcado && numero <= 0) return 0;
    EliminarLineasAparcado(s, porAparcado);
    Texto(s, "DELETE FROM TICKET_APARCADO WHERE ticket_ = :ticket_ AND serie_ = :serie_");
    s.ParamByName("ticket_").SetInteger(numero);
    s.ParamByName("serie_").SetInteger(serie);
    const int filas = Ejecutar(s);
    if (FBorrarComandas) {
        Texto(s, "DELETE FROM COMANDA WHERE ticket_aparcado = :ticket_ AND serie_aparcado = :serie_");
        s.ParamByName("ticket_").SetInteger(numero);
        s.ParamByName("serie_").SetInteger(serie);
        Ejecutar(s);
    }
    // The object forgets its parked identity even when no row was found. The key was copied into
    // locals at the start, so the deletions above do not depend on these fields. With
    // `porAparcado` false, FNumero was itself the parked number and is cleared as well.
    FEsAparcado = false;
    if (!porAparcado) FNumero = 0;
    FTicketAparcado = FSerieAparcado = FCajaAparcado = 0;
    return filas;
}

// Notes in the stored lines how many units the printed order covered: a line with CANTIDAD 3 gets
// UDS_COMANDA 3. Only the table changes; the lines in memory keep their values.
int TTicket::MarcarComandaImpresa(db::Statement& s) {
    Texto(s, "UPDATE LINEAVENTA_APARCADO SET COMANDAIMPRESA='S', UDS_COMANDA=CANTIDAD WHERE TICKET_ = :TICKET_ AND "
             "SERIE_ = :SERIE_ AND CAJA_=:CAJA_");
    s.ParamByName("TICKET_").SetInteger(FTicketAparcado);
    s.ParamByName("SERIE_").SetInteger(FSerieAparcado);
    s.ParamByName("CAJA_").SetInteger(FCajaAparcado);
    return Ejecutar(s);
}

// ------------------------------------------------------------------ reserved

namespace {

// Reserved rows have no series, printing marks or loyalty card. VincularAparcado still offers
// those values, and they are dropped because the statement has no parameter for them.
const char* const ColumnasReservado[] = {
    "TURNO", "VENDEDOR_", "NOMVENDEDOR", "ALMACEN_", "FECHA_APERTURA", "CLIENTE_", "LOCALIZADOR", "CAJA_",
    "TIPOLOCALIZADOR", "NCOMENSALES", "FECHAAPERTURA", "FECHACIERRE", "NUMLINEAS", "NOMCLI", "PORDTO", "IMPORTEDTO",
    "PORCOMI_VENDEDOR", "BASE", "CUANTIAIVA", "CUANTIARECARGO", "IMPORTETOTAL", "CONTADO", "CUENTA", "TARJETA",
    "VALE", "POSAVEL", "HABITACION_POSAVEL", "BASE1", "BASE2", "BASE3", "BASEEXENTA", "IMPORTEIVA1", "IMPORTEIVA2",
    "IMPORTEIVA3", "RECARGO1", "RECARGO2", "RECARGO3", "REFERENCIA"};

}  // namespace

// Walks the numbers in order until one is missing: 1, 2 and 4 stored give 3, and an empty table
// gives 1. The INT32_MAX test keeps the increment from overflowing. The number goes into FNumero,
// but no row is written until ActualizarReservado runs.
int32_t TTicket::PrimerNumeroLibreReservado(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    // Only numbers from 1 on: a stored 0 (or below) must not end the walk
    // on a number that is taken.
    q.SQL().Add("SELECT ticket_ FROM ticket_reservado WHERE ticket_ >= 1 ORDER BY ticket_ ASC");
    q.Open();
    int32_t candidato = 1;
    for (q.First(); !q.Eof() && q.Fields(0).AsInteger() == candidato && candidato < INT32_MAX; q.Next())
        ++candidato;
    q.Close();
    FNumero = candidato;
    return candidato;
}

// Finds the row by FNumero alone. If there is none, the result is 0 and the ticket keeps its data,
// lines included, because they are cleared only while a row is being read.
int TTicket::CargarReservado(db::Query& q) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT * FROM TICKET_RESERVADO WHERE TICKET_ = :TICKET_");
    q.ParamByName("TICKET_").SetInteger(FNumero);
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerProtegido([&] { LeerReservadoDeDataSet(q); });
    }
    q.Close();
    if (filas > 0) ComprobarLectura();
    return filas;
}

void TTicket::LeerReservadoDeDataSet(db::Query& ds) {
    auto campo = [&](const char* c) -> db::Field& { return ds.FieldByName(c); };
    TCaja& caja = FTurno->GetCaja();
    LeerInicioCabecera(ds);
    caja.SetCodigo(campo("CAJA_").AsInteger());
    caja.GetAlmacen().SetCodigo(campo("ALMACEN_").AsString());
    FTurno->SetFechaApertura(campo("FECHA_APERTURA").AsDateTime());
    FCliente.SetCodigo(campo("CLIENTE_").AsInteger());
    LeerLocalizador(ds);
    FFechaApertura = campo("FECHAAPERTURA").AsDateTime();
    FFechaCierre = campo("FECHACIERRE").AsDateTime();
    FNomCliente = campo("NOMCLI").AsString();
    FCliente.SetNombre(FNomCliente);
    FPorDto = campo("PORDTO").AsFloat();
    LeerImportes(ds);
    FPosavel = static_cast<float>(campo("POSAVEL").AsFloat());
    FHabitacionPosavel = campo("HABITACION_POSAVEL").AsString();
    LeerDesglose(ds);
    if (db::Field* f = ds.FindField("REFERENCIA")) FReferencia = f->AsString();
    if (db::Field* f = ds.FindField("ID_TERMINAL")) FIdTerminal = f->AsString();
    LimpiarLineas();
    // The lines get a query of their own in the same transaction, since `ds` still stands on the
    // header row.
    db::Query lineas(ds.GetDatabase(), ds.GetTransaction());
    TCargaLineasTPV(*this, TCargaLineasTPV::TOrigen::Reservado).Cargar(lineas);
}

int TTicket::ActualizarReservado(db::Statement& s) {
    if (FNumero <= 0) throw rtl::Exception("No se puede reservar el ticket: no tiene número de ticket reservado");
    // The parked binding fills the columns both kinds share, with the
    // reserved number as the key and the ticket's till.
    const int32_t ticketAparcado = FTicketAparcado, cajaAparcado = FCajaAparcado;
    // With FNumero 5 and parked number 12, the binding sees 5 as :TICKET_ for the length of the
    // write and 12 is put back afterwards. The catch block does the same, so that a failed
    // reservation does not cost the ticket its parked identity.
    FTicketAparcado = FNumero;
    FCajaAparcado = GetCajaCodigo();
    int filas = 0;
    try {
        // Reserved for the first time: the row is written here.
        filas = ActualizarOInsertar(s, "TICKET_RESERVADO", "TICKET_ = :TICKET_", {"TICKET_", "ID_TERMINAL"},
                                    ColumnasReservado, [&](db::Statement& st) { VincularAparcado(st); });
    } catch (...) {
        FTicketAparcado = ticketAparcado;
        FCajaAparcado = cajaAparcado;
        throw;
    }
    FTicketAparcado = ticketAparcado;
    FCajaAparcado = cajaAparcado;
    // The reserved lines are deleted by FNumero, so the parked fields can already be back in place
    // here.
    EliminarLineasReservado(s);
    GuardarLineasReservado(s);
    return filas;
}

int TTicket::GuardarLineasReservado(db::Statement& s) {
    // Numbered from 0 on every save, as the other line stores.
    SetLineasGuardadas(0);
    int n = 0;
    for (size_t i = 0; i < FLineas.size(); ++i) {
        if (!FLineas[i]) continue;
        FLineas[i]->SetNumLin(static_cast<int32_t>(i));
        FLineas[i]->GuardarEnTabla(s, TTablaLineasTPV::Reservado);
        ++n;
    }
    return n;
}

int TTicket::EliminarLineasReservado(db::Statement& s) {
    Texto(s, "DELETE FROM VAL_PROP_LINEAVENTA_RESERVADO WHERE TICKET_ = :TICKET_");
    s.ParamByName("TICKET_").SetInteger(FNumero);
    Ejecutar(s);
    Texto(s, "DELETE FROM LINEAVENTA_RESERVADO WHERE ticket_ = :ticket_");
    s.ParamByName("ticket_").SetInteger(FNumero);
    return Ejecutar(s);
}

// Removes lines, property values and header by number alone. FNumero is kept, unlike in
// EliminarAparcado with `porAparcado` false.
int TTicket::EliminarReservado(db::Statement& s) {
    EliminarLineasReservado(s);
    Texto(s, "DELETE FROM TICKET_RESERVADO WHERE ticket_ = :ticket_");
    s.ParamByName("ticket_").SetInteger(FNumero);
    return Ejecutar(s);
}

int TTicket::CargarAparcado(db::Query& q) { return CargarAparcadoCon(q, false); }
int TTicket::CargarAparcadoPorGuid(db::Query& q) { return CargarAparcadoCon(q, true); }

int TTicket::CargarAparcadoCon(db::Query& q, bool porGuid) {
    // Mark and lines go before the search, so that a search that finds nothing cannot leave the
    // previous ticket's lines or its parked state behind.
    FEsAparcado = false;
    LimpiarLineas();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT TA.*, L.TARIFA AS TARLOC, (SELECT max(ESTADO_PREP) FROM LINEACOMANDA where "
                "TICKET_APARCADO=TA.TICKET_ AND SERIE_APARCADO=TA.SERIE_) as ESTADO_PREP");
    // The customer is an inner join, so a parked ticket is found only if its customer is stored.
    // The place is a left join, so tickets without one are found too, with TARLOC NULL.
    q.SQL().Add("FROM TICKET_APARCADO TA JOIN CLIENTE C ON TA.CLIENTE_=C.CLIENTE_ LEFT JOIN LOCALIZADOR L ON "
                "TA.LOCALIZADOR=L.LOCALIZADOR_");
    if (porGuid) {
        q.SQL().Add("WHERE TA.ID = :GUID");
        q.ParamByName("GUID").SetString(FId);
    } else {
        q.SQL().Add("WHERE TA.TICKET_ = :TICKET_ AND TA.SERIE_ = :SERIE_ ");
        q.ParamByName("TICKET_").SetInteger(FNumero);
        q.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    }
    q.Open();
    int resultado = 0;
    if (!q.Eof()) {
        q.First();
        LeerProtegido([&] { LeerAparcadoDeDataSet(q); });
        ComprobarLectura();
        // LeerAparcadoDeDataSet has just put the row's VALIDADO into FValidado. That mark belongs
        // to the parked ticket and not to the sale, so it moves to FValidadoAparcado.
        FValidado = false;
        FValidadoAparcado = EsS(q, "VALIDADO");
        // Search by ID knows only FId beforehand, so the parked key is always taken from the row
        // found.
        FTicketAparcado = q.FieldByName("TICKET_").AsInteger();
        FSerieAparcado = q.FieldByName("SERIE_").AsInteger();
        FCajaAparcado = q.FieldByName("CAJA_").AsInteger();
        FMaxOrdenEnviado = static_cast<int16_t>(q.FieldByName("MAXORDENVIADO").AsInteger());
        FTicketDef = q.FieldByName("TICKET_DEF").AsInteger();
        FSerieDef = q.FieldByName("SERIE_DEF").AsInteger();
        FImpresoBorrador = EsS(q, "IMPRESOBORRADOR");
        db::Field& estado = q.FieldByName("ESTADO_PREP");
        // MAX over no order lines gives NULL, which becomes "0", the value Limpiar also sets.
        FEstadoPreparacion = estado.IsNull() ? "0" : estado.AsString();
        // The line loader is handed the same query, so everything needed from the header row has
        // to be read before this point.
        resultado = TCargaLineasTPV(*this, TCargaLineasTPV::TOrigen::Aparcado).Cargar(q);
    }
    q.Close();
    // A header whose line load gives 0 has filled the fields but does not count as parked.
    // ActualizarAparcado then takes its update-or-insert path.
    if (resultado > 0) FEsAparcado = true;
    return resultado;
}

void TTicket::LeerAparcadoDeDataSet(db::Query& ds) {
    auto campo = [&](const char* c) -> db::Field& { return ds.FieldByName(c); };
    TCaja& caja = FTurno->GetCaja();
    LeerInicioCabecera(ds);
    caja.SetCodigo(campo("CAJA_").AsInteger());
    caja.GetAlmacen().SetCodigo(campo("ALMACEN_").AsString());
    caja.GetSerie().SetCodigo(campo("SERIE_").AsInteger());
    FTurno->SetFechaApertura(campo("FECHA_APERTURA").AsDateTime());
    LeerLocalizador(ds);
    // Has to follow LeerLocalizador, so that the tariff joined from LOCALIZADOR is the one that
    // stays. Rows read without that join have no such column and skip the step.
    if (db::Field* f = ds.FindField("TARLOC")) FLocalizador->SetTarifa(f->AsString());
    FFechaApertura = campo("FECHAAPERTURA").AsDateTime();
    FFechaCierre = campo("FECHACIERRE").AsDateTime();
    FPorDto = campo("PORDTO").AsFloat();
    LeerImportes(ds);
    FPosavel = static_cast<float>(campo("POSAVEL").AsFloat());
    FHabitacionPosavel = campo("HABITACION_POSAVEL").AsString();
    LeerDesglose(ds);
    FCambio = campo("CAMBIO").AsFloat();
    FImpreso = EsS(ds, "IMPRESO");
    FValidado = EsS(ds, "VALIDADO");
    if (db::Field* f = ds.FindField("SINCRONIZADO")) FSincronizado = f->AsString() == "S";
    if (db::Field* f = ds.FindField("IMPRESOBORRADOR")) FImpresoBorrador = f->AsString() == "S";
    if (db::Field* f = ds.FindField("NUMCOMANDA")) FNumComanda = f->AsInteger();
    if (db::Field* f = ds.FindField("REFERENCIA")) FReferencia = f->AsString();
    if (db::Field* f = ds.FindField("ID_TERMINAL")) FIdTerminal = f->AsString();
    if (db::Field* f = ds.FindField("HORAIMPCUENTA")) FHoraImpCuenta = f->AsDateTime();
    if (db::Field* f = ds.FindField("NOMCLI")) {
        FNomCliente = f->AsString();
        FCliente.SetNombre(FNomCliente);
    }
    if (db::Field* f = ds.FindField("ID")) FId = f->AsString();
    if (db::Field* f = ds.FindField("TFIDE_NUMERO_")) FNumTarjetaFidelizacion = f->AsString();
    if (db::Field* f = ds.FindField("TFIDE_MOV_PUNTOS")) FMovPuntosFidelizacion = f->AsInteger();
    if (db::Field* f = ds.FindField("ENVIADO_EMAIL")) FEnviadoEmail = f->AsString() == "S";
    FCliente.LeerDeDataSet(ds);
}

rtl::Variant TTicket::PrimerNumeroLibre(db::Query& q) {
    return PrimerNumeroLibreEn(q, "SELECT DISTINCT ticket_ FROM ticket WHERE serie_=:serie_ ORDER BY ticket_ ASC;");
}

// Highest number for this series and this till together. MAX without grouping gives exactly one
// row, so there is no test for an empty result.
int32_t TTicket::UltimoNumero(db::Query& q) {
    q.Close();
    q.SQL().SetText("SELECT MAX(ticket_) as LASTTICKET FROM ticket WHERE serie_=:serie_ AND caja_=:caja_;");
    q.ParamByName("serie_").SetInteger(GetSerieCodigo());
    q.ParamByName("caja_").SetInteger(GetCajaCodigo());
    q.Open();
    q.First();
    const int32_t ultimo = q.FieldByName("LASTTICKET").AsInteger();
    q.Close();
    return ultimo;
}

bool TTicket::Existe(db::Query& q) { return ExisteCabecera(q); }

int TTicket::Cargar(db::Query& q) {
    // The previous ticket's lines go first, so that they cannot stay under the header about to be
    // read.
    LimpiarLineas();
    return CargarCabecera(q);
}

int TTicket::CargarLineas(db::Query& q) { return TCargaLineasTPV(*this, TCargaLineasTPV::TOrigen::Ticket).Cargar(q); }

void TTicket::LeerDeDataSet(db::Query& ds) {
    // `ds` stays on the ticket's row while the customer and the dependent data are fetched, so
    // these go through a second query in the same transaction.
    db::Query aux(ds.GetDatabase(), ds.GetTransaction());
    LeerProtegido([&] { LeerCabecera(ds, aux); });
}

void TTicket::LeerCabecera(db::Query& ds, db::Query& aux) {
    auto campo = [&](const char* c) -> db::Field& { return ds.FieldByName(c); };
    TCaja& caja = FTurno->GetCaja();
    LeerInicioCabecera(ds);
    caja.SetCodigo(campo("CAJA_").AsInteger());
    caja.GetAlmacen().SetCodigo(campo("ALMACEN_").AsString());
    caja.GetSerie().SetCodigo(campo("SERIE_").AsInteger());
    FTurno->SetFechaApertura(campo("FECHA_APERTURA").AsDateTime());
    if (db::Field* f = ds.FindField("CID")) FCIDDocumento = f->AsString();
    FCliente.SetCodigo(campo("CLIENTE_").AsInteger());
    // The customer's current data are loaded first, and then the name and discount kept in the
    // ticket are laid over them. In the other order, a customer renamed since the sale would
    // change what an old ticket shows.
    FCliente.Cargar(aux);
    LeerLocalizador(ds);
    FFechaApertura = campo("FECHAAPERTURA").AsDateTime();
    FFechaCierre = campo("FECHACIERRE").AsDateTime();
    FNomCliente = campo("NOMCLI").AsString();
    FCliente.SetNombre(FNomCliente);
    FPorDto = campo("PORDTO").AsFloat();
    FCliente.SetDto(FPorDto);
    LeerImportes(ds);
    FPosavel = static_cast<float>(campo("POSAVEL").AsFloat());
    FHabitacionPosavel = campo("HABITACION_POSAVEL").AsString();
    LeerDesglose(ds);
    FCambio = campo("CAMBIO").AsFloat();
    FImpreso = EsS(ds, "IMPRESO");
    FValidado = EsS(ds, "VALIDADO");
    LeerPie(ds);
    LeerFidelizacionYPasarelas(ds);
    if (db::Field* f = ds.FindField("SERIE_TICKET_RECT")) FSerieTicketRect = f->AsInteger();
    if (db::Field* f = ds.FindField("NUMERO_TICKET_RECT")) FNumeroTicketRect = f->AsInteger();
    if (db::Field* f = ds.FindField("FACTURADO")) FFacturadoTicket = f->AsInteger() > 0;
    if (db::Field* f = ds.FindField("ENVIADO_EMAIL")) FEnviadoEmail = f->AsString() == "S";

    LeerDependientes(ds, aux);
}

// ------------------------------------------------------------------ totals

void TTicket::CalcularTotales(db::Query&) { CalcularTotales(); }

// The order matters: the overall discount works on the sums of the lines, and total and rounding
// on what the discount leaves. Listeners are told before the first step and after the last.
void TTicket::CalcularTotales() {
    NotificarAntesTotales();
    SumarLineas(true);
    DescuentoGlobal();
    TotalYRedondeo(true);
    NotificarCambio();
}

// Does not add up the lines again, so a line changed since the last CalcularTotales is not taken
// into account.
void TTicket::AplicarDescuentoGlobal() {
    DescuentoGlobal();
    TotalYRedondeo(true);
    NotificarCambio();
}

// Touches only lines that a promotion has handled, so a discount given by hand on any other line
// stays. Discount and mark are both cleared because Elegible asks for a zero discount and no mark
// before a line can take a promotion again.
int TTicket::QuitarOfertas() {
    int cambiadas = 0;
    for (const auto& l : FLineas) {
        if (!l || (!l->ProcesadaOfertas && !l->Oferta)) continue;
        l->Oferta.reset();
        l->SetDto(0);
        l->SetImpDto(0);
        l->SetImporteDto(0);
        l->CalcularImportes();
        l->ProcesadaOfertas = false;
        ++cambiadas;
    }
    return cambiadas;
}

// `conIva` and `conRecargo` say whether the prices already contain VAT and the surcharge. Each
// line is split into base, VAT and surcharge on those terms, and the ticket's sums are built from
// the lines.
void TTicket::RecalcularLineas(bool conIva, bool conRecargo, bool aplicarOfertas, db::Query& query) {
    FPosavel = 0;
    FHabitacionPosavel.clear();
    // Promotions are looked at again only for a new or changed ticket, so recalculating a stored
    // one does not alter what was sold. The old ones go first so that each line is judged afresh.
    if (aplicarOfertas && (FNuevo || FModificado)) {
        QuitarOfertas();
        AplicarOfertas(query);
    }
    const bool exento = FCliente.GetExentoIva();
    const bool recargo = FCliente.GetConRecargo();
    double base = 0, iva = 0, rec = 0;
    for (const auto& lp : FLineas) {
        if (!lp) continue;
        TLineaVenta& l = *lp;
        const TIva* tasa = l.GetArticulo().Iva;
        const double pIva = tasa ? tasa->GetIva() : 0;
        const double pRec = tasa ? tasa->GetRecargo() : 0;
        l.SetRecargo(0);
        l.SetImporteRecargo(0);
        double factor = 1;
        if (const TDesglose* d = l.GetArticulo().GetDesgloses().GetSeleccionado()) factor = d->CalcularFormulaStock();
        // ImpDto is the discount for one unit. Three units at 10 with 20 % off give 2 per unit
        // and, with factor 1, a gross of (10 - 2) * 3 = 24.
        l.SetImpDto(l.GetPrecio() * l.GetDto() / 100);
        const double bruto = (l.GetPrecio() - l.GetImpDto()) * factor * l.GetCantidad();
        // Prices without VAT: the gross is the base and VAT goes on top, so 100 at 21 % gives base
        // 100 and VAT 21.
        if (!conIva && !exento) {
            l.SetIva(pIva);
            l.SetImporteIva(bruto * pIva / 100);
            l.SetBase(bruto);
        } else {
            double r = 0;
            // Rate contained in the price. At 21 % a gross of 121 gives base 100 and VAT 21; with
            // a surcharge of 5.2 % inside as well, 126.2 / 1.262 gives base 100. For an exempt
            // customer the rate is 0 and the whole gross is base.
            if (!exento) r = (pIva + (conRecargo && recargo ? pRec : 0)) / 100;
            l.SetBase(bruto / (1 + r));
            l.SetIva(0);
            l.SetImporteIva(0);
            if (!exento) {
                l.SetIva(pIva);
                // With the surcharge inside the price the gross splits into
                // base, VAT and surcharge by their rates.
                l.SetImporteIva(conRecargo && recargo ? l.GetBase() * pIva / 100 : bruto - l.GetBase());
            }
        }
        // The surcharge is not in the price and is worked out on the base: 5.2 % of 100 is 5.2.
        if (!conRecargo && recargo) {
            l.SetRecargo(pRec);
            l.SetImporteRecargo(pRec * l.GetBase() / 100);
        } else if (conRecargo && recargo) {
            if (conIva && !exento) {
                // Base, VAT and surcharge were split out of the gross above.
                l.SetImporteRecargo(bruto - l.GetBase() - l.GetImporteIva());
            } else {
                // The surcharge comes out of the base; VAT, if any, goes on
                // top of what is left.
                const double b0 = l.GetBase();
                // Here the base still contains the surcharge: 105.2 at 5.2 % becomes base 100 and
                // surcharge 5.2. VAT was worked out above on 105.2, so it is done again on 100.
                l.SetBase(b0 / (pRec / 100 + 1));
                l.SetImporteRecargo(b0 - l.GetBase());
                if (!exento) l.SetImporteIva(l.GetBase() * pIva / 100);
            }
            l.SetRecargo(pRec);
        }
        // The line's total stays in the terms of its price: three at 10 with 2 off each give 24,
        // and a tax that is not in the price is not added here.
        l.SetImporteTotal(l.GetCantidad() * l.GetPrecio() - l.GetCantidad() * l.GetImpDto());
        base += l.GetBase();
        iva += l.GetImporteIva();
        rec += l.GetImporteRecargo();
    }
    FCuantiaIva = exento ? 0 : iva;
    FSubtotal = base;
    FCuantiaRecargo = recargo ? rec : 0;
    DescuentoGlobal();
    TotalYRedondeo(false);
    // The amount to pay starts again from the new total, so a bonus granted before the
    // recalculation is dropped.
    FAPagar = FTotal;
    FBonificacion = 0;
}

// -------------------------------------------------------------- promotions

namespace {

// A line takes one promotion at most, and none if it already has a discount or was paid with
// points. Null is accepted and refused here, so callers can pass GetLinea's result directly.
bool Elegible(const TLineaVenta* l) {
    return l && !l->ProcesadaOfertas && l->GetDto() == 0 && l->GetPuntosCanjeados() == 0;
}

const std::string& CodArt(const TLineaVenta& l) { return l.GetArticulo().GetCodigo(); }
const std::string& CodMarca(const TLineaVenta& l) { return l.GetArticulo().GetMarca().GetCodigo(); }
// Returns a copy, unlike its two neighbours, because an article without a subfamily has no stored
// text to refer to.
std::string CodSubfamilia(const TLineaVenta& l) {
    return l.GetArticulo().SubFamilia ? l.GetArticulo().SubFamilia->GetCodigo() : std::string();
}

// Gives the line an offer object of its own, built from type, code and promotion. The mark is set
// even if none could be created, so the line does not go through the promotions twice.
void Adjuntar(TLineaVenta& l, const TOferta& o) {
    l.Oferta = TLineaVenta::CrearOferta(o.GetTipoOferta(), o.GetCodigo(), o.GetCodigoPromocion());
    if (l.Oferta) l.Oferta->SetTipo(o.GetTipoOferta());
    l.ProcesadaOfertas = true;
}

void PrecioFijo(TLineaVenta& l, const TOferta& o, double precio) {
    l.SetPrecio(precio);
    l.CalcularImportes();
    Adjuntar(l, o);
}

// The discount amount is per unit: a price of 8 at 25 % gives 2. It has to be set before
// CalcularImportes so that the amounts include it.
void Descuento(TLineaVenta& l, const TOferta& o, double dto) {
    l.SetDto(dto);
    l.SetImpDto(l.GetPrecio() * dto / 100);
    l.CalcularImportes();
    Adjuntar(l, o);
}

// A copy of a line that carries no promotion of its own.
std::unique_ptr<TLineaVenta> Copia(const TLineaVenta& l) {
    // Asignar copies the whole line; offer and mark are then removed so that the part split off
    // can still take a promotion.
    auto copia = std::make_unique<TLineaVenta>();
    copia->Asignar(l);
    copia->Oferta.reset();
    copia->ProcesadaOfertas = false;
    return copia;
}

}  // namespace

void TTicket::AplicarOfertas(db::Query& q) {
    const double fecha = std::floor(FTurno->GetFechaApertura());
    const double hora = FHoraTurno - std::floor(FHoraTurno);
    // Day of the shift's opening with the time of day of FHoraTurno: 45000 and 45001.25 give
    // 45000.25. A sale at six in the morning after the shift opened therefore still gets the
    // offers of the opening day.
    const rtl::TDateTime momento = fecha + hora;
    // The list grows with the parts that X-for-Y offers split off; they are
    // visited too.
    for (int i = 0; i < GetNumPosiciones(); ++i) {
        // The list holds owning pointers, so `l` stays valid when a split makes the list grow;
        // only its position can change.
        TLineaVenta* l = GetLinea(i);
        if (!Elegible(l)) continue;
        TArticulo& articulo = l->GetArticulo();
        articulo.CargarOfertasVigentes(q, momento);
        for (int k = 0; k < articulo.GetNumOfertas(); ++k) {
            // The first offer that takes hold ends the search, so the order of the article's
            // offers decides between them. An offer that leaves the line unmarked lets the next
            // one try.
            if (l->ProcesadaOfertas || l->GetPuntosCanjeados() != 0) break;
            const auto* oferta = dynamic_cast<const TOferta*>(articulo.GetOferta(k));
            if (!oferta || !oferta->EnHorario(l->GetHora())) continue;
            // The narrowest match wins: article, then brand, then subfamily. With no match it
            // stays 0, and the volume and X-for-Y rules then find lines only if the offer
            // accumulates by article.
            char ambito = 0;
            if (oferta->ContieneArticulo(CodArt(*l))) ambito = 'A';
            else if (oferta->ContieneMarca(CodMarca(*l))) ambito = 'M';
            else if (oferta->ContieneSubfamilia(CodSubfamilia(*l))) ambito = 'S';
            // The line may move when a split is inserted before it.
            const int posicion = [&] {
                for (int p = 0; p < GetNumPosiciones(); ++p)
                    if (GetLinea(p) == l) return p;
                return i;
            }();
            switch (oferta->GetTipoOferta()) {
                case TOferta::TipoDto:
                    if (auto* o = dynamic_cast<const TOfertaDto*>(oferta)) AplicarOfertaDto(posicion, *o, ambito);
                    break;
                case TOferta::TipoXY:
                    if (auto* o = dynamic_cast<const TOfertaXY*>(oferta)) AplicarOfertaXY(posicion, *o, ambito);
                    break;
                case TOferta::TipoVol:
                    if (auto* o = dynamic_cast<const TOfertaVol*>(oferta)) AplicarOfertaVol(posicion, *o, ambito);
                    break;
                default: break;
            }
        }
    }
}

void TTicket::AplicarOfertaDto(int posicion, const TOfertaDto& o, char ambito) {
    TLineaVenta& l = *GetLinea(posicion);
    const std::string articulo = CodArt(l);
    // A fixed price goes before a percentage. An offer at 8 turns a price of 10 into 8 but leaves
    // a line at 7 alone and unmarked, so that another offer can still try it.
    if (o.GetPrecio() > 0) {
        if (o.GetPrecio() > l.GetPrecio()) return;
        PrecioFijo(l, o, o.GetPrecio());
        if (ambito != 'A') return;
        // With article scope, the other eligible lines of the same article get the offer at once.
        // With brand or subfamily scope, each line waits for its own turn in AplicarOfertas.
        for (int j = 0; j < GetNumPosiciones(); ++j) {
            TLineaVenta* m = GetLinea(j);
            if (Elegible(m) && CodArt(*m) == articulo) PrecioFijo(*m, o, o.GetPrecio());
        }
    } else if (o.GetDto() > 0) {
        Descuento(l, o, o.GetDto());
        if (ambito != 'A') return;
        for (int j = 0; j < GetNumPosiciones(); ++j) {
            TLineaVenta* m = GetLinea(j);
            if (Elegible(m) && CodArt(*m) == articulo) Descuento(*m, o, o.GetDto());
        }
    }
}

void TTicket::AplicarOfertaVol(int posicion, const TOfertaVol& o, char ambito) {
    const TLineaVenta& l = *GetLinea(posicion);
    auto coincide = [&](const TLineaVenta& m) {
        if (o.GetAcumulaPorArt()) return CodArt(m) == CodArt(l);
        switch (ambito) {
            case 'A': return CodArt(m) == CodArt(l);
            case 'M': return CodMarca(m) == CodMarca(l);
            case 'S': return CodSubfamilia(m) == CodSubfamilia(l);
            default: return false;
        }
    };
    int64_t unidades = 0;
    for (int j = 0; j < GetNumPosiciones(); ++j) {
        const TLineaVenta* m = GetLinea(j);
        // Only whole units count, and the sum is truncated after each line: 1.5 and 1.5 give 1 and
        // then 2, not 3.
        if (Elegible(m) && coincide(*m)) unidades = static_cast<int64_t>(std::trunc(unidades + m->GetCantidad()));
    }
    // Both limits are inclusive, and a maximum of 0 means none. With 3 and 6, totals of 3 and 6
    // qualify while 2 and 7 do not.
    if (unidades < o.GetVolVentaMin() || (o.GetVolVentaMax() > 0 && unidades > o.GetVolVentaMax())) return;
    for (int j = 0; j < GetNumPosiciones(); ++j) {
        TLineaVenta* m = GetLinea(j);
        if (!Elegible(m) || !coincide(*m)) continue;
        if (o.GetPrecio() > 0) {
            // A line already cheaper than the offer price is left unmarked and stays eligible for
            // other offers.
            if (o.GetPrecio() <= m->GetPrecio()) PrecioFijo(*m, o, o.GetPrecio());
        } else if (o.GetDto() > 0) {
            Descuento(*m, o, o.GetDto());
        }
    }
}

// Makes Y of every X units paid and the rest free, starting with the cheapest. One pass collects
// the candidates, the next gives the free units a 100 % discount, and the last marks the paid
// units as used up.
void TTicket::AplicarOfertaXY(int posicion, const TOfertaXY& o, char ambito) {
    const int32_t x = o.GetX(), y = o.GetY();
    // An offer of no units per group gives nothing (and divides nothing).
    if (x <= 0) return;
    const TLineaVenta& l = *GetLinea(posicion);
    const bool dosPorUno = o.GetTipo2x1DtoArtChecked();
    auto conDescuento = [&](const TLineaVenta& m) {
        return o.ContieneSubfamiliaDto(CodSubfamilia(m), true) || o.ContieneMarcaDto(CodMarca(m), true) ||
               o.ContieneArticuloDto(CodArt(m), true);
    };
    auto candidata = [&](const TLineaVenta& m) {
        if (o.GetAcumulaPorArt()) return CodArt(m) == CodArt(l);
        switch (ambito) {
            case 'A': return o.ContieneArticuloDto(CodArt(m), false);
            case 'M': return o.ContieneMarcaDto(CodMarca(m), false);
            case 'S': return o.ContieneSubfamiliaDto(CodSubfamilia(m), false);
            default: return false;
        }
    };

    double total = 0, marcadas = 0, otras = 0;
    std::vector<int> orden;
    for (int j = 0; j < GetNumPosiciones(); ++j) {
        const TLineaVenta* m = GetLinea(j);
        if (!Elegible(m) || !candidata(*m)) continue;
        total += m->GetCantidad();
        if (dosPorUno) (conDescuento(*m) ? marcadas : otras) += m->GetCantidad();
        // Keeps `orden` sorted by rising price, with equal prices in ticket order: prices 5, 3 and
        // 5 at positions 0, 1 and 2 give 1, 0, 2.
        auto it = orden.begin();
        while (it != orden.end() && GetLinea(*it)->GetPrecio() <= m->GetPrecio()) ++it;
        orden.insert(it, j);
    }
    if (x > total) return;
    int64_t grupos = 0;
    if (!dosPorUno) {
        // A 3-for-2 offer on 7 units makes 2 groups; the seventh unit stays outside.
        grupos = static_cast<int64_t>(std::trunc(total / x));
    } else {
        // Here a group pairs one unmarked unit with one marked one, so the scarcer side sets the
        // number: 3 unmarked and 2 marked give 2 groups.
        for (int64_t c = 0; c < otras; ++c)
            if (marcadas > 0) {
                ++grupos;
                marcadas -= 1;
            }
    }
    // `gratis` counts the units given away and `enOferta` all units in the groups, free ones
    // included. Two groups of 3-for-2 give 2 and 6, so 4 paid units remain to be marked in the
    // second loop.
    int64_t gratis = (x - y) * grupos;
    int64_t enOferta = static_cast<int64_t>(x) * grupos;

    for (size_t e = 0; gratis > 0 && e < orden.size(); ++e) {
        TLineaVenta& m = *GetLinea(orden[e]);
        if (dosPorUno && !conDescuento(m)) continue;
        if (gratis >= m.GetCantidad()) {
            m.SetDto(100);
            m.SetImpDto(m.GetPrecio());
            gratis = static_cast<int64_t>(std::trunc(gratis - m.GetCantidad()));
            m.CalcularImportes();
            Adjuntar(m, o);
            enOferta = static_cast<int64_t>(std::trunc(enOferta - m.GetCantidad()));
        } else {
            // The line has more units than are left to give. Of 7 units with 2 free, this line
            // keeps 2 at 100 % and a copy with 5 follows at the normal price. The copy is taken
            // before the discount is set, or the paid part would be free too.
            auto copia = Copia(m);
            m.SetDto(100);
            m.SetImpDto(m.GetPrecio());
            m.SetCantidad(static_cast<double>(gratis));
            m.CalcularImportes();
            Adjuntar(m, o);
            copia->SetCantidad(copia->GetCantidad() - static_cast<double>(gratis));
            copia->CalcularImportes();
            const int pos = orden[e] + 1;
            InsertarLinea(pos, std::move(copia));
            // Positions from the insertion point on move up by one, or the second loop would reach
            // the wrong lines. Splitting position 0 turns 1, 0, 2 into 2, 0, 3, and the new part
            // is then added as 1 so that its paid units can be marked.
            for (int& p : orden)
                if (p >= pos) ++p;
            orden.push_back(pos);
            enOferta = static_cast<int64_t>(std::trunc(enOferta - gratis));
            gratis = 0;
        }
    }
    for (size_t e = 0; enOferta > 0 && e < orden.size(); ++e) {
        TLineaVenta& m = *GetLinea(orden[e]);
        // Paid units keep their price but are tied to the offer, so that no other promotion counts
        // them. In the paired kind, marked lines are the free side and are passed over.
        if (m.ProcesadaOfertas || (dosPorUno && conDescuento(m))) continue;
        if (enOferta >= m.GetCantidad()) {
            Adjuntar(m, o);
            enOferta = static_cast<int64_t>(std::trunc(enOferta - m.GetCantidad()));
        } else {
            // Of 5 paid units with 4 left to mark, this line keeps 4 and a copy with 1 stays free
            // for other offers. `orden` is not renumbered this time because the loop ends here.
            auto copia = Copia(m);
            m.SetCantidad(static_cast<double>(enOferta));
            m.CalcularImportes();
            Adjuntar(m, o);
            copia->SetCantidad(copia->GetCantidad() - static_cast<double>(enOferta));
            copia->CalcularImportes();
            InsertarLinea(orden[e] + 1, std::move(copia));
            enOferta = 0;
        }
    }
}

// ------------------------------------------------------------------ clearing

void TTicket::Limpiar() {
    LimpiarLineas();
    FVencimiento.reset();
    FFechaCierre = 0;
    FTurno->SetNumero(0);
    FTurno->SetFechaApertura(0);
    FTurno->GetCaja().Limpiar();
    FLocalizador->Limpiar();
    // Clearing the place comes first, so that the default tariff "1" is not wiped again.
    FLocalizador->SetTarifa("1");
    FVendedor.Limpiar();
    FCliente.Limpiar();
    FNumero = 0;
    FNumDocTemporal = 0;
    FPorComiVendedor = FTotal = FPorDto = FImporteDto = FSubtotal = FCuantiaIva = FCuantiaRecargo = 0;
    FBase1 = FBase2 = FBase3 = FBaseExenta = 0;
    FImporteIva1 = FImporteIva2 = FImporteIva3 = FRecargo1 = FRecargo2 = FRecargo3 = 0;
    FContado = FCuenta = FTarjeta = FVale = FCambio = FBonificacion = FAPagar = 0;
    FFechaApertura = 0;
    FPosavel = 0;
    // The payments of the last sale would otherwise be stored with the next.
    FImportesFP->Limpiar();
    FNomCliente.clear();
    FObservaciones.clear();
    FHabitacionPosavel.clear();
    FValidado = false;
    FSincronizado = false;
    // Unlike the other marks, this one starts as true, so a ticket stored without changing it gets
    // IMPRESO "S".
    FImpreso = true;
    FImpresoBorrador = false;
    FEsAparcado = false;
    FValidadoAparcado = false;
    FTicketDef = FSerieDef = 0;
    // With no parked number held, the next Insertar finds nothing parked to remove, and
    // ActualizarAparcado refuses to run until an identity is set.
    FTicketAparcado = FSerieAparcado = FCajaAparcado = 0;
    FMaxOrdenEnviado = 0;
    FHoraImpCuenta = 0;
    FHoraEnvOrden = 0;
    FEstadoPreparacion = "0";
    // Identifiers and marks of the last sale, which the next one must not
    // store as its own.
    FId.clear();
    FIdTicketBai = 0;
    FTicketBai.reset();
    FNumComanda = 0;
    FReferencia.clear();
    FIdTerminal.clear();
    FNumTarjetaFidelizacion.clear();
    FMovPuntosFidelizacion = 0;
    FSerieTicketRect = FNumeroTicketRect = 0;
    FEnviadoEmail = false;
    FTpvpcCecabank.clear();
    FTpvpcRedsys.clear();
}
