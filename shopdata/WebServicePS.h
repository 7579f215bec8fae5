#pragma once
// What every request to the PrestaShop web service has in common: the
// settings it reads at the moment of the call, the address shapes with the
// key as "ws_key", how each kind of client is set up before a request, the
// failure rule of the reading clients and how the XML documents are read
// and written. The operations of the data module (and the windows that talk
// to the shop) build their own requests from these pieces.
//
// A client of the data module is shared: hold its mutex from Preparar to
// the end of the answer (see TPrestaShopServerData).
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/net/HttpClient.h"

class TPrestaShopServerData;

namespace WebServicePS {

// Limits of every shop client, settings of section "PrestaShop" read at each
// request (by the PrestaShop, WooCommerce and WordPress clients alike):
// the largest answer in MB, and the seconds a server may stay silent in
// the middle of a reading request. A value of 0 or less takes the default.
constexpr const char* kClaveMaximoRespuesta = "Maximo respuesta MB";
constexpr int kMaximoRespuestaPorDefecto = 64;  // well below the memory watchdog's limit (docs/http.md)
constexpr const char* kClaveTimeoutRespuesta = "Timeout respuesta";
constexpr int kTimeoutRespuestaPorDefecto = 600;

// Applies those limits to a client: the size limit and the program's stop
// (TPrestaShopServerData::FParadaPeticiones) always; with `lectura`
// the answer time-out too (a writing client has its own time limit), and
// a log record when it strikes.
void AplicarLimites(TPrestaShopServerData& dm, net::HttpClient& cliente, bool lectura);

// Section "PrestaShop" of the settings file, read at each request.
struct TAjustes {
    std::string url;        // "URL PrestaShop": base address, used exactly as stored
    std::string clave;      // "Webservice API Key"
    int urlWebservice = 0;  // "Url webservice": not 0, the key also travels as "ws_key"
    int timeout = 30;       // "Timeout": connect time-out in seconds
    int debug = 0;          // "Debug": not 0, outgoing documents are copied to "Debug"
};

TAjustes LeerAjustes(TPrestaShopServerData& dm);

// The base address, "/api/" and the rest as the caller writes it
// ("addresses/5", "stock_availables/?display=full&filter[id_product]=[7]").
// Values from outside that go into the rest are encoded with net::UrlEncode
// by the caller; the brackets and commas of the filters are syntax.
std::string Direccion(const TAjustes& a, std::string_view ruta);

// When the key goes into the address.
enum class TClave {
    SiActiva,  // "Url webservice" not 0
    SoloUno,   // "Url webservice" exactly 1
};
// Where the key goes after an address without a query.
enum class TFormaClave {
    BarraTrasId,  // "/?ws_key=": records read or updated
    TrasId,       // "?ws_key=": deletions, the order-state look-up, image deletion, creation
};

// The address with "ws_key" when the setting asks for it: "&ws_key=" when
// the address has a query already, otherwise as `forma` says.
std::string ConClave(std::string direccion, const TAjustes& a, TFormaClave forma = TFormaClave::BarraTrasId,
                     TClave cuando = TClave::SiActiva);

// The kinds of client set-up.
enum class TUso {
    // Reading client (IdHTTP, IdHTTP1 and the callers' reading clients):
    // Basic credentials with the first request (the key, empty password),
    // Accept "text/html, */*", Content-Type "application/x-www-form-urlencoded",
    // the module's user agent, connect time-out "Timeout".
    Lectura,
    // As Lectura, for the order-state look-up: user agent read at the call,
    // the client's connect time-out left as it is.
    LecturaEstado,
    // IdHTTP1 for specific prices: Accept "text/xml, */*", Content-Type
    // "text/xml", user agent read at the call, connect time-out left as it is.
    LecturaPrecios,
    // IdHTTP1 for image deletion: no Accept and no Content-Type.
    BorradoImagen,
    // Writing client (NetHTTPClient1 and the windows' own): Basic
    // credentials with the first request (the key as user and password, see
    // NetHTTPClient1AuthEvent), Accept "text/html,*/*", Content-Type
    // "text/xml", the module's user agent, 60 s to connect and 60 s for the
    // answer, the status handed back to the caller.
    Escritura,
    // As Escritura for specific prices: Accept "text/xml,*/*", user agent
    // read at the call.
    EscrituraPrecios,
};

// What a request carries besides the client's settings.
struct TPeticion {
    net::Headers cabeceras;
    std::string contentType;
    // Reading clients fail on a status of 400 or more.
    bool fallaPorEstado = true;
};

// Sets up every property of the client that the kind of use names (nothing
// an earlier request left survives), TLS included: the lowest version of
// "ProtocoloSSL" for the reading clients and the extra CA file "Fichero CA".
TPeticion Preparar(TPrestaShopServerData& dm, net::HttpClient& cliente, TUso uso, const TAjustes& a);

// Sends the request. With fallaPorEstado, an answer of 400 or more raises
// net::HttpError with the answer's status line as message ("HTTP/1.1 404
// Not Found"), the status and the body. A request that gets no answer
// raises net::HttpError with status 0.
net::HttpResponse Enviar(net::HttpClient& cliente, const TPeticion& peticion, net::Method metodo,
                         const std::string& url, std::string cuerpo = {});

// "HTTP/1.1 404 Not Found": the message of a failed read.
std::string LineaEstado(const net::HttpResponse& respuesta);

// Loads an answer as UTF-8 XML; text that is not a well-formed document
// raises rtl::Exception.
void CargarXml(pugi::xml_document& doc, const std::string& texto);
// Checks that the answer to a read of `ruta` (as given to Direccion) is what
// was asked for: under "prestashop", the resource's list ("addresses" for
// "addresses/?display=full&filter[...]") or one record of it ("address" for
// "addresses/5"). A page that is neither (a maintenance page answered with
// 200) raises rtl::Exception instead of reading as an empty record.
void ComprobarRegistro(const pugi::xml_document& doc, std::string_view ruta);
// The text of a field: the element's text, "" when the element is missing.
std::string Valor(pugi::xml_node registro, const char* campo);
// Body of a PUT or POST: the text of the root element "prestashop" as it
// stands, without XML declaration, UTF-8.
std::string TextoXml(pugi::xml_node raiz);

// The address (or a message holding addresses) for a message or a log
// record: no user or password, and the values of "ws_key", "consumer_key"
// and "consumer_secret" replaced by "***" in every form the shop reads as
// that name (after '?', '&', ';' or '#'; any letter case; percent-encoded;
// with an index as "ws_key[]"; '.' or a blank for the '_').
std::string OcultarCredenciales(std::string_view url);

}  // namespace WebServicePS
