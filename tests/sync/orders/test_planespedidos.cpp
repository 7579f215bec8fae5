// What the server does with every statement on an order's road: the
// pending-order job of each shop (a new customer, the same one returning, a
// guest; each order served into a delivery note), run against the
// embedded ERP database with the server's plan of every statement taken as
// it runs. No statement reads the whole of a table that grows with the
// ERP's documents, customers or links: with years of history such a read
// costs every order a scan of all of it.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "sync/orders/ImportarPedidosPS.h"
#include "sync/orders/ImportarPedidosWC.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/connectors/woocommerce/PedidosWC.h"
#include "tests/sync/orders/PasadaWC.h"
#include "tests/support/LecturasEnteras.h"

namespace {

// The tables a full scan of which stays cheap however old the ERP is: they
// hold settings, master data a shop defines once (series, VAT types,
// payment and shipping methods, warehouses, properties) or one row per
// link of a catalogue entry, never a row per document, customer or link of
// lines.
const std::set<std::string> kNoCrecen = {
    "RDB$DATABASE",
    "CONFIG",     // settings
    "PROVINCIA",  // the provinces of a country
    // an article's variants, their stock per warehouse and bar codes: they
    // grow with the catalogue, not with the orders
    "DESG_PROP_VAL", "DESG_ALMACEN", "CODIGOBARRAS",
    // Rows of trades an order of a shop never brings and its import never
    // writes: the vehicles of a workshop's customers (joined to a
    // document's customer account) and the Intrastat rows of lines of
    // documents of EU customers and suppliers. The ERP indexes neither by
    // the columns read; a shop's ERP holds none.
    "AUTOMOVIL", "INTST_DECLARACION"};

// ------------------------------------------------------------- PrestaShop

class PlanesPS : public pedidoprueba::PedidoPrueba {
protected:
    void Pedidos(const std::vector<std::pair<std::string, std::string>>& pedidos) {
        shop_.Clear("orders");
        std::string xml = "<prestashop><orders>";
        for (const auto& [id, cliente] : pedidos) {
            const std::string direccion = cliente == "2" ? "5" : "6";
            const std::string x = pedidoprueba::Pedido(id, {{"id_customer", cliente},
                                                            {"id_address_delivery", direccion},
                                                            {"id_address_invoice", direccion}});
            const size_t desde = x.find("<order>");
            xml += x.substr(desde, x.rfind("</prestashop>") - desde);
        }
        shop_.Seed(xml + "</orders></prestashop>");
    }
    void Ejecutar() {
        std::atomic<bool> parada{false};
        TImportarPedidosPS(*dm_, [] { return rtl::StrToDateTime("2024-03-01 18:30:00"); }).Ejecutar(parada);
    }
};

TEST_F(PlanesPS, NoStatementOfAnOrderReadsAGrowingTableWhole) {
    PrepararPedido();
    dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
    dm_->AlmacenDB.Open();
    testsupport::LecturasEnteras lecturas;
    // Customers 3 and 2 new, then 2 returning.
    Pedidos({{"41", "3"}, {"201", "2"}});
    Ejecutar();
    Pedidos({{"202", "2"}});
    Ejecutar();
    ASSERT_EQ(Filas("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), std::vector<std::string>{"3"});
    EXPECT_EQ(lecturas.Texto(kNoCrecen), "");
}

// ------------------------------------------------------------ WooCommerce

class PlanesWC : public pedidoswc::PasadaWC {};

TEST_F(PlanesWC, NoStatementOfAnOrderReadsAGrowingTableWhole) {
    Preparar("Pedido minimo=1000\n");
    dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
    dm_->AlmacenDB.Open();
    testsupport::LecturasEnteras lecturas;
    // A guest, shop customer 7 new, then returning.
    Pedidos({pedidoswc::Pedido(1001, 0), pedidoswc::Pedido(1002, 7)});
    Ejecutar();
    Pedidos({pedidoswc::Pedido(1003, 7)});
    Ejecutar();
    ASSERT_EQ(Filas("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), std::vector<std::string>{"3"});
    EXPECT_EQ(lecturas.Texto(kNoCrecen), "");
}

}  // namespace
