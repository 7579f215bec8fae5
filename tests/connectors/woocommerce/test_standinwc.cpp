// The WooCommerce stand-in as a peer: list parameters and their checks,
// deletion rules, the brands extension, error bodies and faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "tests/support/WooCommerceStandIn.h"

using nlohmann::json;
using testsupport::Fault;
using testsupport::WooCommerceStandIn;
using ::testing::HasSubstr;

namespace {

// Sends HTTP requests to the test shop and checks its answers, so that its rules are pinned down
// apart from the connector that is tested against it. The fixture starts a shop with default
// options and a client that trusts its certificate and sends the keys with each request. Tests
// build an address with Url, read the answer with Ids or Code, and look at the stored data through
// the shop object. Each test gets a shop of its own, so writes and faults do not carry over. Where
// other options are needed, a test starts a second shop.
class StandInWC : public ::testing::Test {
protected:
    StandInWC() {
        const auto& o = shop_.GetOptions();
        // Preemptive matters: a request without credentials gets a 401 without a WWW-Authenticate
        // header, so a client waiting to be asked would never send the keys.
        cliente_.SetCredentials(o.consumerKey, o.consumerSecret, net::AuthMode::Preemptive);
        // Most tests look at error answers, so these must come back as responses instead of
        // exceptions.
        cliente_.SetRaiseOnErrorStatus(false);
        cliente_.SetCaFile(shop_.CaFile());
    }
    // The path may already contain a query; nothing is encoded here, so callers encode values that
    // need it.
    std::string Url(const std::string& ruta) const { return shop_.SiteUrl() + "/wp-json/wc/v3/" + ruta; }
    // Keeps the order of the answer, which the list tests compare. An error body has no such list
    // and makes the access throw, failing the test.
    static std::vector<int64_t> Ids(const std::string& body) {
        std::vector<int64_t> ids;
        for (const auto& item : json::parse(body)) ids.push_back(item.at("id"));
        return ids;
    }
    static std::string Code(const net::HttpResponse& r) { return json::parse(r.body).at("code"); }

