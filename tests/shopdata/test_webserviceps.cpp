// Requests of the data module to the PrestaShop web service, played by the
// stand-in shop: addresses, credentials, headers, failures, debug copies,
// the shop-side look-ups, the XML field helpers and the product's category.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "business/customers/DireccionEnvio.h"
#include "platform/net/Url.h"
#include "platform/rtl/Encoding.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/PrestaShopStandIn.h"
#include "tests/support/TestPki.h"

using instalacion::TInstalacion;
using testsupport::Fault;
using testsupport::PrestaShopStandIn;
using testsupport::StandInRequest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

const char* const kUserAgent = "Conector pruebas/2.4";

// An installation whose settings point at a stand-in shop, and its data
// module. Settings may be changed between requests: they are read at each.
class TiendaPS : public ::testing::Test {
protected:
    // The settings must be written before the data module is built, because it keeps the user
    // agent it finds at that moment. The extra text goes at the end of the [PrestaShop] section,
    // so it has to be whole "name=value" lines, each with its line break.
    void Crear(PrestaShopStandIn& shop, const std::string& extra = "") {
        inst_ = std::make_unique<TInstalacion>();
        inst_->Ini("[PrestaShop]\nURL PrestaShop=" + shop.ShopUrl() + "\nWebservice API Key=" + shop.Key() +
                   "\nUserAgent=" + kUserAgent + "\n" + extra);
        dm_ = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
    }
    // Writes through the module's own settings object, so the next request that reads the setting
    // sees the new value.
    void Ajuste(const std::string& clave, const std::string& valor) {
        dm_->Ini()->WriteString("PrestaShop", clave, valor);
    }
    // The messages of the log records (the fifth field, padding removed).
    std::vector<std::string> Mensajes(const std::string& log) {
        std::vector<std::string> r;
        // Records have a fixed size of 500 bytes, the last two of which are left out here. The cut
        // is made on the Windows-1252 bytes before the conversion, since an accented letter takes
        // two bytes in UTF-8 and would shift every later position. An incomplete record at the end
        // is ignored.
        for (size_t i = 0; i + 500 <= log.size(); i += 500) {
            std::string reg = rtl::Win1252ToUtf8(log.substr(i, 498));
            size_t pos = 0;
            // Skips exactly four separators, so a message that itself contains ", " is kept whole.
            // Each record must have those four.
            for (int campo = 0; campo < 4; ++campo) pos = reg.find(", ", pos) + 2;
            reg = reg.substr(pos);
            // For a message of blanks only, find_last_not_of gives npos, npos + 1 wraps to 0 and
            // the whole text is erased, leaving an empty message.
            reg.erase(reg.find_last_not_of(' ') + 1);
            r.push_back(reg);
        }
        return r;
    }

    // Members are destroyed in reverse order, so the data module goes first and the installation
    // it works on outlives it. Keep this order.
    std::unique_ptr<TInstalacion> inst_;
    std::unique_ptr<TPrestaShopServerData> dm_;
};

// Reading requests are expected with the key as user and an empty password, writing requests with
// the key as both.
std::string Basic(const std::string& user, const std::string& password) {
    return net::BasicAuthHeader(user, password);
}

// --- request lines, headers and credentials --------------------------------------

