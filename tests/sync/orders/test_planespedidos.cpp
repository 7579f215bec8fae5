// What the server does with every statement on an order's road: the
// pending-order job of each shop (a new customer, the same one returning, a
// guest; each order served into a delivery note), run against the
// embedded ERP database with the server's plan of every statement taken as
// it runs. Every order holds a line of a variant. No statement reads the
// whole of a table that grows with the ERP's documents, customers, links,
// catalogue or purchases: with years of history or a large catalogue such a
// read costs every order a scan of all of it.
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

// The tables a full scan of which stays cheap however long a shop has used
// the ERP: none of them grows with its documents, customers, links,
// catalogue or purchases. (The variants, their values, stock rows and bar
// codes grow with the catalogue, the Intrastat rows with the purchases from
// EU suppliers: they are read through indexes.)
const std::set<std::string> kNoCrecen = {
    "RDB$DATABASE",  // one row
    "CONFIG",        // settings
    "PROVINCIA",     // the provinces of a country
    "PAIS",          // the countries
    "IVA",           // the VAT types
    "PROPIEDAD",     // the properties the variants are made of (size, colour)
    // The connector's maps of the shop's payment and shipping modules to
    // the ERP's methods: one row per module, read whole by design.
    "PS_FORMAPAGO", "PS_FORMAENVIO",
    // The rebate agreements of the ERP's customers, made by hand, a few per
    // customer: no order adds one.
    "RAPEL",
    // The vehicles of a workshop's customers, joined to a document's
    // customer account: a trade an order of a shop never brings, whose rows
    // neither the import nor a shop's own use writes.
    "AUTOMOVIL"};

// The orders stored with a line of a variant of CAM.
const char* const kPedidosConVariante =
    "SELECT COUNT(DISTINCT NUMERO_) FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 10 AND ARTICULO_ = 'CAM'";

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
    ASSERT_EQ(Filas(kPedidosConVariante), std::vector<std::string>{"3"});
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
    ASSERT_EQ(Filas(kPedidosConVariante), std::vector<std::string>{"3"});
    EXPECT_EQ(lecturas.Texto(kNoCrecen), "");
}

}  // namespace
