/*
 * Stores, reads and totals a point-of-sale invoice, sharing the common work with its base class.
 * Insert and update build their SQL from one column list and bind it through VincularCabecera,
 * then hand over to the base for the dependent rows. Reading goes from LeerDeDataSet to
 * LeerCabecera, which fills the invoice, its client and the till reached through FTurno. Number
 * and series pick the row to update, while the deletes also match the till. CalcularTotales works
 * either from the invoice's own lines or from the grouped documents.
 */
#include "business/pos/FacturaTPV.h"

#include <climits>
#include <cmath>

#include "business/core/Ustringsutils.h"
#include "business/pos/CargaLineasTPV.h"
#include "business/pos/Localizador.h"
#include "business/receivables/Turno.h"
#include "business/receivables/Caja.h"
#include "business/receivables/VencimientoTPV.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"

namespace {

// Only an exact upper-case "S" counts as true; any other text reads as false.
bool EsS(db::Query& ds, const char* c) { return ds.FieldByName(c).AsString() == "S"; }


}  // namespace

TFacturaTPV::TFacturaTPV() { FNombreClase = "TFacturaTPV"; }

TFacturaTPV::~TFacturaTPV() = default;

// ------------------------------------------------------------------ storing

namespace {

// Each name serves both as column and as parameter, so the order is free. A column added here
// needs a value bound under the same spelling in VincularCabecera or in VincularComunes, and a
// place in FueraDeActualizar if it must not change after the insert.
const char* const ColumnasFactura[] = {
    "FACTURA_", "CAJA_", "TURNO", "VENDEDOR_", "NOMVENDEDOR", "ALMACEN_", "SERIE_", "FECHA_APERTURA", "CLIENTE_",
    "LOCALIZADOR", "TIPOLOCALIZADOR", "NCOMENSALES", "FECHACIERRE", "NUMLINEAS", "NOMCLI", "APELLIDOSCLI", "NIF",
    "PORDTO", "IMPORTEDTO", "PORCOMI_VENDEDOR", "BASE", "CUANTIAIVA", "CUANTIARECARGO", "IMPORTETOTAL", "CONTADO",
    "CUENTA", "TARJETA", "VALE", "OTRASFP", "BASE1", "BASE2", "BASE3", "BASEEXENTA", "IMPORTEIVA1", "IMPORTEIVA2",
    "IMPORTEIVA3", "RECARGO1", "RECARGO2", "RECARGO3", "CAMBIO", "VALIDADO", "TIPO_FACTURA", "BONIFICACION",
    "APAGAR", "SINCRONIZADO", "OBSERVACIONES", "NUMCOMANDA", "REFERENCIA", "ID_TERMINAL", "HORAIMPCUENTA", "ID",
    "TFIDE_NUMERO_", "TFIDE_MOV_PUNTOS", "TPVPC_CECABANK", "TPVPC_REDSYS", "TICKETBAI_ID", "ENVIADO_EMAIL"};

// Columns the update leaves alone: the key, the terminal, the global and
// TicketBAI identifiers and the bill-printed time.
bool FueraDeActualizar(const std::string& c) {
    // FACTURA_ and SERIE_ still appear in the update as parameters of its WHERE; the other four
    // are absent from that statement altogether.
    return c == "FACTURA_" || c == "SERIE_" || c == "ID_TERMINAL" || c == "HORAIMPCUENTA" || c == "ID" ||
           c == "TICKETBAI_ID";
}

// The count is taken before Close, and the statement is left closed so that the next SQL can be
// set on it.
int Ejecutar(db::Statement& s) {
    s.ExecQuery();
    const int filas = static_cast<int>(s.RowsAffected());
    s.Close();
    return filas;
}

}  // namespace