TEST_F(TiendaPS, ReadingRequestsCarryTheirAddressesHeadersAndTheKey) {
    PrestaShopStandIn shop;
    Crear(shop);
    const std::string key = shop.Key();
    net::HttpClient cliente;
    struct Caso {
        const char* nombre;
        // Value written to "Url webservice" before the call. The credentials header is expected
        // whatever it is; only the address changes.
        int urlWebservice;
        std::function<void()> llamada;
        std::string target;
        // True where the request carries the user agent the module took when it was created, false
        // where it carries the setting as it stands at the call.
        bool userAgentDelModulo;
    };
    auto direccion = [&] { dm_->ObtenerDireccionEnvio(cliente, "5"); };
    // This look-up is handed the shop address and the key by its caller, yet whether the key goes
    // into the address still follows the "Url webservice" setting.
    auto pais = [&] { EXPECT_EQ(dm_->ObtenerIsoPais(shop.ShopUrl(), 5, key, "6"), "ES"); };
    auto stock = [&] { EXPECT_EQ(dm_->ObtenerStockCombinacion("31"), "12"); };
    auto estado = [&] { dm_->ObtenerNombreEstadoPedido(cliente, 2); };
    const Caso casos[] = {
        {"address", 0, direccion, "/api/addresses/5", true},
        {"address, key in url", 1, direccion, "/api/addresses/5/?ws_key=" + key, true},
        {"address, url webservice 2", 2, direccion, "/api/addresses/5/?ws_key=" + key, true},
        {"country", 0, pais, "/api/countries/6", true},
        {"country, key in url", 1, pais, "/api/countries/6/?ws_key=" + key, true},
        {"stock", 0, stock, "/api/stock_availables/?display=[quantity]&filter[id_product_attribute]=31", true},
        {"stock, key in url", 1, stock,
         "/api/stock_availables/?display=[quantity]&filter[id_product_attribute]=31&ws_key=" + key, true},
        {"order state", 0, estado, "/api/order_states/2", false},
        {"order state, key in url", 1, estado, "/api/order_states/2?ws_key=" + key, false},
        // The order-state look-up puts the key in the address only for 1.
        {"order state, url webservice 2", 2, estado, "/api/order_states/2", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Ajuste("Url webservice", std::to_string(c.urlWebservice));
        // A user agent changed after the module was created reaches only
        // the requests that read it at the call.
        Ajuste("UserAgent", "Cambiado/1");
        // Forgets the requests of the earlier rows, so that the single request checked below
        // belongs to this call.
        shop.ClearRequests();
        c.llamada();
        const auto requests = shop.Requests();
        // One request means the key went out at once, with no unauthenticated first try and no
        // repeat. It is an assertion that ends the test because the next line reads the first
        // element.
        ASSERT_EQ(requests.size(), 1u);
        const StandInRequest& r = requests[0];
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.headers.Get("Authorization"), Basic(key, ""));
        EXPECT_EQ(r.headers.Get("Accept"), "text/html, */*");
        EXPECT_EQ(r.headers.Get("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(r.headers.Get("User-Agent"), c.userAgentDelModulo ? kUserAgent : "Cambiado/1");
        Ajuste("UserAgent", kUserAgent);
    }
}

TEST_F(TiendaPS, TheBaseAddressIsUsedAsStored) {
    PrestaShopStandIn::Options o;
    o.basePath = "/tienda";
    PrestaShopStandIn shop(o);
    Crear(shop);
    net::HttpClient cliente;
    EXPECT_EQ(dm_->ObtenerNombreEstadoPedido(cliente, 3), "Preparación en curso");
    // The path of the base address is kept and "/api/..." is added after it: "/tienda" gives
    // "/tienda/api/order_states/3".
    EXPECT_EQ(shop.LastRequest().target, "/tienda/api/order_states/3");

    // Without an address the request goes to "/api/..." and fails without an answer.
    Ajuste("URL PrestaShop", "");
    try {
        dm_->ObtenerDireccionEnvio(cliente, "5");
        FAIL() << "no failure";
    } catch (const net::HttpError& e) {
        // Status 0 stands for a failure without any HTTP answer; here the address has no host to
        // connect to. The other tests rely on the same value for a stopped server and for a
        // refused certificate.
        EXPECT_EQ(e.Status(), 0);
        EXPECT_THAT(e.what(), HasSubstr("/api/addresses/5"));
    }
}

TEST_F(TiendaPS, TheWritingClientSendsTheKeyAsUserAndPasswordWithTheFirstRequest) {
    PrestaShopStandIn shop;  // challenges requests without the key
    Crear(shop);
    const std::string key = shop.Key();
    // The writing client belongs to the module and is shared, so it is used under
    // FMutexNetHTTPClient1. The local client below does the reading and needs no lock.
    auto& NetHTTPClient1 = dm_->NetHTTPClient1;

    // A record fetched, changed and sent back the way the exports do it.
    net::HttpClient cliente;
    const auto a = WebServicePS::LeerAjustes(*dm_);
    // A request takes these steps in order: read the settings, prepare the client for reading or
    // writing, then send with the prepared request and an address built from the same settings.
    auto lectura = WebServicePS::Preparar(*dm_, cliente, WebServicePS::TUso::Lectura, a);
    const auto r = WebServicePS::Enviar(cliente, lectura, net::Method::Get, WebServicePS::Direccion(a, "manufacturers/1"));
    pugi::xml_document doc;
    WebServicePS::CargarXml(doc, r.body);
    // The address name is the shop's own: it takes no value for it.
    doc.child("prestashop").child("manufacturer").remove_child("link_rewrite");
    dm_->SetNodoTexto("name", "Marca Norte S.L.", doc.child("prestashop").child("manufacturer"));
    // Changes only the text of the configured language, which is 1 by default. The checks after
    // the write show that language 2 keeps its text.
    dm_->SetNodoIdioma("description", "<p>Nueva</p>", doc.child("prestashop").child("manufacturer"));

    // Drops the reading request, so that only the write is counted below.
    shop.ClearRequests();
    // Taken before Preparar, because preparing already works on the shared client, and held until
    // the test ends. The reading call near the end uses the local client and does not need this
    // lock.
    std::lock_guard lock(dm_->FMutexNetHTTPClient1);
    auto escritura = WebServicePS::Preparar(*dm_, NetHTTPClient1, WebServicePS::TUso::Escritura, a);
    // With "Url webservice" not set, ConClave leaves the address without ws_key, as the target
    // checked below shows. The body is made from the prestashop element and not from the document,
    // so it starts without an XML declaration.
    const auto put = WebServicePS::Enviar(NetHTTPClient1, escritura, net::Method::Put,
                                          WebServicePS::ConClave(WebServicePS::Direccion(a, "manufacturers/1"), a),
                                          WebServicePS::TextoXml(doc.child("prestashop")));
    EXPECT_EQ(put.status, 200);
    // Sent once: the shop never has to challenge it.
    const auto requests = shop.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.Get("Authorization"), Basic(key, key));
    for (const auto& q : requests) {
        EXPECT_EQ(q.method, "PUT");
        EXPECT_EQ(q.target, "/api/manufacturers/1");
        EXPECT_EQ(q.headers.Get("Accept"), "text/html,*/*");
        EXPECT_EQ(q.headers.Get("Content-Type"), "text/xml");
        EXPECT_EQ(q.headers.Get("User-Agent"), kUserAgent);
        EXPECT_FALSE(q.body.starts_with("<?xml"));
        EXPECT_TRUE(q.body.starts_with("<prestashop"));
    }
    EXPECT_EQ(shop.Field("manufacturers", 1, "name"), "Marca Norte S.L.");
    EXPECT_EQ(shop.Field("manufacturers", 1, "description", "1"), "<p>Nueva</p>");
    EXPECT_EQ(shop.Field("manufacturers", 1, "description", "2"), "<p>Marca Norte</p>");

    // A write the shop refuses hands its status back instead of raising.
    const auto refused = WebServicePS::Enviar(NetHTTPClient1, escritura, net::Method::Put,
                                              WebServicePS::Direccion(a, "manufacturers/1"), "<prestashop/>");
    // Reading calls raise net::HttpError for such a status, but a writing caller gets the answer
    // back and must look at the status itself.
    EXPECT_EQ(refused.status, 400);
    EXPECT_THAT(refused.body, HasSubstr("manufacturer is missing"));

    // The reading client sends the key at once and never answers a
    // challenge: a wrong key is one request that fails with 401.
    shop.ClearRequests();
    // The call below reads the key from the settings again, so the wrong one takes effect without
    // a new module or client.
    Ajuste("Webservice API Key", "CLAVEEQUIVOCADA");
    try {
        dm_->ObtenerNombreEstadoPedido(cliente, 2);
        FAIL() << "no failure";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 401);
        EXPECT_STREQ(e.what(), "HTTP/1.1 401 Unauthorized");
        EXPECT_THAT(e.Body(), HasSubstr("Invalid authentication key"));
    }
    // A second request here would mean that the client had answered the 401 with another try.
    ASSERT_EQ(shop.Requests().size(), 1u);
    EXPECT_EQ(shop.LastRequest().headers.Get("Authorization"), Basic("CLAVEEQUIVOCADA", ""));
}