    // Declared before the client, so the shop is up before the client is made and goes down after
    // it.
    WooCommerceStandIn shop_;
    net::HttpClient cliente_;
};

TEST_F(StandInWC, ListParameters) {
    struct Caso {
        std::string ruta;
        std::vector<int64_t> ids;
        // Kept as text because it is compared with a header; "" stands for a header that is not
        // sent.
        std::string total;
        std::string paginas;
    };
    // Without parameters lists run from newest to oldest. Three products at two a page give two
    // pages, and page 3 is an empty list with status 200, not an error. A SKU must match in letter
    // case, while a search ignores it.
    const Caso casos[] = {
        {"products", {1211, 1210, 1201}, "3", "1"},
        {"products?per_page=2", {1211, 1210}, "3", "2"},
        {"products?per_page=2&page=2", {1201}, "3", "2"},
        {"products?per_page=2&page=3", {}, "3", "2"},
        {"products?sku=TAZ-010", {1210}, "1", "1"},
        {"products?sku=taz-010", {}, "0", "0"},
        {"products?search=CAMISETA", {1201}, "1", "1"},
        {"products?orderby=id&order=asc", {1201, 1210, 1211}, "3", "1"},
        {"products/1201/variations", {1203, 1202}, "2", "1"},
        {"products/attributes/3/terms", {120, 121, 122}, "3", "1"},  // by name: L M S
        {"products/attributes?per_page=1", {3, 4}, "", ""},  // whole, without paging headers
        {"products/categories?parent=0", {113, 112, 15}, "3", "1"},
        {"orders?after=2024-03-01T18:20:00", {1303, 1302}, "2", "1"},
        {"orders?product=1210", {1303, 1302}, "2", "1"},
        {"orders?status=processing", {1301}, "1", "1"},
        {"customers", {7, 8}, "2", "1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ruta);
        const auto r = cliente_.Get(Url(c.ruta));
        // Stops here on an error, since the body would then not be a list that can be read below.
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.headers.Get("Content-Type"), "application/json; charset=UTF-8");
        // Terms are sorted by name, so this row is compared by names instead of ids.
        if (c.ruta == "products/attributes/3/terms") {
            std::vector<std::string> nombres;
            for (const auto& t : json::parse(r.body)) nombres.push_back(t.at("name"));
            EXPECT_EQ(nombres, (std::vector<std::string>{"L", "M", "S"}));
        } else {
            EXPECT_EQ(Ids(r.body), c.ids);
        }
        EXPECT_EQ(r.headers.Get("X-WP-Total"), c.total);
        EXPECT_EQ(r.headers.Get("X-WP-TotalPages"), c.paginas);
        // Get returns "" for a header that is absent, so the comparison above cannot tell absent
        // from empty; Has can.
        EXPECT_EQ(r.headers.Has("X-WP-TotalPages"), !c.paginas.empty());
    }
    // Values just outside the limits are refused, not adjusted: 101 and 0 for per_page, 0 for
    // page, and text that is no date or sort direction.
    for (const char* ruta : {"products?per_page=101", "products?per_page=0", "products?page=0", "orders?after=ayer",
                             "orders?order=up"}) {
        SCOPED_TRACE(ruta);
        const auto r = cliente_.Get(Url(ruta));
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(Code(r), "rest_invalid_param");
    }
    const auto r = cliente_.Get(Url("nada"));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(Code(r), "rest_no_route");
    // Error bodies repeat the HTTP status under data, so it can be read from the body alone.
    EXPECT_EQ(json::parse(r.body).at("data").at("status"), 404);
    EXPECT_EQ(Code(cliente_.Get(Url("products/999/variations"))), "woocommerce_rest_product_invalid_id");
    // Non-ASCII letters travel as \u escapes, as WordPress writes them.
    EXPECT_THAT(cliente_.Get(Url("customers/7")).body, HasSubstr("Ib\\u00e1\\u00f1ez"));
}

TEST_F(StandInWC, CreationUpdateAndDeletion) {
    auto r = cliente_.Post(Url("products"), R"({"name":"Gorra","sku":"GOR-1","regular_price":"9"})", "application/json");
    ASSERT_EQ(r.status, 201);
    const int64_t id = json::parse(r.body).at("id");
    // The request gave no type, so the shop fills in "simple".
    EXPECT_EQ(shop_.Item("products", id)->at("type"), "simple");
    r = cliente_.Post(Url("products"), R"({"name":"Otra","sku":"GOR-1"})", "application/json");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(Code(r), "product_invalid_sku");
    r = cliente_.Put(Url("products/" + std::to_string(id)), R"({"regular_price":"9.5"})", "application/json");
    EXPECT_EQ(r.status, 200);
    // An update changes just the fields it names: only the price was sent and the name is still
    // there.
    EXPECT_EQ(json::parse(r.body).at("name"), "Gorra");
    EXPECT_EQ(cliente_.Put(Url("products/1210"), "{roto", "application/json").status, 400);

    // Products go to the trash without force; terms need it.
    r = cliente_.Delete(Url("products/" + std::to_string(id)));
    EXPECT_EQ(json::parse(r.body).at("status"), "trash");
    // A product in the trash no longer shows up in lists, though it can still be deleted for good
    // by its id.
    EXPECT_EQ(Ids(cliente_.Get(Url("products?sku=GOR-1")).body).size(), 0u);
    EXPECT_EQ(cliente_.Delete(Url("products/" + std::to_string(id) + "?force=true")).status, 200);
    EXPECT_FALSE(shop_.Item("products", id));
    r = cliente_.Delete(Url("products/attributes/3/terms/122"));
    // Terms have no trash, so a deletion without force is refused with 501 and the term stays for
    // the next request.
    EXPECT_EQ(r.status, 501);
    EXPECT_EQ(cliente_.Delete(Url("products/attributes/3/terms/122?force=true")).status, 200);
    EXPECT_EQ(Code(cliente_.Get(Url("products/attributes/3/terms/122"))), "woocommerce_rest_term_invalid");

    // The brands extension answers with the term id; a repeated name is "term_exists".
    r = cliente_.Post(Url("brands"), R"({"name":"Marca Sur","description":"Sur"})", "application/json");
    ASSERT_EQ(r.status, 201);
    EXPECT_EQ(json::parse(r.body).at("term_id"), json::parse(r.body).at("id"));
    r = cliente_.Post(Url("brands"), R"({"name":"Marca Norte"})", "application/json");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(Code(r), "term_exists");
    // The refusal names the term that already has this name, so a client can go on with id 130
    // without searching for it.
    EXPECT_EQ(json::parse(r.body).at("data").at("resource_id"), 130);

    WooCommerceStandIn::Options sinMarcas;
    sinMarcas.brands = false;
    // With the check switched off the 404 below can come only from the absent brands route; the
    // products request shows that the rest of the shop still answers.
    sinMarcas.checkCredentials = false;
    WooCommerceStandIn otra(sinMarcas);
    net::HttpClient anonimo;
    anonimo.SetCaFile(otra.CaFile());
    EXPECT_EQ(anonimo.Get(otra.SiteUrl() + "/wp-json/wc/v3/brands").status, 404);
    EXPECT_EQ(anonimo.Get(otra.SiteUrl() + "/wp-json/wc/v3/products").status, 200);
}

// The batch endpoint: each item answered as its own request would be, a
// failed item's error inside the 200 answer; more than 100 items refused
// whole, nothing written.
TEST_F(StandInWC, BatchUpdatesAnswerEachItemAndTakeAtMostAHundred) {
    // One known and one unknown id in the same batch, to show that the failure of one does not
    // hold back the other.
    json lote = {{"update", json::array({{{"id", 1210}, {"regular_price", "7"}}, {{"id", 999999}, {"regular_price", "1"}}})}};
    auto r = cliente_.Post(Url("products/batch"), lote.dump(), "application/json");
    ASSERT_EQ(r.status, 200);
    const json respuesta = json::parse(r.body);
    ASSERT_EQ(respuesta.at("update").size(), 2u);
    EXPECT_EQ(respuesta["update"][0].at("id"), 1210);
    EXPECT_EQ(respuesta["update"][0].at("regular_price"), "7");
    // The failed item keeps its place and its id, so answers can be matched to what was sent.
    EXPECT_EQ(respuesta["update"][1].at("id"), 999999);
    EXPECT_EQ(respuesta["update"][1].at("error").at("code"), "woocommerce_rest_product_invalid_id");
    EXPECT_EQ(respuesta["update"][1]["error"].at("data").at("status"), 400);
    EXPECT_EQ(shop_.Item("products", 1210)->at("regular_price"), "7");

    json mucho = {{"update", json::array()}};
    // 101 items are one over the limit. They carry the price 8, so a partial write would show
    // against the 7 stored before.
    for (int i = 0; i < 101; ++i) mucho["update"].push_back({{"id", 1210}, {"regular_price", "8"}});
    r = cliente_.Post(Url("products/batch"), mucho.dump(), "application/json");
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(Code(r), "rest_request_entity_too_large");
    EXPECT_EQ(json::parse(r.body).at("message"), "Unable to accept more than 100 items for this request.");
    EXPECT_EQ(shop_.Item("products", 1210)->at("regular_price"), "7");
    // The batch address only takes writes; reading it finds nothing.
    EXPECT_EQ(cliente_.Get(Url("products/batch")).status, 404);
}

TEST_F(StandInWC, CredentialsAndFaults) {
    const auto& o = shop_.GetOptions();
    net::HttpClient anonimo;
    anonimo.SetCaFile(shop_.CaFile());
    auto r = anonimo.Get(Url("orders"));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(Code(r), "woocommerce_rest_cannot_view");
    // Sending no credentials and sending wrong ones differ: only the wrong secret further down
    // gets a WWW-Authenticate header.
    EXPECT_FALSE(r.headers.Has("WWW-Authenticate"));
    // The keys in the query are enough by themselves, without an Authorization header.
    EXPECT_EQ(anonimo.Get(Url("orders?consumer_key=" + net::UrlEncode(o.consumerKey) + "&consumer_secret=" +
                              net::UrlEncode(o.consumerSecret)))
                  .status,
              200);
    anonimo.SetCredentials(o.consumerKey, "mal", net::AuthMode::Preemptive);
    anonimo.SetRaiseOnErrorStatus(false);
    r = anonimo.Get(Url("orders"));
    EXPECT_EQ(r.status, 401);
    EXPECT_THAT(r.headers.Get("WWW-Authenticate"), HasSubstr("Basic realm="));

    // A delay, an answer of the test's choosing and a malformed body, each
    // for the requests they match only.
    Fault lento;
    lento.pathPrefix = "/wp-json/wc/v3/orders";
    // Only a delay is set, so the shop's normal answer still follows after the wait.
    lento.delay = std::chrono::milliseconds(300);
    shop_.AddFault(lento);
    Fault caido;
    caido.method = "GET";
    caido.pathPrefix = "/wp-json/wc/v3/customers";
    caido.status = 503;
    caido.body = "<html>Mantenimiento</html>";
    // With -1 the fault does not wear off; the two requests below both get it, while other
    // addresses are untouched.
    caido.times = -1;
    shop_.AddFault(caido);
    const auto antes = std::chrono::steady_clock::now();
    EXPECT_EQ(cliente_.Get(Url("orders")).status, 200);
    // Only a lower limit is checked, so a slow machine cannot fail the test. The steady clock does
    // not jump when the system time is changed.
    EXPECT_GE(std::chrono::steady_clock::now() - antes, std::chrono::milliseconds(300));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(cliente_.Get(Url("customers")).body, "<html>Mantenimiento</html>");
    EXPECT_EQ(cliente_.Get(Url("products")).status, 200);

    Fault roto;
    roto.malformed = true;
    // With no method or path set it matches whatever comes next, and is used up by that one
    // request; the second read is whole again.
    shop_.AddFault(roto);
    EXPECT_TRUE(json::parse(cliente_.Get(Url("products")).body, nullptr, false).is_discarded());
    EXPECT_FALSE(json::parse(cliente_.Get(Url("products")).body, nullptr, false).is_discarded());
}

TEST_F(StandInWC, UpdatesOfUnknownIdsAreBadRequests) {
    struct Caso {
        std::string metodo;
        std::string ruta;
        int status;
        std::string codigo;
    };
    // For products, variations, orders and customers an update of an unknown id is a 400, but for
    // a category it is a 404. Reading or deleting the same unknown product gives 404, so the
    // method counts as well as the id.
    const Caso casos[] = {
        {"PUT", "products/999", 400, "woocommerce_rest_product_invalid_id"},
        {"PUT", "products/1201/variations/999", 400, "woocommerce_rest_product_variation_invalid_id"},
        {"PUT", "orders/999", 400, "woocommerce_rest_shop_order_invalid_id"},
        {"PUT", "customers/999", 400, "woocommerce_rest_invalid_id"},
        {"PUT", "products/categories/999", 404, "woocommerce_rest_term_invalid"},
        {"GET", "products/999", 404, "woocommerce_rest_product_invalid_id"},
        {"DELETE", "products/999?force=true", 404, "woocommerce_rest_product_invalid_id"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.metodo + " " + c.ruta);
        net::HttpRequest q;
        // Whatever is neither PUT nor GET is sent as DELETE, so a new row with another method
        // would need a branch here.
        q.method = c.metodo == "PUT" ? net::Method::Put : c.metodo == "GET" ? net::Method::Get : net::Method::Delete;
        q.url = Url(c.ruta);
        if (c.metodo == "PUT") {
            q.body = R"({"name":"x"})";
            q.contentType = "application/json";
        }
        const auto r = cliente_.Send(q);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(Code(r), c.codigo);
        EXPECT_EQ(json::parse(r.body).at("data").at("status"), c.status);
    }
}

// A SKU is unique across products and variations: the shop refuses one
// already taken, on creation and on update, and names who has it.
TEST_F(StandInWC, TakenSkusAreRefused) {
    struct Caso {
        const char* nombre;
        net::Method metodo;
        std::string ruta;
        std::string sku;
        int status;
        int64_t dueno;  // resource_id of the refusal
    };
    // In the seed data 1201 has CAM-001 and its variations 1202 and 1203 have CAM-001-S and
    // CAM-001-M. Sending an item its own SKU again is no conflict, so the fifth case passes.
    const Caso casos[] = {
        {"product with a product's SKU", net::Method::Post, "products", "CAM-001", 400, 1201},
        {"product with a variation's SKU", net::Method::Post, "products", "CAM-001-S", 400, 1202},
        {"variation with a product's SKU", net::Method::Post, "products/1201/variations", "TAZ-010", 400, 1210},
        {"variation with a sibling's SKU", net::Method::Put, "products/1201/variations/1203", "CAM-001-S", 400, 1202},
        {"variation keeping its own SKU", net::Method::Put, "products/1201/variations/1203", "CAM-001-M", 200, 0},
        {"new SKU", net::Method::Post, "products/1201/variations", "CAM-001-L", 201, 0},
    };
    // All cases share one shop. The refused ones write nothing, so the later ones still meet the
    // seed SKUs.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto r = cliente_.Send({c.metodo, Url(c.ruta), {}, json{{"sku", c.sku}}.dump(), "application/json"});
        EXPECT_EQ(r.status, c.status);
        if (c.status == 400) {
            EXPECT_EQ(Code(r), "product_invalid_sku");
            EXPECT_EQ(json::parse(r.body).at("data").at("resource_id"), c.dueno);
        }
    }
}

