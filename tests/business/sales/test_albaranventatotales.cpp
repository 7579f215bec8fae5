// The document totals of a delivery note, shared by orders and quotes.
#include <gtest/gtest.h>

#include <cfenv>

#include "business/catalogue/Tasa.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "tests/business/sales/VentasPrueba.h"

using ventasprueba::ContextoVentas;

namespace {

// Far below a cent, so an amount rounded the wrong way fails while the binary error of sums such
// as 10 + 2.1 + 0.52 passes.
constexpr double kEps = 1e-9;

// A line whose amounts come out as given: price and quantity 1 make its
// base, and the VAT rate gives the VAT amount.
TLineaAlmacen& Linea(TAlbaranVenta& d, double base, double ivaPct) {
    TLineaAlmacen& l = d.AgregarLinea(std::make_unique<TLineaAlmacen>());
    // The number is read after the line has joined the document, so the code follows from how many
    // lines it then holds.
    l.GetArticulo().SetCodigo("A" + std::to_string(d.GetNumLineas()));
    l.GetArticulo().Iva->SetIva(ivaPct);
    l.SetCantidad(1);
    l.SetPrecio(base);
    return l;
}

}  // namespace

// Carriage of 10 is the whole base while the subtotal, which counts lines alone, stays 0. With no
// lines to add up, the 3 packages entered by hand survive. The total is 10 plus 21 % VAT (2.1) and
// 5.2 % surcharge (0.52), that is 12.62.
TEST(AlbaranVentaTotales, WithoutLines) {
    ContextoVentas contexto;
    TAlbaranVenta d;
    d.SetNumBultos(3);
    d.SetPortes(10);
    d.GetIvaPortes().SetIva(21);
    d.GetIvaPortes().SetRecargo(5.2);
    d.GetCliente().SetConRecargo(true);
    d.CalcularTotales();
    EXPECT_NEAR(d.GetTotalBase(), 10, kEps);
    EXPECT_NEAR(d.GetSubtotal(), 0, kEps);
    EXPECT_NEAR(d.GetPorMargen(), 100, kEps);
    EXPECT_EQ(d.GetNumBultos(), 3);
    EXPECT_NEAR(d.GetTotal(), 10 + 2.1 + 0.52, kEps);
}

TEST(AlbaranVentaTotales, DocumentDiscountAndCarriage) {
    ContextoVentas contexto;
    struct Caso {
        const char* nombre;
        bool exento;
        double ivaPortes, totalIva, total;
    } casos[] = {
        // line VAT 21 + 10.5 less 10 %, then the carriage VAT
        {"taxed", false, 1.05, 28.35 + 1.05, 140 + 28.35 + 1.05},
        {"exempt customer", true, 0, 0, 140},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TAlbaranVenta d;
        // The exemption reaches the carriage too: its rate is still set to 21 below, yet its VAT
        // must come out as 0.
        d.GetCliente().SetExentoIva(c.exento);
        Linea(d, 100, 21);
        Linea(d, 50, 21);
        d.SetPorDto(10);
        d.SetPortes(5);
        d.GetIvaPortes().SetIva(21);
        d.CalcularTotales();
        // The discount takes 10 % of the 150 in lines, and the carriage of 5 joins afterwards: 150
        // - 15 + 5 = 140. Discounting the carriage as well would give 139.5.
        EXPECT_NEAR(d.GetImporteDto(), 15, kEps);
        EXPECT_NEAR(d.GetSubtotal(), 135, kEps);
        EXPECT_NEAR(d.GetTotalBase(), 140, kEps);
        EXPECT_NEAR(d.GetIvaPortesImporte(), c.ivaPortes, kEps);
        EXPECT_NEAR(d.GetTotalIva(), c.totalIva, kEps);
        EXPECT_NEAR(d.GetTotal(), c.total, kEps);
    }
}