TEST_F(TiendaPS, TheChallengeCallbackFillsTheKeyForTheServerOnly) {
    PrestaShopStandIn shop;
    Crear(shop);
    bool abortar = false;
    // Both start with a recognisable text, so the checks can tell values left alone (for the
    // proxy) from values filled in (for the server). Handing the shop's key to a proxy would
    // disclose it to another machine.
    std::string usuario = "antes", password = "antes";
    dm_->NetHTTPClient1AuthEvent(TObjetivoAutenticacion::Proxy, usuario, password, abortar);
    EXPECT_EQ(usuario, "antes");
    EXPECT_EQ(password, "antes");
    dm_->NetHTTPClient1AuthEvent(TObjetivoAutenticacion::Servidor, usuario, password, abortar);
    EXPECT_EQ(usuario, shop.Key());
    EXPECT_EQ(password, shop.Key());
    EXPECT_FALSE(abortar);
}

// --- failures -------------------------------------------------------------------

TEST_F(TiendaPS, ErrorStatusesCarryStatusAndBodyAndNoCredential) {
    PrestaShopStandIn shop;
    // Puts the key into the address of every request, so that a message which quoted the address
    // would show it.
    Crear(shop, "Url webservice=1\n");
    net::HttpClient cliente;
    struct Caso {
        const char* nombre;
        // Queues the answer the shop is to give to the next request. It is empty where the shop's
        // own answer is the one wanted.
        std::function<void()> preparar;
        int status;
        std::string mensaje;
        std::string cuerpo;
    };
    const Caso casos[] = {
        {"record missing", [] {}, 404, "HTTP/1.1 404 Not Found", ""},  // the shop sends no body
        {"server error",
         [&] {
             Fault f;
             f.status = 500;
             f.body = "<html>Fatal error</html>";
             shop.AddFault(f);
         },
         500, "HTTP/1.1 500 Internal Server Error", "Fatal error"},
        {"service unavailable",
         [&] {
             Fault f;
             f.status = 503;
             f.body = "mantenimiento";
             shop.AddFault(f);
         },
         503, "HTTP/1.1 503 Service Unavailable", "mantenimiento"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.preparar();
        try {
            // The shop has no address 999, which gives the 404 of the first row. In the other rows
            // the queued fault answers before the record matters.
            dm_->ObtenerDireccionEnvio(cliente, "999");
            // ADD_FAILURE records the failure and lets the remaining rows run, whereas FAIL would
            // leave the whole test.
            ADD_FAILURE() << "no failure";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.Status(), c.status);
            // The whole message is compared, not a part of it, so neither the address nor the key
            // can be in it.
            EXPECT_EQ(e.what(), c.mensaje);
            // An empty text is a substring of everything, so a row that expects no body needs an
            // exact comparison.
            if (c.cuerpo.empty())
                EXPECT_EQ(e.Body(), "");
            else
                EXPECT_THAT(e.Body(), HasSubstr(c.cuerpo));
        }
    }

    // A malformed answer fails the reading.
    Fault f;
    f.malformed = true;
    shop.AddFault(f);
    EXPECT_THROW(dm_->ObtenerDireccionEnvio(cliente, "5"), rtl::Exception);
    // So does a page that is no address record (a maintenance page answered
    // 200): the order would otherwise lose its delivery address.
    Fault pagina;
    pagina.status = 200;
    pagina.body = "<html><body>Tienda en mantenimiento</body></html>";
    shop.AddFault(pagina);
    try {
        dm_->ObtenerDireccionEnvio(cliente, "5");
        ADD_FAILURE() << "no failure";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "La tienda no ha devuelto la dirección 5.");
    }

    // No answer: status 0, and the key of the address is not in the message.
    const std::string url = shop.ShopUrl();
    const std::string key = shop.Key();
    shop.Server().Stop();
    try {
        // The key is in the address because "Url webservice" is 1, and a failure without an answer
        // quotes the address in its message. That is the case where the key has to be masked.
        dm_->ObtenerIsoPais(url, 2, key, "6");
        FAIL() << "no failure";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 0);
        EXPECT_THAT(e.what(), Not(HasSubstr(key)));
    }
}

