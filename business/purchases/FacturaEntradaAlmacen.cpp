/*
 * Builds a purchase invoice out of delivery notes and keeps its stored row, the notes' links to
 * it, its due dates and the supplier's balance in agreement. Notes enter through AgregarAlbaran as
 * owned copies, CalcularTotales sums them, and Insertar writes the header, links the notes, stores
 * the due dates, applies the advances and moves the balance. Deleting undoes this and is refused
 * while a due date is paid or remitted. Loading reads the header first; notes, due dates and
 * advances are then found by its series and number. Helper queries run on the transaction of the
 * query or statement passed in.
 */
#include "business/purchases/FacturaEntradaAlmacen.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "business/core/CamposBD.h"
#include "business/masterdata/Banco.h"
#include "business/masterdata/CuentaBancaria.h"
#include "business/masterdata/Iva.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/EntradaAlmacen.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/receivables/UCartera.h"
#include "business/receivables/VencimientoPago.h"
#include "business/receivables/VtoAnticipoPago.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/TicketBai.h"
#include "business/sales/Uimportes.h"
#include "business/sales/Usentencias.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

using Usentencias::Ejecutar;
using Usentencias::Preparar;

namespace {

double r2(double x) { return Uimportes::RedondeoSimple(x, 2); }

// The columns the insert and the update both write, after the key.
const char* const kColumnas[] = {
    "PROVEEDOR_", "VENDEDOR_", "NOMVENDEDOR", "FECHA", "NUMLINEAS", "NOMPROVEEDOR", "PORDTO", "IMPORTEDTO",
    "PORRECFINANCIERO", "IMPORTERECFINANCIERO", "BASE1", "BASE2", "BASE3", "BASEEXENTA", "IVA1", "IVA2", "IVA3",
    "RECARGO1", "RECARGO2", "RECARGO3", "TOTALBASE", "TOTALIVA", "TOTALRECARGO", "TOTAL", "REFERENCIA", "VALIDADO",
    "SUBTOTAL", "PORTES", "CODIVAPORTES", "ENTIDAD_PAGO", "SUCURSAL_PAGO", "CUENTA_PAGO", "PORIVAIMPESPECIAL",
    "IMPIVAIMPESPECIAL", "RECIMPESPECIAL", "TOTALIMPESPECIAL", "OBSERVACIONES", "PORRETENCION", "IMPRETENCION",
    "TOTALTASAS", "ANTICIPOFAC", "ANTICIPOTOTAL", "CCARTANTICIPO", "TOTALIVA_TASAS", "TOTALRECARGO_TASAS",
    "CRITERIOCAJA", "FECHA_CONTABLE", "FC_FIRMA", "FC_FECHAFIRMA"};

std::string Unir(const std::vector<std::string>& lineas) {
    std::string texto;
    for (size_t i = 0; i < lineas.size(); ++i) texto += (i ? "\n" : "") + lineas[i];
    return texto;
}

}  // namespace

TFacturaEntradaAlmacen::TFacturaEntradaAlmacen()
    : FIvaPortes(std::make_unique<TIva>()),
      FIvaImpEspecial(std::make_unique<TIva>()),
      FFechaContable(rtl::Now()),
      FBancoPago(std::make_unique<TBanco>()),
      FCuentaPago(std::make_unique<TCuentaBancaria>()) {
    FCuentaPago->SetBanco(FBancoPago.get());
    FNombreClase = "TFacturaEntradaAlmacen";
    FCaptionTipo = "Factura Compra";
    FMnemonico = "FACTC";
    SetCobrado(false);
}

// The copies are released first, through LimpiarLineas, so that their pointer to this invoice is
// cleared while it is still alive. The account is then detached from the bank, to which it holds a
// plain pointer, before both are freed as members.
TFacturaEntradaAlmacen::~TFacturaEntradaAlmacen() {
    LimpiarLineas();
    LimpiarVencimientos();
    FCuentaPago->SetBanco(nullptr);
}

std::string TFacturaEntradaAlmacen::Titulo() {
    char texto[64];
    std::snprintf(texto, sizeof texto, "Factura de Compra : %04d/%07d", FSerie->GetCodigo(), FNumero);
    return texto;
}

void TFacturaEntradaAlmacen::VincularClave(db::Command& c) const {
    c.ParamByName("SERIEFAC_").SetInteger(FSerie->GetCodigo());
    c.ParamByName("FACTURA_").SetInteger(FNumero);
}

// A snapshot of the key, date, supplier and total at this moment; later changes to the invoice do
// not reach it. Due dates keep a plain pointer to one, so whoever hands it to them must keep it
// alive, as FCartera does.
std::unique_ptr<TDocumentoCartera> TFacturaEntradaAlmacen::DocumentoCartera() const {
    auto d = std::make_unique<TDocumentoCartera>(TClaseDocumento::FacturaCompra);
    d->Serie = FSerie->GetCodigo();
    d->Numero = FNumero;
    d->Fecha = FFecha;
    d->Referencia = FReferencia;
    d->Proveedor = FProveedor->GetCodigo();
    d->NombreTercero = FProveedor->GetNombre();
    d->Total = FTotal;
    return d;
}

// ---------------------------------------------------------------- loading

