// The PrestaShop stand-in as a peer: the list forms of the web service,
// records written and deleted, blank templates and pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.h"
#include "tests/support/PrestaShopStandIn.h"

using testsupport::PrestaShopStandIn;
using ::testing::HasSubstr;

namespace {

// GoogleTest builds a new fixture for each test, so every TEST_F starts with its own shop and
// records written by one test are not seen by the next. The shop is declared before the client, so
// it is built first and outlives it.
class StandInPS : public ::testing::Test {
protected:
    // The key goes as the user name with an empty password. Raising on error statuses is turned
    // off because many tests read the status and body of a 400, 404 or 405 answer.
    StandInPS() { cliente_.SetCredentials(shop_.Key(), "", net::AuthMode::Preemptive); cliente_.SetRaiseOnErrorStatus(false); }

    // The path is appended as it stands, with its brackets, bars and accents, so any encoding is
    // left to the client. Callers give it without a leading slash.
    net::HttpResponse Get(const std::string& ruta) { return cliente_.Get(shop_.ShopUrl() + "/api/" + ruta); }

    // The ids of a list answer, from the records or from the id attributes.
    static std::vector<std::string> Ids(const std::string& xml) {
        pugi::xml_document doc;
        // A failed parse is only noted here, because an ASSERT cannot be used in a function that
        // returns a value. The ids then come out empty or partial and the caller's comparison
        // fails too.
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        std::vector<std::string> ids;
        // The list element is taken by position, not by name, so the same helper reads orders,
        // products or stock rows. An empty list has no children and gives an empty vector.
        for (pugi::xml_node r : doc.child("prestashop").first_child().children()) {
            const std::string atributo = r.attribute("id").value();
            // The attribute wins when it is there. A record with neither form of id adds an empty
            // string instead of being skipped, so it shows up in the comparison.
            ids.push_back(atributo.empty() ? r.child("id").text().get() : atributo);
        }
        return ids;
    }

    // The code of the first error of an error answer.
    static std::string ErrorCode(const std::string& xml) {
        pugi::xml_document doc;
        // The parse result is not checked: pugixml gives null nodes for missing elements and their
        // text is "". An empty body or a successful answer therefore yields "", which the tables
        // below use as the code of a success.
        doc.load_string(xml.c_str());
        return doc.child("prestashop").child("errors").child("error").child("code").text().get();
    }

