// Totals of tickets and point-of-sale invoices, the promotions pass of a
// ticket over the offers in force, and the offers' own way of applying
// themselves to a ticket.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Marca.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/promotions/OfertaDto.h"
#include "business/promotions/OfertaXY.h"
#include "business/receivables/Turno.h"
#include "platform/rtl/DateTime.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Exercises discounts and totals on tickets built in memory, along two separate routes. In one,
// offers are inserted as rows and AplicarOfertas finds them through a query, using the shift's
// opening date, and marks or splits the lines. In the other, an offer object is filled by hand and
// its Aplicar changes the ticket directly, with no database. The totals tests feed lines or ready
// amounts to the ticket or invoice and check base, VAT, surcharge and amount to pay. The helpers
// keep lines and offer rows uniform, so a case states only what matters to it.
TLineaVenta& Linea(TDocumentoTPV& d, const std::string& articulo, double cantidad, double precio,
                   const std::string& subfamilia = "", double iva = 0) {
    auto l = std::make_unique<TLineaVenta>();
    l->GetArticulo().SetCodigo(articulo);
    l->GetArticulo().SubFamilia->SetCodigo(subfamilia);
    l->GetArticulo().Iva->SetIva(iva);
    l->SetConcepto(articulo);
    l->SetCantidad(cantidad);
    l->SetPrecio(precio);
    // The document takes ownership of the line; the returned reference lets a test change or check
    // it later, for as long as the document keeps that line.
    return d.AgregarLinea(std::move(l));
}

// An offer of the kind's table in force all of 2026 on every weekday, for
// one article, counting per article.
void Oferta(TestDatabase& t, int codigo, const std::string& tabla, int tipo, const std::string& propias,
            const std::string& valores, const std::string& articulo) {
    // Any kind other than 1 or 2 is named VOL, so a new kind needs its own branch here and in
    // OfertaCon.
    const std::string nombreTipo = tipo == 1 ? "DTO" : tipo == 2 ? "XY" : "VOL";
    // Writes three rows joined by the same code and kind: the header, the row in the kind's own
    // table with the dates, and the article it covers. The columns in propias and the values in
    // valores pair up by position.
    t.Exec("INSERT INTO OFERTA (OFERTA_, TIPO_, ACUMULA_POR_ART) VALUES (" + std::to_string(codigo) + ", " +
           std::to_string(tipo) + ", 'S');" + "INSERT INTO " + tabla +
           " (OFERTA_, TIPO_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DIASEMANA, " + propias + ") VALUES (" +
           std::to_string(codigo) + ", " + std::to_string(tipo) + ", '2026-01-01', '00:00:00', '2026-12-31', "
           "'23:59:59', '1111111', " + valores + ");" +
           "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, ARTICULO, TIPO_) VALUES (" + std::to_string(codigo) + ", '" +
           nombreTipo + "', '" + articulo + "', " + std::to_string(tipo) + ");");
}

// Puts the shift's opening on 4 March 2026, inside the range the offer helpers write. Tests that
// run AplicarOfertas call this first, so that the offers count as in force.
void Abierto(TTicket& t) { t.GetTurno().SetFechaApertura(rtl::EncodeDate(2026, 3, 4)); }

}  // namespace

