// The rules of the order's lines and amounts: the VAT rate shown by a
// row's prices, rows sold without VAT, the header discount and the advance
// when the shop's paid amount is not the ERP total.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/connectors/prestashop/PedidoPrueba.h"

using pedidoprueba::Pedido;
using pedidoprueba::PedidoPrueba;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Calls the rate calculation directly, without a database. The last two arguments are the order
// and article ids, which appear only in the text of a refusal.
TEST(PorcentajeIvaFila, TheRateThePricesShow) {
    struct Caso {
        float sinIva, conIva;
        bool amazon;
        float tipo;
    };
    // Ordinary rows go to the nearest half point, Amazon rows are cut to one decimal. The flag
    // matters for 12.149: the shown 21.49 gives 21.4 when cut, but would give 21.5 by the nearest
    // half.
    const Caso casos[] = {
        {10, 12.10f, false, 21},    // exact
        {10, 11.04f, false, 10.5},  // 10.40 -> 10.4 -> nearest half 10.5
        {10, 10.98f, false, 10},    // 9.8 -> 10
        {10, 12.149f, true, 21.4},  // Amazon: 21.49 written, cut to 21.4
        {10, 10, false, 0},         // equal prices
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.sinIva) + " / " + std::to_string(c.conIva));
        // Compared with a tolerance because the prices are floats, and 12.10f is not exactly
        // 12.10.
        EXPECT_NEAR(TXmlTransform::PorcentajeIvaFila(c.sinIva, c.conIva, c.amazon, "5", "7"), c.tipo, 1e-4);
    }
    // A row priced 0 without VAT shows no rate: refused, never NaN or inf.
    for (bool amazon : {false, true}) {
        try {
            TXmlTransform::PorcentajeIvaFila(0, 5, amazon, "5", "7");
            // Reached only when the call returns a rate instead of throwing.
            ADD_FAILURE() << "no refusal";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr("Error al importar el pedido 5: El artículo con ID 7"));
        }
    }
}

// Adds nothing to its base and only gives these tests a suite name. The usual path is
// PrepararPedido for settings and rows, Pedido for the order XML with some fields replaced, then
// Importar, which returns the error text or an empty string. Huella gives a text summary of what
// is stored, compared before and after a refusal.
class LineasPedido : public PedidoPrueba {};

TEST_F(LineasPedido, ARowSoldWithoutVatTakesTheZeroRateOrIsRefused) {
    // Row 2 costs 10 without VAT, so the same 10 with VAT shows a rate of 0 %.
    const std::map<std::string, std::string> sinIva = {{"fila2_incl", "10.000000"}};
    // "Calcular IVA Pedidos" makes the import derive the rate from the row's prices, which is what
    // leads to the search for a matching ERP rate.
    PrepararPedido("Calcular IVA Pedidos=1\n");
    const std::string vacio = Huella();
    EXPECT_EQ(Importar(Pedido("123", sinIva)),
              "Error al importar el pedido 123: El artículo con ID 8 se ha vendido sin IVA. Es necesario crear un IVA "
              "0% en Quilto ERP para importar este pedido.");
    EXPECT_EQ(Huella(), vacio);

    // The same order again, now with a 0 % rate in the ERP: that row is the only difference
    // between refusal and import.
    PrepararPedido("Calcular IVA Pedidos=1\n", "INSERT INTO IVA (IVA_, IVA, REC) VALUES (3, 0, 0);");
    ASSERT_EQ(Importar(Pedido("123", sinIva)), "");
    EXPECT_EQ(Fila("SELECT IVA_, IVA FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'TAZ'"), "3|0");
}

