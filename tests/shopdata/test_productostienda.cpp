// Whole products in the shop: deletion with the product's link rows, and
// the existence checks by reference and SKU, which answer "could not ask"
// when the shop fails or does not answer in time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/shopdata/TiendaPrueba.h"

using testsupport::Fault;
using testsupport::PrestaShopStandIn;
using testsupport::StandInRequest;
using tiendaprueba::TiendaPrueba;
using tiendaprueba::TiendaWC;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A server that takes connections and never answers.
class Mudo {
public:
    // The zeroed sin_port asks the kernel for any free port, and getsockname then reports which
    // one it chose. There is no call to accept: the kernel completes connections on its own for a
    // listening socket, so a client connects, sends its request and waits until its own timeout
    // ends the call.
    Mudo() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        puerto_ = ntohs(a.sin_port);
    }
    // The listening socket has to stay open for as long as a call is being tested. Closed earlier,
    // it would refuse connections at once, and a test of the timeout would pass for another
    // reason.
    ~Mudo() { ::close(fd_); }
    // The scheme is free because the socket speaks no protocol at all. With "http" the client
    // waits for a reply, with "https" it already waits in the TLS handshake.
    std::string Url(const std::string& esquema) const {
        return esquema + "://127.0.0.1:" + std::to_string(puerto_);
    }

private:
    int fd_;
    // Kept in host byte order, since ntohs has been applied before it goes into the URL as text.
    uint16_t puerto_ = 0;
};

// Product 7 serves the PrestaShop tests, 1210 and 4040 the WooCommerce ones. The PrestaShop
// deletion also uses the row of 1210 to show that other links stay as they were.
const char* const kEnlaces = R"SQL(
INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('PT-A1', 1);
INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('PT-A2', 1);
INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('PT-A3', 1);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (7, 'PT-A1', '2024-03-01 10:00:00');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (1210, 'PT-A2', '2024-03-01 10:00:00');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, FECHA) VALUES (4040, 'PT-A3', '2024-03-01 10:00:00');
)SQL";

class ProductosTienda : public TiendaPrueba {
protected:
    // The link row as the caller's transaction sees it, and as committed.
    std::string Enlace(const std::string& articulo, bool comprometido = false) {
        const std::string sql = "SELECT ID_PRODUCT, FECHA FROM PS_ARTICULO WHERE ARTICULO_ = '" + articulo + "'";
        // The second form reads inside the test's open transaction, the same one in which the
        // deletion leaves its uncommitted change.
        const auto filas = comprometido ? Filas(sql) : esquemaprueba::Filas(bd_->Db(), bd_->Tr(), sql);
        // An article without a row gives "", which differs from the "~|~" the tests expect after a
        // deletion: there the row is still present and only its two fields have been emptied.
        return filas.empty() ? "" : filas[0];
    }
};

// The callers here leave the method out, so it stays an empty string in the fault.
Fault Respuesta(int status, const std::string& body = "", const std::string& method = "") {
    Fault f;
    f.method = method;
    f.status = status;
    f.body = body;
    return f;
}

TEST_F(ProductosTienda, DeletingAPrestaShopProductUnlinksIt) {
    struct Caso {
        const char* nombre;
        std::optional<Fault> respuesta;  // none: the shop's own answer
        bool borrado;
    };
    const Caso casos[] = {
        {"deleted (200)", std::nullopt, true},
        {"already gone (404)", std::nullopt, true},  // the first case removed it
        {"no content (204)", Respuesta(204), true},
        {"server error (500)", Respuesta(500, "<html>Error</html>"), false},
        {"wrong key (401)", Respuesta(401), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PrestaShopStandIn shop;
        if (std::string(c.nombre).starts_with("already")) shop.Remove("products", 7);
        CrearPS(shop);
        CrearBase(kEnlaces);
        if (c.respuesta) shop.AddFault(*c.respuesta);

        EXPECT_EQ(dm_->EliminarProducto(7, *query_), c.borrado);
        // Success empties both the product id and the date; a refusal has to leave the two as they
        // were, or a product still on sale would lose its link.
        EXPECT_EQ(Enlace("PT-A1"), c.borrado ? "~|~" : "7|01/03/2024 10:00:00");
        // Nothing is committed here: the caller commits.
        EXPECT_EQ(Enlace("PT-A1", true), "7|01/03/2024 10:00:00");
        EXPECT_EQ(Enlace("PT-A2"), "1210|01/03/2024 10:00:00");
        const auto log = Log();
        if (c.borrado) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].nivel, 3);
            EXPECT_EQ(log[0].mensaje, "Artículo con ID 7 eliminado de la tienda online correctamente.");
            if (!c.respuesta) {
                EXPECT_FALSE(shop.Record("products", 7));
            }
        } else {
            EXPECT_TRUE(log.empty());
        }
        // The request is the same in the five cases; only the answer decides what happens to the
        // link.
        const StandInRequest r = shop.LastRequest();
        EXPECT_EQ(r.method, "DELETE");
        EXPECT_EQ(r.target, "/api/products/7");
    }
}

