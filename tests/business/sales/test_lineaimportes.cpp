// Amounts of the point-of-sale line and of the warehouse line, the rounding
// they use, and the thread's rounding direction around them.
#include <gtest/gtest.h>

#include <cfenv>

#include "business/catalogue/Tasa.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/purchases/EntradaAlmacen.h"
#include "business/sales/DocumentoVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/SalidaAlmacen.h"
#include "business/sales/Uimportes.h"
#include "tests/business/sales/VentasPrueba.h"

using ventasprueba::AgregarVariante;
using ventasprueba::ContextoVentas;

namespace {

// Absolute tolerance for amounts that pass through binary fractions. It is far below a hundredth,
// so an unrounded 1.7955 still fails where 1.80 is expected.
constexpr double kEps = 1e-9;

using TTicketPrueba = ventasprueba::TTicketVacio;

}  // namespace

// ---------------------------------------------------------------- rounding

TEST(RedondeoSimple, HalfAwayFromZeroInEveryDirection) {
    // The two halves tell the rule apart: 2.5 and -2.5 at 0 decimals must give 3 and -3, where
    // rounding half to even would give 2 and -2. The values around 100 check that a remainder of
    // 0.004 is dropped on either side of zero.
    struct Caso {
        double valor;
        int decimales;
        double esperado;
    } casos[] = {
        {1.7955, 2, 1.80}, {0.666, 2, 0.67},     {100.004, 2, 100.00}, {100.01, 2, 100.01},
        {-100.004, 2, -100.00}, {2.5, 0, 3},    {-2.5, 0, -3},        {0.0, 2, 0.0},
        {51.27435, 2, 51.27}, {12.3456, 3, 12.346},
    };
    // A result that followed the thread's direction would differ between passes: under FE_UPWARD,
    // 100.004 would become 100.01 instead of 100.00.
    for (int direccion : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
        std::fesetround(direccion);
        for (const Caso& c : casos)
            EXPECT_NEAR(Uimportes::RedondeoSimple(c.valor, c.decimales), c.esperado, kEps)
                << c.valor << " to " << c.decimales << " in direction " << direccion;
    }
    // The direction belongs to the thread, not to this test, so without this line later tests
    // would run with FE_DOWNWARD, the last one set.
    std::fesetround(FE_TONEAREST);
}

// ---------------------------------------------------------------- point of sale

namespace {

// A point-of-sale line tied to a ticket by a raw pointer. The ticket is declared first so that it
// outlives the line, and a copy of this struct would still point at the original's ticket. The
// article needs a code, because CalcularImportes leaves a line without one as it is.
struct LineaTPV {
    TTicketPrueba ticket;
    TLineaVenta linea;
    LineaTPV() {
        linea.GetArticulo().SetCodigo("A1");
        linea.GetArticulo().Iva->SetIva(21);
        linea.GetArticulo().Iva->SetRecargo(5.2);
        linea.Documento = &ticket;
    }
};

}  // namespace