TEST_F(TiendaPS, ReadsEndAtTheSizeLimitAndWhenTheShopFallsSilent) {
    // An answer over "Maximo respuesta MB", and over its default when the
    // key is missing (64 MB, well below the memory watchdog's limit).
    PrestaShopStandIn shop;
    Crear(shop);
    net::HttpClient cliente;
    // An empty first value leaves the setting unwritten and tries the default. That row has to
    // come first, since the value written by the second row stays in the settings.
    const std::pair<const char*, std::size_t> casos[] = {{"", 64}, {"1", 1}};
    for (const auto& [ajuste, megas] : casos) {
        SCOPED_TRACE(megas);
        if (*ajuste) Ajuste(WebServicePS::kClaveMaximoRespuesta, ajuste);
        Fault enorme;
        enorme.status = 200;
        // Well-formed XML that passes the limit by its two tags alone: for 1 MB it is 1048576
        // blanks plus 25 bytes. Only its size can make the reading fail.
        enorme.body = "<prestashop>" + std::string(megas * 1024 * 1024, ' ') + "</prestashop>";
        shop.AddFault(enorme);
        try {
            dm_->ObtenerDireccionEnvio(cliente, "5");
            ADD_FAILURE() << "no failure";
        } catch (const net::HttpError& e) {
            EXPECT_EQ(e.GetCause(), net::HttpError::Cause::TooLarge);
            EXPECT_THAT(e.what(), HasSubstr("(" + std::to_string(megas) + " MB)"));
        }
        // The fault serves one request, and the same client can be used again after the reading it
        // broke off.
        EXPECT_EQ(dm_->ObtenerDireccionEnvio(cliente, "5")->Poblacion, "Logroño");
    }

    // A shop that takes the request and stays silent: the read ends after
    // "Timeout respuesta" and the log says so.
    std::mutex m;
    std::condition_variable cv;
    bool soltar = false;
    // The handler uses the mutex, the condition variable and the flag by reference. They are
    // declared before the server, so they are destroyed after it. The wait tests the flag, so an
    // early notification or a spurious wake-up does no harm.
    net::HttpServer mudo([&](const net::HttpServer::Request&) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return soltar; });
        return net::HttpServer::Response{};
    });
    mudo.Start();
    Ajuste("URL PrestaShop", mudo.BaseUrl());
    Ajuste(WebServicePS::kClaveTimeoutRespuesta, "1");
    try {
        dm_->ObtenerDireccionEnvio(cliente, "5");
        ADD_FAILURE() << "no time-out";
    } catch (const net::HttpError& e) {
        // Tells a silent shop from an answer that was too large, which fails with the same
        // exception type.
        EXPECT_EQ(e.GetCause(), net::HttpError::Cause::Timeout);
    }
    {
        // Releases the handler that is still waiting, so it can return before the server is
        // destroyed at the end of the test. The flag is changed under the mutex the handler waits
        // with; otherwise the wake-up could be missed.
        std::lock_guard lock(m);
        soltar = true;
    }
    cv.notify_all();
    // The limit of 1 second set above and the full address appear in the log. The key is not part
    // of this address, and the next check makes sure that it appears nowhere else in the log.
    EXPECT_THAT(inst_->Log(), HasSubstr("sin respuesta en 1 segundos (GET " + mudo.BaseUrl() + "/api/addresses/5)"));
    EXPECT_THAT(inst_->Log(), Not(HasSubstr(shop.Key())));
}

TEST_F(TiendaPS, StockOfACombination) {
    PrestaShopStandIn shop;
    Crear(shop);
    // The quantity comes back as the shop's text, a negative one included. An empty text therefore
    // means that there is no stock record, which differs from "0".
    EXPECT_EQ(dm_->ObtenerStockCombinacion("32"), "-3");
    EXPECT_EQ(dm_->ObtenerStockCombinacion("99"), "");  // no stock record

    // A success status other than 200 is the look-up's own failure.
    Fault f;
    // The client does not raise for a 2xx status, so the look-up has to test for 200 itself. It
    // raises rtl::Exception with the shop's answer at the end of the message.
    f.status = 202;
    f.body = "en cola";
    shop.AddFault(f);
    try {
        dm_->ObtenerStockCombinacion("31");
        FAIL() << "no failure";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Error obteniendo el stock de la combinación 31: en cola");
    }
}

TEST_F(TiendaPS, OrderStateNameInTheConfiguredLanguage) {
    PrestaShopStandIn shop;
    Crear(shop);
    net::HttpClient cliente;
    EXPECT_EQ(dm_->ObtenerNombreEstadoPedido(cliente, 2), "Pago aceptado");  // "Id lang" 1 by default
    // The language is read at each call, so the same client and module give the other name at
    // once.
    Ajuste("Id lang", "2");
    EXPECT_EQ(dm_->ObtenerNombreEstadoPedido(cliente, 2), "Payment accepted");
    Ajuste("Id lang", "1");
    EXPECT_EQ(dm_->ObtenerNombreEstadoPedido(cliente, 14), "");  // no name in language 1
}

// --- shipping address ---------------------------------------------------------------