TEST_F(ProductosTienda, PrestaShopDeletionWithTheKeyInTheAddressAndWithoutAShop) {
    PrestaShopStandIn shop;
    CrearPS(shop, "Url webservice=1\n");
    CrearBase(kEnlaces);
    // Product 8 has no row in kEnlaces. Having nothing to unlink does not turn the deletion into a
    // failure.
    EXPECT_TRUE(dm_->EliminarProducto(8, *query_));
    EXPECT_EQ(shop.LastRequest().target, "/api/products/8?ws_key=" + shop.Key());

    // Nothing is expected to listen on port 1, so this call fails in the connection itself and
    // gets no HTTP status.
    Ajuste("PrestaShop", "URL PrestaShop", "http://127.0.0.1:1");
    EXPECT_FALSE(dm_->EliminarProducto(7, *query_));
    EXPECT_EQ(Enlace("PT-A1"), "7|01/03/2024 10:00:00");
    const auto log = Log();
    // One record for the success with product 8 and one for the failed connection. A connection
    // error is logged by the call, unlike the 500 and 401 answers of the previous test, which
    // leave the log empty.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[1].mensaje, HasSubstr("Error al eliminar el artículo con el ID 7: "));
    EXPECT_EQ(LogUsuario().size(), 2u);
}

TEST_F(ProductosTienda, DeletingAWooCommerceProductUnlinksIt) {
    TiendaWC tienda;
    auto& shop = *tienda.shop;
    CrearWC(tienda);
    CrearBase(kEnlaces);
    const auto& o = shop.GetOptions();

    // Moved to the bin by the shop's default.
    EXPECT_TRUE(dm_->EliminarProductoWC(1210, *query_));
    EXPECT_EQ(Enlace("PT-A2"), "~|~");
    const StandInRequest r = shop.LastRequest();
    EXPECT_EQ(r.method, "DELETE");
    EXPECT_EQ(r.path, "/wp-json/wc/v3/products/1210");
    // The keys travel as Basic credentials, never in the address.
    EXPECT_FALSE(r.HasQuery("consumer_key"));
    EXPECT_FALSE(r.HasQuery("consumer_secret"));
    EXPECT_FALSE(o.consumerKey.empty());
    // Without "force" the product keeps its record in the shop with the status "trash", as the
    // next check reads.
    EXPECT_FALSE(r.HasQuery("force"));
    EXPECT_EQ(shop.Item("products", 1210)->at("status"), "trash");

    // A product the shop does not have counts as deleted.
    EXPECT_TRUE(dm_->EliminarProductoWC(4040, *query_));
    EXPECT_EQ(Enlace("PT-A3"), "~|~");

    // A route the site does not have says nothing of the product.
    bd_->Tr().Rollback();
    // The rollback has brought back both links, so 1210 is linked again and the refusals below
    // have something to preserve. This version makes the route unknown, and its 404 must not be
    // taken for a missing product.
    Ajuste("WooCommerce", "Version WC", "7");
    std::string motivo;
    EXPECT_FALSE(dm_->EliminarProductoWC(1210, *query_, &motivo));
    EXPECT_THAT(motivo, HasSubstr("no se ha borrado nada"));
    Ajuste("WooCommerce", "Version WC", "2");
    shop.AddFault(Respuesta(500, R"({"code":"internal_server_error","message":"Error","data":{"status":500}})"));
    // The reason is an optional output: this call omits it and still gets the plain false.
    EXPECT_FALSE(dm_->EliminarProductoWC(1210, *query_));
    EXPECT_EQ(Enlace("PT-A2"), "1210|01/03/2024 10:00:00");
    EXPECT_EQ(Log().size(), 3u);  // the two successes and the refused 404
}