// All keys and passwords here are the right ones, so each 401 is due to the plain connection
// alone.
TEST(StandInWCHttp, KeysAndPasswordsOverPlainHttpAreRefused) {
    WooCommerceStandIn::Options http;
    http.https = false;
    WooCommerceStandIn shop(http);
    const auto& o = shop.GetOptions();
    const std::string base = shop.SiteUrl() + "/wp-json/";
    struct Caso {
        const char* nombre;
        std::string url;
        std::string usuario;
        std::string password;
        net::Method metodo;
        std::string codigo;
    };
    const Caso casos[] = {
        {"Basic keys", base + "wc/v3/orders", o.consumerKey, o.consumerSecret, net::Method::Get,
         "woocommerce_rest_cannot_view"},
        {"query keys",
         base + "wc/v3/orders?consumer_key=" + net::UrlEncode(o.consumerKey) + "&consumer_secret=" +
             net::UrlEncode(o.consumerSecret),
         "", "", net::Method::Get, "woocommerce_rest_cannot_view"},
        {"query keys on a write", base + "wc/v3/products?consumer_key=" + net::UrlEncode(o.consumerKey) +
                                      "&consumer_secret=" + net::UrlEncode(o.consumerSecret),
         "", "", net::Method::Post, "woocommerce_rest_cannot_create"},
        {"application password", base + "wp/v2/media/1", o.wpUser, o.wpPassword, net::Method::Delete,
         "rest_cannot_delete"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new client for each case, so the Basic credentials of one cannot help the query case
        // after it.
        net::HttpClient cliente;
        if (!c.usuario.empty()) cliente.SetCredentials(c.usuario, c.password, net::AuthMode::Preemptive);
        cliente.SetRaiseOnErrorStatus(false);
        const auto r = cliente.Send({c.metodo, c.url, {}, c.metodo == net::Method::Post ? "{}" : "", "application/json"});
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(json::parse(r.body).at("code"), c.codigo);
        // The answer is the same as for a request without credentials: the keys are ignored, not
        // judged wrong, so no WWW-Authenticate header is sent.
        EXPECT_FALSE(r.headers.Has("WWW-Authenticate"));
    }
}

TEST_F(StandInWC, SeedOrdersCarryFeesAndMetaData) {
    const json pedido = json::parse(cliente_.Get(Url("orders/1303")).body);
    ASSERT_EQ(pedido.at("fee_lines").size(), 1u);
    const json& cargo = pedido.at("fee_lines")[0];
    EXPECT_EQ(cargo.at("amount"), "2.50");
    // The fee's amount includes tax, while total does not: 2.07 plus 0.43 tax makes the 2.50
    // above. All three are text with two decimals.
    EXPECT_EQ(cargo.at("total"), "2.07");
    EXPECT_EQ(cargo.at("total_tax"), "0.43");
    const json otro = json::parse(cliente_.Get(Url("orders/1301")).body);
    EXPECT_EQ(otro.at("meta_data")[0].at("key"), "_billing_nif");
    // Meta data exists at two levels: the order's own entries, such as the one above, and those of
    // each order line, which hold the chosen attribute.
    const json& linea = otro.at("line_items")[0].at("meta_data")[0];
    EXPECT_EQ(linea.at("key"), "pa_talla");
    EXPECT_EQ(linea.at("display_value"), "S");
}

}  // namespace
