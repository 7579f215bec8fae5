// The sales warehouse document: copies of lines and documents, the first
// free number of a series, the states derived from the lines, the title.
#include <gtest/gtest.h>

#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Tasa.h"
#include "business/customers/Cliente.h"
#include "business/promotions/OfertaDto.h"
#include "business/promotions/OfertaXY.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/SalidaAlmacen.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

// Asignar has to rebuild the composite and the offer as new objects of the same concrete class,
// because a unique_ptr cannot be shared between the two lines. The dynamic_casts check the class
// and the pointer comparisons check that the objects are separate.
TEST(LineaVentaCopia, CopiesCompositeAndOfferByKindAndKeepsItsRebate) {
    TLineaVenta origen;
    origen.GetArticulo().SetCodigo("BONO10");
    origen.Compuesto = std::make_unique<TBono>();
    origen.Compuesto->SetCodigo("BONO10");
    // Kind 2 makes CrearOferta build a TOfertaXY; 44 and PROMO come back from its code and
    // promotion code.
    origen.Oferta = TLineaVenta::CrearOferta(2, 44, "PROMO");
    origen.SetRapelGenerado(3);
    origen.SetRapelCodigo(7);
    origen.SetCantidad(2);
    origen.SetNumLin(4);

    TLineaVenta copia;
    copia.Asignar(origen);
    EXPECT_EQ(copia.GetArticulo().GetCodigo(), "BONO10");
    ASSERT_NE(dynamic_cast<TBono*>(copia.Compuesto.get()), nullptr);
    EXPECT_NE(copia.Compuesto.get(), origen.Compuesto.get());
    auto* xy = dynamic_cast<TOfertaXY*>(copia.Oferta.get());
    // ASSERT rather than EXPECT, since xy is dereferenced on the next lines.
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(xy->GetCodigo(), 44);
    EXPECT_EQ(xy->GetCodigoPromocion(), "PROMO");
    EXPECT_NE(copia.Oferta.get(), origen.Oferta.get());
    // The rebate stays with the target line: copia still has its initial 0 and 0, not the 3 and 7
    // of origen, while quantity and line number do come across.
    EXPECT_EQ(copia.GetRapelGenerado(), 0);
    EXPECT_EQ(copia.GetRapelCodigo(), 0);
    EXPECT_EQ(copia.GetCantidad(), 2);
    EXPECT_EQ(copia.GetNumLin(), 4);

    // The second copy goes onto a line that is already filled. The TBono must give way to a
    // TCombinado, and the earlier offer must be cleared, not left behind, when the source has
    // none.
    origen.Compuesto = std::make_unique<TCombinado>();
    // Kind 9 has no offer class, so the factory returns null instead of an object.
    origen.Oferta = TLineaVenta::CrearOferta(9, 1, "");
    EXPECT_EQ(origen.Oferta, nullptr);
    copia.Asignar(origen);
    EXPECT_NE(dynamic_cast<TCombinado*>(copia.Compuesto.get()), nullptr);
    EXPECT_EQ(copia.Oferta, nullptr);
}

// The source line belongs to a document marked as an order, which is the condition for its served
// state to be copied.
TEST(LineaAlmacenCopia, KeepsTheTargetsQuantitiesAndCopiesTheTax) {
    TSalidaAlmacen pedido;
    pedido.SetTipo(9);
    pedido.SetEsPedido(true);
    TLineaAlmacen& origen = pedido.AgregarLinea(std::make_unique<TLineaAlmacen>());
    origen.SetCantServida(3);
    origen.SetServido(2);
    origen.SetDto2(5);
    origen.SetCodBarras("8400000000001");
    origen.GetTextoAmpliado() = {"uno", "dos"};
    origen.Tasa = std::make_unique<TTasa>();
    origen.Tasa->SetCodigo(3);
    origen.SetEsManoObra(true);

    TLineaAlmacen copia;
    copia.SetCantServida(1);
    copia.Asignar(origen);
    // The served quantity belongs to the target: it keeps its own 1 and does not take the 3.
    EXPECT_EQ(copia.GetCantServida(), 1);
    EXPECT_EQ(copia.GetServido(), 2);  // copied on an order
    EXPECT_EQ(copia.GetDto2(), 5);
    EXPECT_EQ(copia.GetCodBarras(), "8400000000001");
    EXPECT_EQ(copia.GetTextoAmpliado().size(), 2u);
    ASSERT_NE(copia.Tasa, nullptr);
    EXPECT_NE(copia.Tasa.get(), origen.Tasa.get());
    // The labour flag is not carried over, although origen has it set.
    EXPECT_FALSE(copia.GetEsManoObra());
    // A line copied on its own takes over the source's document pointer without being added to
    // that document. The pointer does not own pedido, which is declared first and so outlives
    // copia.
    EXPECT_EQ(copia.DocumentoSalida, &pedido);
}

