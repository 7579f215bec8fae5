// Totals of tickets and point-of-sale invoices, the promotions pass of a
// ticket over the offers in force, and the offers' own way of applying
// themselves to a ticket.
#include <gtest/gtest.h>

#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Iva.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/promotions/OfertaDto.h"
#include "business/promotions/OfertaXY.h"
#include "business/receivables/Turno.h"
#include "platform/rtl/DateTime.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

TLineaVenta& Linea(TDocumentoTPV& d, const std::string& articulo, double cantidad, double precio,
                   const std::string& subfamilia = "", double iva = 0) {
    auto l = std::make_unique<TLineaVenta>();
    l->GetArticulo().SetCodigo(articulo);
    l->GetArticulo().SubFamilia->SetCodigo(subfamilia);
    l->GetArticulo().Iva->SetIva(iva);
    l->SetConcepto(articulo);
    l->SetCantidad(cantidad);
    l->SetPrecio(precio);
    return d.AgregarLinea(std::move(l));
}

// An offer of the kind's table in force all of 2026 on every weekday, for
// one article, counting per article.
void Oferta(TestDatabase& t, int codigo, const std::string& tabla, int tipo, const std::string& propias,
            const std::string& valores, const std::string& articulo) {
    const std::string nombreTipo = tipo == 1 ? "DTO" : tipo == 2 ? "XY" : "VOL";
    t.Exec("INSERT INTO OFERTA (OFERTA_, TIPO_, ACUMULA_POR_ART) VALUES (" + std::to_string(codigo) + ", " +
           std::to_string(tipo) + ", 'S');" + "INSERT INTO " + tabla +
           " (OFERTA_, TIPO_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DIASEMANA, " + propias + ") VALUES (" +
           std::to_string(codigo) + ", " + std::to_string(tipo) + ", '2026-01-01', '00:00:00', '2026-12-31', "
           "'23:59:59', '1111111', " + valores + ");" +
           "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, ARTICULO, TIPO_) VALUES (" + std::to_string(codigo) + ", '" +
           nombreTipo + "', '" + articulo + "', " + std::to_string(tipo) + ");");
}

void Abierto(TTicket& t) { t.GetTurno().SetFechaApertura(rtl::EncodeDate(2026, 3, 4)); }

}  // namespace

TEST(OfertasTicketTest, ThreeForTwoFreesTheCheapestUnitsAndMarksThePaidOnes) {
    TestDatabase t;
    Oferta(t, 1, "OFERTA_XY", 2, "X, Y", "3, 2", "CAMISA");
    auto q = t.NewQuery();
    TTicket ticket;
    Abierto(ticket);
    TLineaVenta& a = Linea(ticket, "CAMISA", 4, 2.00);
    TLineaVenta& b = Linea(ticket, "CAMISA", 2, 1.50);
    ticket.AplicarOfertas(*q);
    ASSERT_EQ(ticket.GetNumPosiciones(), 2);
    EXPECT_DOUBLE_EQ(b.GetDto(), 100);
    EXPECT_DOUBLE_EQ(b.GetImpDto(), 1.50);
    ASSERT_NE(b.Oferta, nullptr);
    EXPECT_EQ(b.Oferta->GetCodigo(), 1);
    EXPECT_DOUBLE_EQ(a.GetDto(), 0);
    EXPECT_DOUBLE_EQ(a.GetPrecio(), 2.00);
    ASSERT_NE(a.Oferta, nullptr);
    EXPECT_TRUE(a.ProcesadaOfertas);
}

TEST(OfertasTicketTest, SevenUnitsOfThreeForTwoSplitIntoFreePaidAndOutside) {
    TestDatabase t;
    Oferta(t, 1, "OFERTA_XY", 2, "X, Y", "3, 2", "CAMISA");
    auto q = t.NewQuery();
    TTicket ticket;
    Abierto(ticket);
    Linea(ticket, "CAMISA", 7, 10);
    ticket.AplicarOfertas(*q);
    ASSERT_EQ(ticket.GetNumPosiciones(), 3);
    struct Esperado {
        double cantidad, dto;
        bool oferta;
    };
    const Esperado esperado[] = {{2, 100, true}, {4, 0, true}, {1, 0, false}};
    for (int i = 0; i < 3; ++i) {
        const TLineaVenta& l = *ticket.GetLinea(i);
        EXPECT_DOUBLE_EQ(l.GetCantidad(), esperado[i].cantidad) << i;
        EXPECT_DOUBLE_EQ(l.GetDto(), esperado[i].dto) << i;
        EXPECT_EQ(l.Oferta != nullptr, esperado[i].oferta) << i;
        EXPECT_EQ(l.GetNumLin(), i);
    }
}