    PrestaShopStandIn shop_;
    net::HttpClient cliente_;
};

TEST_F(StandInPS, ListsFollowTheWebServiceSyntax) {
    struct Caso {
        std::string ruta;
        std::vector<std::string> ids;
    };
    // Stock rows 21, 22 and 23 belong to product 7 with quantities 25, 12 and -3, so sorting by
    // rising quantity gives 23, 22, 21. A comma is a range with its ends included, as [1,41] finds
    // order 41, and a bar is a list of values. limit=1,2 skips one row and takes two, while
    // limit=2 takes the first two. Without a sort the answer is in id order: [24|21|99] gives 21,
    // 24, and the unknown 99 is left out without an error.
    const Caso casos[] = {
        {"orders", {"41", "42"}},
        {"orders/?display=full&filter[id]=[1,41]", {"41"}},
        {"orders/?display=[id]&filter[id]=[41|42]&sort=[id_DESC]", {"42", "41"}},
        {"orders/?display=[id]&filter[id]=>[41]", {"42"}},
        {"orders/?display=[id]&filter[id]=![41]", {"42"}},
        {"stock_availables/?display=[id]&filter[id_product]=[7]&filter[id_product_attribute]=[31]", {"22"}},
        {"stock_availables/?display=full&filter[id_product]=[7]&sort=[quantity_ASC]", {"23", "22", "21"}},
        {"stock_availables/?display=[id]&limit=1,2", {"22", "23"}},
        {"stock_availables/?display=[id]&limit=2", {"21", "22"}},
        {"products/?filter[reference]=TAZ-010", {"8"}},
        {"products/?display=[id]&filter[reference]=[taz-010]", {"8"}},
        {"customers/?display=[id]&filter[email]=%[EXAMPLE]%", {"2", "3"}},
        {"customers/?display=[id]&filter[firstname]=[ne]%", {"2"}},
        {"customers/?display=[id]&filter[lastname]=%[tin]", {"3"}},
        {"countries/?display=[id]&filter[name]=[españa]", {"6"}},
        {"orders/?display=[id]&filter[id]=[100,200]", {}},
        {"stock_availables/?display=[id]&filter[id_product]=[8|7]", {"21", "22", "23", "24"}},
        {"stock_availables/?display=[id]&filter[id]=[24|21|99]", {"21", "24"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ruta);
        const auto r = Get(c.ruta);
        // A refused list ends the test here, since Ids would otherwise read the elements of an
        // error answer as records.
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(Ids(r.body), c.ids);
    }

    // A long answer comes compressed, as the shop's web server sends it; a
    // short one as it is.
    const auto lista = Get("products/?display=full");
    // Ids reads this same answer as plain XML, so the client has to unpack the body and still keep
    // the header for this check.
    EXPECT_EQ(lista.headers.Get("Content-Encoding"), "gzip");
    EXPECT_EQ(Ids(lista.body), (std::vector<std::string>{"7", "8"}));
    EXPECT_FALSE(Get("orders/?display=[id]").headers.Has("Content-Encoding"));

    // The display of chosen fields carries those fields only.
    const auto r = Get("stock_availables/?display=[quantity]&filter[id_product_attribute]=[31]");
    EXPECT_THAT(r.body, HasSubstr("<stock_available>\n\t\t\t<quantity><![CDATA[12]]></quantity>\n\t\t</stock_available>"));
    EXPECT_EQ(r.headers.Get("Content-Type"), "text/xml;charset=utf-8");

    // A field the resource does not have is refused in a filter, in the display and in a sort, and
    // so is a direction other than ASC or DESC. None of them is ignored, which would return an
    // unfiltered list with status 200.
    for (const char* ruta : {"orders/?filter[nada]=[1]", "orders/?display=[nada]", "orders/?sort=[id_UP]",
                             "orders/?sort=[nada_ASC]"}) {
        SCOPED_TRACE(ruta);
        const auto e = Get(ruta);
        EXPECT_EQ(e.status, 400);
        EXPECT_THAT(e.body, HasSubstr("<errors>"));
    }
    EXPECT_EQ(Get("nada").status, 400);

    // Dates filter and sort only with date=1.
    struct Fecha {
        std::string ruta;
        int status;
        std::string codigo;
    };
    // The first and fourth addresses differ only in date=1, which turns the 400 into a 200. A date
    // in a filter is refused with code 32 and a date in a sort with code 38. The empty code is
    // what ErrorCode returns for an answer without errors.
    const Fecha fechas[] = {
        {"orders/?display=[id]&filter[date_upd]=[2024-03-01,2024-03-31]", 400, "32"},
        {"orders/?display=[id]&filter[date_add]=>[2024-03-01]", 400, "32"},
        {"orders/?display=[id]&sort=[date_upd_DESC]", 400, "38"},
        {"orders/?display=[id]&filter[date_upd]=[2024-03-01,2024-03-31]&date=1", 200, ""},
        {"orders/?display=[id]&sort=[date_add_DESC]&date=1", 200, ""},
    };
    for (const Fecha& f : fechas) {
        SCOPED_TRACE(f.ruta);
        const auto r = Get(f.ruta);
        EXPECT_EQ(r.status, f.status) << r.body;
        EXPECT_EQ(ErrorCode(r.body), f.codigo);
    }
}

// A filter on a few values looks its records up instead of reading them
// all; a record written since is found under its new value only.
TEST_F(StandInPS, AFilteredListSeesTheRecordsAsWritten) {
    // Each call sends a new request, so the same lambda shows the state before and after the
    // write.
    auto ids = [&](const std::string& producto) {
        return Ids(Get("stock_availables/?display=[id]&filter[id_product]=[" + producto + "]").body);
    };
    EXPECT_EQ(ids("8"), (std::vector<std::string>{"24"}));
    pugi::xml_document fila;
    ASSERT_TRUE(fila.load_string(Get("stock_availables/24").body.c_str()));
    pugi::xml_node producto = fila.child("prestashop").child("stock_available").child("id_product");
    // The old value has to go first. Appending alone would leave the element holding both 8 and 7.
    producto.remove_children();
    producto.append_child(pugi::node_cdata).set_value("7");
    std::ostringstream cuerpo;
    // Printing from the prestashop element leaves out the XML declaration, and the raw format adds
    // no whitespace around the values.
    fila.child("prestashop").print(cuerpo, "", pugi::format_raw);
    ASSERT_EQ(cliente_.Put(shop_.ShopUrl() + "/api/stock_availables/24", cuerpo.str(), "text/xml").status, 200);
    // Row 24 has to leave the one list and join the other. Checking only product 7 would miss a
    // row that is found under both values.
    EXPECT_EQ(ids("8"), std::vector<std::string>{});
    EXPECT_EQ(ids("7"), (std::vector<std::string>{"21", "22", "23", "24"}));
}

// The record of requests can be taken while requests arrive: each one is
// in exactly one answer.
TEST(StandInServerRecord, TakingTheRequestsLosesNone) {
    PrestaShopStandIn shop;
    constexpr int kHilos = 4, kPeticiones = 50;
    // The count rises only after Get has returned, so the loop below runs until all 200 calls are
    // over. It is atomic because four threads add to it while the main thread reads it.
    std::atomic<int> enviadas{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < kHilos; ++h)
        hilos.emplace_back([&] {
            // Each thread has its own client, so the only object the threads share, apart from the
            // counter, is the shop under test.
            net::HttpClient c;
            c.SetRaiseOnErrorStatus(false);
            for (int i = 0; i < kPeticiones; ++i) {
                c.Get(shop.ShopUrl() + "/api/countries/6");
                ++enviadas;
            }
        });
    std::size_t tomadas = 0;
    while (enviadas.load() < kHilos * kPeticiones) tomadas += shop.Server().TakeRequests().size();
    for (auto& t : hilos) t.join();
    // Requests can still be recorded between the last pass of the loop and its end. If the loop
    // took 190, this call has to bring the other 10.
    tomadas += shop.Server().TakeRequests().size();
    // Fewer than 200 would mean a lost request, more than 200 one handed out twice.
    EXPECT_EQ(tomadas, static_cast<std::size_t>(kHilos * kPeticiones));
    EXPECT_EQ(shop.Server().RequestCount(), 0u);
}

TEST_F(StandInPS, WritesAreRefusedAsTheWebServiceRefusesThem) {
    const std::string api = shop_.ShopUrl() + "/api/";
    // A product as a read gives it: it carries fields the shop computes.
    pugi::xml_document producto;
    ASSERT_TRUE(producto.load_string(Get("products/7").body.c_str()));
    // Takes any document, so the product as read, its cut copies and the new product are all sent
    // in the same form.
    auto texto = [](const pugi::xml_document& d) {
        std::ostringstream out;
        d.child("prestashop").print(out, "", pugi::format_raw);
        return out.str();
    };
    // Works on a copy, so producto keeps all its fields for the other cases. Each call names the
    // fields to leave out of the body it returns.
    auto sinCampos = [&](std::initializer_list<const char*> campos) {
        pugi::xml_document copia;
        copia.append_copy(producto.child("prestashop"));
        for (const char* c : campos) copia.child("prestashop").child("product").remove_child(c);
        return texto(copia);
    };
    pugi::xml_document nuevo;
    nuevo.append_copy(producto.child("prestashop"));
    pugi::xml_node n = nuevo.child("prestashop").child("product");
    // The id element stays but is emptied. The last case of the table shows that a creation
    // accepts it so, while the filled id 7 is refused with code 91.
    n.child("id").text().set("");
    n.remove_child("manufacturer_name");
    n.remove_child("quantity");
    // The price is removed from a further copy, because nuevo itself must keep it for the creation
    // that succeeds.
    const std::string nuevoSinPrecio = [&] {
        pugi::xml_document d;
        d.append_copy(nuevo.child("prestashop"));
        d.child("prestashop").child("product").remove_child("price");
        return texto(d);
    }();
    // Taken before any write and compared at the end, to show that neither the refused stock
    // requests nor the new product add or remove a stock row.
    const std::vector<int> existencias = shop_.Ids("stock_availables");
    const std::string stock =
        "<prestashop><stock_available><id_product>7</id_product><id_product_attribute>0</id_product_attribute>"
        "<quantity>3</quantity><depends_on_stock>0</depends_on_stock><out_of_stock>2</out_of_stock>"
        "</stock_available></prestashop>";

    struct Caso {
        const char* nombre;
        std::string metodo;
        std::string ruta;
        std::string cuerpo;
        int status;
        std::string codigo;
        std::string mensaje;
    };
    // Errors come one at a time: the full product is refused for manufacturer_name, and only once
    // that is gone does quantity get its turn. Both are code 93. With both removed the same
    // product is accepted with 200. The writes that succeed stand last, so every refusal is
    // checked against the shop's starting records.
    const Caso casos[] = {
        {"read-only brand name", "PUT", "products/7", texto(producto), 400, "93",
         "parameter \"manufacturer_name\" not writable"},
        {"read-only quantity", "PUT", "products/7", sinCampos({"manufacturer_name"}), 400, "93",
         "parameter \"quantity\" not writable"},
        {"required price", "POST", "products", nuevoSinPrecio, 400, "41", "parameter \"price\" required"},
        {"id in a creation", "POST", "products", sinCampos({"manufacturer_name", "quantity"}), 400, "91",
         "id is forbidden when adding a new resource"},
        {"stock is not created", "POST", "stock_availables", stock, 405, "101",
         "Method POST is not allowed for the resource stock_availables"},
        {"stock is not deleted", "DELETE", "stock_availables/21", "", 405, "101",
         "Method DELETE is not allowed for the resource stock_availables"},
        {"update of an unknown id", "PUT", "products/999",
         "<prestashop><product><id>999</id><price>1</price></product></prestashop>", 404, "92", "Invalid ID"},
        {"creation on an id", "POST", "products/7", texto(nuevo), 400, "91",
         "id is forbidden when adding a new resource"},
        {"deletion without id", "DELETE", "products", "", 400, "90", "id is required when deleting a resource"},
        {"the product without the computed fields", "PUT", "products/7", sinCampos({"manufacturer_name", "quantity"}),
         200, "", ""},
        {"a new product", "POST", "products", texto(nuevo), 201, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        net::HttpRequest q;
        // Whatever is not PUT or POST is sent as DELETE, so a case with another method needs a
        // branch here first.
        q.method = c.metodo == "PUT" ? net::Method::Put : c.metodo == "POST" ? net::Method::Post : net::Method::Delete;
        q.url = api + c.ruta;
        q.body = c.cuerpo;
        q.contentType = "text/xml";
        const auto r = cliente_.Send(q);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(ErrorCode(r.body), c.codigo);
        // An empty text is contained in any body, so for the two successes this line checks
        // nothing and the status and the empty code decide.
        EXPECT_THAT(r.body, HasSubstr(c.mensaje));
    }
    // The computed fields are still read after the update.
    EXPECT_EQ(shop_.Field("products", 7, "manufacturer_name"), "Marca Norte");
    EXPECT_EQ(shop_.Ids("stock_availables"), existencias);
}

// The steps depend on each other: the template is filled in and posted, the new brand is read and
// deleted, and its number is then asked for again.
TEST_F(StandInPS, RecordsAreCreatedReadAndDeleted) {
    // The blank template: every field empty, languages and associations kept.
    auto r = Get("manufacturers/?schema=blank");
    ASSERT_EQ(r.status, 200);
    pugi::xml_document blank;
    ASSERT_TRUE(blank.load_string(r.body.c_str()));
    pugi::xml_node m = blank.child("prestashop").child("manufacturer");
    EXPECT_STREQ(m.child("id").text().get(), "");
    EXPECT_EQ(m.child("description").select_nodes("language").size(), 2u);
    EXPECT_TRUE(m.child("associations").child("addresses"));

    // Only the name and the active flag are filled in. The other fields of the template go out
    // empty, and the creation below still has to be accepted.
    m.child("name").text().set("Marca Sur");
    m.child("active").text().set("1");
    // Prints the document as it is at the moment of the call, so the first creation carries
    // link_rewrite and the second, after its removal, does not.
    auto texto = [&] {
        std::ostringstream out;
        blank.child("prestashop").print(out, "", pugi::format_raw);
        return out.str();
    };
    // The template leaves out the address name the shop makes; a creation
    // that carries it is refused.
    EXPECT_FALSE(m.child("link_rewrite"));
    m.append_child("link_rewrite").text().set("marca-sur");
    r = cliente_.Post(shop_.ShopUrl() + "/api/manufacturers", texto(), "text/xml");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(ErrorCode(r.body), "93");
    m.remove_child("link_rewrite");
    r = cliente_.Post(shop_.ShopUrl() + "/api/manufacturers", texto(), "text/xml");
    ASSERT_EQ(r.status, 201) << r.body;
    // The new brand has to get id 2, because the reads and deletions that follow have that number
    // in their addresses.
    EXPECT_THAT(r.body, HasSubstr("<id><![CDATA[2]]></id>"));
    EXPECT_EQ(shop_.Field("manufacturers", 2, "name"), "Marca Sur");

    EXPECT_EQ(Get("manufacturers/2").status, 200);
    EXPECT_EQ(cliente_.Delete(shop_.ShopUrl() + "/api/manufacturers/2").status, 200);
    // Gone: a read answers 404 with nothing at all; a deletion names the id.
    r = Get("manufacturers/2");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "");
    EXPECT_FALSE(r.headers.Has("Content-Type"));
    r = cliente_.Delete(shop_.ShopUrl() + "/api/manufacturers/2");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(ErrorCode(r.body), "87");
    EXPECT_THAT(r.body, HasSubstr("Id(s) not exists: 2"));

    // An update names its record.
    r = cliente_.Put(shop_.ShopUrl() + "/api/manufacturers/1",
                     "<prestashop><manufacturer><name>Sin id</name></manufacturer></prestashop>", "text/xml");
    EXPECT_EQ(r.status, 400);
    EXPECT_THAT(r.body, HasSubstr("id is required when modifying a resource"));
    // The elements are never closed, so the body is not well-formed XML and is refused with 400.
    r = cliente_.Put(shop_.ShopUrl() + "/api/manufacturers/1", "<prestashop><manufacturer>", "text/xml");
    EXPECT_EQ(r.status, 400);
}

TEST_F(StandInPS, PicturesOfAProduct) {
    // The boundary appears in the body with two dashes before it, and with two more after it at
    // the end. It must match the boundary named in the content type of the request below.
    const std::string multipart =
        "--frontera\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n\xFF\xD8\xFF\r\n--frontera--\r\n";
    auto r = cliente_.Post(shop_.ShopUrl() + "/api/images/products/7", multipart,
                           "multipart/form-data; boundary=frontera");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_THAT(r.body, HasSubstr("<id_product><![CDATA[7]]></id_product>"));
    ASSERT_EQ(shop_.Images(7).size(), 1u);
    // The picture's id is read from the shop instead of being written down here, so the test does
    // not depend on how pictures are numbered.
    const std::string imagen = std::to_string(shop_.Images(7)[0]);
    EXPECT_THAT(Get("images/products/7").body, HasSubstr("/api/images/products/7/" + imagen));
    EXPECT_EQ(cliente_.Delete(shop_.ShopUrl() + "/api/images/products/7/" + imagen).status, 200);
    // The same deletion a second time finds nothing, which shows that the first one really removed
    // the picture.
    EXPECT_EQ(cliente_.Delete(shop_.ShopUrl() + "/api/images/products/7/" + imagen).status, 404);
    // Product 99 does not exist, and that decides the answer: it is 404 although this content type
    // names no boundary.
    EXPECT_EQ(cliente_.Post(shop_.ShopUrl() + "/api/images/products/99", multipart, "multipart/form-data").status, 404);
}

// Uses no fixture, because the fixture's client already has the key and the first request here
// must go without one.
TEST(StandInPSCredentials, TheKeyAsUserOrInTheQuery) {
    PrestaShopStandIn shop;
    net::HttpClient cliente;
    const std::string url = shop.ShopUrl() + "/api/countries/6";
    auto r = cliente.Get(url);
    EXPECT_EQ(r.status, 401);
    EXPECT_THAT(r.headers.Get("WWW-Authenticate"), HasSubstr("Basic realm="));
    EXPECT_EQ(cliente.Get(url + "?ws_key=" + shop.Key()).status, 200);
    EXPECT_EQ(cliente.Get(url + "?ws_key=OTRA").status, 401);
    // The user name alone is checked: any password passes as long as the user is the key.
    cliente.SetCredentials(shop.Key(), "cualquiera", net::AuthMode::Preemptive);
    EXPECT_EQ(cliente.Get(url).status, 200);

    PrestaShopStandIn::Options abierta;
    // With this option off, the request that got 401 above is answered with 200, without key or
    // user.
    abierta.challenge = false;
    PrestaShopStandIn sinClave(abierta);
    net::HttpClient anonimo;
    EXPECT_EQ(anonimo.Get(sinClave.ShopUrl() + "/api/countries/6").status, 200);
}

}  // namespace
