// The WooCommerce product and variation export jobs against the stand-in
// shop: what a pass sends and marks, what a second pass leaves alone,
// faults of one element in the middle of a pass, an element held by an
// order not yet imported, and a pass without a stock rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "sync/catalogue/ActualizarProductosWC.h"
#include "sync/catalogue/ActualizarVariacionesWC.h"
#include "sync/catalogue/StockExportacion.h"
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
        Shop().SetCollection("orders", conPedido ? PedidoPendiente() : nlohmann::ordered_json::array());
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        Shop().ClearRequests();
    }
    void Productos() {
        std::atomic<bool> parada{false};
        TActualizarProductosWC(*dm_).Ejecutar(parada);
    }
    void Variaciones() {
        std::atomic<bool> parada{false};
        TActualizarVariacionesWC(*dm_).Ejecutar(parada);
    }
    std::string Sinc(const char* tabla, const char* columna, int id) {
        auto f = Filas(std::string("SELECT PS_SINC FROM ") + tabla + " WHERE " + columna + " = " + std::to_string(id));
        return f.empty() ? "<ninguna>" : f.front();
    }
    std::string Producto(int id) { return Sinc("PS_ARTICULO", "ID_PRODUCT", id); }
    std::string Variacion(int id) { return Sinc("PS_COMBINACION", "ID_COMBINACION", id); }
    std::vector<std::string> Mensajes() const {
        std::vector<std::string> m;
        for (const auto& r : Log()) m.push_back(r.mensaje);
        return m;
    }
    std::vector<testsupport::StandInRequest> Puts() const {
        std::vector<testsupport::StandInRequest> p;
        for (const auto& q : tienda_.shop->Requests())
            if (q.method == "PUT") p.push_back(q);
        return p;
    }
    std::string Stock(const std::string& coleccion, int64_t id) {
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

    Shop().ClearRequests();
    Productos();
    EXPECT_TRUE(Puts().empty());
    EXPECT_EQ(Mensajes().back(), "Todos los artículos están sincronizados en la tienda online.");
}

TEST_F(ActualizarWC, AProductThatFailsMidPassStaysPendingAndTheNextIsDone) {
    struct Caso {
        const char* nombre;
        Fault fallo;
        const char* linea;
    };
    const char* ruta = "/wp-json/wc/v3/products/1210";
    const Caso casos[] = {
        {"server error", Fallo("PUT", ruta, 500, R"({"code":"internal_server_error"})"),
         R"(El producto 1210 no se ha actualizado correctamente {"code":"internal_server_error"})"},
        {"update refused", Fallo("PUT", ruta, 400, R"({"code":"woocommerce_rest_invalid_sku"})"),
         R"(El producto 1210 no se ha actualizado correctamente {"code":"woocommerce_rest_invalid_sku"})"},
        {"malformed answer", Cortado("PUT", ruta), "Artículo TAZ: La tienda online no ha confirmado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar();
        Shop().AddFault(c.fallo);
        Productos();
        EXPECT_EQ(Producto(1210), "N");
        EXPECT_EQ(Producto(1211), "S");
        EXPECT_THAT(Mensajes(), Contains(HasSubstr(c.linea)));
        EXPECT_THAT(Mensajes(), Not(Contains(HasSubstr("Artículo 1210 (TAZ) actualizado"))));
    }
}

TEST_F(ActualizarWC, AProductInAnOrderNotYetImportedIsNotSent) {
    Preparar("", true);
    Productos();
    EXPECT_EQ(Producto(1210), "N");
    EXPECT_EQ(Producto(1211), "S");
    EXPECT_THAT(Mensajes(), Contains("Artículo TAZ: El producto 1210 (TAZ) no se ha podido actualizar debido a que "
                                     "existen pedidos no sincronizados entre WooCommerce y el ERP que contienen "
                                     "dicho artículo."));
    for (const auto& p : Puts()) EXPECT_NE(p.path, "/wp-json/wc/v3/products/1210");
}

TEST_F(ActualizarWC, WithoutAStockRuleNoStockIsSent) {
    Preparar("", false, "");
    Productos();
    Variaciones();
    EXPECT_EQ(Producto(1210), "S");
    EXPECT_EQ(Variacion(1203), "S");
    ASSERT_FALSE(Puts().empty());
    for (const auto& p : Puts()) EXPECT_THAT(p.body, Not(HasSubstr("stock_quantity"))) << p.path;
    EXPECT_THAT(Mensajes(), Contains(TStockExportacion::kAviso));
}

TEST_F(ActualizarWC, APassSendsEachVariationUnderItsProductAndASecondPassSendsNothing) {
    Preparar();
    Variaciones();
    EXPECT_EQ(Variacion(1202), "S");
    EXPECT_EQ(Variacion(1203), "S");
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
    const char* ruta = "/wp-json/wc/v3/products/1201/variations/1202";
    const Caso casos[] = {
        {"update refused", Fallo("PUT", ruta, 400, R"({"code":"rest_invalid_param"})"), false,
         R"(Ha habido un error actualizando la combinación 1202: {"code":"rest_invalid_param"})"},
        {"malformed answer", Cortado("PUT", ruta), false, "Combinación 1202: La tienda online no ha confirmado"},
        {"order not imported", Fallo("GET", "/nada", 0), true,
         "Combinación 1202: La combinación 1202 (Desglose 1) del artículo CAM no se ha podido actualizar"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar("", c.conPedido);
        Shop().AddFault(c.fallo);
        Variaciones();
        EXPECT_EQ(Variacion(1202), "N");
        EXPECT_EQ(Variacion(1203), "S");
        EXPECT_THAT(Mensajes(), Contains(HasSubstr(c.linea)));
        EXPECT_THAT(Mensajes(), Not(Contains("Combinación 1202 actualizada y sincronizada correctamente.")));
    }
}

}  // namespace