TEST(OfertasTicketTest, OffersThatDoNotHoldLeaveTheLineToTheNextOne) {
    TestDatabase t;
    // Volume: 1.5 + 1.5 counts as 2 (cut after each line), below 3.
    Oferta(t, 1, "OFERTA_VOL", 3, "VOLVENTAMIN, VOLVENTAMAX, DTO, PRECIO", "3, 0, 10, 0", "VINO");
    // Fixed price 5 above the line's 4: the discount of offer 3 applies.
    Oferta(t, 2, "OFERTA_DTO", 1, "DTO, PRECIO", "0, 5", "PAN");
    Oferta(t, 3, "OFERTA_DTO", 1, "DTO, PRECIO", "10, 0", "PAN");
    // X 0 applies to nothing.
    Oferta(t, 4, "OFERTA_XY", 2, "X, Y", "0, 0", "SAL");
    auto q = t.NewQuery();
    TTicket ticket;
    Abierto(ticket);
    TLineaVenta& vino1 = Linea(ticket, "VINO", 1.5, 6);
    TLineaVenta& vino2 = Linea(ticket, "VINO", 1.5, 6);
    TLineaVenta& pan = Linea(ticket, "PAN", 1, 4);
    TLineaVenta& sal = Linea(ticket, "SAL", 3, 1);
    // A line with a discount of its own never takes part.
    TLineaVenta& manual = Linea(ticket, "PAN", 1, 4);
    manual.SetDto(5);
    ticket.AplicarOfertas(*q);
    EXPECT_EQ(vino1.Oferta, nullptr);
    EXPECT_EQ(vino2.Oferta, nullptr);
    EXPECT_DOUBLE_EQ(vino1.GetDto(), 0);
    ASSERT_NE(pan.Oferta, nullptr);
    EXPECT_EQ(pan.Oferta->GetCodigo(), 3);
    EXPECT_DOUBLE_EQ(pan.GetPrecio(), 4);
    EXPECT_DOUBLE_EQ(pan.GetDto(), 10);
    EXPECT_DOUBLE_EQ(pan.GetImpDto(), 0.4);
    EXPECT_EQ(sal.Oferta, nullptr);
    EXPECT_EQ(manual.Oferta, nullptr);
    EXPECT_DOUBLE_EQ(manual.GetDto(), 5);
    EXPECT_EQ(ticket.GetNumPosiciones(), 5);

    // Taking the offers off brings the lines back.
    EXPECT_EQ(ticket.QuitarOfertas(), 1);
    EXPECT_DOUBLE_EQ(pan.GetDto(), 0);
    EXPECT_EQ(pan.Oferta, nullptr);
}

TEST(TotalesTPVTest, TicketTotalsRoundToCentsHalfAwayFromZero) {
    struct Caso {
        double cantidad, precio, iva, dtoCliente, bonificacion;
        double base, cuantiaIva, total, apagar;
    };
    const Caso casos[] = {
        {-1, 2.345, 0, 0, 0, -2.35, 0, -2.35, -2.35},
        {1, 2.345, 0, 0, 0.5, 2.35, 0, 2.35, 1.85},
        {2, 10, 21, 10, 0, 18, 3.78, 21.78, 21.78},
    };
    for (const Caso& c : casos) {
        TTicket ticket;
        ticket.GetCliente().SetDto(c.dtoCliente);
        ticket.SetBonificacion(c.bonificacion);
        Linea(ticket, "ART", c.cantidad, c.precio, "", c.iva);
        ticket.CalcularTotales();
        EXPECT_NEAR(ticket.GetSubtotal(), c.base, 1e-9) << c.precio;
        EXPECT_NEAR(ticket.GetCuantiaIva(), c.cuantiaIva, 1e-9);
        EXPECT_NEAR(ticket.GetTotal(), c.total, 1e-9);
        EXPECT_NEAR(ticket.GetAPagar(), c.apagar, 1e-9);
        EXPECT_NEAR(ticket.GetPorDto(), c.dtoCliente, 1e-9);
    }
}