// Serves both insert and update, so the SQL must be set before the call. Columns not bound here,
// such as PORDTO or BASE, are left to VincularComunes at the end.
void TFacturaTPV::VincularCabecera(db::Statement& s) {
    // A parameter the current SQL lacks gives nullptr and the helpers below skip it. TICKETBAI_ID,
    // for instance, is bound on insert and passed over on update.
    auto p = [&](const char* n) -> db::Param* { return s.HasParam(n) ? &s.ParamByName(n) : nullptr; };
    auto entero = [&](const char* n, int64_t v) { if (auto* x = p(n)) x->SetInteger(v); };
    auto real = [&](const char* n, double v) { if (auto* x = p(n)) x->SetFloat(v); };
    auto texto = [&](const char* n, const std::string& v) { if (auto* x = p(n)) x->SetString(v); };
    auto sn = [&](const char* n, bool v) { if (auto* x = p(n)) x->SetString(v ? "S" : "N"); };
    auto nulo = [&](const char* n) { if (auto* x = p(n)) x->SetNull(); };
    TCaja& caja = FTurno->GetCaja();
    entero("FACTURA_", FNumero);
    entero("CAJA_", caja.GetCodigo());
    entero("TURNO", FTurno->GetNumero());
    texto("VENDEDOR_", FVendedor.GetVendedor());
    texto("NOMVENDEDOR", FVendedor.GetNombre());
    texto("ALMACEN_", caja.GetAlmacen().GetCodigo());
    entero("SERIE_", caja.GetSerie().GetCodigo());
    if (auto* x = p("FECHA_APERTURA")) x->SetDateTime(FTurno->GetFechaApertura());
    entero("CLIENTE_", FCliente.GetCodigo());
    if (auto* x = p("FECHACIERRE")) x->SetDateTime(FFechaCierre);
    entero("NUMLINEAS", GetNumPosiciones());
    texto("NOMCLI", NombreClienteGuardado());
    texto("APELLIDOSCLI", FCliente.GetApellido1() + " " + FCliente.GetApellido2());
    texto("NIF", FCliente.GetNIF());
    real("OTRASFP", FImportesFP->GetTotal());
    sn("VALIDADO", FValidado);
    entero("TIPO_FACTURA", 1);
    real("BONIFICACION", FBonificacion);
    real("APAGAR", FAPagar);
    sn("SINCRONIZADO", FSincronizado);
    texto("OBSERVACIONES", FObservaciones);
    entero("NUMCOMANDA", FNumComanda);
    texto("REFERENCIA", FReferencia);
    // The points movement means nothing without a card, so a blank card number, spaces included,
    // stores both columns as NULL.
    if (rtl::Trim(FNumTarjetaFidelizacion).empty()) {
        nulo("TFIDE_NUMERO_");
        nulo("TFIDE_MOV_PUNTOS");
    } else {
        texto("TFIDE_NUMERO_", FNumTarjetaFidelizacion);
        entero("TFIDE_MOV_PUNTOS", FMovPuntosFidelizacion);
    }
    texto("TPVPC_CECABANK", FTpvpcCecabank);
    texto("TPVPC_REDSYS", FTpvpcRedsys);
    entero("TICKETBAI_ID", FIdTicketBai);
    sn("ENVIADO_EMAIL", FEnviadoEmail);
    VincularComunes(s);
}

// Builds two parallel lists, "FACTURA_, CAJA_, ..." and ":FACTURA_, :CAJA_, ...", in the same
// order so that each value meets its column. The header is written before its dependent rows, and
// the count returned is the header's alone.
int TFacturaTPV::Insertar(db::Statement& s) {
    std::string columnas, valores;
    for (const char* c : ColumnasFactura) {
        columnas += std::string(columnas.empty() ? "" : ", ") + c;
        valores += std::string(valores.empty() ? ":" : ", :") + c;
    }
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("INSERT INTO FACTURA (" + columnas + ") VALUES (" + valores + ")");
    VincularCabecera(s);
    const int filas = Ejecutar(s);
    InsertarDependientes(s);
    return filas;
}

