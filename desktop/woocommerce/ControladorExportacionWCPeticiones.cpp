// The WooCommerce export window's requests: its own writing client set up
// as the data module's (the consumer key and secret as Basic credentials
// with every request, to the shop's own address only), the keys in the
// address as well with "Url webservice" not 0, a debug copy of every
// document before it leaves.
#include "desktop/woocommerce/ControladorExportacionWC.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"

RestWC::TAjustes TControladorExportacionWC::Ajustes() const {
    // Raises when the address is not HTTPS: the keys never leave in the clear.
    RestWC::TAjustes a = RestWC::LeerAjustes(FDm);
    a.url = FUrl;
    a.clave = FClave;
    a.secreto = FSecreto;
    a.versionWC = FVersionWC;
    return a;
}

std::string TControladorExportacionWC::DireccionSinCredenciales(const std::string& recurso) const {
    RestWC::TAjustes a;
    a.url = FUrl;
    a.versionWC = FVersionWC;
    return RestWC::Direccion(a, recurso, false);
}

net::HttpResponse TControladorExportacionWC::Enviar(net::Method metodo, const std::string& recurso,
                                                    const std::string& cuerpo, bool barraAntesDeQuery) {
    const RestWC::TAjustes a = Ajustes();
    const std::string url = RestWC::Direccion(a, recurso, a.urlWebservice != 0, {}, barraAntesDeQuery);
    const RestWC::TPeticion p = RestWC::PrepararEscritura(FDm, FCliente, a);
    net::HttpResponse r = RestWC::Enviar(FCliente, p, metodo, url, cuerpo);
    if (!r.body.empty() && r.body[0] == '\t') r.body.erase(0, 1);
    return r;
}

namespace {

// A refusal of a creation because the shop holds the record already: an
// attribute whose slug is in use, a term whose name is.
bool YaExiste(const net::HttpResponse& r, const nlohmann::json& j) {
    if (r.status != 400 || !j.is_object()) return false;
    const std::string codigo = RestWC::Texto(j, "code");
    return codigo == "woocommerce_rest_cannot_create" || codigo == "term_exists";
}

// The "resource_id" a refusal names, 0 when none.
int64_t IdNombrado(const nlohmann::json& j) {
    if (!j.is_object() || !j.contains("data") || !j["data"].is_object()) return 0;
    const nlohmann::json& d = j["data"];
    return d.contains("resource_id") && d["resource_id"].is_number_integer() ? d["resource_id"].get<int64_t>() : 0;
}

}  // namespace

TControladorExportacionWC::TCreacion TControladorExportacionWC::Crear(const std::string& recurso, int tipoDebug,
                                                                      const TJsonTransform::Objeto& doc,
                                                                      bool barraAntesDeQuery,
                                                                      const TBusqueda& buscar) {
    const std::string cuerpo = TJsonTransform::Cuerpo(doc);
    FDm.GuardarFicheroDebug(cuerpo, tipoDebug);
    TCreacion c;
    net::HttpResponse r;
    try {
        r = Enviar(net::Method::Post, recurso, cuerpo, barraAntesDeQuery);
    } catch (const net::HttpError& e) {
        // The request may have gone out and been carried out all the same:
        // sending it again blindly would make a second record. A stop asks
        // for no more requests; the next run's creation finds it instead.
        if (!buscar || e.Status() != 0 || e.GetCause() == net::HttpError::Cause::Stopped) throw;
        int64_t id = 0;
        try {
            id = buscar();
        } catch (const std::exception&) {
            throw e;
        }
        if (id <= 0)
            throw rtl::Exception(std::string(e.what()) +
                                 ". No consta en la tienda; si la tienda lo crea después, la próxima exportación lo "
                                 "enlazará sin crearlo de nuevo");
        c.creado = c.encontrado = true;
        c.id = id;
        return c;
    }
    c.status = r.status;
    c.texto = r.body;
    const nlohmann::json j = RestWC::LeerJson(c.texto);
    if (buscar && YaExiste(r, j)) {
        const int64_t id = IdNombrado(j) > 0 ? IdNombrado(j) : buscar();
        if (id > 0) {
            c.creado = c.encontrado = true;
            c.id = id;
        }
        return c;
    }
    if (r.status != 201 && r.status != 200) return c;
    if (j.is_object() && j.contains("id") && j["id"].is_number_integer()) c.id = j["id"].get<int64_t>();
    if (r.status == 201) {
        c.creado = true;
        return c;
    }
    // A 200 to a creation: the shop may have stored the record all the
    // same (a front server rewrites the status). Counting it a failure would
    // create it again at the next run, so the record it names is read back.
    if (c.id <= 0) return c;
    std::string ruta = recurso;
    while (!ruta.empty() && ruta.back() == '/') ruta.pop_back();
    const net::HttpResponse l = Enviar(net::Method::Get, ruta + "/" + std::to_string(c.id), {}, false);
    if (l.status == 200) {
        const nlohmann::json leido = RestWC::LeerJson(l.body);
        c.creado = leido.is_object() && RestWC::Texto(leido, "id") == std::to_string(c.id);
    }
    return c;
}

