/*
 * Gathers delivery notes into one sales invoice, adds up its amounts and keeps it in FACTURA and
 * the tables around it. AgregarAlbaran copies the notes, CalcularTotales sums them, and Insertar
 * writes the row, links the notes, stores the due dates with their advances and moves the
 * customer's balance. Cargar rebuilds the lists from the stored key, and EliminarFactura undoes
 * links and due dates before the row goes. Storing, loading by key and deleting all need the
 * series and number set first, and no commit is made here.
 */
#include "business/sales/FacturaSalidaAlmacen.h"

#include <cfenv>
#include <cstdio>

#include "business/core/CamposBD.h"
#include "business/core/Ustringsutils.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/TipoVenta.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/receivables/UCartera.h"
#include "business/receivables/VencimientoCobro.h"
#include "business/receivables/VtoAnticipoCobro.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/SalidaAlmacen.h"
#include "business/sales/TicketBai.h"
#include "business/sales/Uimportes.h"
#include "business/sales/Usentencias.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

using Usentencias::Ejecutar;
using Usentencias::Preparar;

namespace {

// Rounds single amounts to two decimals before they are added; R2 goes through another helper and
// is used for the finished totals of CalcularTotales. Swapping one for the other may move a cent.
double r2(double x) { return Uimportes::RedondeoSimple(x, 2); }
double R2(double x) { return Ustringsutils::Redondear(x, 2); }


// The columns both statements write, in the order of the table; the insert
// adds CAJA_, TICKETBAI_ID and FDIRECTA.
const char* const kColumnas[] = {
    "CLIENTE_", "VENDEDOR_", "NOMVENDEDOR", "FECHACIERRE", "NUMLINEAS", "NOMCLI", "PORDTO", "IMPORTEDTO",
    "PORRECFINANCIERO", "IMPORTERECFINANCIERO", "BASE1", "BASE2", "BASE3", "BASEEXENTA", "IMPORTEIVA1",
    "IMPORTEIVA2", "IMPORTEIVA3", "RECARGO1", "RECARGO2", "RECARGO3", "BASE", "CUANTIAIVA", "CUANTIARECARGO",
    "IMPORTETOTAL", "REFERENCIA", "VALIDADO", "SUBTOTAL", "PORTES", "CODIVAPORTES", "TIPO_FACTURA", "ALMACEN_",
    "TURNO", "FECHA_APERTURA", "OBSERVACIONES", "NOMCOMERCIALCLI", "NIF", "DIRECCIONCLI", "CPOSTALCLI",
    "POBLACIONCLI", "PROVINCIACLI", "PORRETENCION", "IMPRETENCION", "TOTALTASAS", "ANTICIPOFAC", "ANTICIPOTOTAL",
    "CCARTANTICIPO", "EFACTURADO", "totaliva_tasas", "totalrecargo_tasas", "CRITERIOCAJA", "EFAC_ENVIADA",
    "NUM_REG_FACE", "FECHA_RECEP_FACE", "ERROR_ENVIO_FACE", "ENTIDAD_COBRO", "SUCURSAL_COBRO", "CUENTA_COBRO",
    "FV_FIRMA", "FV_FECHAFIRMA", "NUMEROCONT_", "ID_TERMINAL", "ENVIADO_EMAIL", "TIPOVENTA_", "DESCTIPOVENTA",
    "SINCRONIZADO"};

// Binds the invoice key for queries and statements alike. The SQL prepared before must name both
// :SERIE_ and :FACTURA_; the two arguments are plain integers, so a swapped call would compile and
// address another invoice.
void BindClave(db::Command& c, int32_t serie, int32_t numero) {
    c.ParamByName("SERIE_").SetInteger(serie);
    c.ParamByName("FACTURA_").SetInteger(numero);
}

}  // namespace

TFacturaSalidaAlmacen::TFacturaSalidaAlmacen()
    : FIvaPortes(std::make_unique<TIva>()), FTipoVenta(std::make_unique<TTipoVenta>()) {
    // Minus one stands for no freight VAT code yet: AgregarAlbaran compares codes only from 0 up.
    FIvaPortes->SetCodigo(-1);
    FCaptionTipo = "Factura Venta";
    FMnemonico = "FACTV";
    FNombreClase = "TFacturaSalidaAlmacen";
    FEsFactura = true;
    FCobrado = false;
}

TFacturaSalidaAlmacen::~TFacturaSalidaAlmacen() {
    LimpiarLineas();
    LimpiarVencimientos();
    LimpiarAnticipos();
}

// Drops the copies held in memory, clearing their pointer to this invoice first; the stored notes
// stay linked until EliminarLineas runs.
void TFacturaSalidaAlmacen::LimpiarLineas() {
    for (auto& a : FAlbaranes) a->Factura = nullptr;
    FAlbaranes.clear();
}

// Pads the series to four digits and the number to seven: series 3, number 125 gives "Factura de
// Venta : 0003/0000125".
std::string TFacturaSalidaAlmacen::Titulo() {
    char texto[64];
    std::snprintf(texto, sizeof texto, "Factura de Venta : %.4d/%.7d", FSerie->GetCodigo(), FNumero);
    return texto;
}

// Makes a snapshot for the receivables code. Later changes to the invoice do not reach it, so
// InsertarVencimientos makes a new one once number and total are final.
std::unique_ptr<TDocumentoCartera> TFacturaSalidaAlmacen::DocumentoCartera() const {
    auto d = std::make_unique<TDocumentoCartera>(ClaseCartera());
    d->Serie = FSerie->GetCodigo();
    d->Numero = FNumero;
    d->Fecha = FFechaCierre;
    d->Caja = FCaja;
    d->Cliente = FCliente.GetCodigo();
    d->NombreTercero = FCliente.GetNombre();
    d->Total = FTotal;
    return d;
}

// ------------------------------------------------------------ delivery notes

int TFacturaSalidaAlmacen::AgregarAlbaran(TSalidaAlmacen* doc, const TSerie* serie) {
    // Adds one note and returns 1, or returns 0 with nothing changed when it is null, already
    // invoiced or does not match the notes before it. The invoiced mark set at the end makes a
    // second call with the same note return 0, so TFacturaDirectaSalida clears it before
    // rebuilding its invoice.
    if (!doc || doc->GetFacturado()) return 0;
    auto* albaran = dynamic_cast<TAlbaranVenta*>(doc);
    // The first note decides the header, with the closing date set to now. It also marks the
    // invoice as new, so a caller rebuilding a stored invoice must clear FNuevo again before
    // saving, as TFacturaDirectaSalida::Actualizar does.
    if (FAlbaranes.empty()) {
        FNuevo = true;
        FModificado = true;
        FSerie->SetCodigo(serie ? serie->GetCodigo() : doc->GetSerie().GetCodigo());
        FFechaCierre = rtl::Now();
        FVendedor.Asignar(doc->GetVendedor());
        FCliente.Asignar(doc->GetCliente());
        FNomCliente = doc->GetCliente().GetNombre();
        if (albaran) FTipoVenta->Asignar(albaran->GetTipoVenta());
    } else {
        // Later notes must agree with the header. A passed series lifts only the series check:
        // notes of series 1 and 2 can share an invoice of series 5, but customer, freight VAT code
        // and, for a TAlbaranVenta, sale type must still match.
        if (!serie && doc->GetSerie().GetCodigo() != FSerie->GetCodigo()) return 0;
        if (doc->GetCliente().GetCodigo() != FCliente.GetCodigo()) return 0;
        if (FIvaPortes->GetCodigo() >= 0 && FIvaPortes->GetCodigo() != doc->GetIvaPortes().GetCodigo()) return 0;
        if (albaran && !albaran->GetTipoVenta().EsIgual(*FTipoVenta)) return 0;
    }
    // The invoice keeps its own copy, of the base type, so its list does not depend on how long
    // the caller's note lives. Type, series and number matter most here: VincularAlbaranes finds
    // the stored note by them.
    auto copia = std::make_unique<TSalidaAlmacen>();
    copia->Asignar(*doc);
    copia->SetTipo(doc->GetTipo());
    copia->SetNumero(doc->GetNumero());
    copia->GetSerie().SetCodigo(doc->GetSerie().GetCodigo());
    copia->SetFecha(doc->GetFecha());
    copia->SetCobrado(doc->GetCobrado());
    copia->SetAnticipo(doc->GetAnticipo());
    copia->SetAnticipoTotal(doc->GetAnticipoTotal());
    copia->Factura = this;
    FAlbaranes.push_back(std::move(copia));
    doc->Factura = this;
    doc->SetFacturado(true);
    doc->SetFinalizado(true);
    FIvaPortes->Asignar(doc->GetIvaPortes());
    return 1;
}

