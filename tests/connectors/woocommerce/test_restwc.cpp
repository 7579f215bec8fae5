// Requests to a WooCommerce shop and its WordPress media library, played by
// the stand-in: addresses, the two forms of credentials, paging, the term
// look-up, failures, and the JSON that goes out and comes back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connectors/woocommerce/JsonTransform.h"
#include "platform/net/Url.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"
#include "shopdata/WebServicePS.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/WooCommerceStandIn.h"

using instalacion::TInstalacion;
using nlohmann::json;
using testsupport::Fault;
using testsupport::StandInRequest;
using testsupport::WooCommerceStandIn;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Checks the term look-up, the address, request and answer helpers and the JSON preparation by
// what reaches the shop and what comes back. A test starts a shop, passes it to Crear, which
// writes an ini with that shop's address and keys, and then builds the data module. From there
// LeerAjustes turns the ini into settings, a Preparar call sets up client and request, and Enviar
// sends it. The shop records each request, so tests compare exact targets, headers and bodies as
// well as results. Changed settings must be read and prepared again before they count for a new
// request.
const char* const kUserAgent = "Conector pruebas/2.4";

class TiendaWC : public ::testing::Test {
protected:
    // The shop has to be running first, since its address and CA file go into the ini. The text in
    // extra lands before the [Woocommerce] heading, so its lines belong to [PrestaShop]; each
    // needs its own line end, or the heading would be glued to it.
    void Crear(WooCommerceStandIn& shop, const std::string& extra = "") {
        const auto& o = shop.GetOptions();
        inst_ = std::make_unique<TInstalacion>();
        // The shop speaks HTTPS with a certificate of the test CA.
        inst_->Ini("[PrestaShop]\nURL PrestaShop=" + shop.SiteUrl() + "\nWebservice API Key=" + o.consumerKey +
                   "\nFichero CA=" + shop.CaFile() + "\nUserAgent=" + kUserAgent + "\n" + extra +
                   "[Woocommerce]\nClient secret=" + o.consumerSecret +
                   "\nUser Wordpress=" + o.wpUser + "\nPass Wordpress=" + o.wpPassword + "\n");
        // Built only after the ini is written, so whatever the constructor reads from the
        // installation is already there.
        dm_ = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
    }
    // Writes through the data module's own ini object, so the next look-up sees the new value. A
    // settings object taken earlier with LeerAjustes has to be read again, as the tests below do.
    void Ajuste(const std::string& seccion, const std::string& clave, const std::string& valor) {
        dm_->Ini()->WriteString(seccion, clave, valor);
    }
    // Terms "T001".."Tnnn" of attribute 9; the shop lists them by name.
    static void Terminos(WooCommerceStandIn& shop, int n) {
        // The attribute itself is needed too: a look-up under an attribute the shop does not have,
        // such as 77 further down, ends in a 404 instead of a list.
        shop.Put("products/attributes", nlohmann::ordered_json{{"id", 9}, {"name", "Medida"}, {"slug", "pa_medida"}});
        nlohmann::ordered_json terms = nlohmann::ordered_json::array();
        for (int i = 1; i <= n; ++i) {
            char name[16];
            // Three padded digits make the order by name equal to the order by number, so T002
            // comes before T010 and T150 is the 150th term. This holds up to n = 999; T1000 would
            // sort before T101.
            std::snprintf(name, sizeof name, "T%03d", i);
            // The id follows from the number, so the expected id can be worked out from the name:
            // T150 gives 5150.
            terms.push_back({{"id", 5000 + i}, {"name", name}, {"slug", name}, {"count", 0}});
        }
        shop.SetCollection("products/attributes/9/terms", terms);
    }

    // Declared before dm_, so it is destroyed after it and the installation outlives the data
    // module that works on it.
    std::unique_ptr<TInstalacion> inst_;
    std::unique_ptr<TPrestaShopServerData> dm_;
};

// --- term look-up: paging and credentials ----------------------------------------

