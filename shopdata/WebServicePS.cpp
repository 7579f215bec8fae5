#include "shopdata/WebServicePS.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "platform/net/Url.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "shopdata/PrestaShopServerData.h"

namespace WebServicePS {

namespace {

constexpr int kTimeoutEscritura = 60;  // seconds, to connect and for the answer

// The user agent read from the settings now, as single-byte text like the
// one the module keeps.
std::string UserAgentAlLlamar(TPrestaShopServerData& dm) {
    return rtl::Utf8ToWin1252(dm.Ini()->ReadString("PrestaShop", "UserAgent", net::HttpClient::kDefaultUserAgent));
}

}  // namespace

void AplicarLimites(TPrestaShopServerData& dm, net::HttpClient& cliente, bool lectura) {
    cliente.SetStop(dm.FParadaPeticiones);
    auto ini = dm.Ini();
    const int megas = ini->ReadInteger("PrestaShop", kClaveMaximoRespuesta, kMaximoRespuestaPorDefecto);
    cliente.SetMaxResponseSize(static_cast<std::uint64_t>(megas > 0 ? megas : kMaximoRespuestaPorDefecto) * 1024 *
                               1024);
    if (!lectura) {
        cliente.SetAnswerTimeout(0);
        cliente.SetOnAnswerTimeout({});
        return;
    }
    const int segundos = ini->ReadInteger("PrestaShop", kClaveTimeoutRespuesta, kTimeoutRespuestaPorDefecto);
    cliente.SetAnswerTimeout(segundos > 0 ? segundos : kTimeoutRespuestaPorDefecto);
    cliente.SetOnAnswerTimeout([&dm](const std::string& mensaje) {
        dm.EscribirLog(0, false, "Sistema", "-", "Petición abandonada: " + mensaje);
    });
}

TAjustes LeerAjustes(TPrestaShopServerData& dm) {
    auto ini = dm.Ini();
    TAjustes a;
    a.url = ini->ReadString("PrestaShop", "URL PrestaShop", "");
    a.clave = dm.LeerCredencial("PrestaShop", "Webservice API Key");
    a.urlWebservice = ini->ReadInteger("PrestaShop", "Url webservice", 0);
    a.timeout = ini->ReadInteger("PrestaShop", "Timeout", 30);
    a.debug = ini->ReadInteger("PrestaShop", "Debug", 0);
    return a;
}

std::string Direccion(const TAjustes& a, std::string_view ruta) {
    std::string d = a.url;
    d += "/api/";
    d += ruta;
    return d;
}

std::string ConClave(std::string direccion, const TAjustes& a, TFormaClave forma, TClave cuando) {
    const bool conClave = cuando == TClave::SoloUno ? a.urlWebservice == 1 : a.urlWebservice != 0;
    if (!conClave) return direccion;
    if (direccion.find('?') != std::string::npos)
        direccion += "&ws_key=";
    else
        direccion += forma == TFormaClave::BarraTrasId ? "/?ws_key=" : "?ws_key=";
    direccion += net::UrlEncode(a.clave);
    return direccion;
}

TPeticion Preparar(TPrestaShopServerData& dm, net::HttpClient& cliente, TUso uso, const TAjustes& a) {
    TPeticion p;
    const bool escritura = uso == TUso::Escritura || uso == TUso::EscrituraPrecios;

    cliente.SetMaxRedirects(5);
    cliente.SetCaFile(dm.Ini()->ReadString("PrestaShop", TPrestaShopServerData::kClaveFicheroCA, ""));
    AplicarLimites(dm, cliente, !escritura);
    if (escritura) {
        // The class library's client has no TLS handler of the module.
        cliente.SetMinTlsVersion(net::TlsVersion::Default);
        cliente.SetConnectTimeout(kTimeoutEscritura);
        cliente.SetTimeout(kTimeoutEscritura);
        // The key goes with the first request (Basic over the shop's own
        // address only): a write is sent once, not first refused with 401.
        std::string usuario, password;
        bool abortar = false;
        dm.NetHTTPClient1AuthEvent(TObjetivoAutenticacion::Servidor, usuario, password, abortar);
        cliente.SetCredentials(usuario, password, net::AuthMode::Preemptive);
        cliente.SetRaiseOnErrorStatus(false);
        p.fallaPorEstado = false;
    } else {
        cliente.SetMinTlsVersion(dm.VersionTls());
        // No limit on the whole request (a long list may take its time), but
        // a silent server is left after "Timeout respuesta".
        cliente.SetTimeout(0);
        if (uso == TUso::Lectura || uso == TUso::BorradoImagen) cliente.SetConnectTimeout(a.timeout);
        cliente.SetCredentials(a.clave, "", net::AuthMode::Preemptive);
        // Enviar raises with the status line itself.
        cliente.SetRaiseOnErrorStatus(false);
        p.fallaPorEstado = true;
    }

    const bool userAgentAlLlamar =
        uso == TUso::LecturaEstado || uso == TUso::LecturaPrecios || uso == TUso::EscrituraPrecios;
    cliente.SetUserAgent(userAgentAlLlamar ? UserAgentAlLlamar(dm) : dm.FUserAgent);

    switch (uso) {
        case TUso::Lectura:
        case TUso::LecturaEstado:
            p.cabeceras.Set("Accept", "text/html, */*");
            p.contentType = "application/x-www-form-urlencoded";
            break;
        case TUso::LecturaPrecios:
            p.cabeceras.Set("Accept", "text/xml, */*");
            p.contentType = "text/xml";
            break;
        case TUso::BorradoImagen:
            break;
        case TUso::Escritura:
            p.cabeceras.Set("Accept", "text/html,*/*");
            p.contentType = "text/xml";
            break;
        case TUso::EscrituraPrecios:
            p.cabeceras.Set("Accept", "text/xml,*/*");
            p.contentType = "text/xml";
            break;
    }
    return p;
}

std::string LineaEstado(const net::HttpResponse& respuesta) {
    std::string linea = "HTTP/1.1 " + std::to_string(respuesta.status);
    if (!respuesta.reason.empty()) linea += " " + respuesta.reason;
    return linea;
}

net::HttpResponse Enviar(net::HttpClient& cliente, const TPeticion& peticion, net::Method metodo,
                         const std::string& url, std::string cuerpo) {
    net::HttpRequest r;
    r.method = metodo;
    r.url = url;
    r.headers = peticion.cabeceras;
    r.contentType = peticion.contentType;
    r.body = std::move(cuerpo);
    net::HttpResponse respuesta = cliente.Send(r);
    if (peticion.fallaPorEstado && respuesta.status >= 400)
        throw net::HttpError(LineaEstado(respuesta), respuesta.status, respuesta.body);
    return respuesta;
}

void CargarXml(pugi::xml_document& doc, const std::string& texto) {
    const pugi::xml_parse_result r =
        doc.load_buffer(texto.data(), texto.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r)
        throw rtl::Exception(std::string("La respuesta no es un documento XML válido: ") + r.description() +
                             " (posición " + std::to_string(r.offset) + ")");
}

void ComprobarRegistro(const pugi::xml_document& doc, std::string_view ruta) {
    std::string_view recurso = ruta.substr(0, ruta.find('?'));
    while (!recurso.empty() && recurso.back() == '/') recurso.remove_suffix(1);
    const size_t barra = recurso.find('/');
    const bool registro = barra != std::string_view::npos;
    std::string esperado(recurso.substr(0, barra));
    auto acaba = [&esperado](std::string_view fin) {
        return esperado.size() > fin.size() && esperado.compare(esperado.size() - fin.size(), fin.size(), fin) == 0;
    };
    if (registro) {
        // The record's element is the resource's name in the singular.
        if (acaba("ies")) esperado.replace(esperado.size() - 3, 3, "y");
        else if (acaba("sses") || acaba("xes")) esperado.resize(esperado.size() - 2);
        else if (acaba("s")) esperado.resize(esperado.size() - 1);
    }
    if (esperado.empty() || !doc.child("prestashop").child(esperado.c_str()))
        throw rtl::Exception("La tienda no ha devuelto " + std::string(registro ? "el registro " : "la lista ") +
                             std::string(recurso) + ": su respuesta no es un documento de PrestaShop.");
}

std::string Valor(pugi::xml_node registro, const char* campo) {
    return registro.child(campo).text().get();
}

std::string TextoXml(pugi::xml_node raiz) {
    std::ostringstream out;
    raiz.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

namespace {

// Whether a name of a query pair, as the shop's PHP reads it, names a key:
// percent-encoding and '+' undone, leading blanks dropped, an index
// ("ws_key[]") left out, and '.' and ' ' read as '_'; in any letter case.
bool NombreDeClave(std::string_view crudo) {
    std::string nombre = net::UrlDecode(crudo, true);
    nombre.erase(0, std::min(nombre.find_first_not_of(' '), nombre.size()));
    if (const auto corchete = nombre.find('['); corchete != std::string::npos) {
        if (nombre.find(']', corchete) != std::string::npos)
            nombre.erase(corchete);
        else
            nombre[corchete] = '_';
    }
    for (char& c : nombre)
        if (c == '.' || c == ' ') c = '_';
    return net::EqualsNoCase(nombre, "ws_key") || net::EqualsNoCase(nombre, "consumer_key") ||
           net::EqualsNoCase(nombre, "consumer_secret");
}

}  // namespace

std::string OcultarCredenciales(std::string_view url) {
    // The user and password of each address in the text: what comes before
    // the last '@' of its authority, which ends at a '/', '?', '#' or blank,
    // and at the latest where the next address's "://" is. Each address is
    // searched on its own, so that a long list of them is gone through once.
    std::string texto;
    texto.reserve(url.size());
    size_t copiado = 0;
    for (size_t esquema = url.find("://"); esquema != std::string_view::npos;) {
        const size_t inicio = esquema + 3;
        const size_t siguiente = url.find("://", inicio);
        const size_t tope = siguiente == std::string_view::npos ? url.size() : siguiente;
        size_t arroba = std::string_view::npos;
        for (size_t i = inicio; i < tope; ++i) {
            const char c = url[i];
            if (c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
            if (c == '@') arroba = i;
        }
        if (arroba != std::string_view::npos) {
            texto.append(url, copiado, inicio - copiado);
            copiado = arroba + 1;
        }
        esquema = siguiente;
    }
    texto.append(url, copiado, std::string_view::npos);
    // Every "name=value" that follows a separator of pairs: '?', '&', ';'
    // (which servers may read as '&', and of "&amp;" in a copied address),
    // and '#'. The value runs to the next separator or blank.
    static constexpr const char* kSeparadores = "?&;#";
    std::string resultado;
    resultado.reserve(texto.size());
    size_t pos = texto.find_first_of(kSeparadores);
    resultado.append(texto, 0, pos == std::string::npos ? texto.size() : pos);
    while (pos != std::string::npos) {
        resultado += texto[pos];
        const size_t inicio = pos + 1;
        pos = texto.find_first_of(kSeparadores, inicio);
        const std::string_view par = std::string_view(texto).substr(inicio, (pos == std::string::npos ? texto.size() : pos) - inicio);
        const auto igual = par.find('=');
        if (igual != std::string_view::npos && NombreDeClave(par.substr(0, igual))) {
            resultado.append(par.substr(0, igual + 1));
            resultado += "***";
            // an address holds no blank: in a message, what follows one is text
            const auto blanco = par.find_first_of(" \t\r\n", igual);
            if (blanco != std::string_view::npos) resultado.append(par.substr(blanco));
        } else {
            resultado.append(par);
        }
    }
    return resultado;
}

}  // namespace WebServicePS