// 4 + 2 units make two groups of three, so two units are free. The cheapest are the two at 1.50,
// which are exactly the whole second line, and no line needs splitting.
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
    // The discount amount is per unit: 1.50, although the line holds two units.
    EXPECT_DOUBLE_EQ(b.GetImpDto(), 1.50);
    ASSERT_NE(b.Oferta, nullptr);
    EXPECT_EQ(b.Oferta->GetCodigo(), 1);
    EXPECT_DOUBLE_EQ(a.GetDto(), 0);
    EXPECT_DOUBLE_EQ(a.GetPrecio(), 2.00);
    // The paid units carry the offer too, with no discount, which shows they were used up by it.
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
    // In order: free, paid, outside. 7 units hold two whole groups of three, so 2 are free, 2 x 2
    // = 4 are paid, and 7 - 6 = 1 belongs to no group and keeps no offer.
    const Esperado esperado[] = {{2, 100, true}, {4, 0, true}, {1, 0, false}};
    for (int i = 0; i < 3; ++i) {
        // Lines are read back by position because the single line added has been split.
        const TLineaVenta& l = *ticket.GetLinea(i);
        EXPECT_DOUBLE_EQ(l.GetCantidad(), esperado[i].cantidad) << i;
        EXPECT_DOUBLE_EQ(l.GetDto(), esperado[i].dto) << i;
        EXPECT_EQ(l.Oferta != nullptr, esperado[i].oferta) << i;
        // Splitting must leave the line numbers consecutive from 0.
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
    // The first line's 1.5 is cut to 1; adding 1.5 gives 2.5, cut to 2. Cutting only at the end
    // would give 3 and reach the minimum.
    TLineaVenta& vino2 = Linea(ticket, "VINO", 1.5, 6);
    TLineaVenta& pan = Linea(ticket, "PAN", 1, 4);
    TLineaVenta& sal = Linea(ticket, "SAL", 3, 1);
    // A line with a discount of its own never takes part.
    TLineaVenta& manual = Linea(ticket, "PAN", 1, 4);
    // Set before the pass, and still 5 afterwards: offer 3 also covers PAN but must not replace
    // it.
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
    // No offer here frees units, so no line was split.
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
    // The first two rows round 2.345 to 2.35 in size whatever the sign. The second also takes 0.50
    // off the amount to pay, 2.35 - 0.50 = 1.85, but not off the total. In the third the
    // customer's 10% comes off before VAT: 20 becomes 18, 21% of 18 is 3.78, and the total is
    // 21.78.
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
        // The tolerance only absorbs binary noise; a difference of one cent still fails.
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
    // Recalculating clears this amount, so the sum to pay below is the full 24.20 and not 21.20.
    ticket.SetBonificacion(3);
    TLineaVenta& l = Linea(ticket, "ART", 2, 12.1, "", 21);
    // The first flag says prices include VAT. For the exempt customer nothing is taken out of the
    // price: 2 x 12.10 stays 24.20, and the article's 21% becomes 0 on the line.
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
    // 24.20 / 1.21 = 20, which leaves 4.20 of VAT.
    EXPECT_NEAR(l2.GetBase(), 20, 1e-9);
    EXPECT_NEAR(conIva.GetCuantiaIva(), 4.2, 1e-9);
    // The parts must add up to the total after rounding, or the printed breakdown would not match
    // it.
    EXPECT_NEAR(conIva.GetSubtotal() + conIva.GetCuantiaIva() + conIva.GetCuantiaRecargo(), conIva.GetTotal(), 1e-9);
}

TEST(TotalesTPVTest, AnInvoiceOverGroupedDocumentsTakesTheirAmountsAndDerivesItsDiscount) {
    // Declared before the invoice, so they outlive it; the invoice is given their addresses and
    // cannot own them.
    TTicket a, b;
    a.SetImporteDto(6);
    a.SetSubtotal(54);
    a.SetCuantiaIva(11.34);
    b.SetImporteDto(4);
    b.SetSubtotal(36);
    b.SetCuantiaIva(7.56);
    TFacturaTPV f;
    f.GetCliente().SetDto(25);  // ignored with grouped documents
    // The price is 0 and only the line's total is set. The grouped amounts do not come from it; it
    // serves as the undiscounted figure for the percentage.
    Linea(f, "ART", 1, 0).SetImporteTotal(120.78);
    f.AgruparDocumento(&a);
    f.AgruparDocumento(&b);
    // Sums the two tickets: 6 + 4 of discount, 54 + 36 of base and 11.34 + 7.56 of VAT, so the
    // total is 90 + 18.90 = 108.90.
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
    // Base and VAT are set by hand because the invoice adds up what its lines hold.
    l.SetBase(100);
    l.SetImporteIva(21);
    sola.CalcularTotales();
    EXPECT_NEAR(sola.GetImporteDto(), 25, 1e-9);
    // The 25% lowers both parts: 100 becomes 75 and 21 becomes 15.75.
    EXPECT_NEAR(sola.GetTotal(), 90.75, 1e-9);
    EXPECT_NEAR(sola.GetPorDto(), 25, 1e-9);
}