int64_t TControladorExportacionWC::BuscarAtributo(const std::string& codigo, const std::string& nombre) {
    const net::HttpResponse r = Enviar(net::Method::Get, "products/attributes", {}, false);
    if (r.status != 200)
        throw rtl::Exception("La tienda ha respondido " + std::to_string(r.status) +
                             " a la lista de atributos: " + r.body);
    const nlohmann::json lista = RestWC::LeerJson(r.body);
    if (!lista.is_array()) throw rtl::Exception("La lista de atributos de la tienda no es una lista JSON");
    const std::string slug = rtl::LowerCase(rtl::Trim(codigo));
    int64_t porNombre = 0;
    int conNombre = 0;
    for (const nlohmann::json& a : lista) {
        if (!a.is_object() || !a.contains("id") || !a["id"].is_number_integer()) continue;
        std::string suyo = rtl::LowerCase(RestWC::Texto(a, "slug"));
        if (suyo.rfind("pa_", 0) == 0) suyo.erase(0, 3);
        if (!slug.empty() && suyo == slug) return a["id"].get<int64_t>();
        if (!nombre.empty() && rtl::SameText(rtl::Trim(RestWC::Texto(a, "name")), rtl::Trim(nombre))) {
            porNombre = a["id"].get<int64_t>();
            ++conNombre;
        }
    }
    return conNombre == 1 ? porNombre : 0;
}

int64_t TControladorExportacionWC::BuscarTermino(int32_t atributo, const std::string& valor) {
    const std::string slug = rtl::LowerCase(rtl::Trim(valor));
    const RestWC::TAjustes a = Ajustes();
    const std::string url = RestWC::Direccion(a, "products/attributes/" + std::to_string(atributo) + "/terms",
                                              a.urlWebservice != 0, {{"slug", slug}});
    const RestWC::TPeticion p = RestWC::PrepararEscritura(FDm, FCliente, a);
    const net::HttpResponse r = RestWC::Enviar(FCliente, p, net::Method::Get, url);
    if (r.status != 200)
        throw rtl::Exception("La tienda ha respondido " + std::to_string(r.status) +
                             " a la lista de valores del atributo " + std::to_string(atributo) + ": " + r.body);
    const nlohmann::json lista = RestWC::LeerJson(r.body);
    if (!lista.is_array()) return 0;
    for (const nlohmann::json& t : lista)
        if (t.is_object() && t.contains("id") && t["id"].is_number_integer() &&
            rtl::LowerCase(RestWC::Texto(t, "slug")) == slug)
            return t["id"].get<int64_t>();
    return 0;
}

net::HttpResponse TControladorExportacionWC::Actualizar(const std::string& recurso, int tipoDebug,
                                                        const TJsonTransform::Objeto& doc, bool barraAntesDeQuery) {
    const std::string cuerpo = TJsonTransform::Cuerpo(doc);
    FDm.GuardarFicheroDebug(cuerpo, tipoDebug);
    return Enviar(net::Method::Put, recurso, cuerpo, barraAntesDeQuery);
}
