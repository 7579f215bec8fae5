/*
 * Calculates, stores and loads one line of a warehouse document, for sales and purchases alike.
 * The document pointer that is set decides the side, and with it the tables, the tax source and
 * the calculation; the document's kind, series and number plus FNumLin form the row key.
 * CalcularImportes leaves its results in the fields, and storing binds them as they stand, so it
 * has to run first. Storing writes the line row and then its dependent rows: property values,
 * Intrastat and invoice details. Loading reads the line joined with its property values, and
 * LeerVariante walks those rows to rebuild the article's selected variant.
 */
#include "business/sales/LineaAlmacen.h"

#include "business/sales/AlbaranVenta.h"
#include "business/sales/PedidoCliente.h"
#include "business/sales/Presupuesto.h"

#include <cmath>
#include <sstream>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Tasa.h"
#include "business/core/ContextoNegocio.h"
#include "business/core/Ucustomgraphutilscpp.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/purchases/Proveedor.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Familia.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/ConfigAlmacen.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/promotions/Oferta.h"
#include "business/purchases/EntradaAlmacen.h"
#include "business/sales/SalidaAlmacen.h"
#include "business/sales/Uimportes.h"
#include "business/sales/Usentencias.h"
#include "business/core/CamposBD.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/RoundingDirectionGuard.h"
#include "platform/rtl/Strings.h"

using rtl::RoundingDirectionGuard;

// The warehouse and the picture exist from the start because copying, loading and storing
// dereference both without a null test. A new line has quantity 1.
TLineaAlmacen::TLineaAlmacen()
    : FAlmacen(std::make_unique<TAlmacen>()), FImagen(std::make_unique<rtl::Picture>()) {
    FCantidad = 1;
}

// The document pointers are cleared, not deleted, since the line does not own through them. A
// linked line's document belongs to its FDocumentoSalidaPropio or FDocumentoEntradaPropio.
TLineaAlmacen::~TLineaAlmacen() {
    DocumentoSalida = nullptr;
    DocumentoEntrada = nullptr;
}

// Copies by value what the line owns (warehouse, tax, picture, linked lines) but shares the
// document: the copy points at the same document object as the source, which must outlive that
// use.
TLineaAlmacen& TLineaAlmacen::Asignar(const TLineaAlmacen& o) {
    // Without this test a self-assignment would lose data: Tasa is reset and FReferencias is
    // cleared before the source's are read.
    if (&o == this) return *this;
    TLineaVenta::Asignar(o);
    PrecioConTasa = o.PrecioConTasa;
    FAlmacen->Asignar(*o.FAlmacen);
    DocumentoSalida = o.DocumentoSalida;
    DocumentoEntrada = o.DocumentoEntrada;
    FTextoAmpliado = o.FTextoAmpliado;
    CopiarReferencias(o);

    FPorComi = o.FPorComi;
    Comision = o.Comision;
    FDto2 = o.FDto2;
    FDto3 = o.FDto3;
    FDto4 = o.FDto4;
    FImpDto2 = o.FImpDto2;
    FImpDto3 = o.FImpDto3;
    FImpDto4 = o.FImpDto4;
    FPorRetencion = o.FPorRetencion;
    FImpRetencion = o.FImpRetencion;
    FImporteTasas = o.FImporteTasas;
    FIvaTasas = o.FIvaTasas;
    FImpIvaTasas = o.FImpIvaTasas;
    FRecargoTasas = o.FRecargoTasas;
    FImpRecargoTasas = o.FImpRecargoTasas;

    // The old tax is dropped first, so a source without tax leaves this line without one.
    // Otherwise the line gets its own object and does not depend on the source's lifetime.
    Tasa.reset();
    if (o.Tasa) {
        Tasa = std::make_unique<TTasa>();
        Tasa->Asignar(*o.Tasa);
    }
    FDescripcionTasa = o.FDescripcionTasa;
    FPorcentajeTasa = o.FPorcentajeTasa;
    FImporteTasa = o.FImporteTasa;
    FComprado = o.FComprado;

    const TDocumento* documento = DocumentoSalida ? static_cast<const TDocumento*>(DocumentoSalida)
                                                  : static_cast<const TDocumento*>(DocumentoEntrada);
    // The document was assigned above, so this asks about the source's document. FServido is
    // copied for an order and FPedido for a quote; for other kinds the target keeps the values it
    // had.
    if (documento) {
        if (documento->GetEsPedido()) FServido = o.FServido;
        if (documento->GetEsPresupuesto()) FPedido = o.FPedido;
    }
    // The offer was copied with the inherited part, by kind, code and
    // promotion code.

    FCodBarrasAlmacen = o.FCodBarrasAlmacen;
    FCajasAlmacen = o.FCajasAlmacen;
    FInfoAdicional = o.FInfoAdicional;
    FRefContratoEmi = o.FRefContratoEmi;
    FFechaContratoEmi = o.FFechaContratoEmi;
    FRefOpeEmi = o.FRefOpeEmi;
    FFechaOpeEmi = o.FFechaOpeEmi;
    FRefContratoRec = o.FRefContratoRec;
    FFechaContratoRec = o.FFechaContratoRec;
    FRefOpeRec = o.FRefOpeRec;
    FFechaOpeRec = o.FFechaOpeRec;
    FRefExpediente = o.FRefExpediente;
    FFechaExpediente = o.FFechaExpediente;
    FNumLinPedido = o.FNumLinPedido;
    FIndicarSerNumAlb = o.FIndicarSerNumAlb;
    FIndicarNumAlb = o.FIndicarNumAlb;
    FIndicarRefAlb = o.FIndicarRefAlb;
    FBultosLin = o.FBultosLin;
    FPuntosCanjeados = o.FPuntosCanjeados;
    FDesglosada = o.FDesglosada;
    *FImagen = *o.FImagen;
    FTarifa = o.FTarifa;
    FRetoTipoPer = o.FRetoTipoPer;
    FPeriodIni = o.FPeriodIni;
    FPeriodFin = o.FPeriodFin;
    return *this;
}

// ---------------------------------------------------------------- key

int32_t TLineaAlmacen::TipoDocumento() const {
    // The sales document wins if both pointers are set, as in the series and number below. Without
    // a document all three give 0, a key that ComprobarDocumento keeps out of the statements.
    if (DocumentoSalida) return DocumentoSalida->GetTipo();
    if (DocumentoEntrada) return DocumentoEntrada->GetTipo();
    return 0;
}

int32_t TLineaAlmacen::SerieDocumento() const {
    if (DocumentoSalida) return DocumentoSalida->GetSerie().GetCodigo();
    if (DocumentoEntrada) return DocumentoEntrada->GetSerie().GetCodigo();
    return 0;
}

int32_t TLineaAlmacen::NumeroDocumento() const {
    if (DocumentoSalida) return DocumentoSalida->GetNumero();
    if (DocumentoEntrada) return DocumentoEntrada->GetNumero();
    return 0;
}

// The variant marked as selected in the article, or null when there is none. Callers test for null
// and then fall back on the article's own values.
TDesglose* TLineaAlmacen::Variante() const { return FArticulo->GetDesgloses().GetSeleccionado(); }

// Keeps a delivery note's served quantity equal to its quantity once something is served: with
// quantity 5, a served 3 becomes 5, while 0 stays 0. Both storing methods call it before binding.
void TLineaAlmacen::IgualarCantServida() {
    // Both sides number the delivery note 10.
    if (TipoDocumento() == TSalidaAlmacen::TipoAlbaran && FCantServida != 0) FCantServida = FCantidad;
}

// Binds the four key parameters by name, so the statement's text must already be set and must
// contain :TIPO_, :SERIE_, :NUMERO_ and :NUM_LIN.
void TLineaAlmacen::VincularClave(db::Command& c) const {
    c.ParamByName("TIPO_").SetInteger(TipoDocumento());
    c.ParamByName("SERIE_").SetInteger(SerieDocumento());
    c.ParamByName("NUMERO_").SetInteger(NumeroDocumento());
    c.ParamByName("NUM_LIN").SetInteger(FNumLin);
}

// Guards the methods that read or write by key. Without a document the key would be 0, 0, 0 and
// the line number, and the statement would address a row that is not this line's.
void TLineaAlmacen::ComprobarDocumento() const {
    if (!DocumentoSalida && !DocumentoEntrada)
        throw rtl::Exception("La línea no pertenece a ningún documento");
}

// ---------------------------------------------------------------- amounts

bool TLineaAlmacen::CantidadBase(double& q) const {
    // Gives the quantity the amounts are based on. An order with quantity 5 and FCantPedida 3
    // gives 3, but with FCantPedida 0 or negative it gives 5; a delivery note does the same with
    // FCantServida. Other kinds, and a line without a document, give 0 and false.
    q = 0;
    if (!DocumentoSalida && !DocumentoEntrada) return false;
    switch (TipoDocumento()) {
        case TSalidaAlmacen::TipoPresupuesto: q = FCantidad; return true;
        case TSalidaAlmacen::TipoPedido: q = FCantPedida > 0 ? FCantPedida : FCantidad; return true;
        case TSalidaAlmacen::TipoAlbaran: q = FCantServida > 0 ? FCantServida : FCantidad; return true;
        default: return false;
    }
}

// True when the line's quantity counts boxes and must be multiplied by FactorCajas to get units.
// An article without Magnitud is not counted by boxes.
bool TLineaAlmacen::PorCajas() const { return FArticulo->Magnitud && FArticulo->Magnitud->GetPorCajas(); }

// Units per box, from the selected variant if there is one and otherwise from the article, with
// separate factors for selling and buying. A line on neither side gets 1, which leaves a quantity
// unchanged.
double TLineaAlmacen::FactorCajas() const {
    const TDesglose* v = Variante();
    if (EsVenta()) return v ? v->GetFactor() : FArticulo->GetFactor();
    if (EsCompra()) return v ? v->GetFactorCompra() : FArticulo->GetFactorCompra();
    return 1;
}

// Converts the line's quantity into units. A stock formula giving 1.5 with quantity 4 makes 6; if
// the article goes by boxes of 12, that becomes 72, rounded to 2 decimals. The formula needs a
// selected variant, and the box step needs a document.
double TLineaAlmacen::CantidadUnidades() const {
    double u = FCantidad;
    const TDesglose* v = Variante();
    if (!FArticulo->GetFormulaStock().empty() && v) u = v->CalcularFormulaStock() * FCantidad;
    if (PorCajas() && (DocumentoSalida || DocumentoEntrada)) u = Uimportes::RedondeoSimple(u * FactorCajas(), 2);
    return u;
}