TEST(OfertaAplicarTest, DiscountAndFixedPriceOnTheTicketsLastLine) {
    struct Caso {
        double precioOferta, dtoOferta;
        double precio, dto, impDto, importeDto, subtotal;
        std::string concepto;
    };
    // A fixed price wins over a percentage, which then leaves no trace on the line. With the
    // percentage alone, 10% of 10 is 1 per unit, times 3 units is 3, so the subtotal goes from 100
    // to 97 and the concept gains the percentage. With neither, nothing changes.
    const Caso casos[] = {
        {8, 10, 8, 0, 0, 0, 98, "B"},
        {0, 10, 10, 10, 1, 3, 97, "B 10.00%"},
        {0, 0, 10, 0, 0, 0, 100, "B"},
    };
    for (const Caso& c : casos) {
        TTicket ticket;
        ticket.SetSubtotal(100);
        // A first line that is not the target: the offer has to act on the last one added.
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
        // The line is marked only when the offer really had a price or a discount to give.
        EXPECT_EQ(ultima.GetEnOferta(), c.precioOferta > 0 || c.dtoOferta > 0);
    }
    TTicket vacio;
    TOfertaDto o;
    o.SetDto(10);
    // With no last line to act on, the call must return without adding one.
    o.Aplicar(vacio);
    EXPECT_EQ(vacio.GetNumPosiciones(), 0);
}

// 2 + 5 units of CAM hold two whole groups of three, so 2 are free and 5 paid; the paid line
// includes the seventh unit, which is outside the groups. Unlike AplicarOfertas, this route keeps
// no separate line for it.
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
    // The offer gets the address of a local article, so camisa must live at least as long as the
    // offer is used.
    o.ArticuloAplicacion = &camisa;
    o.Aplicar(ticket);
    ASSERT_EQ(ticket.GetNumPosiciones(), 3);
    // The article's old lines are gone and the merged ones go to the end, which moves OTRO to the
    // front.
    EXPECT_EQ(ticket.GetLinea(0)->GetArticulo().GetCodigo(), "OTRO");
    EXPECT_DOUBLE_EQ(ticket.GetLinea(1)->GetCantidad(), 5);
    EXPECT_DOUBLE_EQ(ticket.GetLinea(2)->GetCantidad(), 2);
    // Free units are shown here by a price of 0, not by a 100% discount as in the ticket's own
    // pass.
    EXPECT_DOUBLE_EQ(ticket.GetLinea(2)->GetPrecio(), 0);
    EXPECT_EQ(ticket.GetLinea(2)->GetConcepto(), "CAM 3x2");
    // A line created by the offer must point back to its ticket like the lines added normally.
    EXPECT_EQ(ticket.GetLinea(2)->Documento, &ticket);

    // X 0 changes nothing.
    TOfertaXY nula;
    nula.ArticuloAplicacion = &camisa;
    nula.Aplicar(ticket);
    EXPECT_EQ(ticket.GetNumPosiciones(), 3);
}