void TFacturaEntradaAlmacen::LeerDeDataSet(db::Query& ds) {
    using namespace CamposBD;
    // A second query on the same transaction does the nested loads: ds must stay on the invoice
    // row, whose remaining columns are still to be read, and running another select on it would
    // lose that row.
    db::Query aux(ds.GetDatabase(), ds.GetTransaction());
    auto real = [&](const char* c) { return ds.FieldByName(c).AsFloat(); };
    LeerEntero(ds, "FDIRECTA", FFDirecta);
    FSerie->SetCodigo(ds.FieldByName("SERIEFAC_").AsInteger());
    FSerie->Cargar(aux);
    FNumero = ds.FieldByName("FACTURA_").AsInteger();
    LeerTexto(ds, "CID", FCID);
    FProveedor->SetCodigo(ds.FieldByName("PROVEEDOR_").AsString());
    FProveedor->Cargar(aux);
    SetNomProveedor(ds.FieldByName("NOMPROVEEDOR").AsString());
    FVendedor.SetVendedor(ds.FieldByName("VENDEDOR_").AsString());
    FVendedor.SetNombre(ds.FieldByName("NOMVENDEDOR").AsString());
    FFecha = ds.FieldByName("FECHA").AsDateTime();
    FPorDto = real("PORDTO");
    FImporteDto = real("IMPORTEDTO");
    FPorRecFinanciero = real("PORRECFINANCIERO");
    FImporteRecFinanciero = real("IMPORTERECFINANCIERO");
    FBase1 = real("BASE1");
    FBase2 = real("BASE2");
    FBase3 = real("BASE3");
    FBaseExenta = real("BASEEXENTA");
    FIva1 = real("IVA1");
    FIva2 = real("IVA2");
    FIva3 = real("IVA3");
    FRecargo1 = real("RECARGO1");
    FRecargo2 = real("RECARGO2");
    FRecargo3 = real("RECARGO3");
    FTotalBase = real("TOTALBASE");
    FTotalIva = real("TOTALIVA");
    FTotalRecargo = real("TOTALRECARGO");
    FTotal = real("TOTAL");
    FReferencia = ds.FieldByName("REFERENCIA").AsString();
    FValidado = ds.FieldByName("VALIDADO").AsString() == "S";
    FSubtotal = real("SUBTOTAL");
    FPortes = real("PORTES");
    FIvaPortes->SetCodigo(ds.FieldByName("CODIVAPORTES").AsInteger());
    FCobrado = ds.FieldByName("PAGADO").AsString() == "S";
    FBancoPago->SetEntidad(static_cast<uint32_t>(ds.FieldByName("ENTIDAD_PAGO").AsInteger()));
    FBancoPago->SetSucursal(static_cast<uint32_t>(ds.FieldByName("SUCURSAL_PAGO").AsInteger()));
    FCuentaPago->SetCuenta(ds.FieldByName("CUENTA_PAGO").AsFloat());
    if (FIvaPortes->GetCodigo() > 0) FIvaPortes->Cargar(aux);
    FObservaciones = ds.FieldByName("OBSERVACIONES").AsVariant().AsString();
    FPorRetencion = real("PORRETENCION");
    FImpRetencion = real("IMPRETENCION");
    FTotalTasas = real("TOTALTASAS");
    FTotalIvaTasas = real("TOTALIVA_TASAS");
    FTotalRecargoTasas = real("TOTALRECARGO_TASAS");
    FTotalImpEspecial = real("TOTALIMPESPECIAL");
    FImpIvaImpEspecial = real("IMPIVAIMPESPECIAL");
    FRecImpEspecial = real("RECIMPESPECIAL");
    FIvaImpEspecial->SetCodigo(ds.FieldByName("PORIVAIMPESPECIAL").AsInteger());
    if (FIvaImpEspecial->GetCodigo() > 0) FIvaImpEspecial->Cargar(aux);
    FAnticipoTotal = real("ANTICIPOTOTAL");
    CargarAnticipos(aux);
    const std::string criterio = ds.FieldByName("CRITERIOCAJA").AsString();
    FCriterioCaja = criterio.empty() ? '\0' : criterio[0];
    FFechaContable = ds.FieldByName("FECHA_CONTABLE").AsDateTime();
    std::string xml;
    if (LeerTexto(ds, "XMLEFACTURA", xml)) {
        FXmlEFactura.clear();
        size_t inicio = 0;
        // Splits the stored text at newlines and keeps empty lines. For the letter a followed by a
        // newline, the first pass stores a and moves the start to 2, equal to the length; the loop
        // still runs and stores an empty last line, so that Unir gives back the same text. An
        // empty text gives no lines.
        while (!xml.empty() && inicio <= xml.size()) {
            const size_t fin = xml.find('\n', inicio);
            FXmlEFactura.push_back(xml.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio));
            if (fin == std::string::npos) break;
            inicio = fin + 1;
        }
    }
    // The TicketBAI record is an extra that the point of sale provides: a
    // failure to read it leaves the invoice with its identifier only, and
    // is reported as a warning rather than passed over in silence.
    FTicketBai.reset();
    try {
        LeerEntero(ds, "TICKETBAI_ID", FIdTicketBai);
        if (FIdTicketBai >= 1) {
            auto registro = TTicketBai::Crear();
            if (registro) {
                registro->SetCodigo(FIdTicketBai);
                registro->Cargar(aux);
                FTicketBai = std::move(registro);
            }
        }
    } catch (const std::exception& e) {
        FTicketBai.reset();
        rtl::CurrentReporter().Warning("TicketBai", "No se ha podido leer el registro TicketBai " +
                                                        std::to_string(FIdTicketBai) + " de la factura: " + e.what());
    }
}

// Leaves the query open on the row, so that Cargar can still read the signature from it; the
// caller closes it. With no such invoice it returns 0 and the header fields keep their values.
int TFacturaEntradaAlmacen::CargarPorNumero(db::Query& q) {
    Preparar(q, {"select * from FACTURACOMPRA where SERIEFAC_=:SERIEFAC_ AND FACTURA_=:FACTURA_"});
    VincularClave(q);
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        q.First();
        LeerDeDataSet(q);
    }
    return filas;
}

int TFacturaEntradaAlmacen::Cargar(db::Query& q) {
    const int filas = CargarPorNumero(q);
    // The signature is read while the invoice row is still open, before the query is closed and
    // used again for the notes and the due dates. Those two loads run even when no header was
    // found, so the return value, not the lists, tells whether the invoice exists.
    if (filas > 0) LeerFirma(q, "FC_FIRMA", "FC_FECHAFIRMA");
    q.Close();
    CargarLineas(q);
    CargarVencimientos(q);
    q.Close();
    SetNuevo(false);
    SetModificado(false);
    return filas;
}

void TFacturaEntradaAlmacen::LimpiarLineas() {
    for (auto& d : FAlbaranes) d->FacturaCompra = nullptr;
    FAlbaranes.clear();
}

