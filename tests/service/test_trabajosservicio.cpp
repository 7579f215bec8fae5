// The service's single-order import reaches the real PrestaShop order
// import: the order, its delivery note and its link are stored, and the
// series and number it answers are those of the stored order.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "service/TrabajosServicio.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"

namespace {

class TrabajosServicioPedido : public pedidoprueba::PedidoPrueba {};

TEST_F(TrabajosServicioPedido, ImportsTheOrderAndAnswersItsSeriesAndNumber) {
    PrepararPedido();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(pedidoprueba::Pedido("123").c_str()));
    TTrabajosServicio trabajos;
    const TPedidoImportado creado = trabajos.ImportarPedidoPS(doc.child("prestashop").child("order"), *query_);
    EXPECT_EQ(Fila("SELECT SERIE_, NUMERO_ FROM PS_PEDIDO WHERE ID_ORDER = 123"),
              std::to_string(creado.serie) + "|" + std::to_string(creado.numero));
    EXPECT_EQ(creado.numero, 1);
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 10"), "1");
    // A second import of the same order is refused and stores nothing more.
    EXPECT_ANY_THROW(trabajos.ImportarPedidoPS(doc.child("prestashop").child("order"), *query_));
    EXPECT_EQ(Cuenta("PS_PEDIDO"), "1");
}

}  // namespace