// A has 1 + 2 = 3 units and B has 3, so each gives one free unit and two paid. Pooling the
// subfamily would make 6 units and three free ones. Z is in another subfamily and stays untouched.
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
    // Z comes first because the lines of A and B are rebuilt behind it, the paid one before the
    // free one for each article.
    const Esperado esperado[] = {{"Z", 1, 3}, {"A", 2, 10}, {"A", 1, 0}, {"B", 2, 8}, {"B", 1, 0}};
    ASSERT_EQ(ticket.GetNumPosiciones(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ticket.GetLinea(i)->GetArticulo().GetCodigo(), esperado[i].articulo) << i;
        EXPECT_DOUBLE_EQ(ticket.GetLinea(i)->GetCantidad(), esperado[i].cantidad) << i;
        EXPECT_DOUBLE_EQ(ticket.GetLinea(i)->GetPrecio(), esperado[i].precio) << i;
    }
}

namespace {

// An offer in force all of 2026 on every weekday, with its scope given as
// rows of OFERTADETALLE: (column, code, apply-discount mark) each.
struct TAmbito {
    const char* columna;  // ARTICULO, MARCA_ or SUBFAMILIA
    const char* codigo;
    // 1 marks an article that receives the free units in a two-for-one offer, 0 one that is paid
    // for.
    int aplicaDto;
};

// Does the work of Oferta for wider scopes: several detail rows, by article, brand or subfamily,
// and a choice of counting per article or over the whole scope.
void OfertaCon(TestDatabase& t, int codigo, const std::string& tabla, int tipo, const std::string& propias,
               const std::string& valores, bool acumulaPorArt, std::initializer_list<TAmbito> ambitos) {
    const std::string nombreTipo = tipo == 1 ? "DTO" : tipo == 2 ? "XY" : "VOL";
    const std::string n = std::to_string(codigo);
    std::string sql = "INSERT INTO OFERTA (OFERTA_, TIPO_, ACUMULA_POR_ART) VALUES (" + n + ", " +
                      std::to_string(tipo) + ", '" + (acumulaPorArt ? "S" : "N") + "');" + "INSERT INTO " + tabla +
                      " (OFERTA_, TIPO_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DIASEMANA, " + propias +
                      ") VALUES (" + n + ", " + std::to_string(tipo) +
                      ", '2026-01-01', '00:00:00', '2026-12-31', '23:59:59', '1111111', " + valores + ");";
    // The column name goes straight into the statement, so it must be a real column of
    // OFERTADETALLE. Each row fills one scope column and leaves the others unset.
    for (const TAmbito& a : ambitos)
        sql += "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, " + std::string(a.columna) + ", APLICADTO) VALUES (" +
               n + ", '" + nombreTipo + "', " + std::to_string(tipo) + ", '" + a.codigo + "', " +
               std::to_string(a.aplicaDto) + ");";
    t.Exec(sql);
}

TLineaVenta& LineaDeMarca(TDocumentoTPV& d, const std::string& articulo, double cantidad, double precio,
                          const std::string& marca, const std::string& subfamilia = "") {
    TLineaVenta& l = Linea(d, articulo, cantidad, precio, subfamilia);
    // The line is already in the document here; the brand must be set before the offers are
    // applied, since they select by it.
    l.GetArticulo().GetMarca().SetCodigo(marca);
    return l;
}

// 0 stands for a line without an offer, which is why the offers in these tests are numbered from
// 1.
int CodigoOferta(const TLineaVenta& l) { return l.Oferta ? l.Oferta->GetCodigo() : 0; }

}  // namespace