// Rebuilds the header amounts from zero, so a discount percentage set on the invoice beforehand is
// lost. Lines are recalculated here, but discount, freight and per-rate amounts are read from each
// note as it holds them, so the note's own totals must be up to date first.
void TFacturaSalidaAlmacen::CalcularTotales() {
    std::fesetround(FE_UPWARD);
    NotificarAntesTotales();
    FBaseTotal = FPortes = FTotal = FPorDto = FImporteDto = FPorRecFinanciero = FImporteRecFinanciero = 0;
    FSubtotal = FCuantiaIva = FCuantiaRecargo = 0;
    FBase1 = FBase2 = FBase3 = FBaseExenta = FImporteIva1 = FImporteIva2 = FImporteIva3 = 0;
    FRecargo1 = FRecargo2 = FRecargo3 = 0;
    FImpRetencion = FTotalTasas = FTotalIvaTasas = FTotalRecargoTasas = 0;
    // Each note's withholding, special taxes and per-rate amounts are added
    // to the invoice's so that what is stored is what was computed.
    for (const auto& n : FAlbaranes) {
        double b = 0, v = 0, s = 0, w = 0, t = 0, tIva = 0, tRec = 0;
        for (int i = 0; i < n->GetNumLineas(); ++i) {
            TLineaAlmacen& l = n->GetLinea(i);
            l.CalcularImportes();
            b += r2(l.GetImporteTotal());
            v += l.GetImporteIva();
            s += l.GetImporteRecargo();
            w += l.GetImpRetencion();
            t += l.GetImporteTasas();
            tIva += l.GetImpIvaTasas();
            tRec += l.GetImpRecargoTasas();
        }
        // Puts the withholding back and takes the special taxes out, so the base is free of both:
        // a line total of 95 with 10 withheld and 5 of taxes gives 95 + 10 - 5 = 100.
        b = b + w - t;
        FSubtotal += b;
        const double p = n->GetPorDto();
        // The note's discount comes off base, VAT and surcharge alike. With base 100, VAT 20 and
        // 10 percent, b becomes 90 and v 18; freight of 5 with VAT of 1 then brings the invoice to
        // 95 + 19 = 114.
        b = b - r2(b * p / 100);
        v = v - r2(v * p / 100);
        s = s - r2(s * p / 100);
        FImporteDto += r2(n->GetImporteDto());
        FImporteRecFinanciero += r2(n->GetImporteRecFinanciero());
        FBaseTotal += b;
        FCuantiaIva += v;
        FCuantiaRecargo += s;
        FPortes += r2(n->GetPortes());
        // Freight joins the base after the discount, so it is not discounted, and it stays out of
        // FSubtotal.
        FBaseTotal += r2(n->GetPortes());
        FSubtotal -= n->GetImporteDto();
        FCuantiaIva += r2(n->GetIvaPortesImporte());
        FCuantiaRecargo += r2(n->GetRecPortes());
        FImpRetencion += r2(w);
        FTotalTasas += r2(t);
        FTotalIvaTasas += r2(tIva);
        FTotalRecargoTasas += r2(tRec);
        FBase1 += r2(n->GetBase(1));
        FBase2 += r2(n->GetBase(2));
        FBase3 += r2(n->GetBase(3));
        FBaseExenta += r2(n->GetBaseExenta());
        FImporteIva1 += r2(n->GetIvaTipo(1));
        FImporteIva2 += r2(n->GetIvaTipo(2));
        FImporteIva3 += r2(n->GetIvaTipo(3));
        FRecargo1 += r2(n->GetRecargoTipo(1));
        FRecargo2 += r2(n->GetRecargoTipo(2));
        FRecargo3 += r2(n->GetRecargoTipo(3));
    }
    // One note passes its percentage to the invoice; several may differ, so the header then keeps
    // 0 and only the discount amount tells what was taken off.
    if (FAlbaranes.size() == 1) FPorDto = FAlbaranes.front()->GetPorDto();
    FBaseTotal = R2(FBaseTotal);
    FCuantiaIva = R2(FCuantiaIva);
    FCuantiaRecargo = R2(FCuantiaRecargo);
    FImporteRecFinanciero = R2(FImporteRecFinanciero);
    // The total is the sum of the rounded parts, without withholding or special taxes. VAT and
    // surcharge are then worked back from it by subtraction, the surcharge using the VAT just
    // reworked.
    FTotal = FBaseTotal + FCuantiaIva + FCuantiaRecargo + FImporteRecFinanciero;
    FCuantiaIva = FTotal - FBaseTotal - FCuantiaRecargo - FImporteRecFinanciero;
    FCuantiaRecargo = FTotal - FBaseTotal - FCuantiaIva - FImporteRecFinanciero;
    NotificarCambio();
}

// Looks for a free number from the higher of two series counters, which must be loaded: with
// SIGUIENTEFACTURA at 120 and INIFACTURAVENTA at 500 the search begins at 500. The result goes
// into FNumero, but no counter or row is written, so the number is not reserved;
// TFacturaDirectaSalida::Insertar moves the counter itself.
rtl::Variant TFacturaSalidaAlmacen::SiguienteNumero(db::Query& q) {
    const int64_t inicio = std::max(FSerie->GetContador("SIGUIENTEFACTURA"), FSerie->GetContador("INIFACTURAVENTA"));
    Preparar(q, {"select FACTURA_ from FACTURA where SERIE_=:SERIE_ AND FACTURA_ >= :NUMEROFACINI order by "
                 "FACTURA_ ASC;"});
    q.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    q.ParamByName("NUMEROFACINI").SetInteger(inicio);
    const int64_t candidato = Usentencias::PrimerHueco(q, inicio);
    FNumero = static_cast<int32_t>(candidato);
    return rtl::Variant(candidato);
}

// ------------------------------------------------------------ storage