// Collects the keys first and closes the query, then loads each document through a second one.
// Only delivery notes are built as TAlbaranCompra; another kind becomes a plain TEntradaAlmacen,
// whose Cargar does nothing, so it carries its key and no lines. The returned count includes both.
int TFacturaEntradaAlmacen::CargarLineas(db::Query& q) {
    LimpiarLineas();
    Preparar(q, {"select * from ENTRADAALMACEN where FACTURA_=:FACTURA_ AND SERIEFAC_ = :SERIEFAC_ order by "
                 "TIPO_,SERIE_,NUMEROENTRADA_"});
    VincularClave(q);
    q.Open();
    struct TClave {
        int32_t tipo, serie, numero;
    };
    std::vector<TClave> claves;
    for (q.First(); !q.Eof(); q.Next())
        claves.push_back({q.FieldByName("TIPO_").AsInteger(), q.FieldByName("SERIE_").AsInteger(),
                          q.FieldByName("NUMEROENTRADA_").AsInteger()});
    q.Close();
    if (!claves.empty()) {
        db::Query aux(q.GetDatabase(), q.GetTransaction());
        for (const TClave& c : claves) {
            std::unique_ptr<TEntradaAlmacen> d;
            if (c.tipo == TEntradaAlmacen::TipoAlbaran) d = std::make_unique<TAlbaranCompra>();
            else d = std::make_unique<TEntradaAlmacen>();
            d->FacturaCompra = this;
            d->SetTipo(c.tipo);
            d->GetSerie().SetCodigo(c.serie);
            d->SetNumero(c.numero);
            d->Cargar(aux);
            FAlbaranes.push_back(std::move(d));
        }
    }
    return static_cast<int>(claves.size());
}

// Starts at the larger of the two series counters, so the result is below neither. The stored
// numbers come in ascending order for the search of the first gap: from 12, with 12, 13 and 15
// stored, the answer is 14. It also becomes this invoice's number, but the series counter is not
// moved here; the direct invoice does that in Numerar.
int32_t TFacturaEntradaAlmacen::SiguienteNumeroLibre(db::Query& q) {
    const int64_t inicio = std::max(FSerie->GetContador("SIGFACTURACOMPRA"), FSerie->GetContador("INIFACTURACOMPRA"));
    Preparar(q, {"select FACTURA_ from FACTURACOMPRA where SERIEFAC_=:SERIEFAC_ AND FACTURA_ >= :NUMEROFACINI order by "
                 "FACTURA_ ASC;"});
    q.ParamByName("SERIEFAC_").SetInteger(FSerie->GetCodigo());
    q.ParamByName("NUMEROFACINI").SetInteger(inicio);
    FNumero = static_cast<int32_t>(Usentencias::PrimerHueco(q, inicio));
    return FNumero;
}

// ---------------------------------------------------------------- assembling and totals

int TFacturaEntradaAlmacen::AgregarAlbaran(TEntradaAlmacen* albaran) {
    if (!albaran || albaran->GetFacturado()) return 0;
    // The first note decides whom the invoice is for: series, supplier and employee. It also makes
    // the invoice new, with the current time as its date, so a caller that rebuilds a stored
    // invoice has to clear the new flag afterwards.
    if (FAlbaranes.empty()) {
        SetNuevo(true);
        SetModificado(true);
        FSerie->SetCodigo(albaran->GetSerie().GetCodigo());
        FFecha = rtl::Now();
        FVendedor.Asignar(albaran->GetVendedor());
        FProveedor->Asignar(albaran->GetProveedor());
        SetNomProveedor(albaran->GetProveedor().GetNombre());
    } else if (albaran->GetSerie().GetCodigo() != FSerie->GetCodigo() ||
               albaran->GetProveedor().GetCodigo() != FProveedor->GetCodigo() ||
               (FIvaPortes->GetCodigo() >= 0 && FIvaPortes->GetCodigo() != albaran->GetIvaPortes().GetCodigo())) {
        // Notes of one invoice share series, supplier and carriage VAT code; a note that differs
        // in one of them is turned away before anything is changed. A negative VAT code on the
        // invoice lets any code through.
        return 0;
    }
    // The invoice works on its own copy, so the caller stays free to change or free the note.
    // Asignar leaves the advances out, hence the two amounts are carried over by hand.
    auto copia = std::make_unique<TEntradaAlmacen>();
    copia->Asignar(*albaran);
    copia->SetAnticipo(albaran->GetAnticipo());
    copia->SetAnticipoTotal(albaran->GetAnticipoTotal());
    copia->FacturaCompra = this;
    FAlbaranes.push_back(std::move(copia));
    // The caller's note is marked, not pointed at the invoice: it may well
    // outlive it. Reloaded once the invoice is stored, it reads the
    // invoice's series, number and date from its own row.
    albaran->SetFacturado(true);
    albaran->SetFinalizado(true);
    FIvaPortes->Asignar(albaran->GetIvaPortes());
    FIvaImpEspecial->Asignar(albaran->GetIvaImpEspecial());
    return 1;
}