TEST_F(TiendaPS, ShippingAddressFromTheShop) {
    PrestaShopStandIn shop;
    // Long values: the street 120 characters (accented letters count as one),
    // the town 40, the postcode 12, the phones 20; each letter as the shop
    // wrote it (one that Windows-1252 cannot hold is made storable, and
    // said, by the order import that stores the address).
    const std::string calle = "Avenida de la Constitución " + std::string(93, 'x');
    // The prefix "Ciudad Łódź " has 12 characters, so 28 more make 40. Three of its letters take
    // two bytes each, which makes a cut by bytes end at a different place from a cut by
    // characters.
    const std::string ciudad = "Ciudad Łódź " + std::string(28, 'c');
    // The record is added before any request is made. Its street lines are longer together than
    // the field allows: 120 characters, a blank and "Portal 2".
    shop.Seed("<prestashop><address><id>9</id><id_customer>2</id_customer><address1>" + calle +
              "</address1><address2>Portal 2</address2><postcode>ABCDEFGHIJKL</postcode><city>" + ciudad +
              "</city><phone>+34 941 000 111 2222</phone><phone_mobile>6001112223334445</phone_mobile></address></prestashop>");
    Crear(shop);
    net::HttpClient cliente;

    auto d = dm_->ObtenerDireccionEnvio(cliente, "6");  // empty second line
    ASSERT_TRUE(d);
    // The two street lines are joined with a blank, which remains at the end when the second line
    // is empty.
    EXPECT_EQ(d->Direccion, "14 rue des Lilas ");
    EXPECT_EQ(d->Poblacion, "Paris");
    EXPECT_EQ(d->CPostal, "75011");
    EXPECT_EQ(d->Telefono1, "+33 1 40 00 00 ");  // 15 of its 17 characters
    EXPECT_EQ(d->Telefono2, "");
    EXPECT_EQ(d->TextoPais, "");  // completed by the order import

    d = dm_->ObtenerDireccionEnvio(cliente, "5");
    EXPECT_EQ(d->Direccion, "Calle Mayor 12 3º B");
    EXPECT_EQ(d->Poblacion, "Logroño");

    d = dm_->ObtenerDireccionEnvio(cliente, "9");
    ASSERT_EQ(calle.size(), 121u);  // 120 characters, "ó" is two bytes
    // Cut to 100 characters: 27 of the prefix and 73 of the filling, which is 101 bytes. Nothing
    // is left of "Portal 2".
    EXPECT_EQ(d->Direccion, "Avenida de la Constitución " + std::string(73, 'x'));
    // Cut to 35 characters: 12 of the prefix and 23 of the filling, which is 38 bytes.
    EXPECT_EQ(d->Poblacion, "Ciudad Łódź " + std::string(23, 'c'));
    // The postcode keeps 10 of its 12 characters and each phone 15: the first number loses its
    // last group with the blank before it, and the mobile number its sixteenth digit.
    EXPECT_EQ(d->CPostal, "ABCDEFGHIJ");
    EXPECT_EQ(d->Telefono1, "+34 941 000 111");
    EXPECT_EQ(d->Telefono2, "600111222333444");
}

// --- redirects and TLS --------------------------------------------------------------

TEST_F(TiendaPS, ARedirectToAnotherHostGetsNoCredentials) {
    PrestaShopStandIn::Options abierta;
    // The second shop must answer requests that carry no key, otherwise the redirected reading
    // would end in a 401 and not show what was sent.
    abierta.challenge = false;
    PrestaShopStandIn otra(abierta);
    PrestaShopStandIn shop;
    Crear(shop);
    // Both servers run at the same time, so their ports differ, and the client has to treat the
    // target as a different server from the one in its settings.
    const std::string destino =
        "http://localhost:" + std::to_string(otra.Server().Port()) + "/api/addresses/5";
    Fault f;
    f.status = 302;
    f.headers.Set("Location", destino);
    shop.AddFault(f);

    net::HttpClient cliente;
    auto d = dm_->ObtenerDireccionEnvio(cliente, "5");
    EXPECT_EQ(d->Poblacion, "Logroño");
    // The first shop did get the key, so its absence at the second one comes from following the
    // redirect and not from a request prepared without credentials.
    EXPECT_EQ(shop.LastRequest().headers.Get("Authorization"), Basic(shop.Key(), ""));
    ASSERT_EQ(otra.Requests().size(), 1u);
    EXPECT_FALSE(otra.LastRequest().headers.Has("Authorization"));
}

TEST_F(TiendaPS, AShopWithItsOwnCertificateNeedsItsCaFile) {
    testsupport::TestPki pki;
    net::HttpServer::Options tls;
    tls.certFile = pki.serverCert;
    tls.keyFile = pki.serverKey;
    PrestaShopStandIn shop(PrestaShopStandIn::Options{}, tls);
    ASSERT_TRUE(shop.ShopUrl().starts_with("https://"));
    Crear(shop);
    net::HttpClient cliente;

    try {
        dm_->ObtenerDireccionEnvio(cliente, "5");
        FAIL() << "accepted without the CA";
    } catch (const net::HttpError& e) {
        // A certificate that cannot be verified counts as a failure without an answer, like a
        // refused connection; only the message tells them apart.
        EXPECT_EQ(e.Status(), 0);
        EXPECT_THAT(e.what(), HasSubstr("conexión segura"));
    }
    // The connection is given up during the TLS handshake, before any HTTP request, so the key is
    // never sent to a server that has not proved who it is.
    EXPECT_EQ(shop.Requests().size(), 0u);

    // The CA file is read for the next request, so the client that has just failed now succeeds
    // without being created again.
    Ajuste(TPrestaShopServerData::kClaveFicheroCA, pki.caCert);
    EXPECT_EQ(dm_->ObtenerDireccionEnvio(cliente, "5")->Poblacion, "Logroño");
    EXPECT_EQ(dm_->ObtenerIsoPais(shop.ShopUrl(), 5, shop.Key(), "8"), "FR");  // the module's own client too
}

// --- debug copies -----------------------------------------------------------------------