void TFacturaSalidaAlmacen::BindComunes(db::Statement& s) {
    // Binds the values Insertar and Actualizar share. SINCRONIZADO is in kColumnas but not bound
    // here, since the two callers give it different values; a column added to kColumnas needs its
    // value bound here or in both callers.
    auto P = [&](const char* n) -> db::Param& { return s.ParamByName(n); };
    P("SERIE_").SetInteger(FSerie->GetCodigo());
    P("FACTURA_").SetInteger(FNumero);
    P("CLIENTE_").SetInteger(FCliente.GetCodigo());
    CamposBD::TextoONulo(P("VENDEDOR_"), FVendedor.GetVendedor());
    P("NOMVENDEDOR").SetString(FVendedor.GetNombre());
    P("FECHACIERRE").SetDateTime(FFechaCierre);
    // Counts the delivery notes, not the article lines inside them.
    P("NUMLINEAS").SetInteger(static_cast<int64_t>(FAlbaranes.size()));
    P("NOMCLI").SetString(FCliente.GetNombre());
    P("PORDTO").SetFloat(FPorDto);
    P("IMPORTEDTO").SetFloat(FImporteDto);
    P("PORRECFINANCIERO").SetFloat(FPorRecFinanciero);
    P("IMPORTERECFINANCIERO").SetFloat(FImporteRecFinanciero);
    P("BASE1").SetFloat(FBase1);
    P("BASE2").SetFloat(FBase2);
    P("BASE3").SetFloat(FBase3);
    P("BASEEXENTA").SetFloat(FBaseExenta);
    P("IMPORTEIVA1").SetFloat(FImporteIva1);
    P("IMPORTEIVA2").SetFloat(FImporteIva2);
    P("IMPORTEIVA3").SetFloat(FImporteIva3);
    P("RECARGO1").SetFloat(FRecargo1);
    P("RECARGO2").SetFloat(FRecargo2);
    P("RECARGO3").SetFloat(FRecargo3);
    P("BASE").SetFloat(FBaseTotal);
    P("CUANTIAIVA").SetFloat(FCuantiaIva);
    P("CUANTIARECARGO").SetFloat(FCuantiaRecargo);
    P("IMPORTETOTAL").SetFloat(FTotal);
    P("REFERENCIA").SetString(FReferencia);
    P("VALIDADO").SetString(CamposBD::SN(FValidado));
    P("SUBTOTAL").SetFloat(FSubtotal);
    P("PORTES").SetFloat(FPortes);
    P("CODIVAPORTES").SetInteger(FIvaPortes->GetCodigo());
    P("TIPO_FACTURA").SetInteger(2);
    P("ALMACEN_").SetInteger(0);
    P("TURNO").SetInteger(0);
    P("FECHA_APERTURA").SetDate(FFechaCierre);
    P("OBSERVACIONES").SetString(FObservaciones);
    P("NOMCOMERCIALCLI").SetString(FCliente.GetNomComercial());
    P("NIF").SetString(FCliente.GetNIF());
    P("DIRECCIONCLI").SetString(FCliente.GetDireccion());
    P("CPOSTALCLI").SetString(FCliente.GetCPostal());
    P("POBLACIONCLI").SetString(FCliente.GetPoblacion());
    P("PROVINCIACLI").SetString(FCliente.GetProvinciaTexto());
    P("PORRETENCION").SetFloat(0);
    P("IMPRETENCION").SetFloat(FImpRetencion);
    P("TOTALTASAS").SetFloat(FTotalTasas);
    P("ANTICIPOFAC").SetFloat(FAnticipoFac);
    P("ANTICIPOTOTAL").SetFloat(FAnticipoTotal);
    P("CCARTANTICIPO").SetString(std::to_string(FCCartAnticipo));
    P("EFACTURADO").SetString(CamposBD::SN(FEFacturado));
    P("totaliva_tasas").SetFloat(FTotalIvaTasas);
    P("totalrecargo_tasas").SetFloat(FTotalRecargoTasas);
    // No letter is stored as an empty string, not as a string holding a zero byte; LeerDeDataSet
    // turns empty text back into '\0'.
    P("CRITERIOCAJA").SetString(FCriterioCaja ? std::string(1, FCriterioCaja) : std::string());
    P("EFAC_ENVIADA").SetString(CamposBD::SN(FEFacEnviada));
    P("NUM_REG_FACE").SetString(FNumRegFace);
    CamposBD::FechaONulo(P("FECHA_RECEP_FACE"), FFechaRecepFace);
    P("ERROR_ENVIO_FACE").SetString(FErrorEnvioFace);
    CamposBD::EnteroONulo(P("ENTIDAD_COBRO"), FEntidadCobro);
    CamposBD::EnteroONulo(P("SUCURSAL_COBRO"), FSucursalCobro);
    CamposBD::EnteroONulo(P("CUENTA_COBRO"), static_cast<int64_t>(FCuentaCobro));
    EscribirFirma(s, "FV_FIRMA", "FV_FECHAFIRMA");
    CamposBD::EnteroONulo(P("NUMEROCONT_"), FNumeroContacto < 1 ? 0 : FNumeroContacto);
    CamposBD::TextoONulo(P("ID_TERMINAL"), FIdTerminal);
    P("ENVIADO_EMAIL").SetString(CamposBD::SN(FEnviadoEmail));
    if (FTipoVenta->GetCodigo().empty()) {
        P("TIPOVENTA_").SetNull();
        P("DESCTIPOVENTA").SetNull();
    } else {
        P("TIPOVENTA_").SetString(FTipoVenta->GetCodigo());
        P("DESCTIPOVENTA").SetString(FTipoVenta->GetDescripcion());
    }
}

// Stores the header as it stands, so CalcularTotales and the numbering come first. The row is
// written before the notes are linked and the due dates stored, because those carry the invoice's
// key.
int TFacturaSalidaAlmacen::Insertar(db::Statement& s) {
    // The last due date receives the advances: without one the invoice
    // would be stored with advances applied to nothing.
    if (!UCartera::ImporteCero(FAnticipoTotal, 2) && FVencimientos.empty())
        throw rtl::Exception("La factura tiene anticipos y ningún vencimiento al que aplicarlos");
    std::string columnas = "CAJA_, SERIE_, FACTURA_";
    std::string valores = ":CAJA_, :SERIE_, :FACTURA_";
    for (const char* c : kColumnas) {
        columnas += std::string(", ") + c;
        valores += std::string(", :") + c;
    }
    columnas += ", COBRADO, TICKETBAI_ID, FDIRECTA";
    valores += ", :COBRADO, :TICKETBAI_ID, :FDIRECTA";
    Preparar(s, {"INSERT INTO FACTURA (" + columnas + ")VALUES (" + valores + ")"});
    BindComunes(s);
    CamposBD::EnteroONulo(s.ParamByName("CAJA_"), FCaja);
    s.ParamByName("SINCRONIZADO").SetString(CamposBD::SN(FSincronizado));
    // One uncollected note is enough to make the invoice uncollected.
    bool cobrado = true;
    for (const auto& a : FAlbaranes) cobrado = cobrado && a->GetCobrado();
    FCobrado = cobrado;
    s.ParamByName("COBRADO").SetString(CamposBD::SN(FCobrado));
    s.ParamByName("TICKETBAI_ID").SetInteger(FIdTicketBai);
    s.ParamByName("FDIRECTA").SetInteger(FFDirecta);
    const int filas = Ejecutar(s);
    VincularAlbaranes(s);
    InsertarVencimientos(s);
    GuardarDatosFace(s);
    FNuevo = false;
    FModificado = false;
    NotificarCambio();
    return filas;
}