void TFacturaEntradaAlmacen::CalcularTotales() {
    NotificarAntesTotales();
    // The loop below only adds, so the sums must start from 0 or a second call would double them.
    FTotalBase = FPortes = FTotal = FPorDto = FImporteDto = FPorRecFinanciero = FImporteRecFinanciero = 0;
    FSubtotal = FTotalIva = FTotalRecargo = 0;
    FBase1 = FBase2 = FBase3 = FBaseExenta = FIva1 = FIva2 = FIva3 = FRecargo1 = FRecargo2 = FRecargo3 = 0;
    FImpRetencion = FTotalTasas = FTotalIvaTasas = FTotalRecargoTasas = 0;
    FTotalImpEspecial = FImpIvaImpEspecial = FRecImpEspecial = 0;
    for (const auto& d : FAlbaranes) {
        double base = 0, iva = 0, recargo = 0, retencion = 0, tasas = 0;
        for (int i = 0; i < d->GetNumLineas(); ++i) {
            const TLineaAlmacen& l = d->GetLinea(i);
            // Each line's amount is rounded before it is added: 10.004 twice gives a base of
            // 20.00, where rounding the sum would give 20.01. VAT and surcharge are added as they
            // stand and rounded after the loop.
            base += r2(l.GetImporteTotal());
            retencion += l.GetImpRetencion();
            tasas += l.GetImporteTasas();
            iva += l.GetImporteIva();
            recargo += l.GetImporteRecargo();
        }
        base += retencion - tasas;
        FSubtotal += base - d->GetImporteDto();
        const double p = d->GetPorDto();
        // The discount takes its share of the lines only; carriage is added after it in full. With
        // lines of 100 and 50, no retention or fees, 31.50 of VAT and a 10 % discount, the base
        // becomes 150 - 15 = 135 and the VAT 31.50 - 3.15 = 28.35. Carriage of 10 with 2.10 of VAT
        // then brings them to 145 and 30.45.
        FTotalBase += base - r2(base * p / 100);
        FTotalIva += iva - r2(iva * p / 100);
        FTotalRecargo += recargo - r2(recargo * p / 100);
        FImporteDto += r2(d->GetImporteDto());
        FImporteRecFinanciero += r2(d->GetImporteRecFinanciero());
        FPortes += r2(d->GetPortes());
        FTotalBase += r2(d->GetPortes());
        FTotalIva += r2(d->GetIvaPortesImporte());
        FTotalRecargo += r2(d->GetRecPortes());
    }
    FTotalBase = r2(FTotalBase);
    FTotalIva = r2(FTotalIva);
    FTotalRecargo = r2(FTotalRecargo);
    FImporteRecFinanciero = r2(FImporteRecFinanciero);
    FImpRetencion = r2(FImpRetencion);
    FTotalTasas = r2(FTotalTasas);
    FTotalIvaTasas = r2(FTotalIvaTasas);
    FTotalRecargoTasas = r2(FTotalRecargoTasas);
    // The invoice of such a supplier carries no VAT or surcharge: with a base of 1000 and a
    // financial surcharge of 20, total and base both become 1020 and the two tax totals 0. The
    // base is overwritten, so it must be fully summed and rounded before this point.
    if (FProveedor->GetCEE() || FProveedor->GetTipoOper() == "04") {
        FTotal = FTotalBase + FImporteRecFinanciero;
        FTotalBase = FTotal;
        FTotalIva = FTotalRecargo = 0;
    } else {
        FTotal = FTotalBase + FTotalIva + FTotalRecargo + FImporteRecFinanciero - FImpRetencion + FTotalTasas +
                 FTotalIvaTasas + FTotalRecargoTasas + FTotalImpEspecial + FImpIvaImpEspecial + FRecImpEspecial;
    }
    NotificarCambio();
}

// ---------------------------------------------------------------- saving

void TFacturaEntradaAlmacen::VincularComunes(db::Statement& s) {
    // Every name in kColumnas needs a value here or in the caller, or the insert and the update
    // would run with a parameter left unset. FECHA_CONTABLE is bound by each caller in its own
    // way, and EscribirFirma takes the two signature columns. A column added to the list needs a
    // line here as well.
    auto P = [&](const char* n) -> db::Param& { return s.ParamByName(n); };
    P("PROVEEDOR_").SetString(FProveedor->GetCodigo());
    CamposBD::TextoONulo(P("VENDEDOR_"), FVendedor.GetVendedor());
    P("NOMVENDEDOR").SetString(FVendedor.GetNombre());
    P("FECHA").SetDateTime(FFecha);
    P("NUMLINEAS").SetInteger(GetNumAlbaranes());
    P("NOMPROVEEDOR").SetString(FProveedor->GetNombre());
    P("PORDTO").SetFloat(FPorDto);
    P("IMPORTEDTO").SetFloat(FImporteDto);
    P("PORRECFINANCIERO").SetFloat(FPorRecFinanciero);
    P("IMPORTERECFINANCIERO").SetFloat(FImporteRecFinanciero);
    P("BASE1").SetFloat(FBase1);
    P("BASE2").SetFloat(FBase2);
    P("BASE3").SetFloat(FBase3);
    P("BASEEXENTA").SetFloat(FBaseExenta);
    P("IVA1").SetFloat(FIva1);
    P("IVA2").SetFloat(FIva2);
    P("IVA3").SetFloat(FIva3);
    P("RECARGO1").SetFloat(FRecargo1);
    P("RECARGO2").SetFloat(FRecargo2);
    P("RECARGO3").SetFloat(FRecargo3);
    P("TOTALBASE").SetFloat(FTotalBase);
    P("TOTALIVA").SetFloat(FTotalIva);
    P("TOTALRECARGO").SetFloat(FTotalRecargo);
    P("TOTAL").SetFloat(FTotal);
    P("REFERENCIA").SetString(FReferencia);
    P("VALIDADO").SetString(CamposBD::SN(FValidado));
    P("SUBTOTAL").SetFloat(FSubtotal);
    P("PORTES").SetFloat(FPortes);
    P("CODIVAPORTES").SetInteger(FIvaPortes->GetCodigo());
    CamposBD::EnteroONulo(P("ENTIDAD_PAGO"), FBancoPago->GetEntidad());
    CamposBD::EnteroONulo(P("SUCURSAL_PAGO"), FBancoPago->GetSucursal());
    CamposBD::EnteroONulo(P("CUENTA_PAGO"), static_cast<int64_t>(FCuentaPago->GetCuenta()));
    P("PORIVAIMPESPECIAL").SetInteger(FIvaImpEspecial->GetCodigo());
    P("IMPIVAIMPESPECIAL").SetFloat(FImpIvaImpEspecial);
    P("RECIMPESPECIAL").SetFloat(FRecImpEspecial);
    P("TOTALIMPESPECIAL").SetFloat(FTotalImpEspecial);
    P("OBSERVACIONES").SetString(FObservaciones);
    P("PORRETENCION").SetFloat(0);
    P("IMPRETENCION").SetFloat(FImpRetencion);
    P("TOTALTASAS").SetFloat(FTotalTasas);
    P("ANTICIPOFAC").SetFloat(FAnticipoFac);
    P("ANTICIPOTOTAL").SetFloat(FAnticipoTotal);
    P("CCARTANTICIPO").SetString(std::to_string(FCCartAnticipo));
    P("TOTALIVA_TASAS").SetFloat(FTotalIvaTasas);
    P("TOTALRECARGO_TASAS").SetFloat(FTotalRecargoTasas);
    P("CRITERIOCAJA").SetString(FCriterioCaja ? std::string(1, FCriterioCaja) : std::string());
    EscribirFirma(s, "FC_FIRMA", "FC_FECHAFIRMA");
}

