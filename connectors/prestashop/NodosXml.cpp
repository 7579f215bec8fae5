/*
 * Gives the PrestaShop conversions strict field parsing, section settings and reads of the shop's
 * web service. A read goes through Leer, which tries the module's read-ahead store first and
 * otherwise sends one GET built from freshly read settings, then parses and checks the answer.
 * LeerCompartido runs the same path on the module's client under its mutex. Numeric and id fields
 * raise rtl::ConvertError instead of falling back to a default, so a malformed record stops its
 * conversion.
 */
#include "connectors/prestashop/NodosXml.h"

#include <mutex>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace NodosXml {

TPrestaShopServerData& DM() {
    if (!PrestaShopServerData) throw rtl::Exception("No se ha creado el módulo de datos");
    return *PrestaShopServerData;
}

int Ajuste(const char* clave, int defecto) { return DM().Ini()->ReadInteger("PrestaShop", clave, defecto); }

std::string AjusteTexto(const char* clave, const char* defecto) {
    return DM().Ini()->ReadString("PrestaShop", clave, defecto);
}

pugi::xml_node Nodo(pugi::xml_node padre, const char* nombre) {
    pugi::xml_node hijo = padre.child(nombre);
    if (!hijo) hijo = padre.append_child(nombre);
    return hijo;
}

void Quitar(pugi::xml_node padre, const char* nombre) {
    // remove_child answers true while it still removes something, so the empty loop ends when no
    // child of that name is left.
    while (padre.remove_child(nombre)) {
    }
}

std::string Texto(pugi::xml_node registro, const char* campo) { return registro.child(campo).text().get(); }

std::string Corto(const std::string& texto, size_t n) {
    // The conversion runs before the cut, so n counts characters of the converted text.
    return rtl::FirstUtf8Chars(rtl::Utf8InWin1252(texto), n);
}

double Numero(pugi::xml_node registro, const char* campo) {
    const std::string texto = rtl::Trim(Texto(registro, campo));
    if (auto v = rtl::TryStrToFloat(texto)) return *v;
    throw rtl::ConvertError("'" + texto + "' no es un número válido (" + campo + ")");
}

int32_t Entero(pugi::xml_node registro, const char* campo) {
    const std::string texto = rtl::Trim(Texto(registro, campo));
    if (auto v = rtl::TryStrToInt(texto)) return *v;
    throw rtl::ConvertError("'" + texto + "' no es un valor entero válido (" + campo + ")");
}

void Sentencia(db::Query& query, std::initializer_list<const char*> lineas) {
    // Any result set the caller still had open is lost here, so values needed later must be copied
    // out first.
    query.Close();
    query.SQL().Clear();
    for (const char* linea : lineas) query.SQL().Add(linea);
}

std::string FechaHora(rtl::TDateTime fecha, rtl::TDateTime hora) {
    return rtl::FormatDateTime("yyyy-mm-dd", fecha) + " " + rtl::FormatDateTime("hh:nn:ss", hora);
}

void Leer(net::HttpClient& cliente, const std::string& ruta, pugi::xml_document& doc, bool soloConUrlWebserviceUno) {
    TPrestaShopServerData& dm = DM();
    // A hit fills doc without a request, so cliente is not used at all.
    if (dm.FLecturasAdelantadas.Leer(ruta, doc)) return;  // read ahead with its page of orders
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(dm);
    const WebServicePS::TPeticion p = WebServicePS::Preparar(dm, cliente, WebServicePS::TUso::Lectura, a);
    const std::string url = WebServicePS::ConClave(
        WebServicePS::Direccion(a, ruta), a, WebServicePS::TFormaClave::TrasId,
        soloConUrlWebserviceUno ? WebServicePS::TClave::SoloUno : WebServicePS::TClave::SiActiva);
    const net::HttpResponse r = WebServicePS::Enviar(cliente, p, net::Method::Get, url);
    WebServicePS::CargarXml(doc, r.body);
    WebServicePS::ComprobarRegistro(doc, ruta);
}

void LeerCompartido(const std::string& ruta, pugi::xml_document& doc) {
    TPrestaShopServerData& dm = DM();
    // Leer takes no lock itself, so the shared client must be used under this one. The mutex is
    // not recursive: a caller already holding it would block here.
    std::lock_guard<std::mutex> lock(dm.FMutexIdHTTP);
    Leer(dm.IdHTTP, ruta, doc);
}

}  // namespace NodosXml

namespace NodosXml {

std::string Id(pugi::xml_node registro, const char* campo) {
    const std::string texto = rtl::Trim(Texto(registro, campo));
    // Ten digits is the length of the largest 32-bit integer, 2147483647; TryStrToInt then refuses
    // longer values of the same length, such as 3000000000. The digit test keeps out signs, so
    // "-5" fails.
    const bool digitos = !texto.empty() && texto.size() <= 10 &&
                         texto.find_first_not_of("0123456789") == std::string::npos &&
                         rtl::TryStrToInt(texto).has_value();
    if (!digitos) throw rtl::ConvertError("'" + texto + "' no es un identificador válido (" + campo + ")");
    return texto;
}

}  // namespace NodosXml