// Rewrites the header except CAJA_, TICKETBAI_ID and FDIRECTA, and leaves due dates and the
// customer's balance alone. The notes are unlinked by invoice key and linked again from the list,
// so a note taken off the list is freed.
int TFacturaSalidaAlmacen::Actualizar(db::Statement& s) {
    FNuevo = false;
    FModificado = false;
    std::string asignaciones;
    for (const char* c : kColumnas) asignaciones += std::string(asignaciones.empty() ? "" : ", ") + c + "=:" + c;
    // COBRADO is written only when no due date is held and the advances are zero at two decimals;
    // otherwise the stored mark stands. Whether the due dates are loaded therefore decides if
    // FCobrado reaches the table.
    const bool conCobrado = FVencimientos.empty() && UCartera::ImporteCero(FAnticipoTotal, 2);
    if (conCobrado) asignaciones += ",COBRADO=:COBRADO";
    Preparar(s, {"UPDATE FACTURA SET " + asignaciones + " WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_"});
    BindComunes(s);
    s.ParamByName("SINCRONIZADO").SetString("N");
    if (conCobrado) s.ParamByName("COBRADO").SetString(CamposBD::SN(FCobrado));
    const int filas = Ejecutar(s);
    EliminarLineas(s);
    VincularAlbaranes(s);
    GuardarDatosFace(s);
    return filas;
}

// Points the stored row of each listed note at this invoice and returns the rows hit; a note
// missing from the table only adds 0.
int TFacturaSalidaAlmacen::VincularAlbaranes(db::Statement& s) {
    int filas = 0;
    for (const auto& a : FAlbaranes) {
        Preparar(s, {"update SALIDAALMACEN set SERIEFAC_=:SERIEFAC_, NUMEROFAC_=:NUMEROFAC_, FECHAFAC=:FECHAFAC, "
                     "FACTURADO=:FACTURADO, COBRADO=:COBRADO, fecha=:fecha",
                     " where NUMEROSALIDA_=:NUMEROSALIDA_ and SERIE_=:SERIE_ and TIPO_=:TIPO_"});
        s.ParamByName("SERIEFAC_").SetInteger(FSerie->GetCodigo());
        s.ParamByName("NUMEROFAC_").SetInteger(FNumero);
        s.ParamByName("FECHAFAC").SetDateTime(FFechaCierre);
        s.ParamByName("FACTURADO").SetString("S");
        // A collected invoice marks its notes as collected, while an uncollected one leaves each
        // note its own mark.
        s.ParamByName("COBRADO").SetString(CamposBD::SN(FCobrado || a->GetCobrado()));
        s.ParamByName("fecha").SetDateTime(a->GetFecha());
        s.ParamByName("NUMEROSALIDA_").SetInteger(a->GetNumero());
        s.ParamByName("SERIE_").SetInteger(a->GetSerie().GetCodigo());
        s.ParamByName("TIPO_").SetInteger(a->GetTipo());
        filas += Ejecutar(s);
    }
    return filas;
}

// Deletes nothing: it frees the stored notes and reopens them as not finished. It goes by the
// invoice key in the table and not by FAlbaranes, so notes the object never loaded are freed too;
// the copies in memory keep their marks.
int TFacturaSalidaAlmacen::EliminarLineas(db::Statement& s) {
    Preparar(s, {"update SALIDAALMACEN set SERIEFAC_=NULL, NUMEROFAC_=NULL, FECHAFAC=NULL, FACTURADO=:FACTURADO, "
                 "FINALIZADO='N'",
                 " where NUMEROFAC_=:NUMEROFAC_ and SERIEFAC_=:SERIEFAC_"});
    s.ParamByName("FACTURADO").SetString("N");
    s.ParamByName("NUMEROFAC_").SetInteger(FNumero);
    s.ParamByName("SERIEFAC_").SetInteger(FSerie->GetCodigo());
    return Ejecutar(s);
}

// Replaces the FACE row by deleting and inserting it again, so it serves new and stored invoices
// alike. When no field has a value the row stays deleted and 0 is returned, which is no failure.
int TFacturaSalidaAlmacen::GuardarDatosFace(db::Statement& s) {
    Preparar(s, {"DELETE FROM FACE_AMP_CABE_FAC WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_"});
    BindClave(s, FSerie->GetCodigo(), FNumero);
    Ejecutar(s);
    // A date counts as empty when its whole-day part is 0: 0.75, a time without a day, is empty,
    // while 45000.5 is a date.
    auto sinDia = [](rtl::TDateTime d) { return static_cast<int64_t>(d) == 0; };
    if (sinDia(FFechaOperacion) && sinDia(FPeriodoFacIni) && sinDia(FPeriodoFacFin) && FLiteralLegal.empty() &&
        FOpCodigo.empty() && FSubvenDesc.empty() && FSubvenImp == 0)
        return 0;
    Preparar(s, {"INSERT INTO FACE_AMP_CABE_FAC (SERIE_, FACTURA_, FECHA_OPERACION, PERIODO_FAC_INI, "
                 "PERIODO_FAC_FIN, LITERAL_LEGAL, OP_CODIGO, SUBVEN_DESC, SUBVEN_IMP)",
                 "VALUES (:SERIE_, :FACTURA_, :FECHA_OPERACION, :PERIODO_FAC_INI, :PERIODO_FAC_FIN, :LITERAL_LEGAL, "
                 ":OP_CODIGO, :SUBVEN_DESC, :SUBVEN_IMP)"});
    BindClave(s, FSerie->GetCodigo(), FNumero);
    auto fecha = [&](const char* n, rtl::TDateTime d) {
        if (sinDia(d)) s.ParamByName(n).SetNull();
        else s.ParamByName(n).SetDate(d);
    };
    fecha("FECHA_OPERACION", FFechaOperacion);
    fecha("PERIODO_FAC_INI", FPeriodoFacIni);
    fecha("PERIODO_FAC_FIN", FPeriodoFacFin);
    CamposBD::TextoONulo(s.ParamByName("LITERAL_LEGAL"), FLiteralLegal);
    CamposBD::TextoONulo(s.ParamByName("OP_CODIGO"), FOpCodigo);
    CamposBD::TextoONulo(s.ParamByName("SUBVEN_DESC"), FSubvenDesc);
    if (FSubvenImp == 0) s.ParamByName("SUBVEN_IMP").SetNull();
    else s.ParamByName("SUBVEN_IMP").SetFloat(FSubvenImp);
    return Ejecutar(s);
}

int TFacturaSalidaAlmacen::Validar(db::Statement& s) {
    Preparar(s, {"UPDATE FACTURA SET VALIDADO = :VALIDADO WHERE FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_"});
    s.ParamByName("VALIDADO").SetString(CamposBD::SN(FValidado));
    BindClave(s, FSerie->GetCodigo(), FNumero);
    return Ejecutar(s);
}

// Takes no value despite its name: it stores the FEnviadoEmail already held.
int TFacturaSalidaAlmacen::SetEnviadoEmail(db::Statement& s) {
    Preparar(s, {"UPDATE FACTURA SET ENVIADO_EMAIL=:ENVIADO_EMAIL WHERE FACTURA_=:FACTURA_ AND SERIE_=:SERIE_"});
    s.ParamByName("ENVIADO_EMAIL").SetString(CamposBD::SN(FEnviadoEmail));
    BindClave(s, FSerie->GetCodigo(), FNumero);
    return Ejecutar(s);
}

bool TFacturaSalidaAlmacen::Existe(db::Query& q) {
    Preparar(q, {"SELECT * FROM FACTURA WHERE FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_"});
    BindClave(q, FSerie->GetCodigo(), FNumero);
    q.Open();
    const bool existe = q.RecordCount() == 1;
    q.Close();
    return existe;
}