int TFacturaEntradaAlmacen::Insertar(db::Statement& s) {
    // Refused before anything is written: an invoice 0 or of a supplier
    // that does not exist could never be found or paid, and the advances
    // need a due date to land on.
    if (FNumero <= 0) throw rtl::Exception("¡El número de factura no es válido!");
    {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        if (FProveedor->GetCodigo().empty() || !FProveedor->Existe(q))
            throw rtl::Exception("¡El proveedor indicado no existe!");
    }
    if (!UCartera::ImporteCero(FAnticipoTotal, 2) && FVencimientos.empty())
        throw rtl::Exception("La factura tiene anticipos y ningún vencimiento al que aplicarlos");
    // Column and parameter lists grow side by side from kColumnas, so their order cannot drift
    // apart. The columns added after the loop are not in the update's list: an update leaves
    // FDIRECTA, XMLEFACTURA and TICKETBAI_ID as stored, and PAGADO too except in one case.
    std::string columnas = "SERIEFAC_, FACTURA_", valores = ":SERIEFAC_, :FACTURA_";
    for (const char* c : kColumnas) {
        columnas += std::string(", ") + c;
        valores += std::string(", :") + c;
    }
    columnas += ", PAGADO, FDIRECTA, XMLEFACTURA, TICKETBAI_ID";
    valores += ", :PAGADO, :FDIRECTA, :XMLEFACTURA, :TICKETBAI_ID";
    Preparar(s, {"INSERT INTO FACTURACOMPRA (" + columnas + ")", "VALUES (" + valores + ")"});
    VincularClave(s);
    VincularComunes(s);
    bool pagado = true;
    // One unpaid note is enough to make the invoice start as unpaid. This is settled before
    // VincularAlbaranes runs, because that method writes the flag into the notes' rows too.
    for (const auto& d : FAlbaranes) pagado = pagado && d->GetCobrado();
    FCobrado = pagado;
    s.ParamByName("PAGADO").SetString(CamposBD::SN(FCobrado));
    s.ParamByName("FECHA_CONTABLE").SetDateTime(FFechaContable);
    s.ParamByName("FDIRECTA").SetInteger(FFDirecta);
    s.ParamByName("XMLEFACTURA").SetString(Unir(FXmlEFactura));
    s.ParamByName("TICKETBAI_ID").SetInteger(FIdTicketBai);
    const int filas = Ejecutar(s);
    VincularAlbaranes(s);
    GuardarVencimientos(s);
    SetNuevo(false);
    SetModificado(false);
    NotificarCambio();
    return filas;
}

int TFacturaEntradaAlmacen::Actualizar(db::Statement& s) {
    // The flags are cleared before the work and put back if anything throws, so that a failed save
    // leaves the invoice as new or modified as it was. Rows already changed by then are the
    // caller's to roll back.
    const bool nuevo = GetNuevo(), modificado = GetModificado();
    SetNuevo(false);
    SetModificado(false);
    try {
        std::string asignaciones;
        for (const char* c : kColumnas) asignaciones += (asignaciones.empty() ? "" : ", ") + std::string(c) + "=:" + c;
        // PAGADO is written only for an invoice with neither due dates nor advances. Otherwise the
        // column keeps its stored value, and the parameter must not be bound because the text does
        // not name it.
        const bool conPagado = FVencimientos.empty() && UCartera::ImporteCero(FAnticipoTotal, 2);
        Preparar(s, {"UPDATE FACTURACOMPRA SET " + asignaciones, conPagado ? ",PAGADO=:PAGADO" : "",
                     "WHERE SERIEFAC_=:SERIEFAC_ AND FACTURA_=:FACTURA_"});
        VincularComunes(s);
        // The time of day is cut off: 45000.75 is stored as 45000, the same day at midnight. The
        // insert stores the value whole.
        s.ParamByName("FECHA_CONTABLE").SetDateTime(static_cast<double>(static_cast<int64_t>(FFechaContable)));
        if (conPagado) s.ParamByName("PAGADO").SetString(CamposBD::SN(FCobrado));
        VincularClave(s);
        const int filas = Ejecutar(s);
        // All links to this invoice are dropped and then written again for the notes in the list,
        // so a note that was taken out ends up free. An update does not store the due dates.
        EliminarLineas(s);
        VincularAlbaranes(s);
        return filas;
    } catch (...) {
        SetNuevo(nuevo);
        SetModificado(modificado);
        throw;
    }
}

int TFacturaEntradaAlmacen::Validar(db::Statement& s) {
    Preparar(s, {"UPDATE FACTURACOMPRA SET VALIDADO = :VALIDADO WHERE FACTURA_ = :FACTURA_ AND SERIEFAC_ = :SERIE_"});
    s.ParamByName("VALIDADO").SetString(CamposBD::SN(FValidado));
    s.ParamByName("FACTURA_").SetInteger(FNumero);
    s.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    return Ejecutar(s);
}

