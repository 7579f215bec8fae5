// The WooCommerce product and variation export jobs against the stand-in
// shop: what a pass sends and marks, what a second pass leaves alone,
// an element the shop refuses inside a batch and a batch refused whole,
// passes larger than one batch, an element held by an order not yet
// imported, a pass without a stock rule, and the service's catalogue cycle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "sync/catalogue/ActualizarProductosWC.h"
#include "sync/catalogue/ActualizarVariacionesWC.h"
#include "sync/catalogue/StockExportacion.h"
#include "service/TrabajosServicio.h"
#include "shopdata/RestWC.h"
#include "tests/connectors/woocommerce/CatalogoWC.h"
#include "tests/support/FallosTienda.h"

using fallostienda::Cortado;
using fallostienda::Fallo;
using testsupport::Fault;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Articles TAZ and CUA linked as the shop's simple products 1210 and 1211;
// article CAM linked as variable product 1201 with variants 1 (S) and 2 (M)
// linked as its variations 1202 and 1203. Stock in warehouse 1; every link
// row pending.
const char* const kCatalogo =
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('TAZ', 'Taza', 1, 6.05, 'S1', 'F1', 1);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('CUA', 'Cuaderno', 1, 3.63, 'S1', 'F1', 1);"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TAZ', '1', 4);"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CUA', '1', 2);"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (1210, 'TAZ', 'S', 'N');"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (1211, 'CUA', 'S', 'N');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'M', 2);"
    "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (3, 'TALLA');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (120, 'TALLA', 'S');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (121, 'TALLA', 'M');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('CAM', 'Camiseta', 1, 12.10, 'S1', 'F1', 1);"
    "INSERT INTO ART_PROP VALUES ('CAM', 'TALLA');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (1, 'CAM', 0);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (2, 'CAM', 24.20);"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'CAM');"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'M', 2, 'CAM');"
    "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('1', 1, 'CAM', 3);"
    "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('1', 2, 'CAM', 9);"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (1201, 'CAM', 'S', 'S');"
    "INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (1202, 1, 'CAM', 'N');"
    "INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (1203, 2, 'CAM', 'N');"
    "UPDATE PS_ARTICULO SET PS_SINC = 'N' WHERE ARTICULO_ <> 'CAM';"
    "UPDATE PS_COMBINACION SET PS_SINC = 'N';";

// An order not yet imported holding product 1210 and variation 1202.
nlohmann::ordered_json PedidoPendiente() {
    // The two order lines differ in shape: a variation is named by its parent in product_id and
    // its own id in variation_id (1201 and 1202), while a simple product stands in product_id with
    // variation_id 0 (1210). Variation 1203 and product 1211 appear in no line, so they stay free
    // to be exported.
    return nlohmann::ordered_json::array({{{"id", 1301},
                                            {"status", "processing"},
                                            {"date_created", "2024-05-01T10:00:00"},
                                            {"line_items",
                                             {{{"product_id", 1201}, {"variation_id", 1202}},
                                              {{"product_id", 1210}, {"variation_id", 0}}}}}});
}

