/*
 * Fetches one list from a PrestaShop web service and turns the XML answer into rows of field and
 * value pairs. Ejecutar drives a load: it builds the address, sends the GET, parses the body, has
 * LeerElementos fill the rows and passes rows and messages to the caller's callbacks. The element
 * type decides which fields a row gets and which items are skipped. Combinations cost a further
 * request for their option values. The parameters are set at construction and the loading methods
 * are const, so a load leaves nothing behind in the object.
 */
#include "desktop/config/PrestaShopGetElementsTask.h"

#include <charconv>

#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "shopdata/TextoRespuesta.h"

namespace {

// The whole text must be one integer that fits: "12" and "-3" pass, while "", " 12", "+5" and
// "12a" do not.
bool EsNumero(const std::string& t) {
    if (t.empty()) return false;
    long long v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && p == t.data() + t.size();
}

// Reads as strictly as EsNumero but into an int, and throws where that one answers false, so an id
// beyond the int range ends the reading.
int Entero(const std::string& t) {
    int v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || t.empty())
        throw rtl::Exception("'" + t + "' no es un valor entero válido");
    return v;
}

std::string Texto(pugi::xml_node n, const char* campo) { return n.child(campo).text().as_string(); }

}  // namespace

std::string TPrestaShopGetElementsTask::Direccion() const {
    const std::string base = FP.url + "/api";
    std::string d;
    if (FP.recurso == "orders") {
        // Orders take just the id range; the text filter, the other range and the sort do not
        // apply. The two fields asked for are those a type 9 row reads.
        d = base + "/orders/?display=[id,module]&filter[id]=[" + net::UrlEncode(FP.pedidoMinimo) + "," +
            net::UrlEncode(FP.pedidoMaximo) + "]";
    } else {
        d = base + "/" + FP.recurso + "/?display=full";
        if (!FP.campoFiltro.empty() && !FP.textoFiltro.empty()) {
            // An id must match exactly, as in filter[id]=[12]; another field gets the "contains"
            // form, as in filter[name]=%[rosa]%.
            if (FP.campoFiltro == "id")
                d += "&filter[id]=[" + net::UrlEncode(FP.textoFiltro) + "]";
            else
                d += "&filter[" + FP.campoFiltro + "]=%[" + net::UrlEncode(FP.textoFiltro) + "]%";
        }
        // An empty upper bound drops the range. For ids, a bound that is not a number is replaced:
        // "" to "50" becomes [0,50], and "10" to "abc" becomes [10,9999999].
        if (!FP.campoRango.empty() && !FP.hasta.empty()) {
            std::string desde = FP.desde, hasta = FP.hasta;
            if (FP.campoRango == "id") {
                if (!EsNumero(desde)) desde = "0";
                if (!EsNumero(hasta)) hasta = "9999999";
            }
            // For combinations the range bounds the parent product's id, not the combination's
            // own.
            const std::string campo = FP.recurso == "combinations" ? "id_product" : FP.campoRango;
            d += "&filter[" + campo + "]=[" + net::UrlEncode(desde) + "," + net::UrlEncode(hasta) + "]";
        }
        d += "&sort=[id_ASC]";
    }
    // Both branches have already opened the query with "?", so "&" is right here; SinClave
    // searches for this exact "&ws_key=" text.
    if (FP.urlWebservice == 1) d += "&ws_key=" + net::UrlEncode(FP.clave);
    return d;
}

// Cuts from "&ws_key=" to the next "&" or the end: "x?a=1&ws_key=K&b=2" becomes "x?a=1&b=2".
std::string TPrestaShopGetElementsTask::SinClave(const std::string& direccion) {
    const std::size_t p = direccion.find("&ws_key=");
    if (p == std::string::npos) return direccion;
    const std::size_t fin = direccion.find('&', p + 1);
    return direccion.substr(0, p) + (fin == std::string::npos ? "" : direccion.substr(fin));
}

// Ids are compared as text, so "01" does not match "1". A missing field is a null node without
// children and gives "".
std::string TPrestaShopGetElementsTask::TextoIdioma(pugi::xml_node nodo, const char* campo) const {
    for (pugi::xml_node l : nodo.child(campo).children("language"))
        if (FP.idioma == l.attribute("id").as_string()) return l.text().as_string();
    return "";
}

void TPrestaShopGetElementsTask::ValoresCombinacion(pugi::xml_node item, net::HttpClient& cliente,
                                                    const WebServicePS::TPeticion& peticion, TFila& fila) const {
    std::vector<std::string> ids;
    for (pugi::xml_node v : item.child("associations").child("product_option_values").children())
        ids.push_back(Texto(v, "id"));
    // A row has room for two option values; with none or more than two it goes out without them
    // and no request is made.
    if (ids.empty() || ids.size() > 2) return;
    std::string d = FP.url + "/api/product_option_values/?display=full&filter[id]=";
    // One id is sent plain, as 7; two are sent as alternatives, as [7|9].
    d += ids.size() == 1 ? net::UrlEncode(ids[0])
                         : "[" + net::UrlEncode(ids[0]) + "|" + net::UrlEncode(ids[1]) + "]";
    if (FP.urlWebservice == 1) d += "&ws_key=" + net::UrlEncode(FP.clave);
    const net::HttpResponse r = WebServicePS::Enviar(cliente, peticion, net::Method::Get, d);
    pugi::xml_document doc;
    WebServicePS::CargarXml(doc, r.body);
    pugi::xml_node v = doc.child("prestashop").child("product_option_values").first_child();
    // The number in the field name is the node's position in the answer; fewer nodes than ids end
    // the loop early.
    for (int n = 1; n <= static_cast<int>(ids.size()) && v; ++n, v = v.next_sibling()) {
        fila.push_back({"id_product_option_value" + std::to_string(n), Texto(v, "id")});
        fila.push_back({"valor" + std::to_string(n), TextoIdioma(v, "name")});
    }
}