int TFacturaEntradaAlmacen::VincularAlbaranes(db::Statement& s) {
    int filas = 0;
    // One update for each note, by its full key of kind, series and number. A note whose row no
    // longer exists adds 0 to the count and raises nothing here.
    for (const auto& d : FAlbaranes) {
        Preparar(s, {"update ENTRADAALMACEN set SERIEFAC_=:SERIEFAC_, FACTURA_=:FACTURA_, FECHAFAC=:FECHAFAC, "
                     "FACTURADO=:FACTURADO, PAGADO=:PAGADO",
                     " where NUMEROENTRADA_=:NUMEROENTRADA_ and SERIE_=:SERIE_ and TIPO_=:TIPO_"});
        VincularClave(s);
        s.ParamByName("FECHAFAC").SetDateTime(FFecha);
        s.ParamByName("FACTURADO").SetString("S");
        // A note that was paid before stays paid even when the invoice is not.
        s.ParamByName("PAGADO").SetString(CamposBD::SN(FCobrado || d->GetCobrado()));
        s.ParamByName("NUMEROENTRADA_").SetInteger(d->GetNumero());
        s.ParamByName("SERIE_").SetInteger(d->GetSerie().GetCodigo());
        s.ParamByName("TIPO_").SetInteger(d->GetTipo());
        filas += Ejecutar(s);
    }
    return filas;
}

int TFacturaEntradaAlmacen::EliminarLineas(db::Statement& s) {
    // Finds the notes by the invoice's key and not by the list in memory, so it also frees those
    // that are stored as linked but no longer held. Their PAGADO is left as it is.
    Preparar(s, {"update ENTRADAALMACEN set SERIEFAC_=NULL, FACTURA_=NULL, FECHAFAC=NULL, FACTURADO=:FACTURADO",
                 " where FACTURA_=:FACTURA_ and SERIEFAC_=:SERIEFAC_"});
    s.ParamByName("FACTURADO").SetString("N");
    VincularClave(s);
    return Ejecutar(s);
}

// ---------------------------------------------------------------- deleting

bool TFacturaEntradaAlmacen::VencimientosBloqueados(db::Query& q) {
    // A single due date that is paid or remitted is enough to block the deletion. The user is told
    // through the reporter and nothing is thrown, so the caller must look at the result.
    Preparar(q, {"SELECT VP.VENCIMIENTO_", "FROM VENCIMIENTOPAGO VP", "JOIN VENCIMIENTO V ON V.VENCIMIENTO_=VP.VENCIMIENTO_",
                 "WHERE (VP.SERIE_=:SERIE_ AND VP.FACTURA_=:FACTURA_) AND (VP.PAGADO='S' OR V.REMESADO='S')"});
    q.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    q.ParamByName("FACTURA_").SetInteger(FNumero);
    q.Open();
    const bool bloqueados = !q.Eof();
    q.Close();
    if (bloqueados) {
        char texto[160];
        std::snprintf(texto, sizeof texto,
                      "No se puede eliminar la factura %04d/%07d ya que tiene vencimientos pagados y/o remesados",
                      FSerie->GetCodigo(), FNumero);
        rtl::CurrentReporter().Warning("Eliminar factura", texto);
    }
    return bloqueados;
}

int TFacturaEntradaAlmacen::Eliminar(db::Statement& s) { return EliminarFactura(s, true); }

// For a caller that looks after the notes itself, as the direct invoice does: no question is asked
// and no note is deleted, but their links to the invoice are still removed.
int TFacturaEntradaAlmacen::EliminarSinAlbaranes(db::Statement& s) { return EliminarFactura(s, false); }

int TFacturaEntradaAlmacen::EliminarFactura(db::Statement& s, bool preguntar) {
    {
        db::Query q(s.GetDatabase(), s.GetTransaction());
        if (VencimientosBloqueados(q)) return 0;
        if (preguntar && FFDirecta == 1 &&
            rtl::CurrentReporter().Ask("Eliminar factura directa", "¿Eliminar albarán asociado?", rtl::Answer::No) ==
                rtl::Answer::Yes) {
            // Loaded again because copies made by AgregarAlbaran are plain TEntradaAlmacen
            // objects, whose Eliminar does nothing; from the database the notes come as
            // TAlbaranCompra, which has a delete of its own.
            CargarLineas(q);
            for (const auto& d : FAlbaranes) {
                // Stock goes back first, while the note's lines are still stored.
                d->RevertirStock(s);
                d->Eliminar(s);
            }
        }
    }
    for (const auto& d : FAlbaranes) {
        d->SetSerieFac(0);
        d->SetFactura(0);
        d->SetFechaFac(0);
        d->SetFacturado(false);
        d->AvisarCambio();
    }
    SetNuevo(false);
    SetModificado(false);
    // The dependent rows go before the header: the links, the due dates with their share of the
    // balance, then any advance reference left. The count returned is that of the header row
    // alone, so 0 can also mean that the invoice was not stored.
    EliminarLineas(s);
    EliminarVencimientos(s);
    EliminarReferenciasAnticipos(s);
    Preparar(s, {"delete from FACTURACOMPRA where FACTURA_ = :FACTURA_ AND SERIEFAC_ = :SERIEFAC_"});
    VincularClave(s);
    return Ejecutar(s);
}

// ---------------------------------------------------------------- due dates and advances

TVencimientoPago& TFacturaEntradaAlmacen::AgregarVencimiento(std::unique_ptr<TVencimientoPago> v) {
    // The invoice takes ownership, and the reference stays good while others are added because the
    // vector moves only the pointers. Order counts: the last due date is the one to which
    // GuardarVencimientos applies the advances.
    FVencimientos.push_back(std::move(v));
    return *FVencimientos.back();
}

void TFacturaEntradaAlmacen::LimpiarVencimientos() { FVencimientos.clear(); }

int TFacturaEntradaAlmacen::LimpiarAnticipos() {
    const int n = static_cast<int>(FAnticipos.size());
    // The advances go before the documents they point at.
    FAnticipos.clear();
    FOrigenesAnticipos.clear();
    return n;
}