TEST(OfertasTicketTest, AVolumeOfferThatHoldsGivesItsPriceOrItsPercentage) {
    struct Caso {
        const char* valores;  // VOLVENTAMIN, VOLVENTAMAX, DTO, PRECIO
        double precio1, dto1, precio2, dto2;
        int oferta1, oferta2;
    };
    // The two lines hold 2 + 1 = 3 units, just enough for a minimum of 3, and a maximum of 0 sets
    // no upper limit. With a price of 5, the line at 6 drops to it while the one at 4 keeps its
    // price and gets no offer.
    const Caso casos[] = {
        // The price goes only to the lines that cost more than it.
        {"3, 0, 0, 5", 5, 0, 4, 0, 1, 0},
        {"3, 0, 10, 0", 6, 10, 4, 10, 1, 1},
        // Above the maximum: nothing.
        {"1, 2, 10, 0", 6, 0, 4, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valores);
        TestDatabase t;
        OfertaCon(t, 1, "OFERTA_VOL", 3, "VOLVENTAMIN, VOLVENTAMAX, DTO, PRECIO", c.valores, true,
                  {{"ARTICULO", "VINO", 0}});
        auto q = t.NewQuery();
        TTicket ticket;
        Abierto(ticket);
        TLineaVenta& a = Linea(ticket, "VINO", 2, 6);
        TLineaVenta& b = Linea(ticket, "VINO", 1, 4);
        ticket.AplicarOfertas(*q);
        EXPECT_DOUBLE_EQ(a.GetPrecio(), c.precio1);
        EXPECT_DOUBLE_EQ(a.GetDto(), c.dto1);
        // Worked out on the price after the offer: 6 x 10 / 100 = 0.60 per unit.
        EXPECT_DOUBLE_EQ(a.GetImpDto(), c.precio1 * c.dto1 / 100);
        EXPECT_DOUBLE_EQ(b.GetPrecio(), c.precio2);
        EXPECT_DOUBLE_EQ(b.GetDto(), c.dto2);
        EXPECT_EQ(CodigoOferta(a), c.oferta1);
        EXPECT_EQ(CodigoOferta(b), c.oferta2);
    }
}

// The first PAN line costs 4, above 3.5, so the offer holds. What differs is the second line at 3:
// an article scope carries the price over to it and raises it to 3.5, while a brand scope compares
// it by itself and leaves it alone.
TEST(OfertasTicketTest, AFixedPriceOfferReachesTheOtherLinesOfTheArticleOnlyWhenScopedByArticle) {
    struct Caso {
        TAmbito ambito;
        double precioOtra;
        int ofertaOtra;
    };
    const Caso casos[] = {
        // By article: every line of it takes the price, whatever it cost.
        {{"ARTICULO", "PAN", 0}, 3.5, 1},
        // By brand: each line on its own, and 3.5 is above the second's 3.
        {{"MARCA_", "MB", 0}, 3, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ambito.columna);
        TestDatabase t;
        // Both a percentage and a price are given, so the case also shows which one is used.
        OfertaCon(t, 1, "OFERTA_DTO", 1, "DTO, PRECIO", "10, 3.5", true, {c.ambito});
        auto q = t.NewQuery();
        TTicket ticket;
        Abierto(ticket);
        TLineaVenta& primera = LineaDeMarca(ticket, "PAN", 1, 4, "MB");
        // Sits between the two PAN lines and matches neither scope, so the offer has to pass over
        // it.
        TLineaVenta& agua = LineaDeMarca(ticket, "AGUA", 1, 1, "OTRA");
        TLineaVenta& otra = LineaDeMarca(ticket, "PAN", 2, 3, "MB");
        ticket.AplicarOfertas(*q);
        // The price wins over the percentage.
        EXPECT_DOUBLE_EQ(primera.GetPrecio(), 3.5);
        EXPECT_DOUBLE_EQ(primera.GetDto(), 0);
        EXPECT_EQ(CodigoOferta(primera), 1);
        EXPECT_DOUBLE_EQ(otra.GetPrecio(), c.precioOtra);
        EXPECT_EQ(CodigoOferta(otra), c.ofertaOtra);
        EXPECT_EQ(CodigoOferta(agua), 0);
    }
}