// Assignments come out as "CAJA_ = :CAJA_, TURNO = :TURNO, ...". CAJA_ is among the values
// written, so the WHERE relies on number and series only. The count returned is that of the
// header, not of the dependent rows replaced after it.
int TFacturaTPV::Actualizar(db::Statement& s) {
    std::string asignaciones;
    for (const char* c : ColumnasFactura)
        if (!FueraDeActualizar(c))
            asignaciones += std::string(asignaciones.empty() ? "" : ", ") + c + " = :" + c;
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("UPDATE FACTURA SET " + asignaciones + " WHERE FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_");
    VincularCabecera(s);
    const int filas = Ejecutar(s);
    ReemplazarDependientes(s);
    return filas;
}

int TFacturaTPV::GuardarLineas(db::Statement& s) {
    if (FLineas.empty()) return 0;
    return GuardarLineasEn(s, TTablaLineasTPV::LineaFactura);
}

// Property values of the lines go before the lines they belong to. Both deletes use number, till
// and series, and only the LINEAFACTURA count is returned.
int TFacturaTPV::EliminarLineas(db::Statement& s) {
    s.Close();
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM VAL_PROP_LINEAFACTURA WHERE FACTURA_ = :FACTURA_ AND CAJA_ = :CAJA_ AND SERIE_ = :SERIE_");
    s.ParamByName("FACTURA_").SetInteger(FNumero);
    s.ParamByName("CAJA_").SetInteger(GetCajaCodigo());
    s.ParamByName("SERIE_").SetInteger(GetSerieCodigo());
    Ejecutar(s);
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM LINEAFACTURA WHERE factura_ = :factura_ AND caja_ = :caja_ AND serie_ = :serie_");
    s.ParamByName("factura_").SetInteger(FNumero);
    s.ParamByName("caja_").SetInteger(GetCajaCodigo());
    s.ParamByName("serie_").SetInteger(GetSerieCodigo());
    return Ejecutar(s);
}

int TFacturaTPV::Eliminar(db::Statement& s) {
    // Has to come before the first delete: a refusal returns 0 with lines, due dates and payment
    // split still in place.
    if (RechazarEliminar(s, "Eliminar factura")) return 0;
    EliminarLineas(s);
    EliminarVencimientos(s);
    EliminarFormasPago(s);
    // The header goes last, once the rows that hang from it are gone; its count is the one
    // returned.
    s.SQL().Clear();
    s.SQL().Add("DELETE FROM FACTURA WHERE factura_ = :factura_ AND caja_ = :caja_ AND serie_ = :serie_");
    s.ParamByName("factura_").SetInteger(FNumero);
    s.ParamByName("caja_").SetInteger(GetCajaCodigo());
    s.ParamByName("serie_").SetInteger(GetSerieCodigo());
    return Ejecutar(s);
}

// The search covers the series alone, with no filter by till or TIPO_FACTURA. With 1, 2 and 5
// taken in the series, the number is 3.
rtl::Variant TFacturaTPV::PrimerNumeroLibre(db::Query& q) {
    return PrimerNumeroLibreEn(q, "SELECT DISTINCT factura_ FROM factura WHERE serie_=:serie_ ORDER BY factura_ ASC;");
}

bool TFacturaTPV::Existe(db::Query& q) { return ExisteCabecera(q); }

int TFacturaTPV::Cargar(db::Query& q) { return CargarCabecera(q); }

int TFacturaTPV::CargarLineas(db::Query& q) {
    return TCargaLineasTPV(*this, TCargaLineasTPV::TOrigen::Factura).Cargar(q);
}

void TFacturaTPV::LeerDeDataSet(db::Query& ds) {
    // A second query on the same transaction lets the client and the dependent rows be read while
    // ds stays on the header row, and it sees the same data as ds.
    db::Query aux(ds.GetDatabase(), ds.GetTransaction());
    LeerProtegido([&] { LeerCabecera(ds, aux); });
}