// Counts whole boxes by dividing the units by the box factor and dropping the fraction toward
// zero. Quantity 2.5 with factor 12 is 30 units and gives 2 boxes; -2.5 gives -2. Articles not
// counted by boxes get 0.
double TLineaAlmacen::CalcularCajas() {
    FCajasAlmacen = 0;
    if (PorCajas()) {
        const double f = FactorCajas();
        // A box factor of 0 counts no box rather than dividing by it.
        if (f != 0) FCajasAlmacen = std::trunc(CantidadUnidades() / f);
    }
    return FCajasAlmacen;
}

// Works out the line in a fixed order: gross amount, discounts, net base, taxes on that base,
// retention and total. Each step reads fields set by the one before. Price, percentages,
// quantities and FImporteTasas must be set beforehand; the amount fields are overwritten.
void TLineaAlmacen::CalcularImportes() {
    double q = 0;
    const bool conBase = CantidadBase(q);
    // The direction follows the sign of the quantity: downward for a negative one, upward
    // otherwise, which is away from zero in both cases. The guard is a local of the whole method,
    // so the arithmetic below runs under it.
    RoundingDirectionGuard redondeo(q < 0 ? RoundingDirectionGuard::Direction::Downward
                                          : RoundingDirectionGuard::Direction::Upward);
    // Sales use the article's Iva, which may be null and then gives rates of 0; purchases use its
    // separate purchase rate. The rates are copied to the line because the branches below may set
    // them to 0.
    const TIva* tipo = EsVenta() ? FArticulo->Iva : EsCompra() ? &FArticulo->GetIvaCompra() : nullptr;
    FIva = tipo ? tipo->GetIva() : 0;
    FRecargo = tipo ? tipo->GetRecargo() : 0;

    if (PorCajas()) q *= FactorCajas();
    CalcularCajas();
    const TDesglose* v = Variante();
    // Without a variant the formula factor is 1. The product is kept in long double and narrowed
    // once, when stored in FBase, to lose less precision on the way.
    const long double m = v ? v->CalcularFormulaStock() : 1.0;
    FBase = static_cast<double>(m * q * FPrecio);

    // Without a quantity the document kind bills, nothing is discounted
    // either: the line comes out at 0, never below.
    const long double g = conBase ? static_cast<long double>(CantidadUnidades()) * FPrecio : 0.0L;
    // The discounts cascade: each percentage applies to what the earlier ones leave. For a gross
    // of 100 with FDto 10 and FDto2 5, the first takes 10 and the second 5 percent of 90, or 4.5.
    // FImporteDto is then 14.5, and a base of 100 drops to 85.5.
    FImpDto = static_cast<double>(g * FDto / 100);
    FImpDto2 = static_cast<double>((g - FImpDto) * FDto2 / 100);
    FImpDto3 = static_cast<double>((g - FImpDto - FImpDto2) * FDto3 / 100);
    FImpDto4 = static_cast<double>((g - FImpDto - FImpDto2 - FImpDto3) * FDto4 / 100);
    FImporteDto = static_cast<double>(static_cast<long double>(FImpDto) + FImpDto2 + FImpDto3 + FImpDto4);
    FBase = FBase - FImporteDto;
    // Cleared before the side is chosen, so the branches that charge no tax or no surcharge leave
    // 0 and not the result of an earlier calculation.
    FImporteIva = FImporteRecargo = FImpIvaTasas = FImpRecargoTasas = 0;

    if (EsVenta()) {
        const TConfigAlmacen* config = ContextoNegocio::Actual().ConfigAlmacen();
        const bool redondear = config && config->FRedondearLineasVentas;
        const int d = config ? config->FNDecimales : 2;
        // The base is rounded before the taxes so that they are calculated on the rounded figure.
        // It uses the context's number of decimals, while the taxes use the warehouse
        // configuration's, or 2 without one. Without a configuration nothing is rounded here.
        if (redondear) FBase = Uimportes::RedondeoSimple(FBase, ContextoNegocio::Actual().NDecimales());
        const TCliente& cliente = DocumentoSalida->GetCliente();
        // For an exempt customer the rates are set to 0 along with the amounts, so the stored row
        // shows no percentage that was not charged.
        if (cliente.GetExentoIva()) {
            FIva = FRecargo = FIvaTasas = FRecargoTasas = 0;
        } else {
            FImporteIva = static_cast<double>(static_cast<long double>(FBase) * FIva / 100);
            if (FIvaTasas > 0) FImpIvaTasas = static_cast<double>(static_cast<long double>(FImporteTasas) * FIvaTasas / 100);
            if (redondear) {
                FImporteIva = Uimportes::RedondeoSimple(FImporteIva, d);
                FImpIvaTasas = Uimportes::RedondeoSimple(FImpIvaTasas, d);
            }
            // The surcharge applies to customers marked for it, on the same base as the tax. For
            // the others the rates are cleared too, which keeps rate and amount consistent in the
            // row.
            if (cliente.GetConRecargo()) {
                FImporteRecargo = static_cast<double>(static_cast<long double>(FBase) * FRecargo / 100);
                if (FRecargoTasas > 0)
                    FImpRecargoTasas = static_cast<double>(static_cast<long double>(FImporteTasas) * FRecargoTasas / 100);
                if (redondear) {
                    FImporteRecargo = Uimportes::RedondeoSimple(FImporteRecargo, d);
                    FImpRecargoTasas = Uimportes::RedondeoSimple(FImpRecargoTasas, d);
                }
            } else {
                FRecargo = FRecargoTasas = 0;
            }
        }
        // The series decides what the retention is taken on. With base 100, tax 21 and 15 percent
        // retention, it is 18.15 on the total of 121 or 15 on the base, and the line total is
        // 81.85 or 85.
        const long double sobre = DocumentoSalida->GetSerie().GetRetSobreTotal()
                                      ? static_cast<long double>(FBase) + FImporteIva
                                      : static_cast<long double>(FBase);
        FImpRetencion = static_cast<double>(sobre * FPorRetencion / 100);
        // The total holds neither FImporteIva nor FImporteRecargo: it is the net base less the
        // retention plus FImporteTasas. Code that needs the amount with tax has to add them.
        FImporteTotal = static_cast<double>(static_cast<long double>(FBase) - FImpRetencion + FImporteTasas);
    } else if (EsCompra()) {
        const TProveedor& proveedor = DocumentoEntrada->GetProveedor();
        // A purchase line carries no FImporteTasas, so the additions to the total below contribute
        // 0. It is cleared in case the line held an amount from before.
        FImporteTasas = 0;
        // Supplier type 2 is charged no tax and type 3 gets tax plus surcharge; other types get
        // the tax alone. RecalcularImportes tests the same two values, so a change here belongs
        // there too.
        if (proveedor.GetTipoIva() == 2) {
            FIva = FRecargo = FIvaTasas = FRecargoTasas = 0;
        } else {
            FImporteIva = static_cast<double>(static_cast<long double>(FBase) * FIva / 100);
            if (proveedor.GetTipoIva() == 3) FImporteRecargo = static_cast<double>(static_cast<long double>(FBase) * FRecargo / 100);
            else FRecargo = FRecargoTasas = 0;
        }
        // Price by quantity before discounts, box factor and stock formula; the purchase retention
        // is based on this except in the first case below.
        const long double bruto = static_cast<long double>(FPrecio) * FCantidad;
        // Type 5 records the retention but does not take it off the total. Take a gross of 100,
        // base 90, tax 18.9 and 10 percent: it retains 10.89, or 10 when the operation is "01",
        // and the total stays 90. For other types the retention is 10 and the total 80.
        if (proveedor.GetTipoRetencion() == 5) {
            FImpRetencion = proveedor.GetTipoOper() != "01"
                                ? static_cast<double>((static_cast<long double>(FBase) + FImporteIva + FImporteRecargo) *
                                                      FPorRetencion / 100)
                                : static_cast<double>(bruto * FPorRetencion / 100);
            FImporteTotal = FBase + FImporteTasas;
        } else {
            FImpRetencion = static_cast<double>(bruto * FPorRetencion / 100);
            FImporteTotal = static_cast<double>(static_cast<long double>(FBase) - FImpRetencion + FImporteTasas);
        }
    }
}

// A second way to calculate, in plain double, without the configured rounding, the box factor or
// FImporteTasas. FImpRetencion is used as it stands and not recalculated. With conservarImpDto the
// first discount amount is also kept as given.
void TLineaAlmacen::RecalcularImportes(bool conservarImpDto) {
    double q = 0;
    CantidadBase(q);
    const TIva* tipo = EsVenta() ? FArticulo->Iva : EsCompra() ? &FArticulo->GetIvaCompra() : nullptr;
    FIva = tipo ? tipo->GetIva() : 0;
    FRecargo = tipo ? tipo->GetRecargo() : 0;
    const TDesglose* v = Variante();
    const double m = v ? v->CalcularFormulaStock() : 1.0;
    FBase = m * q * FPrecio;
    // Here a discount joins an amount per unit and a percentage of the rest. With q 10, a base of
    // 100, 1 per unit and 10 percent it is (100 - 10) * 10 / 100 + 10, or 19. The discounts do not
    // cascade: FBase is reduced after the four are known.
    auto descuento = [&](double porcentaje, double porUnidad) {
        return (FBase - q * porUnidad) * porcentaje / 100 + q * porUnidad;
    };
    // The FImpDto fields go in as amounts per unit and come out as amounts for the line. They must
    // hold unit amounts again before another call, or the line amount would be multiplied by the
    // quantity.
    if (!conservarImpDto) FImpDto = descuento(FDto, FImpDto);
    FImpDto2 = descuento(FDto2, FImpDto2);
    FImpDto3 = descuento(FDto3, FImpDto3);
    FImpDto4 = descuento(FDto4, FImpDto4);
    FImporteDto = FImpDto + FImpDto2 + FImpDto3 + FImpDto4;
    FBase -= FImporteDto;
    FImporteIva = FImporteRecargo = 0;
    bool exento = false, recargo = false;
    if (EsVenta()) {
        exento = DocumentoSalida->GetCliente().GetExentoIva();
        recargo = DocumentoSalida->GetCliente().GetConRecargo();
    } else if (EsCompra()) {
        exento = DocumentoEntrada->GetProveedor().GetTipoIva() == 2;
        recargo = DocumentoEntrada->GetProveedor().GetTipoIva() == 3;
    } else {
        // Without a side there is no customer or supplier to decide the tax. The base and
        // discounts are already updated, but FImporteTotal keeps its earlier value.
        return;
    }
    if (exento) {
        FIva = FRecargo = 0;
    } else {
        FImporteIva = FBase * FIva / 100;
        if (recargo) FImporteRecargo = FBase * FRecargo / 100;
        else FRecargo = 0;
    }
    FImporteTotal = FBase - FImpRetencion;
}

