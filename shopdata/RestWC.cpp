/*
 * Builds, sends and reads the REST requests for a WooCommerce shop and the WordPress media library
 * of the same site. LeerAjustes takes a snapshot of the settings, Direccion and its helpers turn
 * it into an address, and one of the Preparar functions sets up the client and returns the
 * TPeticion that Enviar needs. LeerJson and Texto then read the answer, while RecorrerPaginas
 * joins sending and parsing for lists. The Preparar functions change the client they are given and
 * take no lock, so a caller that shares a client must hold its own lock from preparing until the
 * answer is back.
 */
#include "shopdata/RestWC.h"

#include "platform/net/Headers.h"
#include "platform/net/Url.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace RestWC {

namespace {

// Common to the reading and media clients. The writing client sets these values itself, because it
// uses the default TLS minimum and passes false to AplicarLimites.
void PrepararTls(TPrestaShopServerData& dm, net::HttpClient& cliente) {
    cliente.SetCaFile(dm.Ini()->ReadString("PrestaShop", TPrestaShopServerData::kClaveFicheroCA, ""));
    cliente.SetMinTlsVersion(dm.VersionTls());
    WebServicePS::AplicarLimites(dm, cliente, true);
}

void ComprobarHttps(const std::string& url) {
    if (rtl::Trim(url).empty())
        throw rtl::Exception("No se ha indicado la dirección de la tienda WooCommerce (\"URL PrestaShop\")");
    if (!rtl::LowerCase(rtl::Trim(url)).starts_with("https://"))
        throw rtl::Exception("La tienda WooCommerce solo acepta las claves por HTTPS: la dirección \"URL PrestaShop\" (" +
                             net::RedactUrl(url) + ") debe empezar por https://");
}

// Takes what follows the last dot, in lower case: "Foto.Final.PNG" gives "png". A name without a
// dot, or ending in one, gives an empty text.
std::string Extension(const std::string& nombreFichero) {
    const auto punto = nombreFichero.rfind('.');
    if (punto == std::string::npos) return {};
    return rtl::LowerCase(nombreFichero.substr(punto + 1));
}

}  // namespace

TAjustes LeerAjustes(TPrestaShopServerData& dm) {
    auto ini = dm.Ini();
    TAjustes a;
    a.url = ini->ReadString("PrestaShop", "URL PrestaShop", "");
    // Checked before the credentials are read, so a wrong address stops the call without touching
    // them.
    ComprobarHttps(a.url);
    a.versionWC = ini->ReadInteger("WooCommerce", "Version WC", 2);
    a.clave = dm.LeerCredencial("PrestaShop", "Webservice API Key");
    // The section is spelled "WooCommerce" for the version and "Woocommerce" for the other keys,
    // the same as in the rows of TablaAjustes.
    a.secreto = dm.LeerCredencial("Woocommerce", "Client secret");
    a.urlWebservice = ini->ReadInteger("PrestaShop", "Url webservice", 0);
    a.timeout = ini->ReadInteger("PrestaShop", "Timeout", 30);
    a.usuarioWP = ini->ReadString("Woocommerce", "User Wordpress", "");
    a.passwordWP = dm.LeerCredencial("Woocommerce", "Pass Wordpress");
    a.userAgent =
        rtl::Utf8ToWin1252(ini->ReadString("PrestaShop", "UserAgent", net::HttpClient::kDefaultUserAgent));
    return a;
}

// With the default versionWC of 2 the address ends in "/wp-json/wc/v3".
std::string Base(const TAjustes& a) {
    return a.url + "/wp-json/wc/v" + std::to_string(a.versionWC + 1);
}

// Only the value is encoded, so the name must already be fit for an address. The address is taken
// by value so that calls can be chained with std::move: "x" becomes "x?a=1", and then "x?a=1&b=2".
std::string ConParametro(std::string direccion, std::string_view nombre, std::string_view valor) {
    direccion += direccion.find('?') == std::string::npos ? "?" : "&";
    direccion += nombre;
    direccion += "=";
    direccion += net::UrlEncode(valor);
    return direccion;
}

std::string Direccion(const TAjustes& a, std::string_view recurso, bool conCredenciales,
                      const std::vector<TParametro>& parametros, bool barraAntesDeQuery) {
    std::string d = Base(a) + "/" + std::string(recurso);
    // The slash is added only when a query follows: "products/12" with force=true becomes
    // "products/12/?force=true". With barraAntesDeQuery the resource must carry no query of its
    // own, since the slash would land at the end of it.
    if ((conCredenciales || !parametros.empty()) && barraAntesDeQuery) d += "/";
    // From here on the address holds the secret, so a message that quotes it has to go through
    // WebServicePS::OcultarCredenciales, as RecorrerPaginas does.
    if (conCredenciales) {
        d = ConParametro(std::move(d), "consumer_key", a.clave);
        d = ConParametro(std::move(d), "consumer_secret", a.secreto);
    }
    for (const auto& [nombre, valor] : parametros) d = ConParametro(std::move(d), nombre, valor);
    return d;
}