TEST_F(TiendaPS, DebugCopiesAreNamedAfterTheirKindAndTime) {
    PrestaShopStandIn shop;
    Crear(shop, "Debug=1\nUrl webservice=1\n");
    // A fixed clock makes the file names predictable: 2 March 2024, 14:03:07 gives the ending
    // "_20240302.140307.xml".
    dm_->SetRelojDebug([] { return rtl::EncodeDateTime(2024, 3, 2, 14, 3, 7); });
    const std::string carpeta = inst_->datos + "/Debug";
    // The folder must not exist yet, so that the first copy shows that it is created when needed.
    ASSERT_FALSE(fs::exists(carpeta));
    struct Caso {
        int tipo;
        const char* fichero;
    };
    // Each type has its own file name; 5 and 99 have none and fall back to "product", the name of
    // type 0.
    const Caso casos[] = {{0, "product"},        {1, "product_option"}, {2, "product_option_value"},
                          {3, "combination"},    {4, "client"},         {6, "order"},
                          {8, "specific_price"}, {5, "product"},        {99, "product"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const std::string cuerpo = "<prestashop><x>" + std::to_string(c.tipo) + "</x></prestashop>";
        dm_->GuardarFicheroDebug(cuerpo, c.tipo);
        const std::string ruta = carpeta + "/" + c.fichero + "_20240302.140307.xml";
        EXPECT_EQ(instalacion::Leer(ruta), cuerpo);  // the same second replaces the copy
        const auto mensajes = Mensajes(inst_->LogUsuario());
        ASSERT_FALSE(mensajes.empty());
        EXPECT_EQ(mensajes.back(), "Fichero debug guardado correctamente en: " + ruta);
    }
    // The same message is expected in the general log, where the field before "Sistema" is 1 for a
    // copy that was saved and 0 for one that failed, as the next test checks. The log holds
    // Windows-1252 bytes and is converted before the comparison.
    const std::string registro = rtl::Win1252ToUtf8(inst_->Log());
    EXPECT_THAT(registro, HasSubstr(", 1, Sistema, -, Fichero debug guardado correctamente en: " + carpeta +
                                    "/combination_20240302.140307.xml"));

    // No credential in the debug folder or the logs.
    for (const auto& e : fs::directory_iterator(carpeta))
        EXPECT_THAT(instalacion::Leer(e.path().string()), Not(HasSubstr(shop.Key())));
    EXPECT_THAT(inst_->Log(), Not(HasSubstr(shop.Key())));

    // "Debug" 0: nothing.
    Ajuste("Debug", "0");
    // Removes the copies made above; otherwise the folder would still be there and the check could
    // not show that nothing was written.
    fs::remove_all(carpeta);
    dm_->GuardarFicheroDebug("<prestashop/>", 3);
    EXPECT_FALSE(fs::exists(carpeta));
}

TEST_F(TiendaPS, AFailedDebugCopyIsLoggedAndDoesNotStopTheCaller) {
    PrestaShopStandIn shop;
    Crear(shop, "Debug=1\n");
    // An ordinary file takes the place of the folder, so creating the folder or writing into it
    // has to fail.
    instalacion::Escribir(inst_->datos + "/Debug", "un fichero donde debería haber una carpeta");
    // No exception is caught here on purpose of the check: one that left this call would fail the
    // test.
    dm_->GuardarFicheroDebug("<prestashop/>", 0);
    const auto mensajes = Mensajes(inst_->LogUsuario());
    ASSERT_FALSE(mensajes.empty());
    // Only the start is fixed, since the rest describes the error that occurred.
    EXPECT_THAT(mensajes.back(), ::testing::StartsWith("Error al generar el fichero de debug: "));
    EXPECT_THAT(inst_->Log(), HasSubstr(", 0, Sistema, -, Error al generar el fichero de debug: "));
}

// --- XML field helpers -------------------------------------------------------------------

class NodosXml : public TiendaPS {
protected:
    // No shop is needed, because these tests work on XML and settings alone. The section is empty,
    // so each setting has its default until a test writes it.
    void SetUp() override {
        inst_ = std::make_unique<TInstalacion>();
        inst_->Ini("[PrestaShop]\n");
        dm_ = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
    }
    // Raw format adds no indentation or line breaks, so the result can be compared with a literal.
    // Printing a node also gives no XML declaration.
    static std::string Texto(const pugi::xml_node& n) {
        std::ostringstream out;
        n.print(out, "", pugi::format_raw);
        return out.str();
    }
};

TEST_F(NodosXml, FieldsAreSetInPlaceOrAppended) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<product><id><![CDATA[7]]></id><price><![CDATA[1.000000]]></price></product>"));
    pugi::xml_node p = doc.child("product");
    // The sum is 0.30000000000000004 as a double, and the shop must receive 0.3.
    dm_->SetNodoReal("price", 0.1 + 0.2, p);
    dm_->SetNodoTexto("reference", "A&B <1>", p);
    dm_->SetNodoEntero("active", 1, p);
    // A field that exists keeps its place and its CDATA section, and only the content changes. The
    // missing fields above were appended at the end as plain text, with "&" and "<" escaped.
    dm_->SetNodoEntero("id", -42, p);
    EXPECT_EQ(Texto(p),
              "<product><id><![CDATA[-42]]></id><price><![CDATA[0.3]]></price>"
              "<reference>A&amp;B &lt;1&gt;</reference><active>1</active></product>");
}

TEST_F(NodosXml, RealNumbersWithADotAndTheShortestForm) {
    // The expected texts have at most 15 significant digits and no trailing zeros: 10.0 becomes
    // "10", and a third stops after fifteen threes.
    const std::pair<double, const char*> casos[] = {
        {12.5, "12.5"}, {10.0, "10"}, {0.1 + 0.2, "0.3"}, {-0.05, "-0.05"}, {1234567.891, "1234567.891"},
        {24.793388, "24.793388"}, {1.0 / 3.0, "0.333333333333333"}};
    for (const auto& [valor, texto] : casos) {
        pugi::xml_document doc;
        pugi::xml_node p = doc.append_child("product");
        dm_->SetNodoReal("price", valor, p);
        EXPECT_STREQ(p.child("price").text().get(), texto);
    }
}