// Takes the article's extra tax over into the line and, when that tax is included in the price,
// works the net price back out. It changes FPrecio and the tax rates that CalcularImportes reads,
// so it has to run before that method.
void TLineaAlmacen::AplicarTasa(db::Query*) {
    double p = FArticulo->GetPorTasa();
    double a = FArticulo->GetImpTasa();
    const TDesglose* v = Variante();
    // A variant's own percentage and amount replace the article's when the article has neither
    // variable nor dynamic values. A 0 in the variant counts as not given and falls back to the
    // article's figure.
    if (v && FArticulo->SinValoresVariables() && !FArticulo->TieneValoresDinamicos()) {
        p = v->GetPorTasa() != 0 ? v->GetPorTasa() : FArticulo->GetPorTasa();
        a = v->GetImpTasa() != 0 ? v->GetImpTasa() : FArticulo->GetImpTasa();
    }
    Tasa.reset();
    const TTasa* tasa = FArticulo->GetTasa();
    // An article without extra tax also clears what the line held from an earlier article. The
    // price is left alone.
    if (!tasa) {
        FDescripcionTasa.clear();
        FPorcentajeTasa = FImporteTasa = FIvaTasas = FRecargoTasas = 0;
        return;
    }
    // The line keeps its own copy of the tax, so replacing the article's object does not affect
    // it.
    Tasa = std::make_unique<TTasa>();
    Tasa->Asignar(*tasa);
    FDescripcionTasa = tasa->GetNombre();
    FPorcentajeTasa = p;
    FImporteTasa = a;
    // A tax included in the price takes the VAT and surcharge rates of the article itself; a
    // separate one brings its own sales rates.
    if (tasa->GetTasaIncluida()) {
        FIvaTasas = FArticulo->Iva ? FArticulo->Iva->GetIva() : 0;
        FRecargoTasas = FArticulo->Iva ? FArticulo->Iva->GetRecargo() : 0;
        // The percentage wins over the fixed amount when both are set. A PrecioConTasa of 110 with
        // 10 percent gives 100; with an amount of 5 and no percentage it gives 105. Starting from
        // PrecioConTasa and not from FPrecio means a repeated call gives the same price.
        if (p != 0) FPrecio = PrecioConTasa * 100 / (100 + p);
        else if (a != 0) FPrecio = PrecioConTasa - a;
    } else {
        FIvaTasas = tasa->GetIvaVenta().GetIva();
        FRecargoTasas = tasa->GetIvaVenta().GetRecargo();
    }
}

// ---------------------------------------------------------------- storage

namespace {

// The line-row columns in the order of the insert; the parameter of the
// factor column is :FACTOR on both sides.
struct TColumnaLinea {
    const char* nombre;
    // Marks columns left out of purchase statements. VincularFila binds the same ones under its
    // venta test, so the flag and that test must change together.
    bool soloVenta;
};

// Insertar and Actualizar both build their text from this list. A column added here needs a
// matching bind in VincularFila, and a bind there needs its column here.
constexpr TColumnaLinea kColumnas[] = {
    {"NUMERO_", false}, {"SERIE_", false}, {"TIPO_", false}, {"ARTICULO_", false}, {"MAGNITUD_", false},
    {"IVA_", false}, {"SUBFAMILIA_", false}, {"FAMILIA_", false}, {"PROVEEDOR_", false}, {"ALMACEN_", false},
    {"COMENTARIO", false}, {"CONCEPTO", false}, {"CANTIDAD", false}, {"CANT_SERVIDA", false},
    {"CANT_PEDIDA", false}, {"PRECIO", false}, {"DTO", false}, {"IMPDTO", false}, {"IMPORTEDTO", false},
    {"DTO2", false}, {"IMPDTO2", false}, {"DTO3", false}, {"IMPDTO3", false}, {"DTO4", false},
    {"IMPDTO4", false}, {"PORCOMI", true}, {"IMPCOMI", true}, {"es_mano_obra", true}, {"vendedor_", true},
    {"OFERTA_", true}, {"TFIDE_PUNTOS_CANJEADOS", true}, {"PRECIOCOSTE", false}, {"BASE", false},
    {"IVA", false}, {"IMPORTEIVA", false}, {"RECARGO", false}, {"IMPORTERECARGO", false},
    {"IMPORTETOTAL", false}, {"HORA", false}, {"SERVIDO", false}, {"PEDIDO", false}, {"NUM_LIN", false},
    {"COMPRADO", false}, {"PORRETENCION", false}, {"IMPRETENCION", false}, {"IMPORTETASAS", false},
    {"CODBARRAS", false}, {"CAJAS", false}, {"IVA_TASAS", false}, {"IMPIVA_TASAS", false},
    {"RECARGO_TASAS", false}, {"IMPRECARGO_TASAS", false}, {"tasa_", false}, {"descripcion_tasa", false},
    {"porcentaje_tasa", false}, {"importe_tasa", false}, {"RETO_TIPOPER", false}, {"FACTOR", false},
    {"BULTOSLIN", false}, {"LSIMG", false}, {"TARIFA", true}, {"TEXTO_AMP", false},
};

// Keeps the key columns out of the SET list of an update; their parameters appear in the WHERE
// clause instead. The comparison is case-sensitive, so the spelling must match the table above.
bool EsClave(const std::string& c) { return c == "NUMERO_" || c == "SERIE_" || c == "TIPO_" || c == "NUM_LIN"; }

std::string NombreColumna(const TColumnaLinea& c, bool venta) {
    if (std::string(c.nombre) == "FACTOR") return venta ? "FACTORV" : "FACTORC";
    return c.nombre;
}

// The value a line statement's text gives a column: its parameter, but for
// the comment, whose empty text goes as a literal (Usentencias::TextoLargo).
std::string ValorColumna(const TColumnaLinea& c, const std::string& comentario) {
    // The statement's text thus depends on the comment. FComentario must not change between
    // building the text and VincularFila, which handles the same parameter through TextoLargo.
    if (std::string_view(c.nombre) == "COMENTARIO") return Usentencias::ValorTextoLargo(c.nombre, comentario);
    return std::string(":") + c.nombre;
}

void Preparar(db::Statement& s, const std::string& texto) { Usentencias::Preparar(s, {texto}); }

using CamposBD::TextoONulo;
using Usentencias::Ejecutar;

// A date without time of day; NULL when its whole-day part is 0.
void FechaDiaONulo(db::Param& p, rtl::TDateTime v) {
    if (std::trunc(v) == 0) p.SetNull();
    else p.SetDate(v);
}

void PeriodoONulo(db::Param& p, rtl::TDateTime v) {
    // Stricter than FechaDiaONulo: a whole-day part below 1 becomes NULL, so -2 is NULL here but
    // is written as a date there. HayDatosFace uses the same limits for its tests.
    if (std::trunc(v) < 1) p.SetNull();
    else p.SetDate(v);
}

// A false flag is stored as NULL and not as a letter, because LeerFilaFace takes a non-null column
// as true.
void MarcaONula(db::Param& p, bool v) {
    if (v) p.SetString("S");
    else p.SetNull();
}

}  // namespace

// Looks for the line's key in its side's table. The query is closed and its text cleared first so
// that one used before can be passed in, and the row count is taken before closing.
bool TLineaAlmacen::Existe(db::Query& q) {
    ComprobarDocumento();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(EsVenta() ? "SELECT * FROM LINEASALIDA WHERE " : "SELECT * FROM LINEAENTRADA WHERE ");
    q.SQL().Add("TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ ");
    q.SQL().Add("AND NUM_LIN=:NUM_LIN");
    VincularClave(q);
    q.Open();
    const int filas = q.RecordCount();
    q.Close();
    return filas > 0;
}

// Article parts that are missing are bound as empty text or 0, not as NULL. On a purchase the tax
// code comes from the purchase rate, which needs no null test because it is returned by reference.
void TLineaAlmacen::VincularArticulo(db::Statement& s, bool ivaVenta) const {
    const TArticulo& a = *FArticulo;
    s.ParamByName("ARTICULO_").SetString(a.GetCodigo());
    s.ParamByName("MAGNITUD_").SetString(a.Magnitud ? a.Magnitud->GetCodigo() : "");
    s.ParamByName("IVA_").SetInteger(ivaVenta ? (a.Iva ? a.Iva->GetCodigo() : 0) : a.GetIvaCompra().GetCodigo());
    s.ParamByName("SUBFAMILIA_").SetString(a.SubFamilia ? a.SubFamilia->GetCodigo() : "");
    s.ParamByName("FAMILIA_").SetString(a.Familia ? a.Familia->GetCodigo() : "");
    s.ParamByName("PROVEEDOR_").SetString(a.Proveedor ? a.Proveedor->GetCodigo() : "");
}