TEST_F(TiendaWC, TermFoundByNameStopsAtItsPage) {
    WooCommerceStandIn shop;
    // At 100 terms a page, 250 terms make three pages: T001 to T100, T101 to T200 and T201 to
    // T250. T150 is on page 2, so page 3 must not be asked for.
    Terminos(shop, 250);
    Crear(shop);
    const auto& o = shop.GetOptions();
    const std::string terms = "/wp-json/wc/v3/products/attributes/9/terms/";
    const std::string creds = "consumer_key=" + o.consumerKey + "&consumer_secret=" + o.consumerSecret;
    struct Caso {
        const char* nombre;
        int urlWebservice;
        std::string termino;
        std::string id;
        // The full list in order, so a page too many, a page too few or a changed parameter order
        // fails the case.
        std::vector<std::string> targets;
    };
    // The search compares names exactly: "t150" matches nothing, so all three pages are read and
    // the result is an empty id, not an exception.
    const Caso casos[] = {
        {"page 2, basic credentials", 0, "T150", "5150",
         {terms + "?per_page=100", terms + "?per_page=100&page=2"}},
        {"page 2, query credentials", 1, "T150", "5150",
         {terms + "?" + creds + "&per_page=100", terms + "?" + creds + "&per_page=100&page=2"}},
        {"page 1", 0, "T001", "5001", {terms + "?per_page=100"}},
        {"letter case counts", 0, "t150", "",
         {terms + "?per_page=100", terms + "?per_page=100&page=2", terms + "?per_page=100&page=3"}},
    };
    // One client serves all cases while the setting goes from 0 to 1 and back to 0, so anything
    // left over from one mode would show in the next.
    net::HttpClient cliente;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Ajuste("PrestaShop", "Url webservice", std::to_string(c.urlWebservice));
        // The shop keeps recording across cases; without this the targets of earlier cases would
        // be counted again.
        shop.ClearRequests();
        EXPECT_EQ(dm_->ObtenerIdTerminoWC(cliente, 9, c.termino), c.id);
        std::vector<std::string> targets;
        for (const StandInRequest& r : shop.Requests()) {
            targets.push_back(r.target);
            // Basic credentials go with every request, in both modes.
            EXPECT_EQ(r.headers.Get("Authorization"), net::BasicAuthHeader(o.consumerKey, o.consumerSecret));
            EXPECT_EQ(r.headers.Get("Accept"), "application/json, */*");
            EXPECT_EQ(r.headers.Get("Content-Type"), "application/json");
            EXPECT_EQ(r.headers.Get("User-Agent"), kUserAgent);
        }
        EXPECT_EQ(targets, c.targets);
    }
}

TEST_F(TiendaWC, TermLookUpFailuresCarryItsMessage) {
    WooCommerceStandIn shop;
    // Three terms fit in one page, so a look-up here needs a single request and a fault that
    // answers one request covers it whole.
    Terminos(shop, 3);
    Crear(shop);
    net::HttpClient cliente;
    const std::string prefijo = "Error al obtener el ID del valor de propiedad: ";

    // No page count.
    Fault sinCabecera;
    // The answer is a valid empty list but has no page count header. The empty header text goes to
    // the integer conversion, which is why the expected message quotes ''.
    sinCabecera.status = 200;
    sinCabecera.body = "[]";
    shop.AddFault(sinCabecera);
    try {
        dm_->ObtenerIdTerminoWC(cliente, 9, "T001");
        // ADD_FAILURE records the failure and goes on, so the remaining kinds of failure are still
        // tried; FAIL would leave the test here.
        ADD_FAILURE() << "no failure";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), (prefijo + "'' no es un valor entero válido").c_str());
    }

    // A missing attribute: the status line, with status and body.
    try {
        // The fault above was used up by one request, so this one gets the shop's real answer.
        dm_->ObtenerIdTerminoWC(cliente, 77, "T001");
        ADD_FAILURE() << "no failure";
    } catch (const net::HttpError& e) {
        // The look-up puts its prefix before the message but keeps the exception type, so status
        // and body are still there for the caller.
        EXPECT_STREQ(e.what(), (prefijo + "HTTP/1.1 404 Not Found").c_str());
        EXPECT_EQ(e.Status(), 404);
        EXPECT_EQ(json::parse(e.Body()).at("code"), "woocommerce_rest_attribute_invalid");
    }

    // An answer that is not a JSON array.
    Fault roto;
    roto.malformed = true;
    shop.AddFault(roto);
    try {
        dm_->ObtenerIdTerminoWC(cliente, 9, "T001");
        ADD_FAILURE() << "no failure";
    } catch (const rtl::Exception& e) {
        // Only the start of the message is fixed, since the rest depends on how the parsing
        // failed. Whatever it says, it must not contain the consumer secret.
        EXPECT_THAT(e.what(), StartsWith(prefijo));
        EXPECT_THAT(e.what(), ::testing::Not(HasSubstr(shop.GetOptions().consumerSecret)));
    }

    // A wrong secret.
    Ajuste("Woocommerce", "Client secret", "cs_otro");
    // Comes last because the wrong secret stays in the ini; a look-up after it would get a 401 as
    // well.
    try {
        dm_->ObtenerIdTerminoWC(cliente, 9, "T001");
        ADD_FAILURE() << "no failure";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 401);
        EXPECT_EQ(json::parse(e.Body()).at("message"), "Consumer secret is invalid.");
    }
}