TEST(AlbaranVentaTotales, RoundingOfSummedVat) {
    struct Caso {
        bool redondearTotales;
        int decimales;
        double totalIva;
    } casos[] = {{false, 2, 0.67}, {true, 2, 0.66}, {false, 3, 0.67}};
    for (const Caso& c : casos) {
        ContextoVentas contexto(c.decimales, false, c.redondearTotales);
        TAlbaranVenta d;
        Linea(d, 1, 33.3);  // VAT 0.333
        Linea(d, 1, 33.3);
        d.CalcularTotales();
        EXPECT_NEAR(d.GetTotalIva(), c.totalIva, kEps) << c.redondearTotales << " " << c.decimales;
    }
}

// The withholding of 15 % on 100 is reported as 15 but lowers neither the base nor the total, both
// 110. The 9 packages entered by hand give way to the sum of the lines, 2 + 3 = 5, unlike in a
// document without lines.
TEST(AlbaranVentaTotales, WithholdingStaysInTheBaseAndPackagesAddUp) {
    ContextoVentas contexto;
    TAlbaranVenta d;
    d.SetNumBultos(9);
    TLineaAlmacen& l = Linea(d, 100, 0);
    l.SetPorRetencion(15);
    l.SetBultosLin(2);
    Linea(d, 10, 0).SetBultosLin(3);
    d.CalcularTotales();
    EXPECT_NEAR(d.GetTotalBase(), 110, kEps);
    EXPECT_NEAR(d.GetImpRetencion(), 15, kEps);
    EXPECT_NEAR(d.GetTotal(), 110, kEps);
    EXPECT_EQ(d.GetNumBultos(), 5);
}

TEST(AlbaranVentaTotales, BoxesCountInTheCost) {
    ContextoVentas contexto;
    for (bool cajas : {true, false}) {
        TAlbaranVenta d;
        // A price of 0 leaves the margin equal to minus the cost, so the cost can be read from it
        // directly: 2 boxes of 6 at 1 cost 12, and 2 loose units cost 2.
        TLineaAlmacen& l = Linea(d, 0, 0);
        l.SetCantidad(2);
        l.GetArticulo().SetFactor(6);
        l.GetArticulo().SetPrecioCoste(1);
        l.GetArticulo().Magnitud->SetPorCajas(cajas);
        d.CalcularTotales();
        EXPECT_NEAR(d.GetMargen(), cajas ? -12 : -2, kEps);
    }
}