// Without an id the address ends in "/media/", the collection itself, which is where WordPress
// takes uploads.
std::string DireccionMedios(const TAjustes& a, std::string_view id) {
    return a.url + "/wp-json/wp/v2/media/" + std::string(id);
}

TPeticion PrepararLectura(TPrestaShopServerData& dm, net::HttpClient& cliente, const TAjustes& a,
                          TCredenciales credenciales, bool conTimeout) {
    PrepararTls(dm, cliente);
    cliente.SetMaxRedirects(5);
    cliente.SetTimeout(0);
    if (conTimeout) cliente.SetConnectTimeout(a.timeout);
    cliente.SetUserAgent(a.userAgent);
    switch (credenciales) {
        // Cleared explicitly, because a client that is used again may still hold the credentials
        // of an earlier request.
        case TCredenciales::Ninguna: cliente.ClearCredentials(); break;
        case TCredenciales::ClaveSecreto: cliente.SetCredentials(a.clave, a.secreto, net::AuthMode::Preemptive); break;
        case TCredenciales::ClaveSinSecreto: cliente.SetCredentials(a.clave, "", net::AuthMode::Preemptive); break;
    }
    // The client must not raise on its own: Enviar decides from fallaPorEstado, and builds its
    // error from the status line and body of the answer.
    cliente.SetRaiseOnErrorStatus(false);
    TPeticion p;
    p.cabeceras.Set("Accept", "application/json, */*");
    p.contentType = "application/json";
    p.fallaPorEstado = true;
    return p;
}

TPeticion PrepararEscritura(TPrestaShopServerData& dm, net::HttpClient& cliente, const TAjustes& a) {
    cliente.SetCaFile(dm.Ini()->ReadString("PrestaShop", TPrestaShopServerData::kClaveFicheroCA, ""));
    WebServicePS::AplicarLimites(dm, cliente, false);
    // Set even though it is the default, so that a minimum left on the client by a reading set-up
    // does not carry over to the write.
    cliente.SetMinTlsVersion(net::TlsVersion::Default);
    cliente.SetMaxRedirects(5);
    // Loaded once, so both time-outs get the same value even if the limit changes in between.
    const int limite = dm.FLimiteEscrituraWC.load();
    cliente.SetConnectTimeout(limite);
    cliente.SetTimeout(limite);
    // Taken from the data module's field, while the reading and media clients use the text that
    // LeerAjustes has just read.
    cliente.SetUserAgent(dm.FUserAgent);
    // The consumer key and secret go with the request itself, as Basic
    // credentials for the shop's own address, whether or not the address
    // carries them too ("Url webservice"): the shop never challenges a
    // request that comes without them, it refuses it.
    cliente.SetCredentials(a.clave, a.secreto, net::AuthMode::Preemptive);
    cliente.SetRaiseOnErrorStatus(false);
    TPeticion p;
    p.cabeceras.Set("Accept", "application/json,*/*");
    p.contentType = "application/json";
    // A refused write comes back like a successful one, with the shop's explanation in its body,
    // so the caller has to look at the status.
    p.fallaPorEstado = false;
    return p;
}

// Sets neither Accept nor a content type, since a deletion has no body; PrepararSubidaMedios adds
// what an upload needs.
TPeticion PrepararMedios(TPrestaShopServerData& dm, net::HttpClient& cliente, const TAjustes& a) {
    PrepararTls(dm, cliente);
    cliente.SetMaxRedirects(5);
    cliente.SetTimeout(0);
    cliente.SetConnectTimeout(a.timeout);
    cliente.SetUserAgent(a.userAgent);
    // The WordPress user and password go with the request itself; the
    // client adds them only for the address's own origin.
    cliente.SetCredentials(a.usuarioWP, a.passwordWP, net::AuthMode::Preemptive);
    cliente.SetRaiseOnErrorStatus(false);
    TPeticion p;
    p.fallaPorEstado = true;
    return p;
}

TPeticion PrepararSubidaMedios(TPrestaShopServerData& dm, net::HttpClient& cliente, const TAjustes& a,
                               const std::string& nombreFichero) {
    TPeticion p = PrepararMedios(dm, cliente, a);
    const std::string extension = Extension(nombreFichero);
    // Extension has already lowered the case, so "Ficha.PDF" gives "application/pdf" and
    // "Foto.PNG" gives "image/png".
    p.contentType = extension == "pdf" ? "application/pdf" : "image/" + extension;
    // Quoted, so that blanks, quotes and backslashes travel as they are.
    // The site cuts the header's parameters at every ";", quoted or not,
    // and its own file names keep none: the name goes without them.
    std::string nombre = nombreFichero;
    std::erase(nombre, ';');
    p.cabeceras.Set("Content-Disposition", "attachment; filename=" + net::QuotedString(nombre));
    return p;
}