int TFacturaEntradaAlmacen::CargarVencimientos(db::Query& q) {
    LimpiarVencimientos();
    Preparar(q, {"SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOPAGO P ON V.VENCIMIENTO_=P.VENCIMIENTO_",
                 "WHERE P.SERIE_=:SERIE_ AND P.FACTURA_=:FACTURA_", "ORDER BY NUMERO ASC;"});
    q.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    q.ParamByName("FACTURA_").SetInteger(FNumero);
    q.Open();
    // All due dates read below share this one document by plain pointer. It can be replaced here
    // because the list was emptied first.
    FCartera = DocumentoCartera();
    for (q.First(); !q.Eof(); q.Next()) {
        auto v = std::make_unique<TVencimientoPago>();
        v->LeerDeDataSet(q);
        const std::string pagado = q.FieldByName("PAGADO").AsString();
        v->SetPagado(pagado.empty() ? 'N' : pagado[0]);
        v->GetProveedor().SetCodigo(q.FieldByName("PROVEEDOR_").AsString());
        v->SetDocumento(FCartera.get());
        FVencimientos.push_back(std::move(v));
    }
    q.Close();
    return static_cast<int>(FVencimientos.size());
}

void TFacturaEntradaAlmacen::CargarAnticipos(db::Query& q) {
    // Advances reach an invoice by two roads. The first search takes those of delivery notes (kind
    // 10) whose reference names this invoice. The second walks the notes stored as linked to the
    // invoice and takes the advances of orders (kind 9) whose reference names that note, so an
    // order's advance shows up here only through its note.
    LimpiarAnticipos();
    const std::string cabecera[] = {
        "SELECT V.*, C.*, R.*, M.CONCEPTO_ AS CON_CARTERA FROM VENCIMIENTO V ",
        "JOIN VTOANTIPAGO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
        "LEFT OUTER JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_",
        "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1"};
    const std::string orden = "ORDER BY R.TIPODOC_, R.SERIE_, R.NUMERODOC_ ASC;";
    auto leer = [&] {
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            auto a = std::make_unique<TVtoAnticipoPago>();
            a->LeerDeDataSet(q);
            // Null when the advance has no movement numbered above 1, because that join is an
            // outer one; the concept is then left alone.
            if (!q.FieldByName("CON_CARTERA").IsNull()) a->SetConceptoCartera(q.FieldByName("CON_CARTERA").AsInteger());
            auto origen = std::make_unique<TDocumentoCartera>(TClaseDocumento::EntradaAlmacen);
            origen->Tipo = q.FieldByName("TIPODOC_").AsInteger();
            origen->Serie = q.FieldByName("SERIE_").AsInteger();
            origen->Numero = q.FieldByName("NUMERODOC_").AsInteger();
            origen->Proveedor = q.FieldByName("PROVEEDOR_").AsString();
            // The advance gets a plain pointer. Moving origen into the list moves only its owner,
            // so the pointer stays valid as long as FOrigenesAnticipos holds the document.
            a->SetDocumento(origen.get());
            FOrigenesAnticipos.push_back(std::move(origen));
            FAnticipos.push_back(std::move(a));
        }
        q.Close();
    };
    Preparar(q, {cabecera[0], cabecera[1], cabecera[2], cabecera[3],
                 "WHERE R.SERIE_REF=:SERIE_REF AND R.FACTURA_REF=:FACTURA_REF AND R.TIPODOC_=10", orden});
    q.ParamByName("SERIE_REF").SetInteger(FSerie->GetCodigo());
    q.ParamByName("FACTURA_REF").SetInteger(FNumero);
    leer();

    db::Query notas(q.GetDatabase(), q.GetTransaction());
    Preparar(notas, {"SELECT SERIE_, NUMEROENTRADA_ FROM ENTRADAALMACEN ",
                     "WHERE TIPO_=10 AND SERIEFAC_=:SERIE_FACTURA AND FACTURA_=:NUMERO_FACTURA",
                     "ORDER BY TIPO_, SERIE_, NUMEROENTRADA_ ASC;"});
    notas.ParamByName("SERIE_FACTURA").SetInteger(FSerie->GetCodigo());
    notas.ParamByName("NUMERO_FACTURA").SetInteger(FNumero);
    notas.Open();
    for (notas.First(); !notas.Eof(); notas.Next()) {
        Preparar(q, {cabecera[0], cabecera[1], cabecera[2], cabecera[3],
                     "WHERE R.TIPO_REF=10 AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND R.TIPODOC_=9",
                     orden});
        q.ParamByName("SERIE_REF").SetInteger(notas.FieldByName("SERIE_").AsInteger());
        q.ParamByName("NUMDOC_REF").SetInteger(notas.FieldByName("NUMEROENTRADA_").AsInteger());
        leer();
    }
    notas.Close();
}