int TFacturaSalidaAlmacen::Eliminar(db::Statement& s) { return EliminarFactura(s, true); }

// Never asks, for a caller that deletes the note itself; an invoice with FRectificativa set has
// its notes deleted even so.
int TFacturaSalidaAlmacen::EliminarSinAlbaranes(db::Statement& s) { return EliminarFactura(s, false); }

// Returns 0 with a warning, before anything is written, when a due date of the invoice is
// collected or remitted. Otherwise notes, due dates and FACE data are dealt with first and the
// invoice row, whose key they hold, goes last. FRectificativa and FFDirecta are taken from the
// object, so they must have been loaded.
int TFacturaSalidaAlmacen::EliminarFactura(db::Statement& s, bool preguntar) {
    {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        Preparar(q, {"SELECT VC.VENCIMIENTO_", "FROM VENCIMIENTOCOBRO VC",
                     "JOIN VENCIMIENTO V ON V.VENCIMIENTO_=VC.VENCIMIENTO_",
                     "WHERE (VC.SERIE_=:SERIE_ AND VC.FACTURA_=:FACTURA_) AND (VC.COBRADO='S' OR V.REMESADO='S')"});
        BindClave(q, FSerie->GetCodigo(), FNumero);
        q.Open();
        const bool cobrado = !q.Eof();
        q.Close();
        if (cobrado) {
            char texto[160];
            std::snprintf(texto, sizeof texto,
                          "No se puede eliminar la factura %.4d/%.7d ya que tiene vencimientos cobrados y/o "
                          "remesados",
                          FSerie->GetCodigo(), FNumero);
            rtl::CurrentReporter().Warning("Eliminar factura", texto);
            return 0;
        }
        // The question is asked only for a direct invoice and when preguntar is true; the order of
        // the && keeps it from being shown otherwise.
        const bool borrarAlbaranes =
            FRectificativa ||
            (preguntar && FFDirecta == 1 && rtl::CurrentReporter().Ask("Eliminar factura directa", "¿Eliminar albarán asociado?",
                                                          rtl::Answer::No) == rtl::Answer::Yes);
        if (borrarAlbaranes) {
            // Reloads the list from the table, so the notes deleted are those stored for this key.
            CargarLineas(q);
            for (const auto& a : FAlbaranes) {
                a->RevertirStock(s);
                a->Eliminar(s);
            }
        }
    }
    for (const auto& a : FAlbaranes) {
        a->SetSerieFac(0);
        a->SetNumeroFac(0);
        a->SetFechaFac(0);
        a->SetFacturado(false);
    }
    FNuevo = false;
    FModificado = false;
    // Every note that still points at the invoice is freed.
    EliminarLineas(s);
    EliminarVencimientos(s);
    Preparar(s, {"DELETE FROM FACE_AMP_CABE_FAC WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_"});
    BindClave(s, FSerie->GetCodigo(), FNumero);
    Ejecutar(s);
    Preparar(s, {"delete from FACTURA where FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_"});
    BindClave(s, FSerie->GetCodigo(), FNumero);
    return Ejecutar(s);
}

// ------------------------------------------------------------ loading

int TFacturaSalidaAlmacen::Cargar(db::Query& q) {
    // Loads the invoice whose key is already set; 0 means it was not found, and the lists then
    // keep what they had.
    const int filas = CargarConRelaciones(q);
    if (filas == 0) {
        q.Close();
        return 0;
    }
    // The signature must be read while q still stands on the invoice's row: CargarLineas and
    // CargarVencimientos each prepare another select on the same query.
    LeerFirma(q, "FV_FIRMA", "FV_FECHAFIRMA");
    CargarLineas(q);
    CargarVencimientos(q);
    q.Close();
    FNuevo = false;
    FModificado = false;
    return filas;
}

// Reads the header and leaves q open on the row for Cargar. The self join finds invoices that
// correct this one, so FRectificada means it was corrected and FRectificativa that it corrects
// another. Two correcting invoices give two rows: only the first is read, and the result need not
// be 1.
int TFacturaSalidaAlmacen::CargarConRelaciones(db::Query& q) {
    Preparar(q, {"SELECT F.*,iif(F2.SERIEFRA_RECTIFICADA_ IS NULL,0,1) AS FRARECTIFICADA, "
                 "iif(F.SERIEFRA_RECTIFICADA_ is null,0,1) AS FRARECTIFICATIVA",
                 ", A.*, C.*",
                 "FROM FACTURA F LEFT JOIN FACTURA F2 on F2.SERIEFRA_RECTIFICADA_=F.SERIE_ and "
                 "F2.NUMFRA_RECTIFICADA_=F.FACTURA_",
                 "LEFT OUTER JOIN FACE_AMP_CABE_FAC A ON A.SERIE_=F.SERIE_ AND A.FACTURA_=F.FACTURA_ ",
                 "LEFT OUTER JOIN CUENTABANCARIA C ON C.ENTIDAD=F.ENTIDAD_COBRO AND C.SUCURSAL=F.SUCURSAL_COBRO "
                 "AND C.CUENTA_=F.CUENTA_COBRO ",
                 "WHERE F.SERIE_=:SERIE_ AND F.FACTURA_=:FACTURA_"});
    BindClave(q, FSerie->GetCodigo(), FNumero);
    q.Open();
    if (q.Eof()) return 0;
    FRectificada = q.FieldByName("FRARECTIFICADA").AsInteger() != 0;
    FRectificativa = q.FieldByName("FRARECTIFICATIVA").AsInteger() != 0;
    LeerDeDataSet(q);
    FTipoVenta->LeerDeDataSet(q);
    return q.RecordCount();
}

