// Brand export to both shops: the brand created once and linked, never
// created again on a later run, and the shop's refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/shopdata/TiendaPrueba.h"

using testsupport::Fault;
using testsupport::PrestaShopStandIn;
using testsupport::StandInRequest;
using testsupport::WooCommerceStandIn;
using tiendaprueba::TiendaPrueba;
using tiendaprueba::TiendaWC;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// MB-1 has a description, MB-2 has none, and MB-3 starts with a link row whose id is NULL.
// PS_MARCA therefore holds one row before any export, which the row counts below rely on.
const char* const kMarcas = R"SQL(
INSERT INTO MARCA (MARCA_, MARCA, DESCRIPCION) VALUES ('MB-1', 'Marca Sur', 'Calzado del sur');
INSERT INTO MARCA (MARCA_, MARCA, DESCRIPCION) VALUES ('MB-2', 'Marca Norte', NULL);
INSERT INTO MARCA (MARCA_, MARCA, DESCRIPCION) VALUES ('MB-3', 'Marca Este', NULL);
INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (NULL, 'MB-3');
)SQL";

class MarcasTienda : public TiendaPrueba {
protected:
    // What the product mappings do with an article's brand.
    int32_t IdMarca(const std::string& marca, bool wc) {
        // The export runs only when the lookup gives no positive id: -1 means no usable link, and
        // an export that fails returns 0. Calling the export directly skips this guard against
        // creating a brand twice.
        const int32_t id = dm_->ObtenerIdMarca(*query_, marca);
        if (id > 0) return id;
        return wc ? dm_->ExportarMarcaWC(marca, *query_) : dm_->ExportarMarca(marca, *query_);
    }
    // One "brand|id" text per link row, sorted by brand, with "~" for a NULL id.
    std::vector<std::string> Enlaces() {
        return Filas("SELECT MARCA_, ID_MANUFACTURER FROM PS_MARCA ORDER BY MARCA_");
    }
};

int Cuenta(const std::vector<StandInRequest>& r, const std::string& metodo, const std::string& ruta) {
    int n = 0;
    for (const auto& q : r) n += q.method == metodo && q.path.starts_with(ruta) ? 1 : 0;
    return n;
}

TEST_F(MarcasTienda, APrestaShopManufacturerIsCreatedOnceAndLinked) {
    // Without the challenge, each request reaches the shop once.
    PrestaShopStandIn::Options o;
    o.challenge = false;
    PrestaShopStandIn shop(o);
    CrearPS(shop);
    CrearBase(kMarcas);

    EXPECT_EQ(IdMarca("MB-1", false), 2);
    EXPECT_EQ(IdMarca("MB-1", false), 2);  // a second run finds the link
    EXPECT_EQ(Cuenta(shop.Requests(), "POST", "/api/manufacturers"), 1);
    EXPECT_EQ(shop.Field("manufacturers", 2, "name"), "Marca Sur");
    EXPECT_EQ(shop.Field("manufacturers", 2, "active"), "1");
    EXPECT_EQ(shop.Field("manufacturers", 2, "description", "1"), "Calzado del sur");
    // The new record goes without an id and without the text the shop
    // writes itself.
    const StandInRequest post = shop.LastRequest().method == "POST" ? shop.LastRequest() : shop.Requests()[1];
    // No key in the address here; with "Url webservice=1", as in the next test, it is added as
    // ws_key.
    EXPECT_EQ(post.target, "/api/manufacturers");
    // The open "<id" also rules out tags whose name merely begins with id.
    EXPECT_THAT(post.body, Not(HasSubstr("<id")));
    EXPECT_THAT(post.body, Not(HasSubstr("link_rewrite")));

    // A link row without an id counts as none and is replaced.
    EXPECT_EQ(dm_->ObtenerIdMarca(*query_, "MB-3"), -1);
    EXPECT_EQ(IdMarca("MB-3", false), 3);
    // MB-3 has one row, so its empty link was replaced and not joined by a second one. MB-2 was
    // not exported and has no row.
    EXPECT_THAT(Enlaces(), ElementsAre("MB-1|2", "MB-3|3"));
    EXPECT_TRUE(Log().empty());
}