TEST_F(TiendaWC, AShopAddressOverHttpIsRefusedBeforeAnyRequest) {
    WooCommerceStandIn::Options http;
    http.https = false;
    WooCommerceStandIn shop(http);
    ASSERT_TRUE(shop.SiteUrl().starts_with("http://"));
    Crear(shop);
    net::HttpClient cliente;
    const std::string esperado = "La tienda WooCommerce solo acepta las claves por HTTPS: la dirección \"URL PrestaShop\" (" +
                                 shop.SiteUrl() + ") debe empezar por https://";
    try {
        // The refusal happens while the settings are read, before a client is prepared, so there
        // is no request yet that could carry the keys.
        RestWC::LeerAjustes(*dm_);
        ADD_FAILURE() << "no failure";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), esperado);
    }
    try {
        // The look-up reads the settings itself, so it fails with the same text behind its own
        // prefix.
        dm_->ObtenerIdTerminoWC(cliente, 3, "S");
        ADD_FAILURE() << "no failure";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Error al obtener el ID del valor de propiedad: " + esperado);
    }
    EXPECT_TRUE(shop.Requests().empty()) << "the keys left in the clear";

    // Letter case does not matter; an address without a scheme or none at all is refused too.
    for (const std::string& url : {std::string("HTTPS://") + shop.SiteUrl().substr(7), std::string("tienda.example"),
                                  std::string("")}) {
        SCOPED_TRACE(url);
        Ajuste("PrestaShop", "URL PrestaShop", url);
        if (url.starts_with("HTTPS"))
            EXPECT_NO_THROW(RestWC::LeerAjustes(*dm_));
        else
            EXPECT_THROW(RestWC::LeerAjustes(*dm_), rtl::Exception);
    }
}

// --- addresses and paging ----------------------------------------------------------

TEST_F(TiendaWC, AddressesFollowTheVersionAndTheCredentialForm) {
    WooCommerceStandIn shop;
    Crear(shop);
    const std::string site = shop.SiteUrl();
    const auto& o = shop.GetOptions();
    auto a = RestWC::LeerAjustes(*dm_);
    // Without a "Version WC" entry in the ini the address goes to v3.
    EXPECT_EQ(RestWC::Base(a), site + "/wp-json/wc/v3");
    // The value is percent-encoded: the space becomes %20, and the & becomes %26, as otherwise it
    // would end the sku parameter and start a new one.
    EXPECT_EQ(RestWC::Direccion(a, "products", false, {{"sku", "CAM 001&B"}}),
              site + "/wp-json/wc/v3/products?sku=CAM%20001%26B");
    // With the third argument true the keys go into the query ahead of the caller's own
    // parameters, which keep their order.
    EXPECT_EQ(RestWC::Direccion(a, "orders", true, {{"after", "2021-01-01T00:00:00"}, {"product", "1201"}}),
              site + "/wp-json/wc/v3/orders?consumer_key=" + o.consumerKey + "&consumer_secret=" + o.consumerSecret +
                  "&after=2021-01-01T00%3A00%3A00&product=1201");
    // The last argument closes the path with a slash before the query. With no parameters of its
    // own the address ends after the secret, without a trailing &.
    EXPECT_EQ(RestWC::Direccion(a, "products/1210", true, {}, true),
              site + "/wp-json/wc/v3/products/1210/?consumer_key=" + o.consumerKey + "&consumer_secret=" +
                  o.consumerSecret);
    // With an id the media address has no final slash, so callers add "/?force=true" themselves.
    EXPECT_EQ(RestWC::DireccionMedios(a, "77") + "/?force=true", site + "/wp-json/wp/v2/media/77/?force=true");

    // The value 1 selects v2. The settings are read again, since the ones in a still describe v3.
    Ajuste("WooCommerce", "Version WC", "1");
    a = RestWC::LeerAjustes(*dm_);
    EXPECT_EQ(RestWC::Base(a), site + "/wp-json/wc/v2");

    // Both versions answer: a product read with each form of credentials.
    net::HttpClient cliente;
    for (auto credenciales : {RestWC::TCredenciales::ClaveSecreto, RestWC::TCredenciales::Ninguna}) {
        // The keys travel in one place only: in the header for ClaveSecreto, in the query for
        // Ninguna.
        const bool enQuery = credenciales == RestWC::TCredenciales::Ninguna;
        // Both rounds use the same client, so preparing with Ninguna must also remove the
        // credentials of the round before; the check for the Authorization header would find them.
        const auto p = RestWC::PrepararLectura(*dm_, cliente, a, credenciales);
        const auto r = RestWC::Enviar(cliente, p, net::Method::Get, RestWC::Direccion(a, "products/1210", enQuery, {}, true));
        EXPECT_EQ(RestWC::Texto(RestWC::LeerJson(r.body), "sku"), "TAZ-010");
        EXPECT_EQ(shop.LastRequest().headers.Has("Authorization"), !enQuery);
    }
}

