#pragma once
// What every request to a WooCommerce shop (its REST interface under
// "/wp-json/wc/v<n>") and to the WordPress media interface of the same site
// has in common: the settings read at the moment of the call, the
// addresses with the two forms of credentials, the set-up of the reading,
// writing and upload clients, paging over "X-WP-TotalPages" and reading the
// JSON answers. The data module and the WooCommerce mapping build their own
// requests from these pieces; JSON bodies are written by TJsonTransform.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"

class TPrestaShopServerData;

namespace RestWC {

// Settings read at each request.
struct TAjustes {
    std::string url;          // "URL PrestaShop" ("PrestaShop"): the site's address, no trailing "/"
    int versionWC = 2;        // "Version WC" ("WooCommerce"): one less than the REST version
    std::string clave;        // "Webservice API Key" ("PrestaShop"): the consumer key
    std::string secreto;      // "Client secret" ("Woocommerce"): the consumer secret
    int urlWebservice = 0;    // "Url webservice" ("PrestaShop"): 1, credentials in the query
    int timeout = 30;         // "Timeout" ("PrestaShop"): connect time-out in seconds
    std::string usuarioWP;    // "User Wordpress" ("Woocommerce")
    std::string passwordWP;   // "Pass Wordpress" ("Woocommerce")
    std::string userAgent;    // "UserAgent" ("PrestaShop"), read now
};

// Raises rtl::Exception when "URL PrestaShop" is empty or not an https://
// address: the shop accepts its keys only over HTTPS (over http it answers
// 401 as if none were sent), so no request leaves with them in the clear.
TAjustes LeerAjustes(TPrestaShopServerData& dm);

// "URL PrestaShop" + "/wp-json/wc/v" + ("Version WC" + 1).
std::string Base(const TAjustes& a);

// A query parameter; the value is percent-encoded when the address is built.
using TParametro = std::pair<std::string, std::string>;

// The address of a resource ("products", "products/12/variations"): the
// REST base, "/" and the resource, then the query: the credentials first
// when `conCredenciales` ("consumer_key=" + key, "&consumer_secret=" +
// secret), then the parameters, "?" before the first (or "/?" with
// barraAntesDeQuery) and "&" before the others.
std::string Direccion(const TAjustes& a, std::string_view recurso, bool conCredenciales,
                      const std::vector<TParametro>& parametros = {}, bool barraAntesDeQuery = false);
// The address with one more query parameter ("?" or "&" as it has a query).
std::string ConParametro(std::string direccion, std::string_view nombre, std::string_view valor);

// Media library address: "URL PrestaShop" + "/wp-json/wp/v2/media/" + id.
std::string DireccionMedios(const TAjustes& a, std::string_view id = {});

// Basic credentials sent with the request itself.
enum class TCredenciales {
    Ninguna,         // only what the address carries
    ClaveSecreto,    // consumer key and consumer secret
    ClaveSinSecreto, // consumer key and an empty password
};

// What a request carries besides the client's settings.
struct TPeticion {
    net::Headers cabeceras;
    std::string contentType;
    // Reading clients fail on any status outside 200 to 299.
    bool fallaPorEstado = true;
};

// Reading client: Accept "application/json, */*", Content-Type
// "application/json", "UserAgent", redirects followed, the module's TLS
// settings; with conTimeout the connect time-out is "Timeout", otherwise
// the client keeps its own. No limit on the whole request; the answer
// time-out and the size limit of WebServicePS::AplicarLimites.
TPeticion PrepararLectura(TPrestaShopServerData& dm, net::HttpClient& cliente, const TAjustes& a,
                          TCredenciales credenciales, bool conTimeout = true);
// Writing client: the data module's FLimiteEscrituraWC (60 s) to connect
// and for the answer, the status handed back to the caller, Content-Type
// "application/json", Accept
// "application/json,*/*", the module's user agent; the consumer key and
// secret as Basic credentials with every request (to the shop's own
// address only).
TPeticion PrepararEscritura(TPrestaShopServerData& dm, net::HttpClient& cliente, const TAjustes& a);
// Upload of a file to the media library: a reading client with
// "Authorization" Basic "User Wordpress":"Pass Wordpress", Content-Type
// "image/" + the extension ("application/pdf" for a PDF document) and
// "Content-Disposition" "attachment; filename=" + the file name without
// its semicolons (the site splits the header at each one), quoted.
TPeticion PrepararSubidaMedios(TPrestaShopServerData& dm, net::HttpClient& cliente, const TAjustes& a,
                               const std::string& nombreFichero);
// Other media requests (deletion): a reading client with the WordPress
// credentials.
TPeticion PrepararMedios(TPrestaShopServerData& dm, net::HttpClient& cliente, const TAjustes& a);

// Sends the request. With fallaPorEstado, a status outside 200 to 299
// raises net::HttpError whose message is the status line ("HTTP/1.1 404
// Not Found"), with status and body. No answer: net::HttpError, status 0.
net::HttpResponse Enviar(net::HttpClient& cliente, const TPeticion& peticion, net::Method metodo,
                         const std::string& url, std::string cuerpo = {});

// Parses an answer as UTF-8 JSON. With quitarTabulador (creation and upload
// answers) a tab that begins the text is dropped first. Text that is not
// JSON gives a discarded value (is_discarded()): no object.
nlohmann::json LeerJson(std::string_view texto, bool quitarTabulador = false);
// A value of an answer as its text: a string as it stands, a number as its
// digits, true/false as those words, "" for null or a missing member.
std::string Texto(const nlohmann::json& objeto, std::string_view miembro);
std::string Texto(const nlohmann::json& valor);

// What a list answer without a usable "X-WP-TotalPages" counts as.
enum class TSinTotalPaginas {
    UnaPagina,  // the pick dialogs
    Error,      // the pending-order job and the term look-up: rtl::ConvertError
};

// Walks a paged list: the address (with any query of its own) followed by
// "per_page=100", then pages 2 up to "X-WP-TotalPages" with "&page=" + n.
// Each page's array goes to alRecibir, which answers false to stop early.
// An answer that is not a JSON array raises rtl::Exception.
void RecorrerPaginas(net::HttpClient& cliente, const TPeticion& peticion, const std::string& direccion,
                     TSinTotalPaginas sinTotal, const std::function<bool(const nlohmann::json& pagina)>& alRecibir);
// Every page's objects in one array, in page order.
nlohmann::json LeerTodasLasPaginas(net::HttpClient& cliente, const TPeticion& peticion,
                                   const std::string& direccion, TSinTotalPaginas sinTotal);

}  // namespace RestWC