// The client must have been set up by the Preparar function that returned peticion. The request is
// copied, not used up, so one TPeticion serves for several sends, as in RecorrerPaginas.
net::HttpResponse Enviar(net::HttpClient& cliente, const TPeticion& peticion, net::Method metodo,
                         const std::string& url, std::string cuerpo) {
    net::HttpRequest r;
    r.method = metodo;
    r.url = url;
    r.headers = peticion.cabeceras;
    r.contentType = peticion.contentType;
    r.body = std::move(cuerpo);
    net::HttpResponse respuesta = cliente.Send(r);
    if (peticion.fallaPorEstado && (respuesta.status < 200 || respuesta.status > 299))
        throw net::HttpError(WebServicePS::LineaEstado(respuesta), respuesta.status, respuesta.body);
    return respuesta;
}

nlohmann::json LeerJson(std::string_view texto, bool quitarTabulador) {
    if (quitarTabulador && !texto.empty() && texto.front() == '\t') texto.remove_prefix(1);
    // The last argument turns off the parser's exceptions. An empty body is handled like any other
    // text that is not JSON, so callers must test the value before using it as a list or an
    // object.
    return nlohmann::json::parse(texto, nullptr, false);
}

// Signed and unsigned integers are kept apart so that a number above the int64_t range keeps its
// digits. An object or array comes back as compact JSON: "[1,2]".
std::string Texto(const nlohmann::json& valor) {
    switch (valor.type()) {
        case nlohmann::json::value_t::string: return valor.get<std::string>();
        case nlohmann::json::value_t::boolean: return valor.get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::number_integer: return std::to_string(valor.get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: return std::to_string(valor.get<uint64_t>());
        case nlohmann::json::value_t::number_float: return rtl::FloatToStr(valor.get<double>());
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded: return {};
        default: return valor.dump();
    }
}

// A discarded value is not an object either, so a failed parse can be passed straight in and gives
// "". A null member and a missing one cannot be told apart by the result.
std::string Texto(const nlohmann::json& objeto, std::string_view miembro) {
    if (!objeto.is_object()) return {};
    const auto it = objeto.find(miembro);
    return it == objeto.end() ? std::string() : Texto(*it);
}

void RecorrerPaginas(net::HttpClient& cliente, const TPeticion& peticion, const std::string& direccion,
                     TSinTotalPaginas sinTotal, const std::function<bool(const nlohmann::json& pagina)>& alRecibir) {
    // This guarantees that the address has a query, which is why later pages can simply add
    // "&page=". With three pages the requests end in "per_page=100", "per_page=100&page=2" and
    // "per_page=100&page=3".
    const std::string primera = direccion + (direccion.find('?') == std::string::npos ? "?" : "&") + "per_page=100";
    auto leer = [&](const std::string& url) {
        const net::HttpResponse r = Enviar(cliente, peticion, net::Method::Get, url);
        nlohmann::json pagina = LeerJson(r.body);
        // Also catches text that is not JSON, because a discarded value is no array.
        if (!pagina.is_array())
            throw rtl::Exception("La respuesta de " + WebServicePS::OcultarCredenciales(url) +
                                 " no es una lista JSON");
        return std::make_pair(r.headers.Get("X-WP-TotalPages"), std::move(pagina));
    };

    auto [totalTexto, pagina] = leer(primera);
    // The total comes from the first answer only; pages that appear during the walk are not
    // visited. With Error, a missing or unreadable header raises before the first page is handed
    // over; with UnaPagina it counts as 1.
    const int total = sinTotal == TSinTotalPaginas::Error ? rtl::StrToInt(totalTexto)
                                                          : rtl::TryStrToInt(totalTexto).value_or(1);

    // A total of 0, an empty list, ends here without calling alRecibir at all.
    if (total < 1 || !alRecibir(pagina)) return;
    for (int n = 2; n <= total; ++n) {
        auto siguiente = leer(primera + "&page=" + std::to_string(n));
        if (!alRecibir(siguiente.second)) return;
    }
}

// Keeps all the elements in memory. If a later page fails, the exception leaves from here and what
// was gathered so far is lost.
nlohmann::json LeerTodasLasPaginas(net::HttpClient& cliente, const TPeticion& peticion,
                                   const std::string& direccion, TSinTotalPaginas sinTotal) {
    nlohmann::json todo = nlohmann::json::array();
    RecorrerPaginas(cliente, peticion, direccion, sinTotal, [&](const nlohmann::json& pagina) {
        for (const auto& elemento : pagina) todo.push_back(elemento);
        return true;
    });
    return todo;
}

}  // namespace RestWC