TEST(AlbaranVentaTotales, AShopOrderTotalsAsComputedByHand) {
    ContextoVentas contexto(2, true, false, 2);
    // Fixes the floating-point rounding mode beforehand, so the last check can tell that the
    // calculations left it as they found it.
    std::fesetround(FE_TONEAREST);
    TAlbaranVenta pedido;
    pedido.SetTipo(9);
    bool antes = false, despues = false;
    pedido.SetOnAntesTotales([&] { antes = true; });
    pedido.SetOnCambio([&] { despues = true; });

    // 2 units at 10.50 with a packaging tax of 0.50 included in the price
    TLineaAlmacen& tasa = pedido.AgregarLinea(std::make_unique<TLineaAlmacen>());
    tasa.GetArticulo().SetCodigo("BOTELLA");
    tasa.GetArticulo().Iva->SetIva(21);
    auto t = std::make_unique<TTasa>();
    t->SetCodigo(1);
    t->SetNombre("Envase");
    t->SetTasaIncluida(true);
    tasa.GetArticulo().SetTasa(std::move(t));
    tasa.GetArticulo().SetImpTasa(0.5);
    tasa.SetCantidad(2);
    // Both prices start with the tax inside. AplicarTasa needs the tax, its amount and the price
    // in place, and leaves a price of 10.50 - 0.50 = 10.
    tasa.PrecioConTasa = 10.5;
    tasa.SetPrecio(10.5);
    tasa.AplicarTasa();
    // The tax of the whole line, 0.50 for each of 2 units, is set before the amounts are computed
    // because the line total includes it.
    tasa.SetImporteTasas(0.5 * 2);
    tasa.CalcularImportes();

    // 2 boxes of 6 at 1.25 a unit, 10 % VAT
    TLineaAlmacen& cajas = pedido.AgregarLinea(std::make_unique<TLineaAlmacen>());
    cajas.GetArticulo().SetCodigo("HUEVOS");
    cajas.GetArticulo().Iva->SetIva(10);
    cajas.GetArticulo().Magnitud->SetPorCajas(true);
    cajas.GetArticulo().SetFactor(6);
    cajas.SetCantidad(2);
    cajas.SetPrecio(1.25);
    cajas.CalcularImportes();

    // 3 at 19.99 less 10 % and then 5 %
    TLineaAlmacen& dtos = pedido.AgregarLinea(std::make_unique<TLineaAlmacen>());
    dtos.GetArticulo().SetCodigo("CAMISA");
    dtos.GetArticulo().Iva->SetIva(21);
    dtos.SetCantidad(3);
    dtos.SetPrecio(19.99);
    // The second discount applies to what the first leaves: 59.97 less 5.997 is 53.973, and 5 % of
    // that is 2.69865. Together they make 8.69565.
    dtos.SetDto(10);
    dtos.SetDto2(5);
    dtos.CalcularImportes();

    pedido.SetPortes(5);
    pedido.GetIvaPortes().SetIva(21);
    pedido.CalcularTotales();

    EXPECT_NEAR(tasa.GetPrecio(), 10, kEps);
    EXPECT_NEAR(tasa.GetImporteTotal(), 21, kEps);    // 20 + the tax
    EXPECT_NEAR(tasa.GetImpIvaTasas(), 0.21, kEps);
    EXPECT_NEAR(cajas.GetBase(), 15, kEps);
    EXPECT_EQ(cajas.GetCajas(), 2);
    EXPECT_NEAR(dtos.GetImporteDto(), 8.69565, 1e-9);
    // 59.97 - 8.69565 = 51.27435 is rounded to 51.27, and the VAT is 21 % of that, 10.7667,
    // rounded to 10.77. The discount itself keeps its decimals.
    EXPECT_NEAR(dtos.GetBase(), 51.27, kEps);
    EXPECT_NEAR(dtos.GetImporteIva(), 10.77, kEps);

    // The line bases 20 + 15 + 51.27 make the subtotal. The packaging tax and its VAT stay out of
    // it and out of the VAT total, and join in the final total: 91.27 + 17.52 + 1 + 0.21 = 110.
    EXPECT_NEAR(pedido.GetSubtotal(), 86.27, kEps);
    EXPECT_NEAR(pedido.GetTotalBase(), 91.27, kEps);
    EXPECT_NEAR(pedido.GetTotalIva(), 4.20 + 1.50 + 10.77 + 1.05, kEps);
    EXPECT_NEAR(pedido.GetTotalTasas(), 1, kEps);
    EXPECT_NEAR(pedido.GetTotalIvaTasas(), 0.21, kEps);
    // 25.41 + 16.50 + 62.04 + 6.05
    EXPECT_NEAR(pedido.GetTotal(), 110.00, kEps);
    EXPECT_TRUE(antes);
    EXPECT_TRUE(despues);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST(AlbaranVentaTotales, CalcularDescuentosLinea) {
    TAlbaranVenta d;
    TLineaAlmacen& l = Linea(d, 2.5, 21);
    l.SetCantidad(4);
    l.SetDto(10);
    l.SetDto2(5);
    l.SetDto3(50);
    l.SetDto4(100);
    // A base unrelated to price and quantity shows that the discounts start from 4 x 2.5 = 10 and
    // that the call leaves the base alone.
    l.SetBase(123);
    d.CalcularDescuentosLinea(l);
    // Each step works on the remainder: 10 % of 10 is 1, 5 % of 9 is 0.45, 50 % of 8.55 is 4.275,
    // and 100 % takes the last 4.275.
    EXPECT_NEAR(l.GetImpDto(), 1, kEps);
    EXPECT_NEAR(l.GetImpDto2(), 0.45, kEps);
    EXPECT_NEAR(l.GetImpDto3(), 4.275, kEps);
    EXPECT_NEAR(l.GetImpDto4(), 4.275, kEps);
    EXPECT_EQ(l.GetBase(), 123);
}