TEST_F(NodosXml, MultilingualFieldsUseTheConfiguredLanguage) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        "<product><name><language id=\"1\"><![CDATA[Camisa]]></language>"
        "<language id=\"2\"><![CDATA[Shirt]]></language></name></product>"));
    pugi::xml_node p = doc.child("product");
    EXPECT_EQ(dm_->GetNodoIdioma("name", p), "Camisa");

    // From here the helpers work on language 2, and the text of language 1 has to stay as it was.
    dm_->Ini()->WriteString("PrestaShop", "Id lang", "2");
    dm_->SetNodoIdioma("name", "Linen shirt", p);
    EXPECT_EQ(Texto(p),
              "<product><name><language id=\"1\"><![CDATA[Camisa]]></language>"
              "<language id=\"2\"><![CDATA[Linen shirt]]></language></name></product>");
    EXPECT_EQ(dm_->GetNodoIdioma("name", p), "Linen shirt");

    // No language of that id: nothing is read and nothing is created.
    dm_->Ini()->WriteString("PrestaShop", "Id lang", "3");
    dm_->SetNodoIdioma("name", "Chemise", p);
    EXPECT_EQ(dm_->GetNodoIdioma("name", p), "");
    // Still two languages: writing to a missing one is dropped without an error, so a caller gets
    // no sign that its text was not stored.
    EXPECT_EQ(p.child("name").select_nodes("language").size(), 2u);
    EXPECT_EQ(dm_->GetNodoIdioma("description", p), "");
    // Reading a field that the record lacks must not add an empty element, which would otherwise
    // be sent to the shop with the next write.
    EXPECT_FALSE(p.child("description"));
}

// --- product categories -----------------------------------------------------------------

TEST_F(NodosXml, ProductCategoriesKeptOrReplaced) {
    // A product in categories 2, 12 and 15 with 2 as its default. The empty images element makes
    // the categories one association among others.
    const std::string conTres =
        "<product><id_category_default><![CDATA[2]]></id_category_default><associations>"
        "<categories nodeType=\"category\" api=\"categories\">"
        "<category><id><![CDATA[2]]></id></category><category><id><![CDATA[12]]></id></category>"
        "<category><id><![CDATA[15]]></id></category></categories><images/></associations></product>";
    const std::string sinAsociaciones = "<product><id>7</id></product>";
    struct Caso {
        const char* nombre;
        // Value of "MantenerCategorias": "1" keeps the categories the product has and adds the new
        // one at the end if it is missing; "0" leaves only the new one.
        const char* mantener;
        std::string documento;
        std::string categoria;
        std::vector<std::string> esperadas;
    };
    const Caso casos[] = {
        {"replace", "0", conTres, "12", {"12"}},
        {"keep, already there", "1", conTres, "12", {"2", "12", "15"}},
        {"keep, added last", "1", conTres, "40", {"2", "12", "15", "40"}},
        {"keep compares exactly", "1", conTres, " 12", {"2", "12", "15", " 12"}},
        {"replace, no associations", "0", sinAsociaciones, "40", {"40"}},
        {"keep, no associations", "1", sinAsociaciones, "40", {"40"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        dm_->Ini()->WriteString("PrestaShop", "MantenerCategorias", c.mantener);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.documento.c_str()));
        pugi::xml_node p = doc.child("product");
        dm_->MantenerCategoriasProducto(p, c.categoria);
        // The default category becomes the new one in both modes, even where the list of
        // categories is kept.
        EXPECT_EQ(std::string(p.child("id_category_default").text().get()), c.categoria);
        std::vector<std::string> ids;
        // Goes through every child and not only those named category, so any leftover element
        // would show up as an extra entry.
        for (pugi::xml_node cat : p.child("associations").child("categories").children())
            ids.push_back(cat.child("id").text().get());
        EXPECT_EQ(ids, c.esperadas);
        // An existing associations element is reused and a missing one is created, so there is
        // exactly one either way.
        EXPECT_EQ(p.select_nodes("associations").size(), 1u);
    }
}

TEST_F(NodosXml, ShopCategoryOfASubfamily) {
    testsupport::TestDatabase erp;
    // The category number may be NULL, so a subfamily can have a row and still no shop category.
    // S2 has a number, S3 has a NULL one and S1 has no row at all.
    erp.Exec("CREATE TABLE PS_CATEGORIA (ID_CATEGORIA INTEGER DEFAULT NULL, SUBFAMILIA_ VARCHAR(4) NOT NULL);"
             "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (50, 'S2');"
             "INSERT INTO PS_CATEGORIA (ID_CATEGORIA, SUBFAMILIA_) VALUES (NULL, 'S3');");
    auto query = erp.NewQuery();
    const std::pair<const char*, const char*> casos[] = {{"S2", "50"}, {"S1", ""}, {"S3", ""}};
    for (const auto& [subfamilia, categoria] : casos) {
        SCOPED_TRACE(subfamilia);
        // A value from before the call, to show that the result is emptied when no category is
        // found and does not keep the last one.
        std::string id = "antes";
        dm_->ObtenerIdCategoria(*query, subfamilia, id);
        EXPECT_EQ(id, categoria);
        // The query is left open for the caller. The next round passes it in again while it is
        // still active, so the look-up must cope with an open query.
        EXPECT_TRUE(query->Active());
    }
}