TEST_F(TiendaWC, PagingFollowsTheTotalPages) {
    WooCommerceStandIn shop;
    nlohmann::ordered_json productos = nlohmann::ordered_json::array();
    // All products share one creation date, so their order is decided by id alone: 2250 first,
    // 2001 last.
    for (int i = 1; i <= 250; ++i)
        productos.push_back({{"id", 2000 + i}, {"name", "P" + std::to_string(i)}, {"date_created", "2024-01-01T00:00:00"}});
    shop.SetCollection("products", productos);
    Crear(shop);
    const auto a = RestWC::LeerAjustes(*dm_);
    net::HttpClient cliente;
    const auto p = RestWC::PrepararLectura(*dm_, cliente, a, RestWC::TCredenciales::ClaveSecreto);

    const json todos = RestWC::LeerTodasLasPaginas(cliente, p, RestWC::Direccion(a, "products", false),
                                                   RestWC::TSinTotalPaginas::Error);
    // Stops the test if the list is short, because front and back must not be called on an empty
    // array.
    ASSERT_EQ(todos.size(), 250u);
    // Newest first, then by id downwards: the pages in order.
    EXPECT_EQ(todos.front().at("id"), 2250);
    EXPECT_EQ(todos.back().at("id"), 2001);
    const auto requests = shop.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The first request names no page; its answer gives the total, and pages 2 and 3 follow. 250
    // products at 100 a page make three requests.
    EXPECT_EQ(requests[0].target, "/wp-json/wc/v3/products?per_page=100");
    EXPECT_EQ(requests[2].target, "/wp-json/wc/v3/products?per_page=100&page=3");

    // A list that fits in one page costs one request.
    shop.ClearRequests();
    // These products were given no SKU, so the filter finds nothing. The shop then reports zero
    // pages, which must not lead to a second request.
    EXPECT_EQ(RestWC::LeerTodasLasPaginas(cliente, p, RestWC::Direccion(a, "products", false, {{"sku", "P7"}}),
                                          RestWC::TSinTotalPaginas::Error)
                  .size(),
              0u);
    EXPECT_EQ(shop.Requests().size(), 1u);

    // Without the header: one page for the pick dialogs, an error for the others.
    Fault f;
    f.status = 200;
    f.body = R"([{"id":1}])";
    // Two answers, one for each of the calls below, since each stops after its first request.
    f.times = 2;
    shop.AddFault(f);
    EXPECT_EQ(RestWC::LeerTodasLasPaginas(cliente, p, RestWC::Direccion(a, "products", false),
                                          RestWC::TSinTotalPaginas::UnaPagina)
                  .size(),
              1u);
    // Here the absent header is an error: its empty text cannot be converted to a number, hence
    // ConvertError and not HttpError.
    EXPECT_THROW(RestWC::LeerTodasLasPaginas(cliente, p, RestWC::Direccion(a, "products", false),
                                             RestWC::TSinTotalPaginas::Error),
                 rtl::ConvertError);
}

TEST_F(TiendaWC, ReadsFailOutsideTwoHundredWithTheStatusLine) {
    WooCommerceStandIn shop;
    Crear(shop);
    const auto a = RestWC::LeerAjustes(*dm_);
    net::HttpClient cliente;
    // The request carries the consumer key as user with an empty password, so the outcome depends
    // on whether the address has the keys too.
    const auto p = RestWC::PrepararLectura(*dm_, cliente, a, RestWC::TCredenciales::ClaveSinSecreto);
    // Basic with an empty password is not enough for the shop.
    try {
        RestWC::Enviar(cliente, p, net::Method::Get, RestWC::Direccion(a, "orders", false));
        FAIL() << "no failure";
    } catch (const net::HttpError& e) {
        EXPECT_STREQ(e.what(), "HTTP/1.1 401 Unauthorized");
        EXPECT_EQ(json::parse(e.Body()).at("message"), "Consumer secret is invalid.");
    }
    // With the query credentials as well it reads.
    const auto r = RestWC::Enviar(cliente, p, net::Method::Get,
                                  RestWC::Direccion(a, "orders", true, {{"after", "2024-03-02T00:00:00"}, {"product", "1210"}}));
    const json pedidos = RestWC::LeerJson(r.body);
    // Both filters apply at once: orders 1302 and 1303 contain product 1210 and are later than the
    // given date. The size is checked first because the entries are then read by index.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].at("id"), 1303);  // newest first
    EXPECT_EQ(RestWC::Texto(pedidos[1].at("billing"), "company"), "Atelier Lumière");
    // The id is a number in the JSON; Texto gives its digits as text.
    EXPECT_EQ(RestWC::Texto(pedidos[1], "id"), "1302");

    // A 3xx that is not followed is not a success either.
    Fault f;
    // A 304 is no error status in the 4xx or 5xx sense, but Enviar accepts only 2xx here, so it
    // has to raise.
    f.status = 304;
    shop.AddFault(f);
    EXPECT_THROW(RestWC::Enviar(cliente, p, net::Method::Get, RestWC::Direccion(a, "orders", true)), net::HttpError);
}