class ActualizarWC : public catalogowc::CatalogoWC {
protected:
    // `stock`: the stock rule. `conPedido`: the shop holds PedidoPendiente(), otherwise no order.
    void Preparar(const std::string& filas = "", bool conPedido = false,
                  const std::string& stock = "Stock a Exportar=1\nAlmacen PrestaShop=1\n") {
        // The shop takes writes only with the keys in the address.
        CatalogoWC::Preparar(std::string(kCatalogo) + filas, "Url webservice=1\n" + stock);
        // The order list is set in both cases, to an empty array when no order is wanted, so a
        // test that prepares again for its next case does not depend on the orders of the one
        // before.
        Shop().SetCollection("orders", conPedido ? PedidoPendiente() : nlohmann::ordered_json::array());
        // The jobs are handed only dm_, so its AlmacenDB has to be opened on the same database
        // that the fixture has just filled.
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        // Drops whatever requests the preparation caused, so that Puts, Lotes and ListasDePedidos
        // count only what the pass under test sends.
        Shop().ClearRequests();
    }
    void Productos() {
        // Nothing sets this flag during the pass, so the job is not asked to stop and goes through
        // all its pending elements.
        std::atomic<bool> parada{false};
        TActualizarProductosWC(*dm_).Ejecutar(parada);
    }
    void Variaciones() {
        std::atomic<bool> parada{false};
        TActualizarVariacionesWC(*dm_).Ejecutar(parada);
    }
    // The mark is read from the database, 'S' for synchronised and 'N' for pending. A link row
    // that does not exist gives "<ninguna>", which matches neither, so a lost row fails a test
    // instead of passing as pending.
    std::string Sinc(const char* tabla, const char* columna, int id) {
        auto f = Filas(std::string("SELECT PS_SINC FROM ") + tabla + " WHERE " + columna + " = " + std::to_string(id));
        return f.empty() ? "<ninguna>" : f.front();
    }
    std::string Producto(int id) { return Sinc("PS_ARTICULO", "ID_PRODUCT", id); }
    std::string Variacion(int id) { return Sinc("PS_COMBINACION", "ID_COMBINACION", id); }
    // Requests for the shop's order list (not for one order).
    size_t ListasDePedidos() const {
        // The whole path is compared, with and without the final slash, so a request such as
        // /wp-json/wc/v3/orders/1301 is not counted.
        size_t n = 0;
        for (const auto& q : tienda_.shop->Requests())
            if (q.method == "GET" && (q.path == "/wp-json/wc/v3/orders" || q.path == "/wp-json/wc/v3/orders/")) ++n;
        return n;
    }
    std::vector<std::string> Mensajes() const {
        // Keeps the order of the log, because the tests of a second pass look at back() to find
        // the message that pass ended with.
        std::vector<std::string> m;
        for (const auto& r : Log()) m.push_back(r.mensaje);
        return m;
    }
    // The writes the shop received: updates one by one or by batch.
    std::vector<testsupport::StandInRequest> Puts() const {
        // A POST counts only when its path ends in /batch, with or without a final slash; any
        // other POST is left out, and so are the GET requests with which a job reads the shop.
        std::vector<testsupport::StandInRequest> p;
        for (const auto& q : tienda_.shop->Requests())
            if (q.method == "PUT" || (q.method == "POST" && (q.path.ends_with("/batch") || q.path.ends_with("/batch/")))) p.push_back(q);
        return p;
    }
    // The ids of each batch request's updates, in the order sent.
    std::vector<std::vector<std::string>> Lotes() const {
        std::vector<std::vector<std::string>> lotes;
        for (const auto& q : Puts()) {
            // An update sent alone by PUT adds no entry, so comparing with Lotes also tells that
            // the ids travelled in a batch. Each remaining request opens its own inner list, which
            // keeps the limits between batches visible.
            if (q.method != "POST") continue;
            lotes.emplace_back();
            // A body that is not JSON or has no "update" key throws here and fails the test. The
            // ids come out as text, which is why the expected lists hold "1210" and not 1210.
            const nlohmann::json cuerpo = nlohmann::json::parse(q.body);
            for (const auto& item : cuerpo.at("update"))
                lotes.back().push_back(RestWC::Texto(item, "id"));
        }
        return lotes;
    }
    // The shop no longer holds the item.
    void Quitar(const std::string& coleccion, int64_t id) {
        // The collection is rebuilt from the items whose id differs and then replaced whole. Only
        // the shop changes: the link row in the database stays, so the job still sends the id and
        // the shop answers that it is invalid.
        auto items = nlohmann::ordered_json::array();
        for (int64_t i : Shop().Ids(coleccion))
            if (i != id) items.push_back(*Shop().Item(coleccion, i));
        Shop().SetCollection(coleccion, items);
    }
    std::string Stock(const std::string& coleccion, int64_t id) {
        // The item is dereferenced unchecked, so the id must be one the shop still holds. The
        // quantity is returned as text, hence expectations such as "4".
        return RestWC::Texto(*Shop().Item(coleccion, id), "stock_quantity");
    }
};

TEST_F(ActualizarWC, APassSendsEachChangedProductWithItsStockAndASecondPassSendsNothing) {
    Preparar();
    Productos();
    EXPECT_EQ(Producto(1210), "S");
    EXPECT_EQ(Producto(1211), "S");
    EXPECT_EQ(Stock("products", 1210), "4");
    EXPECT_EQ(Stock("products", 1211), "2");
    EXPECT_EQ(RestWC::Texto(*Shop().Item("products", 1210), "regular_price"), "6.05");
    EXPECT_THAT(Mensajes(), Contains("Artículo 1210 (TAZ) actualizado correctamente."));

    // Forgets the requests of the first pass so that Puts shows the second one alone. The log is
    // not emptied, so the check after it looks only at the last message.
    Shop().ClearRequests();
    Productos();
    EXPECT_TRUE(Puts().empty());
    EXPECT_EQ(Mensajes().back(), "Todos los artículos están sincronizados en la tienda online.");
}