TEST(LineaVentaImportes, PointOfSaleAmounts) {
    // Base is units times price less units times the unit discount: 2 x 6 = 12 units, 18 - 1.2 =
    // 16.8, and 21% of that is 3.528. With formula "2" the gross doubles to 36 and the base is
    // 34.8. When the article is not sold by boxes the factor is ignored: 2 units, 3 - 0.2 = 2.8.
    struct Caso {
        const char* nombre;
        bool porCajas;
        const char* formula;
        bool exento, recargo;
        double base, dto, iva, importeIva, recargoPct, importeRecargo;
    } casos[] = {
        // 2 boxes of a variant with factor 6: 12 units at 1.5 less 12 x 0.1
        {"boxes", true, "", false, false, 16.8, 1.2, 21, 3.528, 0, 0},
        // the stock formula multiplies the price, not the discount
        {"formula", true, "2", false, false, 34.8, 1.2, 21, 34.8 * 0.21, 0, 0},
        {"exempt", true, "", true, false, 16.8, 1.2, 0, 0, 0, 0},
        {"surcharge", true, "", false, true, 16.8, 1.2, 21, 3.528, 5.2, 16.8 * 5.2 / 100},
        {"units", false, "", false, false, 2 * 1.5 - 2 * 0.1, 0.2, 21, 2.8 * 0.21, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        LineaTPV t;
        t.linea.GetArticulo().Magnitud->SetPorCajas(c.porCajas);
        t.linea.GetArticulo().SetFormulaStock(c.formula);
        // The factor of 6 goes on the variant, not on the article, so the box cases also check
        // that the line takes it from there.
        AgregarVariante(t.linea.GetArticulo(), 1, {{"TALLA", "M", "M"}}, true).SetFactor(6);
        t.ticket.GetCliente().SetExentoIva(c.exento);
        t.ticket.GetCliente().SetConRecargo(c.recargo);
        t.linea.SetCantidad(2);
        t.linea.SetPrecio(1.5);
        // An amount per unit, not per line: over 12 units, 0.1 becomes the 1.2 that GetImporteDto
        // returns.
        t.linea.SetImpDto(0.1);
        t.linea.CalcularImportes();
        EXPECT_NEAR(t.linea.GetBase(), c.base, kEps);
        // The line's total leaves out VAT and surcharge, so it equals the base even in the
        // surcharge case, where 3.528 and 0.8736 are computed beside it.
        EXPECT_NEAR(t.linea.GetImporteTotal(), c.base, kEps);
        EXPECT_NEAR(t.linea.GetImporteDto(), c.dto, kEps);
        EXPECT_NEAR(t.linea.GetIva(), c.iva, kEps);
        EXPECT_NEAR(t.linea.GetImporteIva(), c.importeIva, kEps);
        EXPECT_NEAR(t.linea.GetRecargo(), c.recargoPct, kEps);
        EXPECT_NEAR(t.linea.GetImporteRecargo(), c.importeRecargo, kEps);
    }
}

// Covers the two partial results of CalcularImportes. Without a document it still works out the
// base, 2 x 10 = 20, but charges no VAT although the article carries 21%. Without an article code
// it changes neither base nor VAT rate.
TEST(LineaVentaImportes, WithoutDocumentOrArticle) {
    LineaTPV t;
    t.linea.Documento = nullptr;
    t.linea.SetCantidad(2);
    t.linea.SetPrecio(10);
    // 99 is a marker that 2 x 10 cannot produce: finding it afterwards shows that the total is not
    // written when there is no document.
    t.linea.SetImporteTotal(99);
    t.linea.CalcularImportes();
    EXPECT_DOUBLE_EQ(t.linea.GetBase(), 20);
    EXPECT_DOUBLE_EQ(t.linea.GetImporteIva(), 0);
    EXPECT_DOUBLE_EQ(t.linea.GetImporteTotal(), 99);

    LineaTPV s;
    s.linea.GetArticulo().SetCodigo("");
    // Base 7 and rate 4 disagree on purpose with the price of 10 and the article's 21%, so any
    // recalculation would show.
    s.linea.SetBase(7);
    s.linea.SetIva(4);
    s.linea.SetPrecio(10);
    s.linea.SetCantidad(1);
    s.linea.CalcularImportes();
    EXPECT_DOUBLE_EQ(s.linea.GetBase(), 7);
    EXPECT_DOUBLE_EQ(s.linea.GetIva(), 4);
}

TEST(LineaVentaImportes, KitchenUnitsAndCommission) {
    TLineaVenta l;
    EXPECT_EQ(l.GetNumLin(), -1);
    EXPECT_EQ(l.GetCantidad(), 0);
    l.SetCantidad(3);
    l.SetComandaImpresa(true);
    // Marking the line as printed takes its current quantity as the kitchen units, and unmarking
    // it sets them back to 0.
    EXPECT_EQ(l.GetUdsComanda(), 3);
    l.SetComandaImpresa(false);
    EXPECT_EQ(l.GetUdsComanda(), 0);
    l.SetBase(200);
    l.SetPorComi(2.5);
    // 2.5% of the base of 200. The call returns the commission and also stores it, which the next
    // check reads.
    EXPECT_DOUBLE_EQ(l.CalcularComision(), 5);
    EXPECT_DOUBLE_EQ(l.GetComision(), 5);
}

// ---------------------------------------------------------------- warehouse line

namespace {

// A warehouse line inside its document. The document is handed ownership of the line and linea
// only borrows it, so the pointer is good only while doc holds that line, and a copy of this
// struct would point into the original. The kind passed as tipo decides which quantity is billed.
struct LineaDoc {
    TSalidaAlmacen doc;
    TLineaAlmacen* linea;
    explicit LineaDoc(int tipo, double iva = 21) {
        doc.SetTipo(tipo);
        linea = &doc.AgregarLinea(std::make_unique<TLineaAlmacen>());
        linea->GetArticulo().SetCodigo("A1");
        linea->GetArticulo().Iva->SetIva(iva);
        linea->GetArticulo().Iva->SetRecargo(5.2);
    }
};

}  // namespace

TEST(LineaAlmacenImportes, QuantityBasisDiscountsAndBoxes) {
    ContextoVentas contexto;
    // Kind 10 bills the served quantity and kind 9 the ordered one, each falling back to the
    // line's quantity when it is 0; kind 8 ignores both. The second discount applies to what the
    // first leaves: 4 x 2.5 = 10, less 1, less 5% of 9 = 0.45, base 8.55. With 3 served, 7.5 -
    // 1.45 = 6.05.
    struct Caso {
        const char* nombre;
        int tipo;
        double cantidad, servida, pedida, precio, dto, dto2;
        bool cajas;
        double factor;
        double impDto, impDto2, importeDto, base, cajasEsperadas;
    } casos[] = {
        {"note, nothing served", 10, 4, 0, 0, 2.5, 10, 5, false, 0, 1, 0.45, 1.45, 8.55, 0},
        // billed on the served 3, discounted on the 4 of the line
        {"note, 3 served", 10, 4, 3, 0, 2.5, 10, 5, false, 0, 1, 0.45, 1.45, 6.05, 0},
        {"order, 3 ordered", 9, 5, 0, 3, 10, 10, 0, false, 0, 5, 0, 5, 25, 0},
        {"quote", 8, 2, 5, 5, 10, 0, 0, false, 0, 0, 0, 0, 20, 0},
        {"boxes of 12", 10, 2, 0, 0, 1.5, 0, 0, true, 12, 0, 0, 0, 36, 2},
        {"quantity 0", 10, 0, 0, 0, 10, 10, 0, false, 0, 0, 0, 0, 0, 0},
        // an unknown kind bills nothing and so discounts nothing: 0, not -2
        {"unknown kind", 7, 2, 0, 0, 10, 10, 0, false, 0, 0, 0, 0, 0, 0},
        // a box factor of 0 counts no boxes and divides by nothing
        {"box factor 0", 10, 2, 0, 0, 1.5, 10, 0, true, 0, 0, 0, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        LineaDoc t(c.tipo);
        TLineaAlmacen& l = *t.linea;
        l.GetArticulo().Magnitud->SetPorCajas(c.cajas);
        // Here the factor comes from the article itself, as the line has no variant: 2 boxes of 12
        // at 1.5 make 36.
        l.GetArticulo().SetFactor(c.factor);
        l.SetCantidad(c.cantidad);
        l.SetCantServida(c.servida);
        l.SetCantPedida(c.pedida);
        l.SetPrecio(c.precio);
        l.SetDto(c.dto);
        l.SetDto2(c.dto2);
        l.CalcularImportes();
        EXPECT_NEAR(l.GetImpDto(), c.impDto, kEps);
        EXPECT_NEAR(l.GetImpDto2(), c.impDto2, kEps);
        EXPECT_NEAR(l.GetImporteDto(), c.importeDto, kEps);
        EXPECT_NEAR(l.GetBase(), c.base, kEps);
        EXPECT_NEAR(l.GetCajas(), c.cajasEsperadas, kEps);
        EXPECT_GE(l.GetBase(), 0);
    }
}

TEST(LineaAlmacenImportes, BoxesCountUnitsOnlyWithADocument) {
    LineaDoc t(10);
    TLineaAlmacen& l = *t.linea;
    l.GetArticulo().Magnitud->SetPorCajas(true);
    l.GetArticulo().SetFactor(12);
    l.SetCantidad(2);
    EXPECT_DOUBLE_EQ(l.CantidadUnidades(), 24);
    // A loose line, with neither a sales nor a purchase document: the factor of 12 is not applied,
    // and both calls give back the plain quantity.
    TLineaAlmacen suelta;
    suelta.GetArticulo().Magnitud->SetPorCajas(true);
    suelta.GetArticulo().SetFactor(12);
    suelta.SetCantidad(2);
    EXPECT_DOUBLE_EQ(suelta.CantidadUnidades(), 2);
    EXPECT_DOUBLE_EQ(suelta.CalcularCajas(), 2);
}

TEST(LineaAlmacenImportes, RoundedSalesLineTaxesAndWithholding) {
    // The context is not passed to the line, so it can act only through shared state and must
    // exist before the amounts are calculated. The base is 10 - 1 - 0.45 = 8.55, and 21% of it
    // gives the 1.7955 that is rounded.
    ContextoVentas contexto(2, true, false, 2);
    LineaDoc t(10);
    TLineaAlmacen& l = *t.linea;
    l.SetCantidad(4);
    l.SetPrecio(2.5);
    l.SetDto(10);
    l.SetDto2(5);
    l.CalcularImportes();
    EXPECT_NEAR(l.GetImporteIva(), 1.80, kEps);  // 1.7955 before rounding
    EXPECT_NEAR(l.GetImporteTotal(), 8.55, kEps);

    ContextoVentas sinRedondeo;
    LineaDoc r(8);
    // With this series option the withholding is taken on base plus VAT: 15% of 121 = 18.15. The
    // total is still the base less the withholding, 100 - 18.15 = 81.85, with no VAT in it.
    r.doc.GetSerie().SetLogico("RETSOBRETOTAL", true);
    r.linea->SetCantidad(1);
    r.linea->SetPrecio(100);
    r.linea->SetPorRetencion(15);
    r.linea->CalcularImportes();
    EXPECT_NEAR(r.linea->GetImporteIva(), 21, kEps);
    EXPECT_NEAR(r.linea->GetImpRetencion(), 18.15, kEps);
    EXPECT_NEAR(r.linea->GetImporteTotal(), 81.85, kEps);
    r.doc.GetSerie().SetLogico("RETSOBRETOTAL", false);
    // The same line calculated again follows the changed option, so it must be read on each
    // calculation: 15% of 100 alone.
    r.linea->CalcularImportes();
    EXPECT_NEAR(r.linea->GetImpRetencion(), 15, kEps);
}

TEST(LineaAlmacenImportes, CustomerTaxRegimes) {
    ContextoVentas contexto;
    // The customer's regime overrides the rates of the article and of the special tax alike:
    // exemption clears them all, even with the surcharge flag set, and a customer without
    // surcharge loses the 5.2. On the special tax of 10, the rates give 2.1 and 0.52.
    struct Caso {
        const char* nombre;
        bool exento, recargo;
        double iva, rec, ivaTasas, recTasas, importeIva, importeRecargo, impIvaTasas, impRecTasas;
    } casos[] = {
        {"plain", false, false, 21, 0, 21, 0, 21, 0, 2.1, 0},
        {"surcharge", false, true, 21, 5.2, 21, 5.2, 21, 5.2, 2.1, 0.52},
        {"exempt", true, true, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        LineaDoc t(8);
        TLineaAlmacen& l = *t.linea;
        t.doc.GetCliente().SetExentoIva(c.exento);
        t.doc.GetCliente().SetConRecargo(c.recargo);
        l.SetCantidad(1);
        l.SetPrecio(100);
        l.SetImporteTasas(10);
        // Both special-tax rates are set in every case, so the zeros expected for some customers
        // show that CalcularImportes clears them.
        l.SetIvaTasas(21);
        l.SetRecargoTasas(5.2);
        l.CalcularImportes();
        EXPECT_NEAR(l.GetIva(), c.iva, kEps);
        EXPECT_NEAR(l.GetRecargo(), c.rec, kEps);
        EXPECT_NEAR(l.GetIvaTasas(), c.ivaTasas, kEps);
        EXPECT_NEAR(l.GetRecargoTasas(), c.recTasas, kEps);
        EXPECT_NEAR(l.GetImporteIva(), c.importeIva, kEps);
        EXPECT_NEAR(l.GetImporteRecargo(), c.importeRecargo, kEps);
        EXPECT_NEAR(l.GetImpIvaTasas(), c.impIvaTasas, kEps);
        EXPECT_NEAR(l.GetImpRecargoTasas(), c.impRecTasas, kEps);
        EXPECT_NEAR(l.GetImporteTotal(), 110, kEps);  // the special tax is added, its VAT is not
    }
}

TEST(LineaAlmacenImportes, PurchaseLineWithholding) {
    // Kind 5 with operation 02 withholds on base plus VAT, 12% of 110 = 13.2; the other cases
    // withhold on the base, 12. Kind 5 leaves the total at 100, while the other kind subtracts the
    // withholding: 88.
    struct Caso {
        const char* nombre;
        int tipoRetencion;
        const char* tipoOper;
        double retencion, total;
    } casos[] = {
        {"kind 5, operation 02", 5, "02", 13.2, 100},
        {"kind 5, operation 01", 5, "01", 12, 100},
        {"other kind", 1, "02", 12, 88},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ContextoVentas contexto(2, true);  // purchase lines are never rounded
        TEntradaAlmacen doc;
        doc.SetTipo(10);
        doc.GetProveedor().SetTipoRetencion(c.tipoRetencion);
        doc.GetProveedor().SetTipoOper(c.tipoOper);
        TLineaAlmacen l;
        // Linking the line through DocumentoEntrada makes it a purchase line, taxed at the
        // article's purchase VAT of 10%. The document is declared first so that it outlives the
        // line pointing at it.
        l.DocumentoEntrada = &doc;
        l.GetArticulo().SetCodigo("A1");
        l.GetArticulo().GetIvaCompra().SetIva(10);
        l.SetCantidad(1);
        l.SetPrecio(100);
        l.SetPorRetencion(12);
        // A purchase line carries no special tax: the calculation resets this 5 to 0 and adds none
        // of it to the total.
        l.SetImporteTasas(5);
        l.CalcularImportes();
        EXPECT_NEAR(l.GetImporteIva(), 10, kEps);
        EXPECT_NEAR(l.GetImpRetencion(), c.retencion, kEps);
        EXPECT_NEAR(l.GetImporteTotal(), c.total, kEps);
        EXPECT_EQ(l.GetImporteTasas(), 0);
    }
}

TEST(LineaAlmacenImportes, TheThreadsRoundingDirectionIsUnchanged) {
    ContextoVentas contexto(2, true);
    // FE_TOWARDZERO is the telling case: code that simply set FE_TONEAREST on its way out, instead
    // of the direction it found, would pass the first round and fail this one.
    for (int encontrado : {FE_TONEAREST, FE_TOWARDZERO}) {
        std::fesetround(encontrado);
        for (double cantidad : {-2.0, 0.0, 3.0}) {
            LineaDoc t(8);
            t.linea->SetCantidad(cantidad);
            t.linea->SetPrecio(1.1);
            t.linea->CalcularImportes();
            EXPECT_EQ(std::fegetround(), encontrado) << cantidad;
        }
    }
    std::fesetround(FE_TONEAREST);
}

TEST(LineaAlmacenImportes, AplicarTasa) {
    // An included tax is taken out of PrecioConTasa, 11 / 1.10 = 10 or 11 - 0.5 = 10.5, and keeps
    // the article's VAT of 21. With neither percentage nor amount the price of 7 stays. A tax that
    // is not included leaves the price alone and brings its own VAT of 4.
    struct Caso {
        const char* nombre;
        bool incluida;
        double porcentaje, importe, precioEsperado, ivaTasas;
    } casos[] = {
        {"included percentage", true, 10, 0, 10, 21},
        {"included amount", true, 0, 0.5, 10.5, 21},
        {"included, nothing", true, 0, 0, 7, 21},
        {"not included", false, 10, 0, 7, 4},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        LineaDoc t(9);
        TLineaAlmacen& l = *t.linea;
        auto tasa = std::make_unique<TTasa>();
        tasa->SetCodigo(3);
        tasa->SetNombre("Tasa envases");
        tasa->SetTasaIncluida(c.incluida);
        tasa->GetIvaVenta().SetIva(4);
        // Ownership passes to the article here, so the tax has to be filled in before this line;
        // tasa is null afterwards.
        l.GetArticulo().SetTasa(std::move(tasa));
        l.GetArticulo().SetPorTasa(c.porcentaje);
        l.GetArticulo().SetImpTasa(c.importe);
        l.PrecioConTasa = 11;
        l.SetPrecio(7);
        l.AplicarTasa();
        EXPECT_NEAR(l.GetPrecio(), c.precioEsperado, kEps);
        ASSERT_NE(l.Tasa, nullptr);
        EXPECT_EQ(l.Tasa->GetCodigo(), 3);
        EXPECT_EQ(l.GetDescripcionTasa(), "Tasa envases");
        EXPECT_DOUBLE_EQ(l.GetIvaTasas(), c.ivaTasas);
    }

    // An article without a tax clears what an earlier one left on the line, namely its link,
    // description and percentage, but the amount of 8 stays.
    LineaDoc sin(9);
    sin.linea->SetDescripcionTasa("vieja");
    sin.linea->SetPorcentajeTasa(3);
    sin.linea->SetImporteTasas(8);
    sin.linea->AplicarTasa();
    EXPECT_EQ(sin.linea->Tasa, nullptr);
    EXPECT_EQ(sin.linea->GetDescripcionTasa(), "");
    EXPECT_EQ(sin.linea->GetPorcentajeTasa(), 0);
    EXPECT_EQ(sin.linea->GetImporteTasas(), 8);
}

TEST(LineaAlmacenImportes, RecalcularImportesReadsAmountsPerUnit) {
    LineaDoc t(8);
    TLineaAlmacen& l = *t.linea;
    l.SetCantidad(2);
    l.SetPrecio(10);
    l.SetImpDto(1);
    l.SetDto(10);
    // With false, ImpDto is read per unit and written back as the whole line's discount: 1 x 2 =
    // 2, plus 10% of the remaining 18, gives 3.8. Calling it twice is therefore not the same as
    // calling it once.
    l.RecalcularImportes(false);
    EXPECT_NEAR(l.GetImpDto(), 3.8, kEps);
    EXPECT_NEAR(l.GetBase(), 16.2, kEps);
    l.RecalcularImportes(false);  // 3.8 is now read per unit
    EXPECT_NEAR(l.GetImpDto(), (20 - 7.6) * 0.1 + 7.6, kEps);
    l.SetImpDto(1);
    // With true, the amount is taken as the line's whole discount and the 10% is not added: 20 - 1
    // = 19.
    l.RecalcularImportes(true);
    EXPECT_NEAR(l.GetImpDto(), 1, kEps);
    EXPECT_NEAR(l.GetBase(), 19, kEps);
}