// Binds the parameters of kColumnas for one side, after the text was set. The amounts go in as the
// fields hold them, so stale results would be stored unchanged. It is not const because it updates
// Comision.
void TLineaAlmacen::VincularFila(db::Statement& s, bool venta) {
    VincularClave(s);
    const TArticulo& a = *FArticulo;
    VincularArticulo(s, venta);
    s.ParamByName("ALMACEN_").SetString(FAlmacen->GetCodigo());
    Usentencias::TextoLargo(s, "COMENTARIO", FComentario);
    s.ParamByName("CONCEPTO").SetString(FConcepto);
    s.ParamByName("CANTIDAD").SetFloat(FCantidad);
    s.ParamByName("CANT_SERVIDA").SetFloat(FCantServida);
    s.ParamByName("CANT_PEDIDA").SetFloat(FCantPedida);
    s.ParamByName("PRECIO").SetFloat(FPrecio);
    s.ParamByName("DTO").SetFloat(FDto);
    s.ParamByName("IMPDTO").SetFloat(FImpDto);
    s.ParamByName("IMPORTEDTO").SetFloat(FImporteDto);
    s.ParamByName("DTO2").SetFloat(FDto2);
    s.ParamByName("IMPDTO2").SetFloat(FImpDto2);
    s.ParamByName("DTO3").SetFloat(FDto3);
    s.ParamByName("IMPDTO3").SetFloat(FImpDto3);
    s.ParamByName("DTO4").SetFloat(FDto4);
    s.ParamByName("IMPDTO4").SetFloat(FImpDto4);
    if (venta) {
        s.ParamByName("PORCOMI").SetFloat(FPorComi);
        // The commission is calculated at storing time on the net base, so it follows the last
        // calculation: a base of 200 with 5 percent gives 10. Purchase lines leave it untouched.
        Comision = FBase * FPorComi / 100;
        s.ParamByName("IMPCOMI").SetFloat(Comision);
        MarcaONula(s.ParamByName("es_mano_obra"), FEsManoObra);
        // The salesperson is stored for labour lines alone. LeerFila clears the field when
        // es_mano_obra is NULL, which matches this.
        if (FEsManoObra) s.ParamByName("vendedor_").SetString(FVendedorManoObra);
        else s.ParamByName("vendedor_").SetNull();
        if (Oferta) s.ParamByName("OFERTA_").SetInteger(Oferta->GetCodigo());
        else s.ParamByName("OFERTA_").SetNull();
        s.ParamByName("TFIDE_PUNTOS_CANJEADOS").SetInteger(FPuntosCanjeados);
        s.ParamByName("TARIFA").SetString(FTarifa);
    }
    s.ParamByName("PRECIOCOSTE").SetFloat(a.GetPrecioCoste());
    s.ParamByName("BASE").SetFloat(FBase);
    s.ParamByName("IVA").SetFloat(FIva);
    s.ParamByName("IMPORTEIVA").SetFloat(FImporteIva);
    s.ParamByName("RECARGO").SetFloat(FRecargo);
    s.ParamByName("IMPORTERECARGO").SetFloat(FImporteRecargo);
    s.ParamByName("IMPORTETOTAL").SetFloat(FImporteTotal);
    // The row records the time of storing, also on an update. FHora is not changed by this and
    // shows the new time after the line is loaded again.
    s.ParamByName("HORA").SetDateTime(rtl::Now());
    s.ParamByName("SERVIDO").SetInteger(FServido);
    s.ParamByName("PEDIDO").SetInteger(FPedido);
    s.ParamByName("COMPRADO").SetInteger(FComprado);
    s.ParamByName("PORRETENCION").SetFloat(FPorRetencion);
    s.ParamByName("IMPRETENCION").SetFloat(FImpRetencion);
    s.ParamByName("IMPORTETASAS").SetFloat(FImporteTasas);
    TextoONulo(s.ParamByName("CODBARRAS"), FCodBarrasAlmacen);
    s.ParamByName("CAJAS").SetFloat(FCajasAlmacen);
    s.ParamByName("IVA_TASAS").SetFloat(FIvaTasas);
    s.ParamByName("IMPIVA_TASAS").SetFloat(FImpIvaTasas);
    s.ParamByName("RECARGO_TASAS").SetFloat(FRecargoTasas);
    s.ParamByName("IMPRECARGO_TASAS").SetFloat(FImpRecargoTasas);
    if (Tasa) s.ParamByName("tasa_").SetInteger(Tasa->GetCodigo());
    else s.ParamByName("tasa_").SetNull();
    s.ParamByName("descripcion_tasa").SetString(FDescripcionTasa);
    s.ParamByName("porcentaje_tasa").SetFloat(FPorcentajeTasa);
    s.ParamByName("importe_tasa").SetFloat(FImporteTasa);
    s.ParamByName("RETO_TIPOPER").SetString(FRetoTipoPer);
    const TDesglose* v = Variante();
    // Chooses as FactorCajas does, the variant before the article, and binds :FACTOR. The list
    // turns that into column FACTORV or FACTORC.
    const double factor = venta ? (v ? v->GetFactor() : a.GetFactor()) : (v ? v->GetFactorCompra() : a.GetFactorCompra());
    s.ParamByName("FACTOR").SetFloat(factor);
    s.ParamByName("BULTOSLIN").SetInteger(FBultosLin);
    // An empty picture is stored as NULL; otherwise its PNG bytes go in as a blob, which
    // CargarImagen decodes when asked.
    if (FImagen->Empty()) {
        s.ParamByName("LSIMG").SetNull();
    } else {
        std::ostringstream flujo;
        FImagen->SavePng(flujo);
        s.ParamByName("LSIMG").SetBlob(flujo.str());
    }
    std::string texto;
    // Each text line is closed with CR and LF so that Lineas can split the text again, empty lines
    // included: "a" and "" become "a\r\n\r\n" and come back as the same two. Text with nothing but
    // blanks is stored as NULL.
    for (const std::string& l : FTextoAmpliado) texto += l + "\r\n";
    if (rtl::Trim(texto).empty()) s.ParamByName("TEXTO_AMP").SetNull();
    else s.ParamByName("TEXTO_AMP").SetString(texto);
}

// Writes one row per property value of the selected variant; without a variant it writes nothing.
// It does not remove earlier rows, so an update deletes them before calling. It reuses the
// statement, which replaces the text the caller had prepared.
void TLineaAlmacen::InsertarValoresPropiedad(db::Statement& s, bool venta) {
    const TDesglose* v = Variante();
    if (!v) return;
    // A variant with variable values is stored with number 0. LeerVariante still recognises it,
    // because its PROPIEDAD_ column is filled.
    const int32_t numero = v->SinValoresVariables() ? v->GetDesglose() : 0;
    for (int i = 0; i < v->GetNumValores(); ++i) {
        const TValorPropiedad& valor = *v->GetValor(i);
        Preparar(s, std::string("INSERT INTO ") + (venta ? "VAL_PROP_LIN_SAL" : "VAL_PROP_LIN_ENT") +
                        " (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN)"
                        " VALUES (:TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, :PROPIEDAD_, :DESGLOSE_, :ARTICULO_, :VALOR_,"
                        " :VALOR_LIN)" + Usentencias::kDevolverValor);
        VincularClave(s);
        s.ParamByName("PROPIEDAD_").SetString(valor.Propiedad ? valor.Propiedad->GetCodigo() : "");
        s.ParamByName("DESGLOSE_").SetInteger(numero);
        s.ParamByName("ARTICULO_").SetString(FArticulo->GetCodigo());
        s.ParamByName("VALOR_").SetString(valor.GetValor());
        s.ParamByName("VALOR_LIN").SetString(valor.GetDescripcion());
        std::string fila;
        Usentencias::EjecutarDevolviendo(s, fila);
        // A row that did not come back leaves the record to a read.
        if (fila.empty()) FEscrita.linea.clear();
        else FEscrita.valores.push_back(std::move(fila));
    }
}

// Writes the line's Intrastat row from the terms held by the customer or supplier. The letter in
// ES separates sales from purchase rows, which share this table and could otherwise have the same
// key.
void TLineaAlmacen::GuardarIntrastat(db::Statement& s, bool borrarAntes) {
    const bool venta = EsVenta();
    if (borrarAntes) {
        // The old row goes before the conditions are tested, so a line that no longer qualifies
        // loses its row and does not keep an outdated one.
        Preparar(s, "DELETE FROM INTST_DECLARACION WHERE ES=:ES AND TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND "
                    "NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN");
        s.ParamByName("ES").SetString(venta ? "S" : "E");
        VincularClave(s);
        Ejecutar(s);
    }
    bool cee = false;
    std::string condiciones;
    int32_t naturaleza = 0, transporte = 0, puerto = 0, regimen = 0;
    if (venta) {
        const TCliente& c = DocumentoSalida->GetCliente();
        cee = c.GetCEE() == 'S';
        condiciones = c.GetIntstCondiciones();
        naturaleza = c.GetIntstNaturaleza();
        transporte = c.GetIntstTransporte();
        puerto = c.GetIntstPuerto();
        regimen = c.GetIntstRegimen();
    } else {
        const TProveedor& p = DocumentoEntrada->GetProveedor();
        cee = p.GetCEE();
        condiciones = p.GetIntstCondiciones();
        naturaleza = p.GetIntstNaturaleza();
        transporte = p.GetIntstTransporte();
        puerto = p.GetIntstPuerto();
        regimen = p.GetIntstRegimen();
    }
    // Nothing is declared unless the customer or supplier is marked CEE and the article has a CN8
    // code above 0.
    if (!cee || FArticulo->GetIntstCn8() <= 0) return;
    Preparar(s, "INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, "
                "TRANSPORTE_, PUERTO_, REG_, CN8_) VALUES (:ES, :TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, :CONDICIONES_, "
                ":NATURALEZA_, :TRANSPORTE_, :PUERTO_, :REG_, :CN8_)");
    s.ParamByName("ES").SetString(venta ? "S" : "E");
    VincularClave(s);
    s.ParamByName("CONDICIONES_").SetString(condiciones);
    s.ParamByName("NATURALEZA_").SetInteger(naturaleza);
    s.ParamByName("TRANSPORTE_").SetInteger(transporte);
    s.ParamByName("PUERTO_").SetInteger(puerto);
    s.ParamByName("REG_").SetInteger(regimen);
    s.ParamByName("CN8_").SetInteger(FArticulo->GetIntstCn8());
    Ejecutar(s);
}

// Stores a new line and the rows that depend on it. The statement is prepared again at each step,
// so the order of prepare, bind and execute matters, and the value returned is the row count of
// the line insert alone.
int TLineaAlmacen::Insertar(db::Statement& s) {
    ComprobarDocumento();
    IgualarCantServida();
    const bool venta = EsVenta();
    std::string columnas, valores;
    // Names and values are appended in the same pass, so both lists keep the same order and a
    // skipped sales column is missing from both.
    for (const TColumnaLinea& c : kColumnas) {
        if (c.soloVenta && !venta) continue;
        if (!columnas.empty()) {
            columnas += ", ";
            valores += ", ";
        }
        columnas += NombreColumna(c, venta);
        valores += ValorColumna(c, FComentario);
    }
    // The picture read earlier may differ from the one about to be stored, so CargarImagen must
    // not use it again. FEscrita starts empty because the rows written below are collected in it.
    FImagenLeida = {};
    FEscrita = {};
    Preparar(s, std::string("INSERT INTO ") + (venta ? "LINEASALIDA" : "LINEAENTRADA") + " (" + columnas +
                    ") VALUES (" + valores + ")" + Usentencias::kDevolverLinea);
    VincularFila(s, venta);
    const int filas = Usentencias::EjecutarDevolviendo(s, FEscrita.linea);

    if (TDesglose* v = Variante()) {
        // With a linked line set, the variant counts as already stored, and the check and insert
        // below are skipped.
        if (LineaEnlazada) v->SetNuevo(false);
        if (v->GetNuevo()) {
            // The lookup uses its own query in the statement's transaction, so it also sees a
            // variant that another line stored earlier in the same save. That keeps two lines with
            // the same new variant from inserting it twice.
            db::Query q(s.GetDatabase(), s.GetTransaction());
            q.SQL().Add("SELECT articulo_,desglose_ FROM DESGLOSE WHERE articulo_=:articulo_ and desglose_=:desglose_");
            q.ParamByName("articulo_").SetString(FArticulo->GetCodigo());
            q.ParamByName("desglose_").SetInteger(v->GetDesglose());
            q.Open();
            const bool existe = !q.IsEmpty();
            q.Close();
            if (!existe) v->Insertar(s);
            s.Close();
        }
        InsertarValoresPropiedad(s, venta);
        // Variant prices are written back when the article was changed. This comes after the
        // insert above, so a new variant has its row by then.
        if (FArticulo->GetModificado()) {
            v->ActualizarPrecios(s);
            s.Close();
        }
    }
    // A sales line stored again replaces its Intrastat row instead of adding
    // a second one; a purchase line clears its row only for an EU supplier.
    if (venta || DocumentoEntrada->GetProveedor().GetCEE()) GuardarIntrastat(s, !FDocumentoVaciado);
    if (venta) GuardarDatosFace(s);
    return filas;
}