TEST_F(ProductosTienda, ExistenceOfAReferenceAnswersThreeWays) {
    PrestaShopStandIn shop;
    // One second keeps the wait on the mute server short.
    CrearPS(shop, "Timeout=1\n");
    struct Caso {
        const char* referencia;
        std::optional<Fault> respuesta;
        TExistenciaTienda esperada;
    };
    // The third answer covers a failing status and also a 200 whose body is not the expected
    // document. Reading that page as "no such product" could lead a caller to create a duplicate.
    const Caso casos[] = {
        {"TAZ-010", std::nullopt, TExistenciaTienda::Existe},
        {"NADA-1", std::nullopt, TExistenciaTienda::NoExiste},
        // Text of the reference cannot add a filter of its own.
        {"NADA&filter[id]=[7]", std::nullopt, TExistenciaTienda::NoExiste},
        {"TAZ-010", Respuesta(500, "<html>Error</html>"), TExistenciaTienda::SinRespuesta},
        {"TAZ-010", Respuesta(200, "<html>Mantenimiento</html>"), TExistenciaTienda::SinRespuesta},
    };
    // Counts the calls that must leave a log record: two from the table plus the mute server make
    // 3. Both definite answers, found and not found, log nothing.
    int fallos = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.referencia);
        if (c.respuesta) shop.AddFault(*c.respuesta);
        EXPECT_EQ(dm_->ExisteReferenciaEnTienda(c.referencia), c.esperada);
        fallos += c.esperada == TExistenciaTienda::SinRespuesta ? 1 : 0;
    }
    // A shop that does not answer within "Timeout" seconds.
    {
        Mudo mudo;
        Ajuste("PrestaShop", "URL PrestaShop", mudo.Url("http"));
        EXPECT_EQ(dm_->ExisteReferenciaEnTienda("TAZ-010"), TExistenciaTienda::SinRespuesta);
        Ajuste("PrestaShop", "URL PrestaShop", shop.ShopUrl());
        ++fallos;
    }
    const auto log = Log();
    ASSERT_EQ(static_cast<int>(log.size()), fallos);
    EXPECT_THAT(log[0].mensaje, HasSubstr("Error comprobando si existe el artículo TAZ-010 en la tienda online: "));
    EXPECT_TRUE(LogUsuario().empty());  // the application log only

    // The key as login and password, or in the address.
    const StandInRequest r = shop.Requests()[0];
    EXPECT_EQ(r.path, "/api/products/");
    EXPECT_EQ(r.QueryValue("filter[reference]"), "TAZ-010");
    EXPECT_EQ(r.headers.Get("Authorization"), net::BasicAuthHeader(shop.Key(), shop.Key()));
    EXPECT_EQ(r.headers.Get("Content-Type"), "application/xml");
    Ajuste("PrestaShop", "Url webservice", "1");
    // With the setting at 1 the key moves to "ws_key" and the header disappears, so it is not sent
    // twice.
    EXPECT_EQ(dm_->ExisteReferenciaEnTienda("CAM-001"), TExistenciaTienda::Existe);
    EXPECT_EQ(shop.LastRequest().QueryValue("ws_key"), shop.Key());
    EXPECT_FALSE(shop.LastRequest().headers.Has("Authorization"));
}

TEST_F(ProductosTienda, ExistenceOfASkuAnswersThreeWays) {
    TiendaWC tienda;
    auto& shop = *tienda.shop;
    CrearWC(tienda, "Timeout=1\n");
    struct Caso {
        const char* sku;
        std::optional<Fault> respuesta;
        TExistenciaTienda esperada;
    };
    // The last case is well-formed JSON with status 200, but a single object. It counts as no
    // answer, although it carries an id.
    const Caso casos[] = {
        {"TAZ-010", std::nullopt, TExistenciaTienda::Existe},
        {"NADA-1", std::nullopt, TExistenciaTienda::NoExiste},
        {"TAZ-010", Respuesta(500, R"({"code":"x","message":"y","data":{"status":500}})"),
         TExistenciaTienda::SinRespuesta},
        {"TAZ-010", Respuesta(200, R"({"id":1210})"), TExistenciaTienda::SinRespuesta},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sku);
        if (c.respuesta) shop.AddFault(*c.respuesta);
        EXPECT_EQ(dm_->ExisteSkuEnTienda(c.sku), c.esperada);
    }
    {
        Mudo mudo;
        // The shop's address is read from the "PrestaShop" section for a WooCommerce shop too.
        Ajuste("PrestaShop", "URL PrestaShop", mudo.Url("https"));
        EXPECT_EQ(dm_->ExisteSkuEnTienda("TAZ-010"), TExistenciaTienda::SinRespuesta);
        Ajuste("PrestaShop", "URL PrestaShop", shop.SiteUrl());
    }
    const auto log = Log();
    // The 500, the lone object and the mute server give one record each; the two definite answers
    // give none.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_THAT(log[0].mensaje,
                HasSubstr("Error comprobando si existe el artículo con SKU TAZ-010 en la tienda online: "));
    const StandInRequest r = shop.Requests()[0];
    EXPECT_EQ(r.path, "/wp-json/wc/v3/products/");
    EXPECT_EQ(r.QueryValue("sku"), "TAZ-010");
    // This check sends the keys in the query and no Authorization header, the opposite of the
    // WooCommerce deletion above.
    EXPECT_EQ(r.QueryValue("consumer_key"), shop.GetOptions().consumerKey);
    EXPECT_FALSE(r.headers.Has("Authorization"));
}

}  // namespace