TEST_F(LineasPedido, DerivedVatLooksForTheErpRate) {
    PrepararPedido("Calcular IVA Pedidos=1\n");
    // 10 -> 11.04 shows 10.5 %, which the ERP does not have.
    EXPECT_EQ(Importar(Pedido("123", {{"fila2_incl", "11.040000"}})),
              "Error al importar el pedido 123: El artículo con ID 8 se ha vendido con 10.5% de IVA y este tipo de "
              "IVA no existe en Quilto ERP.");
    // 10 -> 11.00 shows 10 %: the ERP's VAT 2.
    ASSERT_EQ(Importar(Pedido("123", {{"fila2_incl", "11.000000"}})), "");
    EXPECT_EQ(Fila("SELECT IVA_, IVA FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'TAZ'"), "2|10");
}

TEST_F(LineasPedido, RefusedOrdersWriteNothing) {
    struct Caso {
        const char* nombre;
        std::map<std::string, std::string> cambios;
        const char* filas;
        const char* mensaje;
    };
    // Each case breaks one thing. In the discount case the paid total is set to 2.00 so that the
    // document still adds up and the percentage is what fails. A link dated after the order is
    // refused, and so is a link with no date. The last case drops a column, so the expected text
    // is just the column name inside the database error.
    const Caso casos[] = {
        // Products worth nothing before the discount: no percentage.
        {"undefined discount",
         {{"fila1_incl", "0.000000"}, {"fila1_excl", "0.000000"}, {"fila2_incl", "0.000000"},
          {"fila2_excl", "0.000000"}, {"total_wrapping_tax_incl", "0.000000"},
          {"total_wrapping_tax_excl", "0.000000"}, {"total_discounts_tax_incl", "10.100000"},
          {"total_paid_tax_incl", "2.000000"}},
         "",
         "Error al importar el pedido 123. No se puede calcular el porcentaje de descuento"},
        {"article sold by boxes without a factor", {}, "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES "
         "('CJ', 'Cajas', 'S'); UPDATE ARTICULO SET MAGNITUD_ = 'CJ', FACTOR = 0 WHERE ARTICULO_ = 'TAZ';",
         "se vende por cajas y su factor de venta no es válido"},
        {"product not linked", {}, "DELETE FROM PS_ARTICULO WHERE ID_PRODUCT = 8;",
         "Error al importar el pedido 123. El artículo con ID 8 no está enlazado a Quilto ERP."},
        {"product linked after the order", {}, "UPDATE PS_ARTICULO SET FECHA = '2024-03-01 18:20:00' WHERE "
         "ID_PRODUCT = 8;",
         "Contiene artículos cuya fecha de importación a Quilto ERP es posterior a la fecha del pedido."},
        {"product link without its date", {}, "UPDATE PS_ARTICULO SET FECHA = NULL WHERE ID_PRODUCT = 8;",
         "Contiene artículos cuya fecha de importación a Quilto ERP es posterior a la fecha del pedido."},
        {"combination not linked", {}, "DELETE FROM PS_COMBINACION;",
         "Error al importar el pedido 123. La combinación 31 del artículo 7 no está enlazada a Quilto ERP."},
        {"payment mark unreadable", {}, "ALTER TABLE PS_FORMAPAGO DROP ANTICIPO;", "ANTICIPO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Every case needs its own database, since the rows deleted or the column dropped by one
        // would decide the outcome of the next.
        PrepararPedido("", c.filas);
        const std::string vacio = Huella();
        // Searches for a part of the message, because several cases give only the fragment that
        // identifies the refusal.
        EXPECT_THAT(Importar(Pedido("123", c.cambios)), HasSubstr(c.mensaje));
        EXPECT_EQ(Huella(), vacio);
    }
}

TEST_F(LineasPedido, AnArticleSoldByBoxesCountsItsBoxes) {
    // The factor is the number of units in a box. Here it is 4 and valid; a factor of 0 is refused
    // in the test above.
    PrepararPedido("", "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES ('CJ', 'Cajas', 'S');"
                       "UPDATE ARTICULO SET MAGNITUD_ = 'CJ', FACTOR = 4 WHERE ARTICULO_ = 'TAZ';");
    // Two units of a box of four: half a box, no whole box.
    ASSERT_EQ(Importar(Pedido("123")), "");
    // CANTIDAD is counted in boxes, 2 / 4 = 0.5, and CAJAS holds only the whole ones, 0.
    EXPECT_EQ(Fila("SELECT CANTIDAD, CAJAS FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'TAZ'"), "0.5|0");
}

TEST_F(LineasPedido, TheAdvanceRecordsWhatTheShopSaysWasPaid) {
    PrepararPedido();
    // The shop's rows with VAT come to 0.08 more than the ERP's VAT gives.
    ASSERT_EQ(Importar(Pedido("123", {{"fila2_incl", "12.140000"}, {"total_paid_tax_incl", "63.000000"}})), "");
    EXPECT_EQ(Fila("SELECT V.IMPORTE FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON C.VENCIMIENTO_ = V.VENCIMIENTO_"),
              "63");
    // The order takes up to its own total.
    EXPECT_EQ(Fila("SELECT TOTAL, ANTICIPO, ANTICIPOTOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9"), "62.92|62.92|62.92");
    bool aviso = false;
    // Other messages may be logged as well, so the loop looks for one of level 1 that names both
    // amounts.
    for (const auto& r : LogUsuario())
        aviso = aviso || (r.nivel == 1 && r.mensaje.find("(63.00) no coincide con el total del pedido en Quilto ERP "
                                                         "(62.92)") != std::string::npos);
    EXPECT_TRUE(aviso);
}

TEST_F(LineasPedido, NothingPaidMakesNoAdvance) {
    PrepararPedido();
    // The discount equals the order's whole total of 62.92, which leaves nothing to pay.
    ASSERT_EQ(Importar(Pedido("123", {{"total_discounts_tax_incl", "62.920000"}})), "");
    EXPECT_EQ(Cuenta("VTOANTICOBRO"), "0");
    EXPECT_EQ(Fila("SELECT ANTICIPO, ANTICIPOTOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9"), "0|0");
}

TEST_F(LineasPedido, TheCustomersOwnPaymentMethodMakesNoAdvanceAndItsDiscountGoesToTheHeader) {
    // Shop customer 2 is linked to ERP customer 50, who has payment method 4 and a 5 % discount.
    // The two settings make the import use these values, which then appear in FORMAPAGO_ and
    // PORDTO.
    PrepararPedido("Aplicar Forma Pago=1\nAplicar Tarifa Cliente=1\n",
                   "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, FORMAPAGO_, DTO) VALUES (50, 'Nerea', 4, 5);"
                   "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (2, 50, 'S');");
    ASSERT_EQ(Importar(Pedido("123")), "");
    EXPECT_EQ(Fila("SELECT FORMAPAGO_, PORDTO, ANTICIPO FROM SALIDAALMACEN WHERE TIPO_ = 9"), "4|5|0");
    EXPECT_EQ(Cuenta("VTOANTICOBRO"), "0");
}

TEST_F(LineasPedido, WithoutServingTheOrderAndItsLinkAreCommittedTogether) {
    PrepararPedido("No servir pedidos=1\n");
    ASSERT_EQ(Importar(Pedido("123", {{"module", "ps_wirepayment"}, {"gift_message", "Feliz día"}})), "");
    // An order that is also served gives 1 in all six positions. Here the second and the last stay
    // at 0, while the order and its link are stored.
    EXPECT_EQ(Huella(), "1|0|1|1|1|0");
    // The gift message is added to the remarks under its own heading, after two line breaks.
    EXPECT_EQ(Fila("SELECT FORMAPAGO_, OBSERVACIONES FROM SALIDAALMACEN WHERE TIPO_ = 9"),
              "4|\n\nObservaciones del pedido: Feliz día");
    EXPECT_THAT(Mensajes(), Contains("El pedido no se sirve a albarán (configuración adicional del módulo)"));
}

// The shop's own document must hold together before anything is written: a
// row of quantity -1,000,000 would book a negative sale and raise the stock
// by a million; an order of shipping only, a paid total of 1e308 or one the
// rows do not reach are refused whole. Within a cent per line (the shop's
// rounding) the order is taken.
TEST_F(LineasPedido, AnOrderThatDoesNotAddUpIsRefusedWithNothingWritten) {
    auto cantidad = [](std::string xml, const char* nueva) {
        const std::string vieja = "<product_quantity>2</product_quantity>";
        return xml.replace(xml.find(vieja), vieja.size(), std::string("<product_quantity>") + nueva +
                                                             "</product_quantity>");
    };
    // Erases from the first row's opening tag to the last row's closing tag, so the order keeps
    // its charges but has no articles.
    auto sinFilas = [](std::string xml) {
        const size_t a = xml.find("<order_row>");
        const size_t b = xml.rfind("</order_row>") + std::string("</order_row>").size();
        return xml.erase(a, b - a);
    };
    struct Caso {
        const char* nombre;
        std::string xml;
        const char* mensaje;  // empty: imported
    };
    // Quantities are checked before the sum: the negative and zero cases no longer match their
    // paid total, yet get the quantity message. For the sum, 62.92 - 5.00 = 57.92 does not reach
    // the stated 62.92, and 72.92 is 10.00 too much, while 62.96 is only 0.04 away and is taken.
    const Caso casos[] = {
        {"negative quantity", cantidad(Pedido("123"), "-1000000"),
         "Error al importar el pedido 123: la cantidad de la línea 2 no es positiva (-1000000)."},
        {"zero quantity", cantidad(Pedido("123"), "0"),
         "Error al importar el pedido 123: la cantidad de la línea 2 no es positiva (0)."},
        {"quantity beyond the ERP", cantidad(Pedido("123", {{"total_paid_tax_incl", "24200000036.300000"}}), "2000000000"),
         "Error al importar el pedido 123: la cantidad de la línea 2 (2000000000) supera el máximo que admite Quilto "
         "ERP."},
        {"shipping only", sinFilas(Pedido("123", {{"total_paid_tax_incl", "14.520000"}})),
         "Error al importar el pedido 123: el pedido no tiene líneas de artículos."},
        {"paid 1e308", Pedido("123", {{"total_paid_tax_incl", "1e308"}}),
         "Error al importar el pedido 123: el total pagado (total_paid_tax_incl) (1e+308) supera el máximo que admite "
         "Quilto ERP."},
        {"shipping not a number", Pedido("123", {{"total_shipping_tax_incl", "nan"}, {"total_paid_tax_incl", "62.92"}}),
         "Error al importar el pedido 123: los portes (total_shipping_tax_incl) no es un número válido."},
        {"paid more than the rows", Pedido("123", {{"total_paid_tax_incl", "72.920000"}}),
         "Error al importar el pedido 123: sus líneas y cargos menos los descuentos suman 62.92 y la tienda indica un "
         "total de 72.92."},
        {"discount the total does not show", Pedido("123", {{"total_discounts_tax_incl", "5.000000"},
                                                            {"total_paid_tax_incl", "62.920000"}}),
         "Error al importar el pedido 123: sus líneas y cargos menos los descuentos suman 57.92 y la tienda indica un "
         "total de 62.92."},
        {"a cent per line apart", Pedido("123", {{"total_paid_tax_incl", "62.960000"}}), ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PrepararPedido();
        const std::string vacio = Huella();
        const std::string error = Importar(c.xml);
        EXPECT_EQ(error, c.mensaje);
        // An empty expected message marks the case that must be imported, so the stored result is
        // checked in the opposite way.
        if (*c.mensaje) {
            EXPECT_EQ(Huella(), vacio);
            // Due dates and order lines are counted directly as well, to show that the refusal
            // came before any of them was written.
            EXPECT_EQ(Cuenta("VENCIMIENTO"), "0");
            EXPECT_EQ(Cuenta("LINEASALIDA"), "0");
        } else {
            EXPECT_EQ(Huella(), "1|1|1|1|1|1");
        }
    }
}

}  // namespace