TEST_F(MarcasTienda, PrestaShopAnswersToTheCreation) {
    // An XML declaration is only valid at the very start of a document, so this answer can be read
    // only if the leading tab is dropped first. The id 9 that gets linked is taken from this
    // answer.
    const std::string creado = "\t<?xml version=\"1.0\" encoding=\"UTF-8\"?><prestashop><manufacturer><id>9</id>"
                               "<name>Marca Sur</name></manufacturer></prestashop>";
    const std::string rechazo = "<prestashop><errors><error><code>41</code><message>name is empty</message></error>"
                                "</errors></prestashop>";
    struct Caso {
        const char* nombre;
        Fault fallo;
        int32_t id;
        std::string mensaje;  // "" no log line
    };
    // The fault is tied to one method because an export makes two requests to the same resource: a
    // GET for the blank template, then the POST. A POST fault lets the template through.
    auto respuesta = [](const std::string& metodo, int status, const std::string& cuerpo) {
        Fault f;
        f.method = metodo;
        f.pathPrefix = "/api/manufacturers";
        f.status = status;
        f.body = cuerpo;
        return f;
    };
    const Caso casos[] = {
        {"created, answered 201 with a tab first", respuesta("POST", 201, creado), 9, ""},
        {"created, answered 200", respuesta("POST", 200, creado), 9, ""},
        {"refused", respuesta("POST", 400, rechazo), 0, "No se ha exportado la marca MB-1:" + rechazo},
        {"template refused", respuesta("GET", 500, "<html>Error</html>"), 0, "Error al exportar marca: "},
        {"answer that is not XML", respuesta("POST", 201, "<html>"), 0, "Error al insertar la marca en PS: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new shop and database for each case, so neither links, log lines nor faults carry
        // over.
        PrestaShopStandIn shop;
        CrearPS(shop, "Url webservice=1\n");
        CrearBase(kMarcas);
        shop.AddFault(c.fallo);
        EXPECT_EQ(dm_->ExportarMarca("MB-1", *query_), c.id);
        // The row of MB-3 is there from the start; a second row appears only when MB-1 was created
        // and linked.
        EXPECT_EQ(Enlaces().size(), c.id ? 2u : 1u);
        const auto log = Log();
        if (c.mensaje.empty()) {
            EXPECT_TRUE(log.empty());
        } else {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_THAT(log[0].mensaje, HasSubstr(c.mensaje));
            EXPECT_EQ(log[0].nivel, 0);
        }
        // The key in the address: after "&" on the template, after "?" on the creation.
        const auto r = shop.Requests();
        EXPECT_EQ(r[0].target, "/api/manufacturers/?schema=blank&ws_key=" + shop.Key());
        // When the template is refused the export stops there, so no second request exists to
        // check.
        if (r.size() > 1) {
            EXPECT_EQ(r[1].target, "/api/manufacturers?ws_key=" + shop.Key());
        }
    }
}

TEST_F(MarcasTienda, AWooCommerceBrandIsCreatedOnceAndLinked) {
    TiendaWC tienda;
    auto& shop = *tienda.shop;
    CrearWC(tienda);
    CrearBase(kMarcas);

    const int32_t id = IdMarca("MB-1", true);
    ASSERT_GT(id, 0);
    // The second run is answered from the link table and sends nothing, which is why LastRequest
    // below is still the creation of MB-1.
    EXPECT_EQ(IdMarca("MB-1", true), id);
    EXPECT_EQ(Cuenta(shop.Requests(), "POST", "/wp-json/wc/v3/brands"), 1);
    const auto marca = shop.Item("brands", id);
    ASSERT_TRUE(marca);
    EXPECT_EQ(marca->at("name"), "Marca Sur");
    EXPECT_EQ(marca->at("description"), "Calzado del sur");
    const StandInRequest r = shop.LastRequest();
    EXPECT_EQ(r.path, "/wp-json/wc/v3/brands/");
    // The brand request carries the key in the address although this shop was set up without "Url
    // webservice=1"; the order list under the same set-up sends it in a header.
    EXPECT_EQ(r.QueryValue("consumer_key"), shop.GetOptions().consumerKey);
    EXPECT_EQ(r.body, R"({"name":"Marca Sur","description":"Calzado del sur"})");

    // A brand of that name already in the shop is linked, not created.
    EXPECT_EQ(IdMarca("MB-2", true), 130);
    // MB-2 takes the id 130 of the existing brand, and MB-3, not exported here, keeps its NULL.
    EXPECT_THAT(Enlaces(), ElementsAre("MB-1|" + std::to_string(id), "MB-2|130", "MB-3|~"));
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    // Linking an existing brand is logged at level 1; the failures in these tests use level 0.
    EXPECT_EQ(log[0].nivel, 1);
    EXPECT_THAT(log[0].mensaje, HasSubstr("MB-2 ya se encuentra en WooCommerce"));
}

TEST_F(MarcasTienda, WooCommerceFailuresLinkNothing) {
    struct Caso {
        const char* nombre;
        bool extension;
        std::optional<Fault> fallo;
        std::string mensaje;
    };
    Fault rechazo;
    rechazo.method = "POST";
    rechazo.status = 500;
    rechazo.body = R"({"code":"internal_server_error","message":"Error","data":{"status":500}})";
    // Same method and status as the refusal, with just the body changed: a JSON error is reported
    // as a brand not exported, while a body that cannot be parsed is put into the message as it
    // came.
    Fault roto = rechazo;
    roto.body = "<html>Error</html>";
    const Caso casos[] = {
        {"without the brands extension", false, std::nullopt,
         "Error al exportar marca: No se encuentra el plugin necesario para crear la marca en Wordpress!"},
        {"refused", true, rechazo, "Error al exportar marca: No se ha exportado la marca MB-1: "},
        {"answer that is not JSON", true, roto, "Error al exportar marca: <html>Error</html>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        WooCommerceStandIn::Options o;
        o.brands = c.extension;
        TiendaWC tienda(o);
        CrearWC(tienda);
        CrearBase(kMarcas);
        if (c.fallo) tienda.shop->AddFault(*c.fallo);
        EXPECT_EQ(dm_->ExportarMarcaWC("MB-1", *query_), 0);
        // The one row is the empty link of MB-3, so MB-1 stays unlinked and a later run can try
        // again.
        EXPECT_EQ(Enlaces().size(), 1u);
        const auto log = Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_THAT(log[0].mensaje, HasSubstr(c.mensaje));
        // Without the extension the export gives up before sending any POST; a refused creation is
        // sent once and not repeated.
        EXPECT_EQ(Cuenta(tienda.shop->Requests(), "POST", "/wp-json"), c.extension ? 1 : 0);
    }
}

}  // namespace