void TFacturaSalidaAlmacen::LeerDeDataSet(db::Query& ds) {
    using namespace CamposBD;
    // A second query on the same transaction does the extra loads, so ds stays on its row
    // meanwhile.
    db::Query aux(ds.GetDatabase(), ds.GetTransaction());
    LeerEntero(ds, "FDIRECTA", FFDirecta);
    int32_t entero = 0;
    if (LeerEntero(ds, "SERIE_", entero)) {
        FSerie->SetCodigo(entero);
        FSerie->Cargar(aux);
    }
    LeerEntero(ds, "FACTURA_", FNumero);
    if (LeerEntero(ds, "CLIENTE_", entero)) {
        // The customer's present record is loaded first, and LeerDatosCliente then lays the
        // invoice's stored name, tax id and address over it; in the other order the invoice would
        // show today's data.
        FCliente.SetCodigo(entero);
        FCliente.Cargar(aux);
    }
    LeerEntero(ds, "NUMEROCONT_", FNumeroContacto);
    std::string texto;
    LeerDatosCliente(ds, "NIF");
    LeerTexto(ds, "NOMCLI", FNomCliente);
    if (LeerTexto(ds, "VENDEDOR_", texto)) FVendedor.SetVendedor(texto);
    LeerFecha(ds, "FECHACIERRE", FFechaCierre);
    LeerReal(ds, "PORDTO", FPorDto);
    LeerReal(ds, "IMPORTEDTO", FImporteDto);
    LeerReal(ds, "PORRECFINANCIERO", FPorRecFinanciero);
    LeerReal(ds, "IMPORTERECFINANCIERO", FImporteRecFinanciero);
    LeerReal(ds, "BASE1", FBase1);
    LeerReal(ds, "BASE2", FBase2);
    LeerReal(ds, "BASE3", FBase3);
    LeerReal(ds, "BASEEXENTA", FBaseExenta);
    LeerReal(ds, "IMPORTEIVA1", FImporteIva1);
    LeerReal(ds, "IMPORTEIVA2", FImporteIva2);
    LeerReal(ds, "IMPORTEIVA3", FImporteIva3);
    LeerReal(ds, "RECARGO1", FRecargo1);
    LeerReal(ds, "RECARGO2", FRecargo2);
    LeerReal(ds, "RECARGO3", FRecargo3);
    LeerReal(ds, "BASE", FBaseTotal);
    LeerReal(ds, "CUANTIAIVA", FCuantiaIva);
    LeerReal(ds, "CUANTIARECARGO", FCuantiaRecargo);
    LeerReal(ds, "IMPORTETOTAL", FTotal);
    LeerTexto(ds, "REFERENCIA", FReferencia);
    LeerSN(ds, "VALIDADO", FValidado);
    LeerReal(ds, "SUBTOTAL", FSubtotal);
    LeerReal(ds, "PORTES", FPortes);
    if (LeerEntero(ds, "CODIVAPORTES", entero)) {
        FIvaPortes->SetCodigo(entero);
        if (entero > 0) FIvaPortes->Cargar(aux);
    }
    LeerSN(ds, "COBRADO", FCobrado);
    LeerEntero(ds, "Entidad_cobro", FEntidadCobro);
    LeerEntero(ds, "Sucursal_cobro", FSucursalCobro);
    // Read as a real, not with the 32-bit LeerEntero used for the other two: a ten-digit account
    // can exceed 2,147,483,647. BindComunes casts it to 64 bits when storing.
    LeerReal(ds, "Cuenta_cobro", FCuentaCobro);
    LeerSN(ds, "EFACTURADO", FEFacturado);
    LeerSN(ds, "EFAC_ENVIADA", FEFacEnviada);
    LeerTexto(ds, "num_reg_face", FNumRegFace);
    LeerFecha(ds, "fecha_recep_face", FFechaRecepFace);
    LeerTexto(ds, "error_envio_face", FErrorEnvioFace);
    LeerEntero(ds, "CAJA_", FCaja);
    LeerTexto(ds, "OBSERVACIONES", FObservaciones);
    LeerReal(ds, "PORRETENCION", FPorRetencion);
    LeerReal(ds, "IMPRETENCION", FImpRetencion);
    LeerReal(ds, "TOTALTASAS", FTotalTasas);
    LeerReal(ds, "TOTALIVA_TASAS", FTotalIvaTasas);
    LeerReal(ds, "TOTALRECARGO_TASAS", FTotalRecargoTasas);
    LeerReal(ds, "ANTICIPOTOTAL", FAnticipoTotal);
    // Must come after the key has been read, because the advances are searched by FSerie and
    // FNumero.
    CargarAnticipos(aux);
    if (LeerTexto(ds, "CRITERIOCAJA", texto)) FCriterioCaja = texto.empty() ? '\0' : texto[0];
    LeerFace(ds);
    LeerSN(ds, "ENVIADO_EMAIL", FEnviadoEmail);
    LeerFirma(ds, "FV_FIRMA", "FV_FECHAFIRMA");
    // The TicketBAI record is an extra: a failure to read it leaves the
    // invoice without one.
    FTicketBai.reset();
    try {
        LeerEntero(ds, "TICKETBAI_ID", FIdTicketBai);
        if (FIdTicketBai >= 1) {
            auto registro = TTicketBai::Crear();
            if (registro) {
                registro->SetCodigo(FIdTicketBai);
                registro->Cargar(aux);
                // Handed over only after Cargar has returned, so a record whose reading threw is
                // not kept.
                FTicketBai = std::move(registro);
            }
        }
    } catch (const std::exception& e) {
        FTicketBai.reset();
        rtl::CurrentReporter().Warning("TicketBai", "No se ha podido leer el registro TicketBai " +
                                                        std::to_string(FIdTicketBai) + " de la factura: " + e.what());
    }
    LeerSN(ds, "SINCRONIZADO", FSincronizado);
}

// A failure is swallowed and ends the reading: fields before it have their new value, fields after
// it keep the old one, and the invoice is still loaded.
void TFacturaSalidaAlmacen::LeerFace(db::Query& ds) {
    using namespace CamposBD;
    try {
        LeerFecha(ds, "fecha_operacion", FFechaOperacion);
        LeerFecha(ds, "periodo_fac_ini", FPeriodoFacIni);
        LeerFecha(ds, "periodo_fac_fin", FPeriodoFacFin);
        LeerTexto(ds, "literal_legal", FLiteralLegal);
        LeerTexto(ds, "OP_CODIGO", FOpCodigo);
        LeerReal(ds, "SUBVEN_IMP", FSubvenImp);
        LeerTexto(ds, "SUBVEN_DESC", FSubvenDesc);
    } catch (const std::exception&) {
    }
}

// Takes what one row offers, without the further loads of LeerDeDataSet: notes, due dates,
// advances and the tax split are not filled. An invoice read this way needs Cargar before it is
// saved, or Actualizar would write the unread amounts over the stored ones.
int TFacturaSalidaAlmacen::LeerResumenDeDataSet(db::Query& ds) {
    using namespace CamposBD;
    int32_t entero = 0;
    if (LeerEntero(ds, "SERIE_", entero)) FSerie->SetCodigo(entero);
    LeerEntero(ds, "FACTURA_", FNumero);
    LeerEntero(ds, "CAJA_", FCaja);
    if (LeerEntero(ds, "CLIENTE_", entero)) FCliente.SetCodigo(entero);
    LeerTexto(ds, "NOMCLI", FNomCliente);
    std::string texto;
    if (LeerTexto(ds, "VENDEDOR_", texto)) FVendedor.SetVendedor(texto);
    LeerFecha(ds, "FECHACIERRE", FFechaCierre);
    LeerTexto(ds, "REFERENCIA", FReferencia);
    LeerSN(ds, "VALIDADO", FValidado);
    LeerSN(ds, "COBRADO", FCobrado);
    LeerReal(ds, "IMPORTETOTAL", FTotal);
    LeerTexto(ds, "OBSERVACIONES", FObservaciones);
    LeerSN(ds, "EFACTURADO", FEFacturado);
    LeerSN(ds, "EFAC_ENVIADA", FEFacEnviada);
    LeerTexto(ds, "num_reg_face", FNumRegFace);
    LeerFecha(ds, "fecha_recep_face", FFechaRecepFace);
    LeerTexto(ds, "error_envio_face", FErrorEnvioFace);
    if (LeerTexto(ds, "CRITERIOCAJA", texto)) FCriterioCaja = texto.empty() ? '\0' : texto[0];
    LeerFace(ds);
    // The customer's fields come first and the invoice's own values from LeerDatosCliente then
    // cover them; here the tax id is looked for as NIFCLI, not NIF.
    FCliente.LeerDeDataSet(ds);
    try {
        LeerDatosCliente(ds, "NIFCLI");
        bool efacturable = false;
        if (LeerSN(ds, "efacturable", efacturable)) FCliente.SetEFacturable(efacturable);
    } catch (const std::exception&) {
    }
    LeerSN(ds, "ENVIADO_EMAIL", FEnviadoEmail);
    return 1;
}