// Rewrites the line row by key, then replaces its dependent rows. Unlike Insertar it does not
// store a new variant. The returned count is that of the line update, so 0 means that no row had
// this key.
int TLineaAlmacen::Actualizar(db::Statement& s) {
    ComprobarDocumento();
    IgualarCantServida();
    const bool venta = EsVenta();
    // Gives FServido from the quantities. For quantity 5, served 0 gives 0, served 3 gives 2
    // (partly) and served 5 gives 1 (complete). Served 7 fits no case and leaves the earlier
    // value. It must come before VincularFila, which stores it.
    if (FCantServida == 0) FServido = 0;
    else if (FCantServida < FCantidad) FServido = 2;
    else if (FCantServida == FCantidad) FServido = 1;

    std::string asignaciones;
    for (const TColumnaLinea& c : kColumnas) {
        // The key is not rewritten: its parameters are used in the WHERE clause below and are
        // bound by VincularFila with the rest.
        if ((c.soloVenta && !venta) || EsClave(c.nombre)) continue;
        if (!asignaciones.empty()) asignaciones += ", ";
        asignaciones += NombreColumna(c, venta) + "=" + ValorColumna(c, FComentario);
    }
    FImagenLeida = {};
    Preparar(s, std::string("UPDATE ") + (venta ? "LINEASALIDA" : "LINEAENTRADA") + " SET " + asignaciones);
    s.SQL().Add("WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ");
    s.SQL().Add("AND NUM_LIN=:NUM_LIN");
    VincularFila(s, venta);
    const int filas = Ejecutar(s);

    // The property rows are deleted and inserted again because the variant, and with it the number
    // of values, may have changed since the line was stored.
    Preparar(s, venta ? "DELETE FROM VAL_PROP_LIN_SAL " : "DELETE FROM VAL_PROP_LIN_ENT ");
    s.SQL().Add("WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND ");
    s.SQL().Add("NUM_LIN=:NUM_LIN");
    VincularClave(s);
    Ejecutar(s);
    InsertarValoresPropiedad(s, venta);
    // An update removes the old Intrastat row regardless of FDocumentoVaciado, since the line may
    // have had one.
    GuardarIntrastat(s, true);
    if (venta) GuardarDatosFace(s);
    return filas;
}

// Tells whether the line has something to put in its detail row. The tests follow the NULL rules
// of the binding below, for example a date with no whole-day part counts as empty, so a row
// holding nothing but its key is not written.
bool TLineaAlmacen::HayDatosFace() const {
    return !FRefContratoEmi.empty() || !FRefOpeEmi.empty() || !FRefContratoRec.empty() || !FRefOpeRec.empty() ||
           !FRefExpediente.empty() || !FInfoAdicional.empty() || std::trunc(FFechaContratoEmi) != 0 ||
           std::trunc(FFechaOpeEmi) != 0 || std::trunc(FFechaContratoRec) != 0 || std::trunc(FFechaOpeRec) != 0 ||
           std::trunc(FFechaExpediente) != 0 || FNumLinPedido != 0 || FIndicarSerNumAlb || FIndicarNumAlb ||
           FIndicarRefAlb || std::trunc(FPeriodIni) >= 1 || std::trunc(FPeriodFin) >= 1;
}

// Replaces the line's detail row in FACE_AMP_LIN_FAC. The delete comes before the test for data,
// so a line whose details were emptied loses its row. Purchases and lines without details return
// 0.
int TLineaAlmacen::GuardarDatosFace(db::Statement& s) {
    if (!EsVenta()) return 0;
    // When FDocumentoVaciado is set the delete is skipped, which saves a statement per line; it
    // must not be set while an old row still exists, or the insert would add to it.
    if (!FDocumentoVaciado) {
        Preparar(s, "DELETE FROM FACE_AMP_LIN_FAC WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND "
                    "NUM_LIN=:NUM_LIN");
        VincularClave(s);
        Ejecutar(s);
    }
    if (!HayDatosFace()) return 0;
    Preparar(s, "INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_CONTRATO_EMI, "
                "FECHA_CONTRATO_EMI, REF_OPE_EMI, FECHA_OPE_EMI, REF_CONTRATO_REC, FECHA_CONTRATO_REC, REF_OPE_REC, "
                "FECHA_OPE_REC, REF_EXPEDIENTE, FECHA_EXPEDIENTE, INFO_ADICIONAL, num_lin_pedido, "
                "indicar_sernum_alb, indicar_num_alb, indicar_ref_alb, PERIOD_INI, PERIOD_FIN) VALUES (:TIPO_, "
                ":SERIE_, :NUMERO_, :NUM_LIN, :REF_CONTRATO_EMI, :FECHA_CONTRATO_EMI, :REF_OPE_EMI, :FECHA_OPE_EMI, "
                ":REF_CONTRATO_REC, :FECHA_CONTRATO_REC, :REF_OPE_REC, :FECHA_OPE_REC, :REF_EXPEDIENTE, "
                ":FECHA_EXPEDIENTE, :INFO_ADICIONAL, :num_lin_pedido, :indicar_sernum_alb, :indicar_num_alb, "
                ":indicar_ref_alb, :PERIOD_INI, :PERIOD_FIN)");
    VincularClave(s);
    TextoONulo(s.ParamByName("REF_CONTRATO_EMI"), FRefContratoEmi);
    FechaDiaONulo(s.ParamByName("FECHA_CONTRATO_EMI"), FFechaContratoEmi);
    TextoONulo(s.ParamByName("REF_OPE_EMI"), FRefOpeEmi);
    FechaDiaONulo(s.ParamByName("FECHA_OPE_EMI"), FFechaOpeEmi);
    TextoONulo(s.ParamByName("REF_CONTRATO_REC"), FRefContratoRec);
    FechaDiaONulo(s.ParamByName("FECHA_CONTRATO_REC"), FFechaContratoRec);
    TextoONulo(s.ParamByName("REF_OPE_REC"), FRefOpeRec);
    FechaDiaONulo(s.ParamByName("FECHA_OPE_REC"), FFechaOpeRec);
    TextoONulo(s.ParamByName("REF_EXPEDIENTE"), FRefExpediente);
    FechaDiaONulo(s.ParamByName("FECHA_EXPEDIENTE"), FFechaExpediente);
    TextoONulo(s.ParamByName("INFO_ADICIONAL"), FInfoAdicional);
    // 0 means no order line and is stored as NULL, in step with the test in HayDatosFace.
    if (FNumLinPedido == 0) s.ParamByName("num_lin_pedido").SetNull();
    else s.ParamByName("num_lin_pedido").SetFloat(FNumLinPedido);
    MarcaONula(s.ParamByName("indicar_sernum_alb"), FIndicarSerNumAlb);
    MarcaONula(s.ParamByName("indicar_num_alb"), FIndicarNumAlb);
    MarcaONula(s.ParamByName("indicar_ref_alb"), FIndicarRefAlb);
    PeriodoONulo(s.ParamByName("PERIOD_INI"), FPeriodIni);
    PeriodoONulo(s.ParamByName("PERIOD_FIN"), FPeriodFin);
    return Ejecutar(s);
}

// ---------------------------------------------------------------- loading

namespace {

void PrepararConsulta(db::Query& q, std::initializer_list<std::string> lineas) { Usentencias::Preparar(q, lineas); }

// Splits stored text at CR, LF or the pair. "a\n\nb" gives "a", "" and "b", while "a\r\n" gives
// just "a", since a closing break does not start another line. Empty text gives no lines.
std::vector<std::string> Lineas(const std::string& texto) {
    std::vector<std::string> lineas;
    std::string actual;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            lineas.push_back(actual);
            actual.clear();
            // Skips the LF of a CR LF pair; otherwise the pair would count as two breaks and add
            // an empty line.
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            actual += c;
        }
    }
    if (!actual.empty()) lineas.push_back(actual);
    return lineas;
}

}  // namespace

// Loads the line by its key. The outer join keeps a line without property values and repeats the
// line's columns once per value, so the result counts joined rows: 3 for a line with three values,
// 1 for none and 0 when the line is not found.
int TLineaAlmacen::Cargar(db::Query& q, bool cargarReferencias) {
    ComprobarDocumento();
    const bool venta = EsVenta();
    // Offer, properties and stock are read through a second query, because the first must stay
    // open on the joined rows while LeerFila works.
    db::Query auxiliar(q.GetDatabase(), q.GetTransaction());
    if (venta)
        PrepararConsulta(q, {"SELECT L.*, V.*, O.TIPO_ AS TIPO_OFERTA FROM LINEASALIDA L LEFT OUTER JOIN VAL_PROP_LIN_SAL V ",
                             "ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ ",
                             "AND L.NUM_LIN=V.NUM_LIN) ", "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_",
                             "WHERE L.NUMERO_=:NUMERO_ AND L.SERIE_=:SERIE_ ",
                             "AND L.TIPO_=:TIPO_ AND L.NUM_LIN=:NUM_LIN"});
    else
        PrepararConsulta(q, {"SELECT * FROM LINEAENTRADA L LEFT OUTER JOIN VAL_PROP_LIN_ENT V ",
                             "ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ ",
                             "AND L.NUM_LIN=V.NUM_LIN) ", "WHERE L.NUMERO_=:NUMERO_ AND L.SERIE_=:SERIE_ ",
                             "AND L.TIPO_=:TIPO_ AND L.NUM_LIN=:NUM_LIN"});
    VincularClave(q);
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) LeerFila(q, auxiliar);
    q.Close();
    // The same query is used again, so its rows must have been read and closed by now. This runs
    // even when no line was found.
    if (venta) LeerDatosFace(q);
    if (cargarReferencias) CargarReferencias(q);
    return filas;
}