TEST(TotalesTPVTest, AnExemptCustomerPaysNoVatWhenLinesAreRecalculated) {
    TestDatabase t;
    auto q = t.NewQuery();
    TTicket ticket;
    ticket.GetCliente().SetExentoIva(true);
    ticket.SetBonificacion(3);
    TLineaVenta& l = Linea(ticket, "ART", 2, 12.1, "", 21);
    ticket.RecalcularLineas(true, false, false, *q);
    EXPECT_DOUBLE_EQ(l.GetIva(), 0);
    EXPECT_DOUBLE_EQ(l.GetImporteIva(), 0);
    EXPECT_DOUBLE_EQ(ticket.GetCuantiaIva(), 0);
    EXPECT_NEAR(ticket.GetTotal(), 24.2, 1e-9);
    EXPECT_NEAR(ticket.GetAPagar(), 24.2, 1e-9);
    EXPECT_DOUBLE_EQ(ticket.GetBonificacion(), 0);

    // The same line for a customer who pays VAT, prices with VAT inside.
    TTicket conIva;
    TLineaVenta& l2 = Linea(conIva, "ART", 2, 12.1, "", 21);
    conIva.RecalcularLineas(true, false, false, *q);
    EXPECT_NEAR(l2.GetBase(), 20, 1e-9);
    EXPECT_NEAR(conIva.GetCuantiaIva(), 4.2, 1e-9);
    EXPECT_NEAR(conIva.GetSubtotal() + conIva.GetCuantiaIva() + conIva.GetCuantiaRecargo(), conIva.GetTotal(), 1e-9);
}

TEST(TotalesTPVTest, AnInvoiceOverGroupedDocumentsTakesTheirAmountsAndDerivesItsDiscount) {
    TTicket a, b;
    a.SetImporteDto(6);
    a.SetSubtotal(54);
    a.SetCuantiaIva(11.34);
    b.SetImporteDto(4);
    b.SetSubtotal(36);
    b.SetCuantiaIva(7.56);
    TFacturaTPV f;
    f.GetCliente().SetDto(25);  // ignored with grouped documents
    Linea(f, "ART", 1, 0).SetImporteTotal(120.78);
    f.AgruparDocumento(&a);
    f.AgruparDocumento(&b);
    f.CalcularTotales();
    EXPECT_NEAR(f.GetImporteDto(), 10, 1e-9);
    EXPECT_NEAR(f.GetSubtotal(), 90, 1e-9);
    EXPECT_NEAR(f.GetCuantiaIva(), 18.9, 1e-9);
    EXPECT_NEAR(f.GetTotal(), 108.9, 1e-9);
    EXPECT_NEAR(f.GetPorDto(), 9.84, 1e-9);  // (1 - 108.90 / 120.78) x 100

    // Without grouped documents: the lines as held and the customer's 25%.
    TFacturaTPV sola;
    sola.GetCliente().SetDto(25);
    TLineaVenta& l = Linea(sola, "ART", 1, 100);
    l.SetBase(100);
    l.SetImporteIva(21);
    sola.CalcularTotales();
    EXPECT_NEAR(sola.GetImporteDto(), 25, 1e-9);
    EXPECT_NEAR(sola.GetTotal(), 90.75, 1e-9);
    EXPECT_NEAR(sola.GetPorDto(), 25, 1e-9);
}