// Each setter runs only when LeerTexto returns true, so otherwise the customer's present value
// stands.
void TFacturaSalidaAlmacen::LeerDatosCliente(db::Query& ds, const char* columnaNif) {
    using namespace CamposBD;
    std::string texto;
    if (LeerTexto(ds, columnaNif, texto)) FCliente.SetNIF(texto);
    if (LeerTexto(ds, "nomcli", texto)) FCliente.SetNombre(texto);
    if (LeerTexto(ds, "nomcomercialcli", texto)) FCliente.SetNomComercial(texto);
    if (LeerTexto(ds, "direccioncli", texto)) FCliente.SetDireccion(texto);
    if (LeerTexto(ds, "cpostalcli", texto)) FCliente.SetCPostal(texto);
    if (LeerTexto(ds, "poblacioncli", texto)) FCliente.SetPoblacion(texto);
    if (LeerTexto(ds, "provinciacli", texto)) FCliente.SetProvincia(texto);
}

// Loads again the notes already listed, by the keys they hold. Unlike CargarLineas it does not ask
// the table which notes belong to the invoice, and it returns the list's size even if a note was
// not found.
int TFacturaSalidaAlmacen::CargarAlbaranes(db::Query& q) {
    for (const auto& d : FAlbaranes) d->Cargar(q);
    return static_cast<int>(FAlbaranes.size());
}

// Rebuilds the list in two passes over one query: all the keys are read and q is closed, then each
// note loads itself with q. Loading inside the first loop would replace the select being walked.
int TFacturaSalidaAlmacen::CargarLineas(db::Query& q) {
    LimpiarLineas();
    Preparar(q, {"select TIPO_,SERIE_,NUMEROSALIDA_ from SALIDAALMACEN where NUMEROFAC_=:NUMEROFAC_ AND SERIEFAC_ = "
                 ":SERIEFAC_ order by TIPO_,SERIE_,NUMEROSALIDA_"});
    q.ParamByName("NUMEROFAC_").SetInteger(FNumero);
    q.ParamByName("SERIEFAC_").SetInteger(FSerie->GetCodigo());
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int32_t tipo = q.FieldByName("TIPO_").AsInteger();
        // Delivery notes are made as TAlbaranVenta, so that TFacturaDirectaSalida::Cargar can cast
        // and assign them.
        std::unique_ptr<TSalidaAlmacen> d =
            tipo == TSalidaAlmacen::TipoAlbaran ? std::make_unique<TAlbaranVenta>() : std::make_unique<TSalidaAlmacen>();
        d->SetTipo(tipo);
        d->GetSerie().SetCodigo(q.FieldByName("SERIE_").AsInteger());
        d->SetNumero(q.FieldByName("NUMEROSALIDA_").AsInteger());
        d->Factura = this;
        FAlbaranes.push_back(std::move(d));
    }
    const int filas = static_cast<int>(FAlbaranes.size());
    q.Close();
    for (const auto& d : FAlbaranes) d->Cargar(q);
    q.Close();
    return filas;
}

// ------------------------------------------------------------ due dates

TVencimientoCobro& TFacturaSalidaAlmacen::AgregarVencimiento(std::unique_ptr<TVencimientoCobro> v) {
    // The invoice takes ownership, and the reference stays valid while the list grows because only
    // the pointers move. The due date added last is the one InsertarVencimientos applies advances
    // to.
    FVencimientos.push_back(std::move(v));
    return *FVencimientos.back();
}

int TFacturaSalidaAlmacen::LimpiarVencimientos() {
    const int n = static_cast<int>(FVencimientos.size());
    FVencimientos.clear();
    return n;
}

// Stores the due dates, applies the notes' advances to the last one and moves the customer's
// balance: due dates of 120 with 30 of advances applied add 120 to DEBE, 30 to HABER and 90 to
// SALDO. Each call adds again, so it must run once per stored invoice.
int TFacturaSalidaAlmacen::InsertarVencimientos(db::Statement& s) {
    FCartera = DocumentoCartera();
    double debe = 0, haber = 0;
    int filas = 0;
    auto insertar = [&](TVencimientoCobro& v) {
        // A due date that already has a document keeps it, and its customer too.
        if (!v.GetDocumento()) {
            v.SetDocumento(FCartera.get());
            v.GetCliente().Asignar(FCliente);
        }
        filas += v.Insertar(s);
    };
    if (UCartera::ImporteCero(FAnticipoTotal, 2)) {
        for (const auto& v : FVencimientos) {
            insertar(*v);
            debe += v->GetImporte();
        }
    } else {
        if (FVencimientos.empty())
            throw rtl::Exception("La factura tiene anticipos y ningún vencimiento al que aplicarlos");
        // The last due date is stored first, even with amount 0, because the advances are applied
        // to it below; others that round to 0 are skipped. With 50, 0 and 70 the order is 70, 50
        // and debe ends at 120.
        TVencimientoCobro& ultimo = *FVencimientos.back();
        insertar(ultimo);
        debe += ultimo.GetImporte();
        for (size_t i = 0; i + 1 < FVencimientos.size(); ++i) {
            if (r2(FVencimientos[i]->GetImporte()) == 0) continue;
            insertar(*FVencimientos[i]);
            debe += r2(FVencimientos[i]->GetImporte());
        }
        // The advances each delivery note carries, as stored: its own and
        // those carried from the orders it served.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        // These lists must outlive the call to AplicarAFactura: albaranes holds bare pointers into
        // the other two. Their elements are on the heap, so the pointers stay good while the
        // vectors grow.
        std::vector<std::unique_ptr<TAnticiposDocumento>> anticipos;
        std::vector<std::unique_ptr<TDocumentoCartera>> documentos;
        std::vector<TAnticiposDocumento::TAlbaranFactura> albaranes;
        auto carrier = [](const TSalidaAlmacen& d) {
            auto c = std::make_unique<TDocumentoCartera>(TClaseDocumento::SalidaAlmacen);
            c->Tipo = d.GetTipo();
            c->Serie = d.GetSerie().GetCodigo();
            c->Numero = d.GetNumero();
            c->Fecha = d.GetFecha();
            c->Cliente = d.GetCliente().GetCodigo();
            return c;
        };
        for (const auto& n : FAlbaranes) {
            // Loaded afresh as a TAlbaranVenta, because the copies made by AgregarAlbaran are of
            // the base type. It ends with this turn of the loop, so its advances are copied into
            // lista.
            TAlbaranVenta albaran;
            albaran.GetSerie().SetCodigo(n->GetSerie().GetCodigo());
            albaran.SetNumero(n->GetNumero());
            albaran.Cargar(q);
            auto lista = std::make_unique<TAnticiposDocumento>(true);
            for (int i = 0; i < albaran.GetNumAnticipos(); ++i) {
                auto* a = dynamic_cast<TAnticipoVentaCobro*>(&albaran.GetAnticipo(i));
                if (!a) continue;
                auto copia = lista->NuevoAnticipo();
                copia->Asignar(a->Vencimiento());
                lista->AnadirPropio(std::move(copia));
            }
            for (int i = 0; i < albaran.GetNumAnticiposReferenciados(); ++i) {
                TAnticipoVenta& ref = albaran.GetAnticipoReferenciado(i);
                auto* a = dynamic_cast<TAnticipoVentaCobro*>(&ref);
                if (!a) continue;
                auto copia = lista->NuevoAnticipo();
                copia->Asignar(a->Vencimiento());
                copia->SetImporteRef(ref.ImporteRef);
                if (ref.GetDocumento()) copia->AdoptarDocumento(carrier(*ref.GetDocumento()));
                lista->AnadirUsado(std::move(copia));
            }
            documentos.push_back(carrier(albaran));
            albaranes.push_back({documentos.back().get(), lista.get()});
            anticipos.push_back(std::move(lista));
        }
        haber += TAnticiposDocumento::AplicarAFactura(q, s, *FCartera, albaranes, ultimo);
    }
    // The balance moves by this invoice's amounts in the database itself, so
    // that changes made since the customer was loaded are kept.
    Preparar(s, {"UPDATE CLIENTE SET DEBE = COALESCE(DEBE, 0) + :DEBE, HABER = COALESCE(HABER, 0) + :HABER, "
                 "SALDO = COALESCE(SALDO, 0) + :SALDO WHERE CLIENTE_ = :CLIENTE_"});
    s.ParamByName("DEBE").SetFloat(debe);
    s.ParamByName("HABER").SetFloat(haber);
    s.ParamByName("SALDO").SetFloat(debe - haber);
    s.ParamByName("CLIENTE_").SetInteger(FCliente.GetCodigo());
    Ejecutar(s);
    // Read back so that FCliente shows the balance as stored, with changes made elsewhere; if the
    // customer has no row, it keeps its old figures.
    db::Query q(s.GetDatabase(), s.GetTransaction());
    Preparar(q, {"SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = :CLIENTE_"});
    q.ParamByName("CLIENTE_").SetInteger(FCliente.GetCodigo());
    q.Open();
    if (!q.Eof()) {
        FCliente.SetDebe(q.FieldByName("DEBE").AsFloat());
        FCliente.SetHaber(q.FieldByName("HABER").AsFloat());
        FCliente.SetSaldo(q.FieldByName("SALDO").AsFloat());
    }
    q.Close();
    return filas;
}