// Fills the line from the current row and does no search of its own, so a caller can also use it
// on a query that holds several lines. After it, the cursor is on the last row of this line.
void TLineaAlmacen::LeerFila(db::Query& q, db::Query& auxiliar, bool variantesActuales) {
    const bool venta = EsVenta();
    TArticulo& a = *FArticulo;
    a.SetCodigo(q.FieldByName("ARTICULO_").AsString());
    FConcepto = q.FieldByName("CONCEPTO").AsString();
    // The article's parts are filled where they exist and are not created here.
    if (a.Magnitud) a.Magnitud->SetCodigo(q.FieldByName("MAGNITUD_").AsString());
    if (a.Iva) {
        a.Iva->SetCodigo(q.FieldByName("IVA_").AsInteger());
        // The article's rates are overwritten with those the line was stored with, so a later
        // change of the general rate does not show on it.
        a.Iva->SetIva(q.FieldByName("IVA").AsFloat());
        a.Iva->SetRecargo(q.FieldByName("RECARGO").AsFloat());
    }
    if (a.SubFamilia) a.SubFamilia->SetCodigo(q.FieldByName("SUBFAMILIA_").AsString());
    if (a.Familia) a.Familia->SetCodigo(q.FieldByName("FAMILIA_").AsString());
    if (a.Proveedor) a.Proveedor->SetCodigo(q.FieldByName("PROVEEDOR_").AsString());
    FAlmacen->SetCodigo(q.FieldByName("ALMACEN_").AsString());
    FComentario = q.FieldByName("COMENTARIO").AsString();
    LeerDescuentos(q);
    if (venta) {
        FPorComi = q.FieldByName("PORCOMI").AsFloat();
        Comision = q.FieldByName("IMPCOMI").AsFloat();
    }
    FImporteDto = q.FieldByName("IMPORTEDTO").AsFloat();
    FCantidad = q.FieldByName("CANTIDAD").AsFloat();
    FCantServida = q.FieldByName("CANT_SERVIDA").AsFloat();
    FCantPedida = q.FieldByName("CANT_PEDIDA").AsFloat();
    FPrecio = q.FieldByName("PRECIO").AsFloat();
    a.SetPrecioCoste(q.FieldByName("PRECIOCOSTE").AsFloat());
    FBase = q.FieldByName("BASE").AsFloat();
    FIva = q.FieldByName("IVA").AsFloat();
    FImporteIva = q.FieldByName("IMPORTEIVA").AsFloat();
    FHora = q.FieldByName("HORA").AsDateTime();
    FRecargo = q.FieldByName("RECARGO").AsFloat();
    FImporteRecargo = q.FieldByName("IMPORTERECARGO").AsFloat();
    FImporteTotal = q.FieldByName("IMPORTETOTAL").AsFloat();
    FNumLin = q.FieldByName("NUM_LIN").AsInteger();
    FPedido = q.FieldByName("PEDIDO").AsInteger();
    FServido = q.FieldByName("SERVIDO").AsInteger();
    FComprado = q.FieldByName("COMPRADO").AsInteger();
    FPorRetencion = q.FieldByName("PORRETENCION").AsFloat();
    FImpRetencion = q.FieldByName("IMPRETENCION").AsFloat();
    // A NULL code leaves the field as it was, so a line object used for a second load can keep the
    // earlier one.
    if (!q.FieldByName("CODBARRAS").IsNull()) FCodBarrasAlmacen = q.FieldByName("CODBARRAS").AsString();
    FCajasAlmacen = q.FieldByName("CAJAS").AsFloat();
    FImporteTasas = q.FieldByName("IMPORTETASAS").AsFloat();
    FIvaTasas = q.FieldByName("IVA_TASAS").AsFloat();
    FImpIvaTasas = q.FieldByName("IMPIVA_TASAS").AsFloat();
    FRecargoTasas = q.FieldByName("RECARGO_TASAS").AsFloat();
    FImpRecargoTasas = q.FieldByName("IMPRECARGO_TASAS").AsFloat();

    Tasa.reset();
    if (!q.FieldByName("tasa_").IsNull()) {
        Tasa = std::make_unique<TTasa>();
        // Just the code is set on the tax object. Its description, percentage and amount come from
        // the line's own columns below, as they were when stored.
        Tasa->SetCodigo(q.FieldByName("tasa_").AsInteger());
    }
    FDescripcionTasa = q.FieldByName("descripcion_tasa").AsString();
    FPorcentajeTasa = q.FieldByName("porcentaje_tasa").AsFloat();
    FImporteTasa = q.FieldByName("importe_tasa").AsFloat();
    FRetoTipoPer = q.FieldByName("RETO_TIPOPER").AsString();
    FTextoAmpliado = Lineas(q.FieldByName("TEXTO_AMP").AsString());

    if (venta) {
        FRapelGenerado = q.FieldByName("RAPEL_GENERADO").AsFloat();
        FRapelCodigo = q.FieldByName("RAPEL_CODIGO").AsInteger();
        if (!q.FieldByName("es_mano_obra").IsNull()) {
            FEsManoObra = q.FieldByName("es_mano_obra").AsString() == "S";
            FVendedorManoObra = q.FieldByName("vendedor_").AsString();
        } else {
            FEsManoObra = false;
            FVendedorManoObra.clear();
        }
        Oferta.reset();
        // The kind comes from the joined OFERTA row and is needed to create the right object. An
        // offer that is no longer in its table has a NULL kind, and the line is left without one.
        if (!q.FieldByName("oferta_").IsNull() && !q.FieldByName("tipo_oferta").IsNull()) {
            Oferta = CrearOferta(q.FieldByName("tipo_oferta").AsInteger(), q.FieldByName("oferta_").AsInteger(), "");
            if (Oferta) Oferta->Cargar(auxiliar);
        }
        FPuntosCanjeados = q.FieldByName("tfide_puntos_canjeados").AsInteger();
        FTarifa = q.FieldByName("tarifa").AsString();
    }
    // This must stay last: it moves the cursor through the line's rows, and the fields above have
    // to be read from the first.
    LeerVariante(q, auxiliar, variantesActuales);
}

// Rebuilds the variant from the joined property rows, looks for one with the same values in the
// article, and selects that one or adds the rebuilt one. An article without properties returns
// early, before the cursor moves.
void TLineaAlmacen::LeerVariante(db::Query& q, db::Query& auxiliar, bool variantesActuales) {
    TArticulo& a = *FArticulo;
    a.CargarPropiedades(auxiliar);
    if (a.GetPropiedades().GetNumPropiedades() == 0) return;
    TConjuntoDesgloses& desgloses = a.GetDesgloses();
    // Loads the article's present variants to compare against. Without the flag the search covers
    // those the article object already holds.
    if (variantesActuales) desgloses.Cargar(auxiliar, false);
    // The property-value columns: DESGLOSE_, PROPIEDAD_, VALOR_ and VALOR_LIN
    // of the joined rows. NUM_LIN is read from the line's own table, which
    // the row lists first and which every row of the line shares.
    const int32_t numero = q.FieldByName("DESGLOSE_").AsInteger();
    // Number 0 alone does not mean that there is no variant, since variable values are stored with
    // 0. When the property is blank as well, the outer join found no value row and there is
    // nothing to rebuild.
    if (numero <= 0 && rtl::Trim(q.FieldByName("PROPIEDAD_").AsString()).empty()) return;

    // The variant as the line stored it: its own factors and extra tax.
    auto nueva = std::make_unique<TDesglose>();
    nueva->SetDesglose(numero);
    double valor = 0;
    // A line stored without its factor takes the variant's own.
    const db::Field* factorLinea = q.FindField("FACTORV");
    if (factorLinea && !factorLinea->IsNull()) nueva->SetFactor(factorLinea->AsFloat());
    else if (CamposBD::LeerReal(q, "FACTOR_DESG_V", valor)) nueva->SetFactor(valor);
    if (CamposBD::LeerReal(q, "FACTOR_DESG_C", valor)) nueva->SetFactorCompra(valor);
    if (CamposBD::LeerReal(q, "PORTASA_DESG", valor)) nueva->SetPorTasa(valor);
    if (CamposBD::LeerReal(q, "IMPTASA_DESG", valor)) nueva->SetImpTasa(valor);
    const int32_t linea = q.FieldByName("NUM_LIN").AsInteger();
    // Takes the rows up to the next line number or the end. In a query with several lines the rows
    // of one line must therefore be adjacent, or its values would be cut short.
    while (!q.Eof() && q.FieldByName("NUM_LIN").AsInteger() == linea) {
        auto propiedad = std::make_unique<TPropiedad>();
        propiedad->SetCodigo(q.FieldByName("PROPIEDAD_").AsString());
        const int indice = a.GetPropiedades().BuscarPropiedad(*propiedad);
        // A property the article still has lends its name and description. One it no longer has
        // keeps just the code from the row, and its value is added all the same.
        if (indice >= 0) {
            const TPropiedad& conocida = *a.GetPropiedades().GetPropiedad(indice);
            propiedad->SetNombre(conocida.GetNombre());
            propiedad->SetDescripcion(conocida.GetDescripcion());
            propiedad->SetValoresVariables(conocida.GetValoresVariables());
        }
        auto valor = std::make_unique<TValorPropiedad>();
        valor->SetValor(q.FieldByName("VALOR_").AsString());
        valor->SetDescripcion(q.FieldByName("VALOR_LIN").AsString());
        nueva->AgregarValor(std::move(valor), std::move(propiedad));
        q.Next();
    }
    TDesglose* encontrada = nullptr;
    // Values are compared by position, with surrounding blanks removed, and the first match ends
    // the search. Stored values "M" and "red" match a variant that begins with those two, in that
    // order.
    for (int i = 0; i < desgloses.GetNumDesgloses() && !encontrada; ++i) {
        TDesglose* d = desgloses.GetDesglose(i);
        // A variant with fewer values cannot match, and the comparison below would ask it for
        // positions it does not have.
        if (d->GetNumValores() < nueva->GetNumValores()) continue;
        bool igual = true;
        for (int j = 0; j < nueva->GetNumValores() && igual; ++j)
            igual = rtl::Trim(d->GetValor(j)->GetValor()) == rtl::Trim(nueva->GetValor(j)->GetValor());
        if (igual) encontrada = d;
    }
    if (encontrada) {
        encontrada->Seleccionado = true;
    } else {
        // A variant the article no longer lists still takes and gives back
        // its own stock rows when the line's stock moves.
        nueva->Seleccionado = true;
        // Marked as not new so that Insertar does not try to store it as a variant again when this
        // line is saved.
        nueva->SetNuevo(false);
        nueva->SetCargado(true);
        nueva->Articulo = &a;
        // The stock is read after the article pointer is set, and just for articles that affect
        // stock.
        if (a.GetAfectaStock()) nueva->CargarStock(auxiliar);
        desgloses.Agregar(std::move(nueva));
    }
    // The loop stopped on the first row of the next line. Going back one row lets a caller's own
    // Next land on that line and not skip it; at the end of the data there is nothing to give
    // back.
    if (!q.Eof()) q.Prior();
}