void TFacturaTPV::LeerCabecera(db::Query& ds, db::Query& aux) {
    auto campo = [&](const char* c) -> db::Field& { return ds.FieldByName(c); };
    // Till, warehouse and series are not members of the invoice: the lines below write them into
    // the till of FTurno, so reading an invoice changes that object too.
    TCaja& caja = FTurno->GetCaja();
    LeerInicioCabecera(ds);
    caja.GetAlmacen().SetCodigo(campo("ALMACEN_").AsString());
    caja.SetCodigo(campo("CAJA_").AsInteger());
    caja.GetSerie().SetCodigo(campo("SERIE_").AsInteger());
    FTurno->SetFechaApertura(campo("FECHA_APERTURA").AsDateTime());
    FCliente.SetCodigo(campo("CLIENTE_").AsInteger());
    // Must run before the name, NIF and discount are set below. Those come from the invoice row
    // and replace what the client's record holds now, so the document keeps the data it was stored
    // with.
    FCliente.Cargar(aux);
    LeerLocalizador(ds);
    FFechaCierre = campo("FECHACIERRE").AsDateTime();
    FNomCliente = campo("NOMCLI").AsString();
    FCliente.SetNombre(FNomCliente);
    FCliente.SetNIF(campo("NIF").AsString());
    FPorDto = campo("PORDTO").AsFloat();
    FCliente.SetDto(FPorDto);
    LeerImportes(ds);
    LeerDesglose(ds);
    FCambio = campo("CAMBIO").AsFloat();
    FValidado = EsS(ds, "VALIDADO");
    LeerPie(ds);
    // FindField accepts rows without this column; the member then keeps its earlier value.
    // ENVIADO_EMAIL below is treated the same way.
    if (db::Field* f = ds.FindField("CID")) FCIDDocumento = f->AsString();
    LeerFidelizacionYPasarelas(ds);
    if (db::Field* f = ds.FindField("ENVIADO_EMAIL")) FEnviadoEmail = f->AsString() == "S";

    // Comes last, when the till, series and client set above are already in place.
    LeerDependientes(ds, aux);
}

// The query goes unused; this overload meets the base's signature and passes on to the one without
// arguments.
void TFacturaTPV::CalcularTotales(db::Query&) { CalcularTotales(); }

void TFacturaTPV::CalcularTotales() {
    // Needed with grouped documents too, as the gross against which the percentage is worked out.
    const double bruto = SumarLineas(false);
    if (FAgrupados.empty()) {
        DescuentoGlobal();
    } else {
        // Cleared so that an old percentage cannot block the derivation further down, which runs
        // only when this is 0.
        FPorDto = 0;
        FImporteDto = FSubtotal = FCuantiaIva = FCuantiaRecargo = 0;
        for (const TDocumentoVenta* d : FAgrupados) {
            FImporteDto += d->GetImporteDto();
            FSubtotal += d->GetSubtotal();
            FCuantiaIva += d->GetCuantiaIva();
            FCuantiaRecargo += d->GetCuantiaRecargo();
        }
    }
    // Worked example for the percentage below: with bruto 121, FTotal 108.90 and some discount
    // amount, (1 - 108.90 / 121) * 100 gives 10. The condition does not ask for grouped documents,
    // so an invoice with its own lines also gets there if it has a discount amount and no
    // percentage.
    FTotal = FSubtotal + FCuantiaIva + FCuantiaRecargo;
    // Without a gross to compare with, no percentage can be derived: it
    // stays 0 rather than dividing by nothing.
    if (FTotal != 0 && FImporteDto != 0 && FPorDto == 0 && bruto != 0)
        FPorDto = Ustringsutils::Redondear((1 - FTotal / bruto) * 100, 2);
    // Kept after the percentage, which is thus derived from the total before it is rounded.
    TotalYRedondeo(true);
}