// Counting by subfamily, 2 + 1 = 3 units reach the minimum and both drinks get the 10%.
TEST(OfertasTicketTest, ASubfamilyVolumeOfferCountsTheSubfamilyUnlessItAccumulatesPerArticle) {
    for (const bool porArticulo : {false, true}) {
        SCOPED_TRACE(porArticulo);
        TestDatabase t;
        OfertaCon(t, 1, "OFERTA_VOL", 3, "VOLVENTAMIN, VOLVENTAMAX, DTO, PRECIO", "3, 0, 10, 0", porArticulo,
                  {{"SUBFAMILIA", "REF", 0}});
        auto q = t.NewQuery();
        TTicket ticket;
        Abierto(ticket);
        TLineaVenta& cola = Linea(ticket, "COLA", 2, 2, "REF");
        TLineaVenta& naranja = Linea(ticket, "NARANJA", 1, 2, "REF");
        // Its 5 units would reach the minimum alone; only its different subfamily keeps it out.
        TLineaVenta& pan = Linea(ticket, "PAN", 5, 1, "PAN");
        ticket.AplicarOfertas(*q);
        // Per article, 2 colas and 1 orange drink are each below 3.
        const double dto = porArticulo ? 0 : 10;
        EXPECT_DOUBLE_EQ(cola.GetDto(), dto);
        EXPECT_DOUBLE_EQ(naranja.GetDto(), dto);
        EXPECT_DOUBLE_EQ(pan.GetDto(), 0);
        EXPECT_EQ(CodigoOferta(pan), 0);
    }
}

TEST(OfertasTicketTest, TwoForOneGivesFreeUnitsOnlyOnTheApplyDiscountLines) {
    TestDatabase t;
    // Counting per article is off, as the paid and the free units belong to different articles.
    // The last column in the list turns on the split by the apply-discount mark.
    OfertaCon(t, 1, "OFERTA_XY", 2, "X, Y, TIPO2X1DTOARTCHECKED", "2, 1, 1", false,
              {{"ARTICULO", "COLA", 0}, {"ARTICULO", "AGUA", 1}});
    auto q = t.NewQuery();
    TTicket ticket;
    Abierto(ticket);
    TLineaVenta& cola = Linea(ticket, "COLA", 2, 2);
    TLineaVenta& agua = Linea(ticket, "AGUA", 2, 1);
    ticket.AplicarOfertas(*q);
    // Two colas paid bring two waters free.
    ASSERT_EQ(ticket.GetNumPosiciones(), 2);
    EXPECT_DOUBLE_EQ(agua.GetDto(), 100);
    // 100% of the unit price of 1.
    EXPECT_DOUBLE_EQ(agua.GetImpDto(), 1);
    EXPECT_EQ(CodigoOferta(agua), 1);
    EXPECT_DOUBLE_EQ(cola.GetDto(), 0);
    // The colas that paid for the waters are tied to the offer as well, at full price.
    EXPECT_EQ(CodigoOferta(cola), 1);

    // Only apply-discount lines: nothing is paid for, nothing is free.
    TTicket soloAgua;
    // The same offer is still stored, but this ticket needs an opening date of its own.
    Abierto(soloAgua);
    TLineaVenta& sola = Linea(soloAgua, "AGUA", 2, 1);
    soloAgua.AplicarOfertas(*q);
    EXPECT_DOUBLE_EQ(sola.GetDto(), 0);
    EXPECT_EQ(CodigoOferta(sola), 0);
}