// Reads the detail row of the line. When there is none, the fields keep their values and are not
// cleared, which matters if the object is loaded more than once.
void TLineaAlmacen::LeerDatosFace(db::Query& q) {
    PrepararConsulta(q, {"SELECT * FROM FACE_AMP_LIN_FAC WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND "
                         "NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
    VincularClave(q);
    q.Open();
    if (!q.IsEmpty()) LeerFilaFace(q);
    q.Close();
}

void TLineaAlmacen::LeerFilaFace(db::Query& q) {
    FInfoAdicional = q.FieldByName("INFO_ADICIONAL").AsString();
    FRefContratoEmi = q.FieldByName("REF_CONTRATO_EMI").AsString();
    FFechaContratoEmi = q.FieldByName("FECHA_CONTRATO_EMI").AsDateTime();
    FRefOpeEmi = q.FieldByName("REF_OPE_EMI").AsString();
    FFechaOpeEmi = q.FieldByName("FECHA_OPE_EMI").AsDateTime();
    FRefContratoRec = q.FieldByName("REF_CONTRATO_REC").AsString();
    FFechaContratoRec = q.FieldByName("FECHA_CONTRATO_REC").AsDateTime();
    FRefOpeRec = q.FieldByName("REF_OPE_REC").AsString();
    FFechaOpeRec = q.FieldByName("FECHA_OPE_REC").AsDateTime();
    FRefExpediente = q.FieldByName("REF_EXPEDIENTE").AsString();
    FFechaExpediente = q.FieldByName("FECHA_EXPEDIENTE").AsDateTime();
    FNumLinPedido = q.FieldByName("num_lin_pedido").AsFloat();
    // A flag is true when its column holds something. The text is not examined, so a false flag
    // must be stored as NULL, as MarcaONula does.
    FIndicarSerNumAlb = !q.FieldByName("INDICAR_SERNUM_ALB").IsNull();
    FIndicarNumAlb = !q.FieldByName("INDICAR_NUM_ALB").IsNull();
    FIndicarRefAlb = !q.FieldByName("INDICAR_REF_ALB").IsNull();
    FPeriodIni = q.FieldByName("PERIOD_INI").AsDateTime();
    FPeriodFin = q.FieldByName("PERIOD_FIN").AsDateTime();
}

// The two arrays are matched by position, so a pair must be added to both at the same place and
// the count of 8 raised. FImporteDto is not among them; callers read it themselves.
void TLineaAlmacen::LeerDescuentos(db::Query& q) {
    double* campos[] = {&FDto, &FImpDto, &FDto2, &FImpDto2, &FDto3, &FImpDto3, &FDto4, &FImpDto4};
    const char* columnas[] = {"DTO", "IMPDTO", "DTO2", "IMPDTO2", "DTO3", "IMPDTO3", "DTO4", "IMPDTO4"};
    for (size_t i = 0; i < 8; ++i) *campos[i] = q.FieldByName(columnas[i]).AsFloat();
}

// Refreshes the discounts, their sum and the line total from the database and leaves the other
// fields alone. When no row is found, nothing changes and 0 is returned.
int TLineaAlmacen::CargarDescuentos(db::Query& q) {
    ComprobarDocumento();
    PrepararConsulta(q, {"SELECT DTO,DTO2,DTO3,DTO4, ", "IMPDTO,IMPDTO2,IMPDTO3,IMPDTO4,IMPORTEDTO, ", "IMPORTETOTAL ",
                         EsVenta() ? "FROM LINEASALIDA " : "FROM LINEAENTRADA ",
                         "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ ", "AND TIPO_=:TIPO_ AND NUM_LIN=:NUM_LIN"});
    VincularClave(q);
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0) {
        LeerDescuentos(q);
        FImporteDto = q.FieldByName("IMPORTEDTO").AsFloat();
        FImporteTotal = q.FieldByName("IMPORTETOTAL").AsFloat();
    }
    q.Close();
    return filas;
}

// Keeps the picture bytes of a row already fetched, undecoded, so that CargarImagen can use them
// later without a query. The row's key is kept with them because the line may afterwards be moved
// or renumbered.
void TLineaAlmacen::GuardarImagenLeida(db::Query& q) {
    FImagenLeida = {};
    const db::Field* f = q.FindField("LSIMG");
    // For a purchase, or a query without the picture column, the record stays empty and
    // CargarImagen goes to the database.
    if (!f || !EsVenta()) return;
    FImagenLeida.leida = true;
    // A NULL is remembered too: knowing that the row has no picture also saves the query.
    FImagenLeida.nula = f->IsNull();
    if (!FImagenLeida.nula) FImagenLeida.datos = f->AsString();
    FImagenLeida.tipo = TipoDocumento();
    FImagenLeida.serie = SerieDocumento();
    FImagenLeida.numero = NumeroDocumento();
    FImagenLeida.linea = q.FieldByName("NUM_LIN").AsInteger();
}

// The kept picture counts as long as the line still has the key it was read under; a change of
// document or line number makes it unusable.
bool TLineaAlmacen::ImagenLeidaVale() const {
    return FImagenLeida.leida && EsVenta() && FImagenLeida.tipo == TipoDocumento() &&
           FImagenLeida.serie == SerieDocumento() && FImagenLeida.numero == NumeroDocumento() &&
           FImagenLeida.linea == FNumLin;
}

void TLineaAlmacen::AplicarImagen(const std::string& datos) {
    std::istringstream flujo(datos);
    std::unique_ptr<rtl::Picture> imagen = Ucustomgraphutilscpp::CargarImagen(flujo);
    *FImagen = *imagen;
}

// Gives the line its picture, from the kept bytes if they still apply and otherwise from the
// database. The first case returns 1, as if one row had been read. A NULL picture leaves FImagen
// as it was in both cases.
int TLineaAlmacen::CargarImagen(db::Query& q) {
    ComprobarDocumento();
    if (ImagenLeidaVale()) {
        if (!FImagenLeida.nula) AplicarImagen(FImagenLeida.datos);
        return 1;
    }
    PrepararConsulta(q, {EsVenta() ? "SELECT LSIMG FROM LINEASALIDA L" : "SELECT LSIMG FROM LINEAENTRADA L",
                         "WHERE L.NUMERO_=:NUMERO_ AND L.SERIE_=:SERIE_ ", "AND L.TIPO_=:TIPO_ AND L.NUM_LIN=:NUM_LIN"});
    VincularClave(q);
    q.Open();
    const int filas = q.RecordCount();
    if (filas > 0 && !q.FieldByName("LSIMG").IsNull()) AplicarImagen(q.FieldByName("LSIMG").AsString());
    q.Close();
    return filas;
}

// ---------------------------------------------------------------- links and quantities

void TLineaAlmacen::InsertarReferencia(db::Statement& s, TLineaAlmacen* linea, TLineaAlmacen* otra) {
    // Records that linea refers to otra: linea's side chooses the table, its key goes in the plain
    // columns and otra's in those ending in _REF. ES and ES_REF hold the sides, since a sales and
    // a purchase document may share the same numbers. The statement is closed even when nothing is
    // written.
    s.Close();
    // A line of no document has no key to point at or from.
    if (!linea || !otra) return;
    if (!(linea->EsVenta() || linea->EsCompra()) || !(otra->EsVenta() || otra->EsCompra())) return;
    Preparar(s, linea->EsVenta() ? "INSERT INTO REFERENCIASSALIDA (" : "INSERT INTO REFERENCIASENTRADA (");
    s.SQL().Add("TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, ");
    s.SQL().Add("TIPO_, SERIE_, NUMERO_, NUM_LIN, ");
    s.SQL().Add("ES, ES_REF) VALUES (:TIPO_REF, :SERIE_REF, :NUMERO_REF, :NUM_LIN_REF, ");
    s.SQL().Add(":TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, :ES, :ES_REF)");
    s.ParamByName("TIPO_REF").SetInteger(otra->TipoDocumento());
    s.ParamByName("SERIE_REF").SetInteger(otra->SerieDocumento());
    s.ParamByName("NUMERO_REF").SetInteger(otra->NumeroDocumento());
    s.ParamByName("NUM_LIN_REF").SetInteger(otra->GetNumLin());
    linea->VincularClave(s);
    s.ParamByName("ES").SetString(linea->EsVenta() ? "S" : "E");
    s.ParamByName("ES_REF").SetString(otra->EsVenta() ? "S" : "E");
    Ejecutar(s);
    // Noted after the insert has run, so a link whose statement throws is not listed.
    // OrigenesEscritos reads these notes, and both ends are kept as plain keys, not as pointers to
    // lines.
    linea->FEnlacesEscritos.push_back(
        {{linea->EsVenta(), linea->TipoDocumento(), linea->SerieDocumento(), linea->NumeroDocumento()},
         linea->GetNumLin(),
         {otra->EsVenta() ? "S" : "E", otra->TipoDocumento(), otra->SerieDocumento(), otra->NumeroDocumento(),
          otra->GetNumLin()}});
}

// From the links this line wrote, picks those written under document d and number numLin whose
// other end has a lower kind than d. For kind 10, a link to kind 10 or above is left out. The set
// returns a repeated link once.
std::set<Usentencias::TOrigenLinea> TLineaAlmacen::OrigenesEscritos(const Usentencias::TLineasDocumento& d,
                                                                    int32_t numLin) const {
    std::set<Usentencias::TOrigenLinea> origenes;
    for (const TEnlaceEscrito& e : FEnlacesEscritos)
        if (e.documento.venta == d.venta && e.documento.tipo == d.tipo && e.documento.serie == d.serie &&
            e.documento.numero == d.numero && e.numLin == numLin && std::get<1>(e.otra) < d.tipo)
            origenes.insert(e.otra);
    return origenes;
}

// Adds to a stored quantity without loading the line; a negative amount takes away. The column
// name becomes part of the statement's text and also names the parameter, so it must be a plain
// column name. The object's own field is not changed.
int TLineaAlmacen::IncrementarColumna(db::Statement& s, const std::string& columna, double cantidad) {
    ComprobarDocumento();
    Preparar(s, EsVenta() ? "UPDATE LINEASALIDA SET " : "UPDATE LINEAENTRADA SET ");
    // The database does the sum on its current value: a stored 4 with -1 becomes 3, even if this
    // object was loaded when the column still held 2.
    s.SQL().Add(columna + "=" + columna + "+:" + columna);
    s.SQL().Add("WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ");
    s.SQL().Add("AND NUM_LIN=:NUM_LIN");
    VincularClave(s);
    s.ParamByName(columna).SetFloat(cantidad);
    return Ejecutar(s);
}

int TLineaAlmacen::IncrementarCantServida(db::Statement& s, double cantidad) {
    return IncrementarColumna(s, "CANT_SERVIDA", cantidad);
}

int TLineaAlmacen::IncrementarCantPedida(db::Statement& s, double cantidad) {
    return IncrementarColumna(s, "CANT_PEDIDA", cantidad);
}

// Sets the purchased quantity instead of adding to it, in the field as well as in the row.
// FComprado is written as it stands, so the caller has to update it first. Purchase lines return
// 0.
int TLineaAlmacen::ActualizarCantComprada(db::Statement& s, double cantidad) {
    if (!EsVenta()) return 0;
    FCantComprada = cantidad;
    Preparar(s, "UPDATE LINEASALIDA SET ");
    s.SQL().Add("CANT_COMPRADA=:CANT_COMPRADA, COMPRADO=:COMPRADO");
    s.SQL().Add("WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ");
    s.SQL().Add("AND NUM_LIN=:NUM_LIN");
    VincularClave(s);
    s.ParamByName("CANT_COMPRADA").SetFloat(FCantComprada);
    s.ParamByName("COMPRADO").SetInteger(FComprado);
    return Ejecutar(s);
}

int TLineaAlmacen::ActualizarRapel(db::Statement& s) {
    if (!EsVenta()) return 0;
    Preparar(s, "UPDATE LINEASALIDA SET RAPEL_GENERADO=:RAPEL_GENERADO, RAPEL_CODIGO=:RAPEL_CODIGO WHERE "
                "TIPO_=:TIPO_ AND NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND NUM_LIN=:NUM_LIN");
    VincularClave(s);
    s.ParamByName("RAPEL_GENERADO").SetFloat(FRapelGenerado);
    // A code of 0 or less stands for none and is stored as NULL.
    if (FRapelCodigo <= 0) s.ParamByName("RAPEL_CODIGO").SetNull();
    else s.ParamByName("RAPEL_CODIGO").SetInteger(FRapelCodigo);
    return Ejecutar(s);
}

// ---------------------------------------------------------------- linked lines

namespace {

// The document object of a linked line of the given kind and side; null for
// kinds that name no document.
void CrearDocumentoEnlazado(TLineaAlmacen& l, int32_t tipo, bool venta, int32_t serie, int32_t numero,
                            std::unique_ptr<TSalidaAlmacen>& salida, std::unique_ptr<TEntradaAlmacen>& entrada) {
    // Other kinds return before touching anything, so the line keeps the document pointers it came
    // with and the owners stay as they were.
    if (tipo != TSalidaAlmacen::TipoPresupuesto && tipo != TSalidaAlmacen::TipoPedido &&
        tipo != TSalidaAlmacen::TipoAlbaran)
        return;
    if (venta) {
        // A sales line gets the concrete class for its kind, with series and number set but
        // nothing loaded from the database.
        if (tipo == TSalidaAlmacen::TipoPresupuesto) salida = std::make_unique<TPresupuesto>();
        else if (tipo == TSalidaAlmacen::TipoPedido) salida = std::make_unique<TPedidoCliente>();
        else salida = std::make_unique<TAlbaranVenta>();
        salida->GetSerie().SetCodigo(serie);
        salida->SetNumero(numero);
        // The line sees the document through a plain pointer while salida owns it, so the owner
        // has to live as long as the line. The other pointer is cleared to leave the line on one
        // side.
        l.DocumentoSalida = salida.get();
        l.DocumentoEntrada = nullptr;
    } else {
        // The purchase documents are seen through their warehouse owner:
        // kind, series and number.
        entrada = std::make_unique<TEntradaAlmacen>();
        entrada->SetTipo(tipo);
        entrada->GetSerie().SetCodigo(serie);
        entrada->SetNumero(numero);
        l.DocumentoEntrada = entrada.get();
        l.DocumentoSalida = nullptr;
    }
}

}  // namespace

int TLineaAlmacen::LimpiarReferencias() {
    const int n = static_cast<int>(FReferencias.size());
    FReferencias.clear();
    return n;
}

// Loads the lines that refer to this one, from both sides: this line's key is matched against the
// _REF columns of the two reference tables. The lines loaded before are dropped first. They come
// back with article, concept and quantities, not as full lines.
int TLineaAlmacen::CargarReferencias(db::Query& q) {
    ComprobarDocumento();
    LimpiarReferencias();
    const bool venta = EsVenta();
    const std::string ventas = "SELECT R.ES, R.TIPO_, R.SERIE_, R.NUMERO_, R.NUM_LIN, L.ARTICULO_, L.CONCEPTO, "
                               "L.CANTIDAD, L.CANT_SERVIDA FROM REFERENCIASSALIDA R "
                               "JOIN LINEASALIDA L ON L.TIPO_=R.TIPO_ AND L.SERIE_=R.SERIE_ AND L.NUMERO_=R.NUMERO_ "
                               "AND L.NUM_LIN=R.NUM_LIN ";
    const std::string compras = "SELECT R.ES, R.TIPO_, R.SERIE_, R.NUMERO_, R.NUM_LIN, L.ARTICULO_, L.CONCEPTO, "
                                "L.CANTIDAD, L.CANT_SERVIDA FROM REFERENCIASENTRADA R "
                                "JOIN LINEAENTRADA L ON L.TIPO_=R.TIPO_ AND L.SERIE_=R.SERIE_ AND L.NUMERO_=R.NUMERO_ "
                                "AND L.NUM_LIN=R.NUM_LIN ";
    const std::string lado = venta ? "'S'" : "'E'";
    const std::string donde =
        "AND TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ AND NUM_LIN_REF=:NUM_LIN";
    // ES_REF must be this line's side in both halves, as documents of the two sides can share
    // kind, series and number. The half for the line's own side comes first.
    const std::string propia = venta ? ventas + "WHERE ES='S' AND ES_REF=" + lado : compras + "WHERE ES='E' AND ES_REF=" + lado;
    const std::string otra = venta ? compras + "WHERE ES='E' AND ES_REF=" + lado : ventas + "WHERE ES='S' AND ES_REF=" + lado;
    // Both halves use the same parameter names, so one binding by name covers them. Column 5 is
    // the line number, and sorting by it mixes the rows of the two halves.
    PrepararConsulta(q, {propia, donde, "UNION ALL", otra, donde, "ORDER BY 5"});
    VincularClave(q);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        auto l = std::make_unique<TLineaAlmacen>();
        // Points at the linked line read last and does not own it. Moving the pointer into
        // FReferencias below does not change the object's address.
        LineaEnlazada = l.get();
        const int32_t tipo = q.FieldByName("TIPO_").AsInteger();
        // Quotes and delivery notes are always of this line's side; an
        // order follows the row's side.
        const bool ventaEnlazada = tipo == TSalidaAlmacen::TipoPedido ? q.FieldByName("ES").AsString() == "S" : venta;
        if (tipo > 0)
            CrearDocumentoEnlazado(*l, tipo, ventaEnlazada, q.FieldByName("SERIE_").AsInteger(),
                                   q.FieldByName("NUMERO_").AsInteger(), l->FDocumentoSalidaPropio,
                                   l->FDocumentoEntradaPropio);
        // A row whose kind names no document yields an empty line. It is still added and counted,
        // so users of the list must check for a document.
        if (l->DocumentoSalida || l->DocumentoEntrada) {
            l->SetNumLin(q.FieldByName("NUM_LIN").AsInteger());
            l->GetArticulo().SetCodigo(q.FieldByName("ARTICULO_").AsString());
            l->SetConcepto(q.FieldByName("CONCEPTO").AsString());
            l->SetCantidad(q.FieldByName("CANTIDAD").AsFloat());
            l->SetCantServida(q.FieldByName("CANT_SERVIDA").AsFloat());
        }
        FReferencias.push_back(std::move(l));
    }
    q.Close();
    return static_cast<int>(FReferencias.size());
}