// --- writes -----------------------------------------------------------------------------

TEST_F(TiendaWC, WritesHandTheStatusBackAndCarryTheKeysWithTheFirstRequest) {
    WooCommerceStandIn shop;
    Crear(shop);
    const auto a = RestWC::LeerAjustes(*dm_);
    // The client is a member of the data module and has its own mutex. The lock is held to the end
    // of the test because preparing changes the client and the later requests depend on that.
    std::lock_guard lock(dm_->FMutexNetHTTPClient1);
    auto& cliente = dm_->NetHTTPClient1;
    // Unlike a prepared read, this request does not raise on an error status, so each result below
    // must be checked through r.status.
    const auto p = RestWC::PrepararEscritura(*dm_, cliente, a);

    // Amounts, quantities and flags are turned into text first, so the body has "12.5" and "true"
    // in quotes instead of a JSON number or boolean.
    json cuerpo = {{"regular_price", TJsonTransform::Importe(12.5)},
                   {"stock_quantity", TJsonTransform::Importe(10)},
                   {"manage_stock", TJsonTransform::Booleano(true)},
                   {"description", TJsonTransform::EscaparTextoJson("Línea 1\r\nLínea \"2\"\tfin")}};
    auto r = RestWC::Enviar(cliente, p, net::Method::Put, RestWC::Direccion(a, "products/1210", true, {}, true),
                            TJsonTransform::Cuerpo(cuerpo));
    EXPECT_EQ(r.status, 200);
    const StandInRequest put = shop.LastRequest();
    // The fields come out in alphabetical order because nlohmann::json keeps object keys sorted.
    // In the description the line break is reduced to \n, the quotes are gone and the tab has
    // become \r\n.
    EXPECT_EQ(put.body,
              R"({"description":"Línea 1\nLínea 2\r\nfin","manage_stock":"true","regular_price":"12.5","stock_quantity":"10"})");
    EXPECT_EQ(put.headers.Get("Content-Type"), "application/json");
    EXPECT_EQ(put.headers.Get("Accept"), "application/json,*/*");
    // The shop was started with default options, so a fresh Options object holds the same keys.
    const WooCommerceStandIn::Options o;
    EXPECT_EQ(put.headers.Get("Authorization"), net::BasicAuthHeader(o.consumerKey, o.consumerSecret));
    EXPECT_EQ(shop.Item("products", 1210)->at("regular_price"), "12.5");

    // Without the query credentials ("Url webservice" 0) the keys as Basic
    // credentials are enough: one request, taken.
    shop.ClearRequests();
    r = RestWC::Enviar(cliente, p, net::Method::Put, RestWC::Direccion(a, "products/1210", false),
                       TJsonTransform::Cuerpo({{"regular_price", TJsonTransform::Importe(13)}}));
    EXPECT_EQ(r.status, 200);
    // A single request shows that the keys went out at once; a client waiting for a 401 before
    // sending them would need two.
    EXPECT_EQ(shop.Requests().size(), 1u);
    EXPECT_EQ(shop.Item("products", 1210)->at("regular_price"), "13");

    // A wrong secret is refused once and the status comes back, nothing raised.
    shop.ClearRequests();
    Ajuste("Woocommerce", "Client secret", "otro");
    const auto mal = RestWC::PrepararEscritura(*dm_, cliente, RestWC::LeerAjustes(*dm_));
    r = RestWC::Enviar(cliente, mal, net::Method::Post, RestWC::Direccion(a, "products", false), "{}");
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(json::parse(r.body).at("code"), "woocommerce_rest_authentication_error");
    EXPECT_EQ(shop.Requests().size(), 1u);
    // This puts back the ini only; the client is not prepared again. The requests that follow
    // carry the keys in the query.
    Ajuste("Woocommerce", "Client secret", o.consumerSecret);

    // A creation answers 201; a second term of the same name "term_exists".
    const std::string terms = RestWC::Direccion(a, "products/attributes/3/terms", true);
    // The attribute has the terms L, M and S, so the first XL is new and the same body sent again
    // is a duplicate.
    r = RestWC::Enviar(cliente, p, net::Method::Post, terms, TJsonTransform::Cuerpo({{"name", "XL"}}));
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(RestWC::Texto(RestWC::LeerJson(r.body), "name"), "XL");
    r = RestWC::Enviar(cliente, p, net::Method::Post, terms, TJsonTransform::Cuerpo({{"name", "XL"}}));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(json::parse(r.body).at("code"), "term_exists");

    // A deletion of a product already gone.
    r = RestWC::Enviar(cliente, p, net::Method::Delete,
                       RestWC::Direccion(a, "products/99999", true, {{"force", "true"}}, true));
    // The 404 comes back as a plain status, so the caller can tell a product already gone from
    // other failures.
    EXPECT_EQ(r.status, 404);
}

