// The WooCommerce export window's requests: its own writing client set up
// as the data module's (the consumer key and secret as Basic credentials
// with every request, to the shop's own address only), the keys in the
// address as well with "Url webservice" not 0, a debug copy of every
// document before it leaves.
#include "desktop/woocommerce/ControladorExportacionWC.h"
#include "platform/rtl/Exception.h"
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

TControladorExportacionWC::TCreacion TControladorExportacionWC::Crear(const std::string& recurso, int tipoDebug,
                                                                      const TJsonTransform::Objeto& doc,
                                                                      bool barraAntesDeQuery) {
    const std::string cuerpo = TJsonTransform::Cuerpo(doc);
    FDm.GuardarFicheroDebug(cuerpo, tipoDebug);
    const net::HttpResponse r = Enviar(net::Method::Post, recurso, cuerpo, barraAntesDeQuery);
    TCreacion c;
    c.status = r.status;
    c.texto = r.body;
    if (r.status != 201 && r.status != 200) return c;
    const nlohmann::json j = RestWC::LeerJson(c.texto);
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

net::HttpResponse TControladorExportacionWC::Actualizar(const std::string& recurso, int tipoDebug,
                                                        const TJsonTransform::Objeto& doc, bool barraAntesDeQuery) {
    const std::string cuerpo = TJsonTransform::Cuerpo(doc);
    FDm.GuardarFicheroDebug(cuerpo, tipoDebug);
    return Enviar(net::Method::Put, recurso, cuerpo, barraAntesDeQuery);
}