TEST(OfertaAplicarTest, DiscountAndFixedPriceOnTheTicketsLastLine) {
    struct Caso {
        double precioOferta, dtoOferta;
        double precio, dto, impDto, importeDto, subtotal;
        std::string concepto;
    };
    const Caso casos[] = {
        {8, 10, 8, 0, 0, 0, 98, "B"},
        {0, 10, 10, 10, 1, 3, 97, "B 10.00%"},
        {0, 0, 10, 0, 0, 0, 100, "B"},
    };
    for (const Caso& c : casos) {
        TTicket ticket;
        ticket.SetSubtotal(100);
        Linea(ticket, "A", 1, 5);
        TLineaVenta& ultima = Linea(ticket, "B", 3, 10);
        TOfertaDto o;
        o.SetPrecio(c.precioOferta);
        o.SetDto(c.dtoOferta);
        o.Aplicar(ticket);
        EXPECT_DOUBLE_EQ(ultima.GetPrecio(), c.precio);
        EXPECT_DOUBLE_EQ(ultima.GetDto(), c.dto);
        EXPECT_DOUBLE_EQ(ultima.GetImpDto(), c.impDto);
        EXPECT_DOUBLE_EQ(ultima.GetImporteDto(), c.importeDto);
        EXPECT_DOUBLE_EQ(ticket.GetSubtotal(), c.subtotal);
        EXPECT_EQ(ultima.GetConcepto(), c.concepto);
        EXPECT_EQ(ultima.GetEnOferta(), c.precioOferta > 0 || c.dtoOferta > 0);
    }
    TTicket vacio;
    TOfertaDto o;
    o.SetDto(10);
    o.Aplicar(vacio);
    EXPECT_EQ(vacio.GetNumPosiciones(), 0);
}

TEST(OfertaAplicarTest, XForYMergesTheLinesOfTheArticleIntoAPaidAndAFreeLine) {
    TArticulo camisa;
    camisa.SetCodigo("CAM");
    TTicket ticket;
    Linea(ticket, "CAM", 2, 10);
    Linea(ticket, "OTRO", 1, 3);
    Linea(ticket, "CAM", 5, 10);
    TOfertaXY o;
    o.SetX(3);
    o.SetY(2);
    o.ArticuloAplicacion = &camisa;
    o.Aplicar(ticket);
    ASSERT_EQ(ticket.GetNumPosiciones(), 3);
    EXPECT_EQ(ticket.GetLinea(0)->GetArticulo().GetCodigo(), "OTRO");
    EXPECT_DOUBLE_EQ(ticket.GetLinea(1)->GetCantidad(), 5);
    EXPECT_DOUBLE_EQ(ticket.GetLinea(2)->GetCantidad(), 2);
    EXPECT_DOUBLE_EQ(ticket.GetLinea(2)->GetPrecio(), 0);
    EXPECT_EQ(ticket.GetLinea(2)->GetConcepto(), "CAM 3x2");
    EXPECT_EQ(ticket.GetLinea(2)->Documento, &ticket);

    // X 0 changes nothing.
    TOfertaXY nula;
    nula.ArticuloAplicacion = &camisa;
    nula.Aplicar(ticket);
    EXPECT_EQ(ticket.GetNumPosiciones(), 3);
}

TEST(OfertaAplicarTest, XForYBySubfamilyGroupsEachArticle) {
    TSubFamilia camisas;
    camisas.SetCodigo("S1");
    TTicket ticket;
    Linea(ticket, "A", 1, 10, "S1");
    Linea(ticket, "Z", 1, 3, "S2");
    Linea(ticket, "B", 3, 8, "S1");
    Linea(ticket, "A", 2, 10, "S1");
    TOfertaXY o;
    o.SetX(2);
    o.SetY(1);
    o.SubfamiliaAplicacion = &camisas;
    o.Aplicar(ticket);
    struct Esperado {
        std::string articulo;
        double cantidad, precio;
    };
    const Esperado esperado[] = {{"Z", 1, 3}, {"A", 2, 10}, {"A", 1, 0}, {"B", 2, 8}, {"B", 1, 0}};
    ASSERT_EQ(ticket.GetNumPosiciones(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ticket.GetLinea(i)->GetArticulo().GetCodigo(), esperado[i].articulo) << i;
        EXPECT_DOUBLE_EQ(ticket.GetLinea(i)->GetCantidad(), esperado[i].cantidad) << i;
        EXPECT_DOUBLE_EQ(ticket.GetLinea(i)->GetPrecio(), esperado[i].precio) << i;
    }
}