// The ids are collected and the query closed first, since RevertirFactura is given the same query.
// It runs with an empty list too, and the result is the number of due dates found.
int TFacturaSalidaAlmacen::EliminarVencimientos(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    Preparar(q, {"SELECT VENCIMIENTO_ FROM VENCIMIENTOCOBRO WHERE FACTURA_=:FACTURA_ AND SERIE_=:SERIE_"});
    BindClave(q, FSerie->GetCodigo(), FNumero);
    q.Open();
    std::vector<int32_t> ids;
    for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.FieldByName("VENCIMIENTO_").AsInteger());
    q.Close();
    // Gives back to the advances what the due dates took, deletes the due
    // dates with their rows and the invoice's advance references.
    TAnticiposDocumento::RevertirFactura(q, s, *DocumentoCartera(), ids);
    LimpiarVencimientos();
    return static_cast<int>(ids.size());
}

// Replaces the list with the stored due dates by NUMERO, so the highest number ends up last. They
// point at the shared FCartera without owning it.
int TFacturaSalidaAlmacen::CargarVencimientos(db::Query& q) {
    LimpiarVencimientos();
    Preparar(q, {"SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOCOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
                 "WHERE C.SERIE_=:SERIE_ AND C.FACTURA_=:FACTURA_", "ORDER BY NUMERO ASC;"});
    BindClave(q, FSerie->GetCodigo(), FNumero);
    q.Open();
    if (!FCartera) FCartera = DocumentoCartera();
    for (q.First(); !q.Eof(); q.Next()) {
        auto v = std::make_unique<TVencimientoCobro>();
        v->LeerDeDataSet(q);
        std::string cobrado;
        if (CamposBD::LeerTexto(q, "COBRADO", cobrado) && !cobrado.empty()) v->SetCobrado(cobrado[0]);
        v->GetCliente().SetCodigo(q.FieldByName("CLIENTE_").AsInteger());
        v->SetDocumento(FCartera.get());
        FVencimientos.push_back(std::move(v));
    }
    const int filas = static_cast<int>(FVencimientos.size());
    q.Close();
    return filas;
}

int TFacturaSalidaAlmacen::LimpiarAnticipos() {
    const int n = static_cast<int>(FAnticipos.size());
    FAnticipos.clear();
    return n;
}

// Collects the advances in two searches: those whose references name the invoice itself, and those
// of type 9 documents that refer to one of its delivery notes. It prepares q anew, so q must not
// be the query the header is being read from.
void TFacturaSalidaAlmacen::CargarAnticipos(db::Query& q) {
    LimpiarAnticipos();
    // The joins are inner ones: an advance without a reference or without a movement numbered
    // above 1 is not listed, and one with two such movements appears twice.
    const std::string cabecera =
        "SELECT V.*, C.*, R.*, M.CONCEPTO_ AS CON_CARTERA FROM VENCIMIENTO V "
        "JOIN VTOANTICOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_"
        " JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_"
        " JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1";
    const std::string orden = "ORDER BY R.TIPODOC_, R.SERIE_, R.NUMERODOC_ ASC;";
    // Each row: one advance with its references and, when asked or when the
    // row names a delivery note, the document that holds it.
    auto leer = [&](bool siempreDocumento) {
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            auto a = std::make_unique<TVtoAnticipoCobro>();
            a->LeerDeDataSet(q);
            if (!q.FieldByName("CON_CARTERA").IsNull()) a->SetConceptoCartera(q.FieldByName("CON_CARTERA").AsInteger());
            const int32_t tipo = q.FieldByName("TIPODOC_").AsInteger();
            // In the first search only delivery-note rows get a document; the second passes true,
            // so its type 9 rows get one as well.
            if (siempreDocumento || tipo == TSalidaAlmacen::TipoAlbaran) {
                auto d = std::make_unique<TDocumentoCartera>(TClaseDocumento::SalidaAlmacen);
                d->Tipo = tipo;
                d->Serie = q.FieldByName("SERIE_").AsInteger();
                d->Numero = q.FieldByName("NUMERODOC_").AsInteger();
                d->Cliente = q.FieldByName("CLIENTE_").AsInteger();
                a->AdoptarDocumento(std::move(d));
            }
            FAnticipos.push_back(std::move(a));
        }
        q.Close();
    };
    Preparar(q, {cabecera,
                 "WHERE R.SERIE_REF=:SERIE_REF AND R.FACTURA_REF=:FACTURA_REF AND (R.TIPODOC_=10 OR R.TIPODOC_=24 OR "
                 "R.TIPODOC_=40)",
                 orden});
    q.ParamByName("SERIE_REF").SetInteger(FSerie->GetCodigo());
    q.ParamByName("FACTURA_REF").SetInteger(FNumero);
    leer(false);

    // A separate query walks the notes because q is prepared, read and closed again for each of
    // them.
    db::Query notas(q.GetDatabase(), q.GetTransaction());
    Preparar(notas, {"SELECT SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN ",
                     "WHERE TIPO_=10 AND SERIEFAC_=:SERIE_FACTURA AND NUMEROFAC_=:NUMERO_FACTURA",
                     "ORDER BY TIPO_, SERIE_, NUMEROSALIDA_ ASC;"});
    notas.ParamByName("SERIE_FACTURA").SetInteger(FSerie->GetCodigo());
    notas.ParamByName("NUMERO_FACTURA").SetInteger(FNumero);
    notas.Open();
    for (notas.First(); !notas.Eof(); notas.Next()) {
        Preparar(q, {cabecera,
                     "WHERE R.TIPO_REF=10 AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND R.TIPODOC_=9",
                     orden});
        q.ParamByName("SERIE_REF").SetInteger(notas.FieldByName("SERIE_").AsInteger());
        q.ParamByName("NUMDOC_REF").SetInteger(notas.FieldByName("NUMEROSALIDA_").AsInteger());
        leer(true);
    }
    notas.Close();
}