TEST_F(ActualizarWC, AProductTheShopRefusesInTheBatchStaysPendingAndTheOthersAreMarked) {
    Preparar();
    // Taken out after Preparar, so the database still links TAZ to 1210 and both ids leave in the
    // same batch; the refusal then concerns one element of an answer that is otherwise good.
    Quitar("products", 1210);
    Productos();
    EXPECT_EQ(Lotes(), (std::vector<std::vector<std::string>>{{"1210", "1211"}}));
    EXPECT_EQ(Producto(1210), "N");
    EXPECT_EQ(Producto(1211), "S");
    // The expected text stops before the closing brace of the shop's error, so any further fields
    // in that object do not matter to the test.
    EXPECT_THAT(Mensajes(), Contains(HasSubstr(R"(El producto 1210 no se ha actualizado correctamente )"
                                               R"({"code":"woocommerce_rest_product_invalid_id","message":"Invalid ID.")")));
    EXPECT_THAT(Mensajes(), Not(Contains(HasSubstr("Artículo 1210 (TAZ) actualizado"))));
    EXPECT_THAT(Mensajes(), Contains("Artículo 1211 (CUA) actualizado correctamente."));
}

TEST_F(ActualizarWC, ABatchTheShopFailsWholeLeavesEachOfItsProductsPending) {
    struct Caso {
        const char* nombre;
        Fault fallo;
        const char* linea;  // for each product, after its id
    };
    const char* ruta = "/wp-json/wc/v3/products/batch";
    const Caso casos[] = {
        {"server error", Fallo("POST", ruta, 500, R"({"code":"internal_server_error"})"),
         R"( no se ha actualizado correctamente {"code":"internal_server_error"})"},
        {"malformed answer", Cortado("POST", ruta), ": La tienda online no ha confirmado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar();
        Shop().AddFault(c.fallo);
        Productos();
        EXPECT_EQ(Producto(1210), "N");
        EXPECT_EQ(Producto(1211), "N");
        // The two failures are logged under different beginnings. With the 500 answer the line
        // starts with the shop's id, as in "El producto 1210 no se ha actualizado correctamente";
        // with the cut answer it starts with the article code, as in "Artículo TAZ: La tienda
        // online no ha confirmado".
        const bool cortado = std::string(c.nombre) == "malformed answer";
        EXPECT_THAT(Mensajes(), Contains(HasSubstr((cortado ? "Artículo TAZ" : "El producto 1210") + std::string(c.linea))));
        EXPECT_THAT(Mensajes(), Contains(HasSubstr((cortado ? "Artículo CUA" : "El producto 1211") + std::string(c.linea))));
    }
}

// A pass of 101 products: a batch of 100 and one of 1, every product marked.
TEST_F(ActualizarWC, MoreProductsThanOneBatchTakesGoInSeveralRequests) {
    std::string filas;
    for (int i = 0; i < 101; ++i) {
        // Code and id come from the same counter, so A0 is linked to 5000 and A100 to 5100. These
        // rows run after kCatalogo and its final updates, so they carry their own 'N' to be
        // pending.
        const std::string codigo = "A" + std::to_string(i), id = std::to_string(5000 + i);
        filas += "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) VALUES ('" +
                 codigo + "', 'Articulo', 1, 1.21, 'S1', 'F1', 1);"
                 "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (" + id + ", '" + codigo +
                 "', 'S', 'N');";
    }
    Preparar(filas);
    // The shop must hold the same ids, 5000 to 5100, or it would refuse them as it does a product
    // removed with Quitar and their rows would stay pending.
    for (int i = 0; i < 101; ++i) Shop().Put("products", {{"id", 5000 + i}, {"name", "Articulo"}, {"type", "simple"}});
    Shop().ClearRequests();
    Productos();
    // TAZ and CUA are pending too, so 101 + 2 = 103 products are sent: a first batch of 100 and a
    // second with the 3 left over.
    const auto lotes = Lotes();
    ASSERT_EQ(lotes.size(), 2u);
    EXPECT_EQ(lotes[0].size() + lotes[1].size(), 103u);  // with TAZ and CUA
    EXPECT_EQ(lotes[0].size(), 100u);
    // CAM is left out of the count because its row is the one that kCatalogo does not set to 'N'
    // at its end.
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM PS_ARTICULO WHERE PS_SINC = 'N' AND ARTICULO_ <> 'CAM'").front(), "0");
}

TEST_F(ActualizarWC, AProductInAnOrderNotYetImportedIsNotSent) {
    Preparar("", true);
    Productos();
    EXPECT_EQ(Producto(1210), "N");
    EXPECT_EQ(Producto(1211), "S");
    EXPECT_THAT(Mensajes(), Contains("Artículo TAZ: El producto 1210 (TAZ) no se ha podido actualizar debido a que "
                                     "existen pedidos no sincronizados entre WooCommerce y el ERP que contienen "
                                     "dicho artículo."));
    // The held product is absent from the batch itself, so it was kept back before sending and not
    // refused by the shop.
    EXPECT_EQ(Lotes(), (std::vector<std::vector<std::string>>{{"1211"}}));
}

TEST_F(ActualizarWC, WithoutAStockRuleNoStockIsSent) {
    // The empty third argument removes both the stock setting and the warehouse, leaving only the
    // key setting that Preparar adds.
    Preparar("", false, "");
    Productos();
    Variaciones();
    EXPECT_EQ(Producto(1210), "S");
    EXPECT_EQ(Variacion(1203), "S");
    // Without this check the loop below would pass on an empty list, and a job that sent nothing
    // would look the same as one that sent no stock. Both passes have run by now, so product and
    // variation bodies are examined together.
    ASSERT_FALSE(Puts().empty());
    for (const auto& p : Puts()) EXPECT_THAT(p.body, Not(HasSubstr("stock_quantity"))) << p.path;
    EXPECT_THAT(Mensajes(), Contains(TStockExportacion::kAviso));
}

TEST_F(ActualizarWC, APassSendsEachVariationUnderItsProductAndASecondPassSendsNothing) {
    Preparar();
    Variaciones();
    EXPECT_EQ(Variacion(1202), "S");
    EXPECT_EQ(Variacion(1203), "S");
    // Variations are stored under their parent's path, so finding 3 and 9 here shows that each
    // stock reached its own variation beneath product 1201.
    EXPECT_EQ(Stock("products/1201/variations", 1202), "3");
    EXPECT_EQ(Stock("products/1201/variations", 1203), "9");
    EXPECT_THAT(Mensajes(), Contains("Combinación 1203 actualizada y sincronizada correctamente."));

    Shop().ClearRequests();
    Variaciones();
    EXPECT_TRUE(Puts().empty());
    EXPECT_EQ(Mensajes().back(), "Todos las combinaciones están sincronizadas en la tienda online.");
}

TEST_F(ActualizarWC, ARefusedOrHeldVariationStaysPendingAndTheNextIsDone) {
    struct Caso {
        const char* nombre;
        Fault fallo;
        bool conPedido;
        const char* linea;
    };
    const Caso casos[] = {
        {"update refused", Fallo("GET", "/nada", 0), false,
         R"(Ha habido un error actualizando la combinación 1202: {"code":"woocommerce_rest_product_variation_invalid_id")"},
        {"order not imported", Fallo("GET", "/nada", 0), true,
         "Combinación 1202: La combinación 1202 (Desglose 1) del artículo CAM no se ha podido actualizar"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar("", c.conPedido);
        // Each case has its own cause: in the first the shop no longer has 1202 and refuses it, in
        // the second the shop has it but the pending order holds it back.
        if (!c.conPedido) Quitar("products/1201/variations", 1202);
        Shop().AddFault(c.fallo);
        Variaciones();
        EXPECT_EQ(Variacion(1202), "N");
        // The order line for 1202 also names the parent 1201, yet 1203 is still sent, so the hold
        // applies to the single variation and not to its whole product.
        EXPECT_EQ(Variacion(1203), "S");
        EXPECT_THAT(Mensajes(), Contains(HasSubstr(c.linea)));
        EXPECT_THAT(Mensajes(), Not(Contains("Combinación 1202 actualizada y sincronizada correctamente.")));
    }
}

TEST_F(ActualizarWC, AVariationBatchTheShopCannotConfirmLeavesEachVariationPending) {
    Preparar();
    Shop().AddFault(Cortado("POST", "/wp-json/wc/v3/products/1201/variations/batch"));
    Variaciones();
    EXPECT_EQ(Variacion(1202), "N");
    EXPECT_EQ(Variacion(1203), "N");
    EXPECT_THAT(Mensajes(), Contains(HasSubstr("Combinación 1202: La tienda online no ha confirmado")));
    EXPECT_THAT(Mensajes(), Contains(HasSubstr("Combinación 1203: La tienda online no ha confirmado")));
    // Both variations did leave in one batch, so they are pending because the answer could not be
    // read, not because they were never sent.
    EXPECT_EQ(Lotes(), (std::vector<std::vector<std::string>>{{"1202", "1203"}}));
}

}  // namespace

namespace {

// The service's catalogue cycle: the product and the variation pass both
// check their elements against the pending orders, read from the shop once
// for the whole cycle; an order held in that one reading still holds its
// product and its variation.
TEST_F(ActualizarWC, OneCatalogueCycleReadsThePendingOrderListOnce) {
    Preparar("", true);
    std::atomic<bool> parada{false};
    TTrabajosServicio().EjecutarCatalogo(false, *dm_, parada);
    // Preparar has cleared its own requests, so this counts the cycle alone; a separate reading by
    // each pass would give 2.
    EXPECT_EQ(ListasDePedidos(), 1u);
    // The two held elements belong to different passes, so both being 'N' shows that the single
    // reading served the two. Their neighbours 1211 and 1203 being 'S' shows that both passes
    // really ran and were not just skipped.
    EXPECT_EQ(Producto(1210), "N");
    EXPECT_EQ(Producto(1211), "S");
    EXPECT_EQ(Variacion(1202), "N");
    EXPECT_EQ(Variacion(1203), "S");
}

}  // namespace