// Rows are appended one by one, so the caller keeps the finished ones if a later item throws.
// Without a client or a request, combinations are read without their option values.
void TPrestaShopGetElementsTask::LeerElementos(const pugi::xml_document& doc, net::HttpClient* cliente,
                                               const WebServicePS::TPeticion* peticion,
                                               std::vector<TFila>& filas) const {
    const pugi::xml_node lista = doc.child("prestashop").child(FP.recurso.c_str());
    if (!lista) throw rtl::Exception("la respuesta no contiene la lista " + FP.recurso);
    for (pugi::xml_node item : lista.children()) {
        if (item.type() != pugi::node_element) continue;
        // A missing "deleted" field drops a type 5 item but keeps a type 10 one.
        if (FP.tipo == 5 && Texto(item, "deleted") != "0") continue;
        if (FP.tipo == 10 && Texto(item, "deleted") == "1") continue;
        // Type 9 lists each module once, with the id of its first order: orders 3 and 4 with
        // module A and 7 with B give rows 3 and 7.
        if (FP.tipo == 9) {
            bool visto = false;
            for (const TFila& f : filas)
                for (const auto& [campo, valor] : f)
                    if (campo == "name" && valor == Texto(item, "module")) visto = true;
            if (visto) continue;
        }
        TFila fila{{"id", std::to_string(Entero(Texto(item, "id")))}};
        switch (FP.tipo) {
            case 0:
                fila.push_back({"name", TextoIdioma(item, "name")});
                fila.push_back({"reference", Texto(item, "reference")});
                break;
            case 1: case 2: case 6: case 8: case 11:
                fila.push_back({"name", TextoIdioma(item, "name")});
                break;
            case 3:
                fila.push_back({"id_product", Texto(item, "id_product")});
                if (cliente && peticion) ValoresCombinacion(item, *cliente, *peticion, fila);
                break;
            case 4:
                fila.push_back({"firstname", Texto(item, "firstname")});
                fila.push_back({"lastname", Texto(item, "lastname")});
                break;
            case 5: case 7: case 10:
                fila.push_back({"name", Texto(item, "name")});
                break;
            case 9:
                fila.push_back({"name", Texto(item, "module")});
                break;
            default:
                break;
        }
        filas.push_back(std::move(fila));
    }
}

void TPrestaShopGetElementsTask::Ejecutar(net::HttpClient& cliente, const WebServicePS::TPeticion& peticion,
                                          const TInfo& info, const TFilas& filas) const {
    // The shop's answer or an error text may repeat the key, so both pass through here before
    // being shown.
    auto Limpio = [this](const std::string& texto) {
        return TextoRespuesta::SinClaves(texto, TextoRespuesta::Claves(FP.clave, "", "", ""));
    };
    std::string direccion;
    try {
        direccion = Direccion();
    } catch (const std::exception& e) {
        info(std::string("Excepcion enviando petición al servicio web: ") + e.what());
        return;
    }
    info("Enviando petición al servicio web en la url: " + SinClave(direccion) + ".");
    std::vector<TFila> leidas;
    // The list loaded before is replaced only once the answer's items are
    // being read: a request that fails or is cancelled keeps it, a failure
    // while reading keeps the rows read until then.
    bool leyendo = false;
    try {
        const net::HttpResponse r = WebServicePS::Enviar(cliente, peticion, net::Method::Get, direccion);
        if (r.status != 200) {
            info("Error enviando petición al servicio web: " + Limpio(r.body));
            return;
        }
        pugi::xml_document doc;
        WebServicePS::CargarXml(doc, r.body);
        // Set after the parse, so an exception from CargarXml still counts as a failed request and
        // leaves the old list in place.
        leyendo = true;
        LeerElementos(doc, &cliente, &peticion, leidas);
        filas(std::move(leidas));
        info("Datos cargados correctamente.");
    } catch (const net::HttpError& e) {
        // With the flag set, a network error comes from the option values of a combination; the
        // rows finished before it are still delivered, ahead of the message.
        if (leyendo) filas(std::move(leidas));
        if (e.GetCause() == net::HttpError::Cause::Timeout)
            info(std::string("Error enviando petición al servicio web: tiempo de espera superado. ") +
                 Limpio(e.what()));
        else
            info(std::string("Excepción enviando petición al servicio web: ") +
                 Limpio(e.what()));
    } catch (const std::exception& e) {
        if (leyendo) filas(std::move(leidas));
        info(std::string("Excepción enviando petición al servicio web: ") +
                 Limpio(e.what()));
    }
}