// --- WordPress media ---------------------------------------------------------------------

TEST_F(TiendaWC, MediaUploadAndDeletionWithTheWordPressCredentials) {
    WooCommerceStandIn shop;
    Crear(shop);
    const auto& o = shop.GetOptions();
    const auto a = RestWC::LeerAjustes(*dm_);
    net::HttpClient cliente;

    struct Caso {
        std::string fichero;
        std::string tipo;
    };
    // The type follows from the file extension without regard to letter case: "Ficha.PNG" is sent
    // as image/png.
    const Caso casos[] = {{"camiseta.jpg", "image/jpg"}, {"Ficha.PNG", "image/png"}, {"manual.pdf", "application/pdf"}};
    std::vector<std::string> ids;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fichero);
        // Prepared anew for each file, because the type and the file name are part of the request
        // headers.
        const auto p = RestWC::PrepararSubidaMedios(*dm_, cliente, a, c.fichero);
        // Stray output of the site before the answer.
        Fault tab;
        tab.bodyPrefix = "\t";
        // A fault lasts for one request, so every upload needs its own.
        shop.AddFault(tab);
        // The same bytes go up for all three files; only the name decides the type. They start
        // with a byte that is not valid UTF-8 there, so a conversion to text on the way would show
        // when the stored bytes are compared.
        const auto r = RestWC::Enviar(cliente, p, net::Method::Post, RestWC::DireccionMedios(a), "\x89PNGDATOS");
        EXPECT_EQ(r.status, 201);
        const json item = RestWC::LeerJson(r.body, true);
        // LeerJson gives a discarded value for unreadable text instead of raising, so the kind of
        // value is checked before its fields are read.
        ASSERT_TRUE(item.is_object());
        ids.push_back(RestWC::Texto(item, "id"));
        EXPECT_EQ(RestWC::Texto(item.at("guid"), "rendered"), shop.SiteUrl() + "/wp-content/uploads/2024/03/" + c.fichero);
        const StandInRequest q = shop.LastRequest();
        EXPECT_EQ(q.target, "/wp-json/wp/v2/media/");
        // The media library takes the WordPress user and password, not the consumer keys used for
        // products and orders.
        EXPECT_EQ(q.headers.Get("Authorization"), net::BasicAuthHeader(o.wpUser, o.wpPassword));
        EXPECT_EQ(q.headers.Get("Content-Type"), c.tipo);
        EXPECT_EQ(q.headers.Get("Content-Disposition"), "attachment; filename=\"" + c.fichero + "\"");
        EXPECT_EQ(q.headers.Get("User-Agent"), kUserAgent);
        EXPECT_EQ(shop.MediaBytes(std::stoll(ids.back())), "\x89PNGDATOS");
    }

    // This request raises on an error status, so the repeated deletion below arrives as an
    // exception.
    const auto p = RestWC::PrepararMedios(*dm_, cliente, a);
    const std::string borrar = RestWC::DireccionMedios(a, ids[0]) + "/?force=true";
    EXPECT_EQ(RestWC::Enviar(cliente, p, net::Method::Delete, borrar).status, 200);
    EXPECT_FALSE(shop.Media(std::stoll(ids[0])));
    try {
        RestWC::Enviar(cliente, p, net::Method::Delete, borrar);
        FAIL() << "no failure";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 404);
        EXPECT_THAT(e.Body(), HasSubstr("rest_post_invalid_id"));
    }
    // A wrong WordPress password.
    Ajuste("Woocommerce", "Pass Wordpress", "otra");
    const auto mal = RestWC::PrepararMedios(*dm_, cliente, RestWC::LeerAjustes(*dm_));
    try {
        // The second upload still exists, so the 401 can come only from the password and not from
        // an unknown id.
        RestWC::Enviar(cliente, mal, net::Method::Delete, RestWC::DireccionMedios(a, ids[1]) + "/?force=true");
        FAIL() << "no failure";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 401);
        EXPECT_THAT(e.Body(), HasSubstr("incorrect_password"));
    }
}