TEST(SalidaAlmacen, NewDocumentAndTitle) {
    TSalidaAlmacen d;
    EXPECT_EQ(d.GetNumBultos(), 1);
    EXPECT_FALSE(d.GetCobrado());
    EXPECT_EQ(d.GetNumLineas(), 0);
    EXPECT_GT(d.GetFecha(), 0);
    d.GetSerie().SetCodigo(1);
    d.SetNumero(23);
    // The series is padded to four digits and the number to seven, so 1 and 23 give 0001/0000023.
    EXPECT_EQ(d.Titulo(), "Albarán de Venta : 0001/0000023");
    // A line created outside a document has no owner until it is added to one, so code using
    // DocumentoSalida must allow for null.
    TLineaAlmacen l;
    EXPECT_EQ(l.GetCantidad(), 1);
    EXPECT_EQ(l.Tasa, nullptr);
    EXPECT_EQ(l.DocumentoSalida, nullptr);
    EXPECT_TRUE(l.GetReferencias().empty());
}

TEST(SalidaAlmacen, DeepCopyGivesIndependentLines) {
    TSalidaAlmacen origen;
    origen.SetTipo(9);
    origen.GetSerie().SetCodigo(2);
    origen.SetNumero(15);
    origen.GetCliente().SetCodigo(6001);
    origen.SetPortes(5);
    origen.SetAnticipo(30);
    for (int i = 0; i < 3; ++i) {
        TLineaAlmacen& l = origen.AgregarLinea(std::make_unique<TLineaAlmacen>());
        l.GetArticulo().SetCodigo("A" + std::to_string(i));
        l.SetCantidad(i + 1);
    }
    origen.GetLinea(1).Compuesto = std::make_unique<TBono>();
    origen.GetLinea(2).Oferta = TLineaVenta::CrearOferta(2, 8, "X");

    TSalidaAlmacen copia;
    // Set before the copy so that the last check can tell a kept 7 from a copied 30.
    copia.SetAnticipo(7);
    copia.Asignar(origen);
    // Stops the test here if lines are missing, before GetLinea is called with an index that does
    // not exist.
    ASSERT_EQ(copia.GetNumLineas(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(&copia.GetLinea(i), &origen.GetLinea(i));
        // Unlike a single line copy, a document copy must point its lines at the new document.
        // Otherwise they would refer to origen and dangle once it is destroyed.
        EXPECT_EQ(copia.GetLinea(i).DocumentoSalida, &copia);
        EXPECT_EQ(copia.GetLinea(i).GetArticulo().GetCodigo(), "A" + std::to_string(i));
    }
    EXPECT_NE(dynamic_cast<TBono*>(copia.GetLinea(1).Compuesto.get()), nullptr);
    EXPECT_NE(dynamic_cast<TOfertaXY*>(copia.GetLinea(2).Oferta.get()), nullptr);
    copia.GetLinea(0).SetCantidad(99);
    EXPECT_EQ(origen.GetLinea(0).GetCantidad(), 1);
    EXPECT_EQ(copia.GetTipo(), 9);
    EXPECT_EQ(copia.GetNumero(), 15);
    EXPECT_EQ(copia.GetSerie().GetCodigo(), 2);
    EXPECT_EQ(copia.GetCliente().GetCodigo(), 6001);
    EXPECT_EQ(copia.GetPortes(), 5);
    EXPECT_EQ(copia.GetAnticipo(), 7);  // advances are the copy's own
}

TEST(SalidaAlmacen, StatesFromTheLines) {
    // Served and ordered give the value shared by all lines, 2 when the lines differ, and 0 with
    // no lines. Purchased follows a precedence instead: a 1 anywhere gives 1, otherwise a 0 gives
    // 0, otherwise 2, which is also the empty result. So {1, 0} yields 2 and 1, and {2, 0} yields
    // 2 and 0.
    struct Caso {
        std::vector<int> valores;
        int servido, comprado;
    } casos[] = {
        {{1, 1, 1}, 1, 1}, {{0, 0}, 0, 0}, {{1, 0}, 2, 1}, {{}, 0, 2},
        {{2, 2}, 2, 2},    {{2, 1}, 2, 1}, {{2, 0}, 2, 0},
    };
    for (const Caso& c : casos) {
        TSalidaAlmacen d;
        for (int v : c.valores) {
            TLineaAlmacen& l = d.AgregarLinea(std::make_unique<TLineaAlmacen>());
            l.SetServido(v);
            l.SetPedido(v);
            l.SetComprado(v);
        }
        EXPECT_EQ(d.EstadoServido(), c.servido) << ::testing::PrintToString(c.valores);
        EXPECT_EQ(d.EstadoPedido(), c.servido) << ::testing::PrintToString(c.valores);
        EXPECT_EQ(d.EstadoComprado(), c.comprado) << ::testing::PrintToString(c.valores);
    }
}

TEST(SalidaAlmacen, PrimerNumeroLibre) {
    TestDatabase t;
    // Type 10, series 1 has a gap at 102, and the type 9 row holds exactly that number. A search
    // that ignored the type would skip to 104.
    t.Exec(
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 1, 100);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 1, 101);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 1, 103);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 2, 200);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (9, 1, 102);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (8, 1, 1);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (8, 1, 2);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (8, 1, 3);"
        "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (8, 1, 4);");
    // The search starts at the counter and takes the first number not stored for that type and
    // series. Starting at 104 returns 104 even though 102 is free, because lower gaps are not
    // considered. Type 3 has no counter of its own, so the 50 is ignored and the result is 1.
    struct Caso {
        const char* nombre;
        int tipo, serie;
        const char* contador;
        int valor;
        int esperado;
    } casos[] = {
        {"gap after 101", 10, 1, "SIGALBARANVENTA", 100, 102},
        {"start above the lower bound", 10, 1, "INIALBARANVENTA", 100, 102},
        {"nothing stored at or above the start", 10, 1, "SIGALBARANVENTA", 104, 104},
        {"other series", 10, 2, "SIGALBARANVENTA", 200, 201},
        {"orders keep their own numbers", 9, 1, "SIGPEDIDOVENTA", 100, 100},
        {"quotes 1 to 4", 8, 1, "SIGPRESUPUESTOVENTA", 1, 5},
        {"stock-exit kind", 20, 1, "SIGPARTETRANSFERENCIA", 7, 7},
        {"unknown kind starts at 1", 3, 1, "SIGPEDIDOVENTA", 50, 1},
    };
    // One query serves all cases, so PrimerNumeroLibre must leave it fit for another search.
    auto q = t.NewQuery();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TSalidaAlmacen d;
        d.SetTipo(c.tipo);
        d.GetSerie().SetCodigo(c.serie);
        d.GetSerie().ReiniciarContadores();
        d.GetSerie().SetContador(c.contador, c.valor);
        // With the next number at 5 and the initial one at 100, the larger must win. Starting from
        // 5 would return 5, which is free, instead of 102.
        if (std::string(c.contador) == "INIALBARANVENTA") d.GetSerie().SetContador("SIGALBARANVENTA", 5);
        EXPECT_EQ(d.PrimerNumeroLibre(*q).AsInteger(), c.esperado);
        // The call also stores the number it found in the document, besides returning it.
        EXPECT_EQ(d.GetNumero(), c.esperado);
    }
}