int TFacturaEntradaAlmacen::GuardarVencimientos(db::Statement& s) {
    // Checked again here, where the code depends on it: the branch with advances takes the last
    // due date, and back() on an empty vector is undefined.
    if (!UCartera::ImporteCero(FAnticipoTotal, 2) && FVencimientos.empty())
        throw rtl::Exception("La factura tiene anticipos y ningún vencimiento al que aplicarlos");
    FCartera = DocumentoCartera();
    double debe = 0, haber = 0;
    int filas = 0;
    auto insertar = [&](TVencimientoPago& v) {
        if (!v.GetDocumento()) {
            v.SetDocumento(FCartera.get());
            v.GetProveedor().Asignar(*FProveedor);
        }
        filas += v.Insertar(s);
    };
    if (UCartera::ImporteCero(FAnticipoTotal, 2)) {
        for (const auto& v : FVencimientos) {
            insertar(*v);
            haber += v->GetImporte();
        }
    } else {
        // The advances are applied to the last due date, so it is stored before AplicarAFactura
        // runs, whatever its amount. The others are skipped when they round to 0, as 0.004 does.
        TVencimientoPago& ultimo = *FVencimientos.back();
        insertar(ultimo);
        haber += ultimo.GetImporte();
        for (size_t i = 0; i + 1 < FVencimientos.size(); ++i) {
            TVencimientoPago& v = *FVencimientos[i];
            if (r2(v.GetImporte()) == 0) continue;
            // Stored as the rounded amount the balance takes, so that the
            // deletion, which gives back the stored amounts, moves the
            // balance by exactly what the insert moved it.
            v.SetImporte(r2(v.GetImporte()));
            insertar(v);
            haber += v.GetImporte();
        }
        // The advances each delivery note carries as stored: its own and
        // those it took from the orders it served.
        db::Query q(s.GetDatabase(), s.GetTransaction());
        // These two lists keep the notes and their documents alive, because albaranes holds only
        // plain pointers to them until AplicarAFactura has run.
        std::vector<std::unique_ptr<TAlbaranCompra>> notas;
        std::vector<std::unique_ptr<TDocumentoCartera>> documentos;
        std::vector<TAnticiposDocumento::TAlbaranFactura> albaranes;
        for (const auto& d : FAlbaranes) {
            auto nota = std::make_unique<TAlbaranCompra>();
            nota->GetSerie().SetCodigo(d->GetSerie().GetCodigo());
            nota->SetNumero(d->GetNumero());
            nota->Cargar(q);
            documentos.push_back(nota->DocumentoCartera());
            albaranes.push_back({documentos.back().get(), &nota->GetAnticipos()});
            notas.push_back(std::move(nota));
        }
        // What comes back counts as the amount applied: due dates of 60 and 40 with 30 applied
        // give haber 100, debe 30 and a balance that rises by 70.
        debe += TAnticiposDocumento::AplicarAFactura(q, s, *FCartera, albaranes, ultimo);
    }
    // The balance moves by this invoice's amounts in the database itself,
    // so that what changed since the supplier was loaded is kept.
    Preparar(s, {"UPDATE PROVEEDOR SET DEBE = COALESCE(DEBE, 0) + :DEBE, HABER = COALESCE(HABER, 0) + :HABER, "
                 "SALDO = COALESCE(SALDO, 0) + :SALDO WHERE PROVEEDOR_ = :PROVEEDOR_"});
    s.ParamByName("DEBE").SetFloat(debe);
    s.ParamByName("HABER").SetFloat(haber);
    s.ParamByName("SALDO").SetFloat(haber - debe);
    s.ParamByName("PROVEEDOR_").SetString(FProveedor->GetCodigo());
    Ejecutar(s);
    // Reads back what the database now holds, so that the supplier in memory shows the stored
    // balance and not its older figures. If the supplier has no row, the object is left alone.
    db::Query q(s.GetDatabase(), s.GetTransaction());
    Preparar(q, {"SELECT DEBE, HABER, SALDO FROM PROVEEDOR WHERE PROVEEDOR_ = :PROVEEDOR_"});
    q.ParamByName("PROVEEDOR_").SetString(FProveedor->GetCodigo());
    q.Open();
    if (!q.Eof()) {
        FProveedor->SetDebe(q.FieldByName("DEBE").AsFloat());
        FProveedor->SetHaber(q.FieldByName("HABER").AsFloat());
        FProveedor->SetSaldo(q.FieldByName("SALDO").AsFloat());
    }
    q.Close();
    return filas;
}

void TFacturaEntradaAlmacen::EliminarReferenciasAnticipos(db::Statement& s) {
    // Works by the invoice's key, whatever is loaded. The ES filter spares rows with another mark,
    // which may carry the same series and number.
    Preparar(s, {"DELETE FROM REFERENCIASVTO ", "WHERE SERIE_REF=:serie and FACTURA_REF=:doc and ES='E'"});
    s.ParamByName("serie").SetInteger(FSerie->GetCodigo());
    s.ParamByName("doc").SetInteger(FNumero);
    Ejecutar(s);
}

int TFacturaEntradaAlmacen::EliminarVencimientos(db::Statement& s) {
    db::Query q(s.GetDatabase(), s.GetTransaction());
    // What the invoice added to the supplier's balance goes back with its
    // due dates: their amounts, and the advances applied to them.
    Preparar(q, {"SELECT V.VENCIMIENTO_, V.IMPORTE, P.PROVEEDOR_, (SELECT COALESCE(SUM(M.DEBE), 0) FROM "
                 "MOVIMIENTOCARTERA M WHERE M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1 AND M.VTO_REF IS NOT NULL) "
                 "AS APLICADO",
                 "FROM VENCIMIENTO V JOIN VENCIMIENTOPAGO P ON P.VENCIMIENTO_=V.VENCIMIENTO_",
                 "WHERE P.FACTURA_=:FACTURA_ AND P.SERIE_=:SERIE_"});
    q.ParamByName("FACTURA_").SetInteger(FNumero);
    q.ParamByName("SERIE_").SetInteger(FSerie->GetCodigo());
    q.Open();
    std::vector<int32_t> ids;
    std::string proveedor;
    double debe = 0, haber = 0;
    // The applied advances come from a subquery and not from a join, so each due date gives one
    // row. One of 100 with movements of 20 and 10 adds 100 to haber and 30 to debe; joined, it
    // would come twice and add 200.
    for (q.First(); !q.Eof(); q.Next()) {
        ids.push_back(q.FieldByName("VENCIMIENTO_").AsInteger());
        haber += q.FieldByName("IMPORTE").AsFloat();
        debe += q.FieldByName("APLICADO").AsFloat();
        // Taken from the stored due dates, so the amounts go back to the supplier named there even
        // if the invoice in memory now names another.
        proveedor = q.FieldByName("PROVEEDOR_").AsString();
    }
    q.Close();
    // Gives back to the advances what the due dates took, deletes the due
    // dates with their rows and the invoice's advance references.
    TAnticiposDocumento::RevertirFactura(q, s, *DocumentoCartera(), ids);
    // Without due dates there is no supplier code and no amount to give back; the call above still
    // had to run for the references.
    if (!ids.empty()) {
        Preparar(s, {"UPDATE PROVEEDOR SET DEBE = COALESCE(DEBE, 0) - :DEBE, HABER = COALESCE(HABER, 0) - :HABER, "
                     "SALDO = COALESCE(SALDO, 0) - :SALDO WHERE PROVEEDOR_ = :PROVEEDOR_"});
        s.ParamByName("DEBE").SetFloat(debe);
        s.ParamByName("HABER").SetFloat(haber);
        s.ParamByName("SALDO").SetFloat(haber - debe);
        s.ParamByName("PROVEEDOR_").SetString(proveedor);
        Ejecutar(s);
    }
    LimpiarVencimientos();
    return static_cast<int>(ids.size());
}