TEST_F(TiendaWC, TheSiteRefusesUploadsItCannotNameOrType) {
    WooCommerceStandIn shop;
    Crear(shop);
    const auto a = RestWC::LeerAjustes(*dm_);
    net::HttpClient cliente;
    struct Caso {
        const char* nombre;
        std::string tipo;
        std::string disposicion;  // "" sends none
        int estado;
        const char* codigo;
    };
    const Caso casos[] = {
        {"no credentials", "image/jpg", "attachment; filename=\"a.jpg\"", 401, "rest_cannot_create"},
        {"no disposition", "image/jpg", "", 400, "rest_upload_no_content_disposition"},
        {"no file name", "image/jpg", "attachment", 400, "rest_upload_invalid_disposition"},
        {"type not allowed", "text/plain", "attachment; filename=\"notas.txt\"", 500, "rest_upload_sideload_error"},
        // The site cuts the parameters at every ";", quotes or not.
        {"semicolon in the name", "image/jpg", "attachment; filename=\"foto 1;a.jpg\"", 500,
         "rest_upload_sideload_error"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        RestWC::TPeticion p = RestWC::PrepararMedios(*dm_, cliente, a);
        // Only the first case expects 401, so its status also marks it as the one without
        // credentials. They are cleared after preparing, which would otherwise set them again.
        if (c.estado == 401) cliente.ClearCredentials();
        // The refusals are the expected result here, so they must come back as answers whose
        // status and code can be compared.
        p.fallaPorEstado = false;
        p.contentType = c.tipo;
        if (!c.disposicion.empty()) p.cabeceras.Set("Content-Disposition", c.disposicion);
        const auto r = RestWC::Enviar(cliente, p, net::Method::Post, RestWC::DireccionMedios(a), "\xFF\xD8\xFF");
        EXPECT_EQ(r.status, c.estado);
        EXPECT_EQ(RestWC::Texto(RestWC::LeerJson(r.body), "code"), c.codigo);
    }
    // A refused upload must leave nothing behind in the library.
    EXPECT_TRUE(shop.MediaIds().empty());
    // The upload's own header: quoted, without the semicolon.
    const auto p = RestWC::PrepararSubidaMedios(*dm_, cliente, a, "foto 1;a \"b\".jpg");
    // The semicolon is dropped because the site would cut the name there, and the inner quotes get
    // a backslash: foto 1;a "b".jpg becomes foto 1a \"b\".jpg.
    EXPECT_EQ(p.cabeceras.Get("Content-Disposition"), "attachment; filename=\"foto 1a \\\"b\\\".jpg\"");
    EXPECT_EQ(RestWC::Enviar(cliente, p, net::Method::Post, RestWC::DireccionMedios(a), "\xFF\xD8\xFF").status, 201);
}

TEST_F(TiendaWC, AProductTakesOnlyImagesOfItsMediaLibrary) {
    WooCommerceStandIn shop;
    Crear(shop, "Url webservice=1\n");
    const auto a = RestWC::LeerAjustes(*dm_);
    net::HttpClient cliente;
    // Uploads a file and returns its id as text. The content is the same each time, so what the
    // library takes the file for depends on the name given.
    auto subir = [&](const std::string& fichero) {
        const auto p = RestWC::PrepararSubidaMedios(*dm_, cliente, a, fichero);
        return RestWC::Texto(RestWC::LeerJson(
                                 RestWC::Enviar(cliente, p, net::Method::Post, RestWC::DireccionMedios(a), "DATOS").body),
                             "id");
    };
    const std::string imagen = subir("taza.png");
    const std::string documento = subir("ficha.pdf");
    // The uploads left the WordPress credentials on this client; preparing with Ninguna takes them
    // off, and the keys go in the product address instead.
    RestWC::TPeticion p = RestWC::PrepararLectura(*dm_, cliente, a, RestWC::TCredenciales::Ninguna);
    p.fallaPorEstado = false;
    const std::string producto = RestWC::Direccion(a, "products/1210", true);
    // Two ways to be wrong: an id the library does not have, and one that exists but belongs to a
    // PDF.
    for (const std::string& mala : {std::string("999999"), documento}) {
        SCOPED_TRACE(mala);
        const auto r = RestWC::Enviar(cliente, p, net::Method::Put, producto,
                                      json{{"name", "Otro"}, {"images", {{{"id", mala}}}}}.dump());
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(RestWC::Texto(RestWC::LeerJson(r.body), "code"), "woocommerce_product_invalid_image_id");
        EXPECT_EQ(RestWC::Texto(RestWC::LeerJson(r.body), "message"), "#" + mala + " is an invalid image ID.");
    }
    // The refused update also carried a new name. It must not have been stored, so an invalid
    // image rejects the whole update and not just the images.
    EXPECT_NE(RestWC::Texto(*shop.Item("products", 1210), "name"), "Otro");
    const auto r = RestWC::Enviar(cliente, p, net::Method::Put, producto, json{{"images", {{{"id", imagen}}}}}.dump());
    ASSERT_EQ(r.status, 200);
    const json imagenes = RestWC::LeerJson(r.body).at("images");
    ASSERT_EQ(imagenes.size(), 1u);
    EXPECT_EQ(RestWC::Texto(imagenes[0], "id"), imagen);
    EXPECT_EQ(RestWC::Texto(imagenes[0], "src"), shop.SiteUrl() + "/wp-content/uploads/2024/03/taza.png");
}

// --- JSON ---------------------------------------------------------------------------------

TEST(JsonTransform, LongTextsArePreparedForJson) {
    // Covers each replacement once: \r\n becomes \n, a tab becomes \r\n, a backslash becomes a
    // slash, and double quotes and the bullet are removed. The space after the bullet stays.
    const std::string erp = "Primera línea\r\nCon la palabra \"lino\"\ty más\r\nC:\\Fichas\\lino.pdf\n• Punto";
    const std::string preparado = TJsonTransform::EscaparTextoJson(erp);
    EXPECT_EQ(preparado, "Primera línea\nCon la palabra lino\r\ny más\nC:/Fichas/lino.pdf\n Punto");
    EXPECT_EQ(TJsonTransform::Cuerpo({{"description", preparado}}),
              R"({"description":"Primera línea\nCon la palabra lino\r\ny más\nC:/Fichas/lino.pdf\n Punto"})");
    EXPECT_EQ(TJsonTransform::EscaparTextoJson(""), "");
    // The pair \r\n is replaced in one pass, so \r\r\n leaves \r\n. The tab then adds its own
    // \r\n, which stays whole; replacing tabs first would have let it shrink to \n.
    EXPECT_EQ(TJsonTransform::EscaparTextoJson("\r\r\n\t"), "\r\n\r\n");
}

TEST(JsonTransform, AmountsIdsAndFlagsAreJsonStrings) {
    const std::pair<double, const char*> casos[] = {
        {12.5, "12.5"}, {12.50, "12.5"}, {10, "10"}, {0.1 + 0.2, "0.3"}, {-3, "-3"}, {1234567.891, "1234567.891"}, {0, "0"}};
    // Importe writes a point and no trailing zeros, so 10 has no decimals. The sum 0.1 + 0.2 is
    // slightly above 0.3 as a double and must still give "0.3".
    for (const auto& [valor, texto] : casos) EXPECT_EQ(TJsonTransform::Importe(valor), texto);
    EXPECT_EQ(TJsonTransform::Id(1201), "1201");
    EXPECT_EQ(TJsonTransform::Booleano(false), "false");
    // Malformed UTF-8 in a text does not stop the body.
    EXPECT_EQ(TJsonTransform::Cuerpo({{"name", std::string("a\xFF")}}), "{\"name\":\"a\xEF\xBF\xBD\"}");
}

// Texto gives text for any simple value, so callers need not know whether the shop sent a number
// or a string. Null and an absent field both give "", so the two cannot be told apart this way.
TEST(RestWC, AnswersAreReadAsText) {
    const json o = RestWC::LeerJson(R"({"id":12,"price":"10.5","weight":0.25,"on_sale":false,"image":null,"name":"Logro\u00f1o"})");
    EXPECT_EQ(RestWC::Texto(o, "id"), "12");
    EXPECT_EQ(RestWC::Texto(o, "price"), "10.5");
    EXPECT_EQ(RestWC::Texto(o, "weight"), "0.25");
    EXPECT_EQ(RestWC::Texto(o, "on_sale"), "false");
    EXPECT_EQ(RestWC::Texto(o, "image"), "");
    EXPECT_EQ(RestWC::Texto(o, "nada"), "");
    EXPECT_EQ(RestWC::Texto(o, "name"), "Logroño");
    EXPECT_EQ(RestWC::LeerJson("\t{\"id\":1}", true).at("id"), 1);
    EXPECT_EQ(RestWC::LeerJson("\t\t[1]", true).size(), 1u);
    // Text that is not JSON raises nothing; the caller has to test for the discarded value.
    EXPECT_TRUE(RestWC::LeerJson("<html>").is_discarded());
}

}  // namespace