TEST_F(TiendaPS, AProductLeavesWithTheErpCategoryAndReachesTheShop) {
    PrestaShopStandIn shop;
    Crear(shop, "MantenerCategorias=0\nDebug=1\n");
    dm_->SetRelojDebug([] { return rtl::EncodeDateTime(2024, 3, 2, 14, 3, 7); });
    const auto a = WebServicePS::LeerAjustes(*dm_);

    pugi::xml_document doc;
    {
        // The module's own reading client is shared and has its own mutex. The block releases it
        // as soon as the document is loaded, before the writing client's mutex is taken, so the
        // two are never held together here.
        std::lock_guard lock(dm_->FMutexIdHTTP);
        auto p = WebServicePS::Preparar(*dm_, dm_->IdHTTP, WebServicePS::TUso::Lectura, a);
        WebServicePS::CargarXml(doc, WebServicePS::Enviar(dm_->IdHTTP, p, net::Method::Get,
                                                          WebServicePS::Direccion(a, "products/7"))
                                         .body);
    }
    pugi::xml_node producto = doc.child("prestashop").child("product");
    // An update leaves out the fields the shop computes, as the export does.
    for (const char* calculado : {"manufacturer_name", "quantity", "position_in_category"})
        producto.remove_child(calculado);
    dm_->MantenerCategoriasProducto(producto, "15");
    // Taken after the last change to the document. The same text goes to the debug copy and to the
    // shop, which lets the last check compare the saved file with what was sent.
    const std::string cuerpo = WebServicePS::TextoXml(doc.child("prestashop"));
    dm_->GuardarFicheroDebug(cuerpo, 0);

    std::lock_guard lock(dm_->FMutexNetHTTPClient1);
    auto p = WebServicePS::Preparar(*dm_, dm_->NetHTTPClient1, WebServicePS::TUso::Escritura, a);
    const auto r = WebServicePS::Enviar(dm_->NetHTTPClient1, p, net::Method::Put,
                                        WebServicePS::ConClave(WebServicePS::Direccion(a, "products/7"), a), cuerpo);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(shop.Field("products", 7, "id_category_default"), "15");
    const auto guardado = shop.Record("products", 7);
    ASSERT_TRUE(guardado);
    // Only 15 is left because "MantenerCategorias" is 0, so the categories the product had before
    // were replaced.
    EXPECT_THAT(*guardado, HasSubstr("<categories nodeType=\"category\" api=\"categories\"><category><id>15</id>"
                                     "</category></categories>"));
    // A field the test did not change comes back from the shop with its value intact.
    EXPECT_EQ(shop.Field("products", 7, "name", "1"), "Camiseta lino");
    EXPECT_EQ(instalacion::Leer(inst_->datos + "/Debug/product_20240302.140307.xml"), cuerpo);
}

// --- addresses for messages ---------------------------------------------------------------

TEST(WebServicePS, AddressesForMessagesHideCredentials) {
    // Each row holds an address and the text expected for a message. User and password before the
    // host are removed entirely. For a key parameter only the value becomes "***", so the name,
    // its spelling and the separators stay readable: "?ws%5Fkey=SECRETA" gives "?ws%5Fkey=***".
    // Parameters such as per_page keep their values, even when they follow a masked one.
    const std::pair<const char*, const char*> casos[] = {
        {"https://u:p@shop.example:8443/api/addresses/5/?ws_key=SECRETA",
         "https://shop.example:8443/api/addresses/5/?ws_key=***"},
        {"http://shop.example/api/orders/?display=full&filter[id]=[1,9]&ws_key=SECRETA",
         "http://shop.example/api/orders/?display=full&filter[id]=[1,9]&ws_key=***"},
        {"http://shop.example/wp-json/wc/v3/products/?consumer_key=ck_1&consumer_secret=cs_2&per_page=100",
         "http://shop.example/wp-json/wc/v3/products/?consumer_key=***&consumer_secret=***&per_page=100"},
        {"http://shop.example/api/products/7", "http://shop.example/api/products/7"},
        // Whatever the letter case of the name.
        {"http://shop.example/api/orders/?WS_KEY=SECRETA&Consumer_Key=ck_1&CONSUMER_SECRET=cs_2",
         "http://shop.example/api/orders/?WS_KEY=***&Consumer_Key=***&CONSUMER_SECRET=***"},
        {"http://shop.example/api/orders/?ws%5Fkey=SECRETA", "http://shop.example/api/orders/?ws%5Fkey=***"},
        // Every separator of pairs, and every spelling the shop reads as the name.
        {"http://shop.example/api/orders/?display=full;ws_key=SECRETA;limit=5",
         "http://shop.example/api/orders/?display=full;ws_key=***;limit=5"},
        {"http://shop.example/api/orders;ws_key=SECRETA", "http://shop.example/api/orders;ws_key=***"},
        {"http://shop.example/api/orders/?display=full&amp;ws_key=SECRETA",
         "http://shop.example/api/orders/?display=full&amp;ws_key=***"},
        {"http://shop.example/api/orders/#ws_key=SECRETA", "http://shop.example/api/orders/#ws_key=***"},
        {"http://shop.example/api/orders/?a=1?ws_key=SECRETA", "http://shop.example/api/orders/?a=1?ws_key=***"},
        {"http://shop.example/api/orders/?ws_key[]=SECRETA&ws.key=S2&ws+key=S3&%20ws_key=S4",
         "http://shop.example/api/orders/?ws_key[]=***&ws.key=***&ws+key=***&%20ws_key=***"},
        {"http://shop.example/wp-json/wc/v3/products/?per_page=1;consumer_key=ck_1;consumer_secret=cs_2",
         "http://shop.example/wp-json/wc/v3/products/?per_page=1;consumer_key=***;consumer_secret=***"},
        // Names that only look alike stay as they are.
        {"http://shop.example/api/orders/?my_ws_key=1&ws_keys=2", "http://shop.example/api/orders/?my_ws_key=1&ws_keys=2"},
        // A message holding two addresses.
        {"fallo en https://u:p@a.example/api/?ws_key=K1 y en https://b.example/api/x;ws_key=K2",
         "fallo en https://a.example/api/?ws_key=*** y en https://b.example/api/x;ws_key=***"},
    };
    for (const auto& [url, esperada] : casos) EXPECT_EQ(WebServicePS::OcultarCredenciales(url), esperada);
}

}  // namespace