TEST(TotalesTPVTest, RecalculatedLinesSplitTheEquivalenceSurchargeHoweverPricesAreGiven) {
    struct Caso {
        bool conIva, conRecargo, clienteConRecargo;
        double precio;
        double base, iva, recargo, total;
    };
    // The rows that pay the surcharge all come back to a base of 10: 12.62 / 1.262, 10 as given,
    // 12.10 / 1.21 and 10.52 / 1.052. On it, 21% is 2.10 and 5.2% is 0.52. In the fifth row the
    // flag says the surcharge is included, yet only VAT is taken out, because the customer does
    // not pay it: 12.10 / 1.21 = 10.
    const Caso casos[] = {
        {true, true, true, 12.62, 10, 2.1, 0.52, 12.62},
        {false, false, true, 10, 10, 2.1, 0.52, 12.62},
        {true, false, true, 12.1, 10, 2.1, 0.52, 12.62},
        {false, true, true, 10.52, 10, 2.1, 0.52, 12.62},
        // A customer who pays no surcharge: none, whatever the prices hold.
        {true, true, false, 12.1, 10, 2.1, 0, 12.1},
        {false, false, false, 10, 10, 2.1, 0, 12.1},
    };
    TestDatabase t;
    auto q = t.NewQuery();
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.conIva) + std::to_string(c.conRecargo) + std::to_string(c.clienteConRecargo));
        TTicket ticket;
        ticket.GetCliente().SetConRecargo(c.clienteConRecargo);
        TLineaVenta& l = Linea(ticket, "ART", 1, c.precio, "", 21);
        // Linea sets only the VAT rate, so the surcharge is added on the article before the
        // recalculation reads it.
        l.GetArticulo().Iva->SetRecargo(5.2);
        ticket.RecalcularLineas(c.conIva, c.conRecargo, false, *q);
        EXPECT_NEAR(l.GetBase(), c.base, 1e-9);
        EXPECT_NEAR(l.GetImporteIva(), c.iva, 1e-9);
        EXPECT_NEAR(l.GetImporteRecargo(), c.recargo, 1e-9);
        // The line's rate follows the customer: it is 0 for one without surcharge, even though the
        // article holds 5.2.
        EXPECT_DOUBLE_EQ(l.GetRecargo(), c.clienteConRecargo ? 5.2 : 0);
        EXPECT_NEAR(ticket.GetSubtotal(), c.base, 1e-9);
        EXPECT_NEAR(ticket.GetCuantiaIva(), c.iva, 1e-9);
        EXPECT_NEAR(ticket.GetCuantiaRecargo(), c.recargo, 1e-9);
        EXPECT_NEAR(ticket.GetTotal(), c.total, 1e-9);
    }
}

TEST(TotalesTPVTest, TheGlobalDiscountGoesOnTheTotalsHeld) {
    TTicket ticket;
    ticket.SetSubtotal(100);
    ticket.SetCuantiaIva(21);
    ticket.SetCuantiaRecargo(5.2);
    ticket.SetBonificacion(2);
    ticket.GetCliente().SetDto(10);
    // There are no lines, so the amounts set above are the only source. Each loses 10%, giving 90,
    // 18.90 and 4.68, which add up to 113.58; the 2 comes off only the amount to pay, 111.58.
    ticket.AplicarDescuentoGlobal();
    EXPECT_DOUBLE_EQ(ticket.GetPorDto(), 10);
    EXPECT_NEAR(ticket.GetImporteDto(), 10, 1e-9);
    EXPECT_NEAR(ticket.GetCuantiaIva(), 18.9, 1e-9);
    EXPECT_NEAR(ticket.GetCuantiaRecargo(), 4.68, 1e-9);
    EXPECT_NEAR(ticket.GetSubtotal(), 90, 1e-9);
    EXPECT_NEAR(ticket.GetTotal(), 113.58, 1e-9);
    EXPECT_NEAR(ticket.GetAPagar(), 111.58, 1e-9);

    // Without a customer discount the totals only round.
    TTicket sinDto;
    // Below half a cent, so the base becomes 10.00 and the total 10.00 + 2.10 = 12.10.
    sinDto.SetSubtotal(10.004);
    sinDto.SetCuantiaIva(2.1);
    sinDto.AplicarDescuentoGlobal();
    EXPECT_DOUBLE_EQ(sinDto.GetPorDto(), 0);
    EXPECT_DOUBLE_EQ(sinDto.GetImporteDto(), 0);
    EXPECT_NEAR(sinDto.GetTotal(), 12.1, 1e-9);
    EXPECT_NEAR(sinDto.GetSubtotal(), 10, 1e-9);
}