// Writes this line's links anew: its old rows are deleted and one is inserted per linked line,
// with this line as the referring end.
void TLineaAlmacen::GuardarReferencias(db::Statement& s) {
    // An empty list writes nothing and also deletes nothing, so rows already stored stay. Clearing
    // the list in memory does not remove links from the database.
    if (FReferencias.empty()) return;
    ComprobarDocumento();
    Usentencias::Preparar(s, {EsVenta() ? "DELETE FROM REFERENCIASSALIDA " : "DELETE FROM REFERENCIASENTRADA ",
                         "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN"});
    VincularClave(s);
    Ejecutar(s);
    for (auto& r : FReferencias) {
        LineaEnlazada = r.get();
        InsertarReferencia(s, this, r.get());
    }
    s.Close();
}

// Replaces the linked lines by copies of those that are on the same side as the source line. Links
// to the other side are left out, and so is a linked line without a document.
void TLineaAlmacen::CopiarReferencias(const TLineaAlmacen& o) {
    FReferencias.clear();
    const bool venta = o.DocumentoSalida != nullptr;
    for (const auto& r : o.FReferencias) {
        const bool tieneDocumento = venta ? r->DocumentoSalida != nullptr : r->DocumentoEntrada != nullptr;
        if (!tieneDocumento) continue;
        auto copia = std::make_unique<TLineaAlmacen>();
        // Asignar copies the linked line's own links too, so the copy goes as deep as the source
        // does.
        copia->Asignar(*r);
        const int32_t tipo = r->TipoDocumento();
        // After Asignar the copy still points at the original's document. Giving it one of its own
        // lets it outlive the source line, which would otherwise leave a dangling pointer when
        // destroyed.
        CrearDocumentoEnlazado(*copia, tipo, venta, r->SerieDocumento(), r->NumeroDocumento(),
                               copia->FDocumentoSalidaPropio, copia->FDocumentoEntradaPropio);
        FReferencias.push_back(std::move(copia));
    }
}
