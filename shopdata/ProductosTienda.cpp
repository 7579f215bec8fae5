// The data module's operations on whole products of the shop: deletion
// (with the product's link rows) and the existence checks by reference and
// by SKU that keep the exports from creating duplicates.
#include <functional>

#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include <pugixml.hpp>

#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"
#include "shopdata/WebServicePS.h"

namespace {

bool BorradoConfirmado(int status) { return status == 200 || status == 204 || status == 404; }

// Clears the shop id of every link row of the product (the caller commits).
void Desenlazar(db::Query& query, int32_t idProducto) {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add("UPDATE PS_ARTICULO SET ID_PRODUCT = NULL, FECHA = NULL");
    query.SQL().Add("WHERE ID_PRODUCT = :ID_PRODUCT");
    query.ParamByName("ID_PRODUCT").SetInteger(idProducto);
    query.ExecSQL();
}

// The deletion of a product: `borrar` asks the shop and answers whether it
// confirmed; then the link rows are cleared and the success logged. A
// refusal returns false without a log line; a failure is logged.
bool EliminarDeTienda(TPrestaShopServerData& dm, db::Query& query, int32_t idProducto,
                      const std::function<bool(const std::string& id)>& borrar, std::string* motivo = nullptr) {
    const std::string id = std::to_string(idProducto);
    try {
        if (!borrar(id)) return false;
        Desenlazar(query, idProducto);
        dm.EscribirLog(3, true, "Sistema", "-", "Artículo con ID " + id + " eliminado de la tienda online correctamente.");
        return true;
    } catch (const std::exception& e) {
        dm.EscribirLog(0, true, "Sistema", "-", "Error al eliminar el artículo con el ID " + id + ": " + e.what());
        if (motivo) *motivo = e.what();
        return false;
    }
}

// A client of its own for an existence check: the shop's CA file and TLS
// floor, the module's user agent, "Timeout" seconds for the whole request.
void PrepararComprobacion(TPrestaShopServerData& dm, net::HttpClient& cliente, int timeout) {
    cliente.SetCaFile(dm.Ini()->ReadString("PrestaShop", TPrestaShopServerData::kClaveFicheroCA, ""));
    cliente.SetMinTlsVersion(dm.VersionTls());
    cliente.SetMaxRedirects(5);
    cliente.SetConnectTimeout(timeout);
    cliente.SetTimeout(timeout);
    cliente.SetUserAgent(dm.FUserAgent);
    cliente.SetRaiseOnErrorStatus(false);
    cliente.SetStop(dm.FParadaPeticiones);
}

net::HttpResponse Comprobar(net::HttpClient& cliente, const std::string& url, const std::string& contentType) {
    net::HttpRequest r;
    r.method = net::Method::Get;
    r.url = url;
    r.headers.Set("Content-Type", contentType);
    net::HttpResponse respuesta = cliente.Send(r);
    if (respuesta.status != 200)
        throw net::HttpError(WebServicePS::LineaEstado(respuesta), respuesta.status, respuesta.body);
    return respuesta;
}

}  // namespace

bool TPrestaShopServerData::EliminarProducto(int32_t idProducto, db::Query& query) {
    return EliminarDeTienda(*this, query, idProducto, [&](const std::string& id) {
        const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(*this);
        const std::string direccion = WebServicePS::ConClave(WebServicePS::Direccion(a, "products/" + id), a,
                                                             WebServicePS::TFormaClave::TrasId);
        std::lock_guard<std::mutex> lock(FMutexNetHTTPClient1);
        const WebServicePS::TPeticion p =
            WebServicePS::Preparar(*this, NetHTTPClient1, WebServicePS::TUso::Escritura, a);
        const net::HttpResponse r = WebServicePS::Enviar(NetHTTPClient1, p, net::Method::Delete, direccion);
        // A 404 that is not the web service's own answer (a wrong shop
        // address reaches a plain web page) says nothing about the product.
        if (r.status == 404) {
            pugi::xml_document doc;
            if (!doc.load_string(r.body.c_str()) || !doc.child("prestashop")) return false;
        }
        return BorradoConfirmado(r.status);
    });
}

bool TPrestaShopServerData::EliminarProductoWC(int32_t idProducto, db::Query& query, std::string* motivo) {
    return EliminarDeTienda(
        *this, query, idProducto,
        [&](const std::string& id) {
            const RestWC::TAjustes a = RestWC::LeerAjustes(*this);
            // The keys travel as Basic credentials (with the secret) only,
            // never in the address; no "force", so the shop applies its own
            // default (the product goes to the bin).
            const std::string direccion = RestWC::Direccion(a, "products/" + id, false);
            net::HttpResponse r;
            {
                std::lock_guard<std::mutex> lock(FMutexNetHTTPClient1);
                const RestWC::TPeticion p = RestWC::PrepararEscritura(*this, NetHTTPClient1, a);
                r = RestWC::Enviar(NetHTTPClient1, p, net::Method::Delete, direccion);
            }
            // A 404 counts as "already gone" only when it is the REST
            // interface's own answer about the product: a JSON error with a
            // code. A wrong "URL PrestaShop" reaches a plain web page, and a
            // wrong "Version WC" a route the site does not have; neither says
            // anything about the product.
            if (r.status == 404) {
                const nlohmann::json j = RestWC::LeerJson(r.body);
                const std::string codigo = j.is_object() ? RestWC::Texto(j, "code") : std::string();
                if (codigo.empty() || codigo == "rest_no_route")
                    throw rtl::Exception(
                        "la dirección de la tienda (URL PrestaShop y Version WC) no lleva a su interfaz REST: la "
                        "tienda ha respondido 404 sin decir nada del producto; no se ha borrado nada");
            }
            return BorradoConfirmado(r.status);
        },
        motivo);
}

TExistenciaTienda TPrestaShopServerData::ExisteReferenciaEnTienda(const std::string& referencia) {
    try {
        const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(*this);
        const std::string direccion = WebServicePS::ConClave(
            WebServicePS::Direccion(a, "products/?filter[reference]=" + net::UrlEncode(referencia)), a);
        net::HttpClient cliente;
        UnirCliente(cliente);
        PrepararComprobacion(*this, cliente, a.timeout);
        if (a.urlWebservice == 0) cliente.SetCredentials(a.clave, a.clave, net::AuthMode::Preemptive);
        const net::HttpResponse r = Comprobar(cliente, direccion, "application/xml");
        pugi::xml_document doc;
        WebServicePS::CargarXml(doc, r.body);
        const pugi::xml_node productos = doc.child("prestashop").child("products");
        if (!productos) throw rtl::Exception("la respuesta de la tienda no contiene la lista de productos");
        return productos.first_child() ? TExistenciaTienda::Existe : TExistenciaTienda::NoExiste;
    } catch (const std::exception& e) {
        EscribirLog(0, false, "Sistema", "-",
                    "Error comprobando si existe el artículo " + referencia + " en la tienda online: " + e.what());
        return TExistenciaTienda::SinRespuesta;
    }
}

TExistenciaTienda TPrestaShopServerData::ExisteSkuEnTienda(const std::string& sku) {
    try {
        const RestWC::TAjustes a = RestWC::LeerAjustes(*this);
        const std::string direccion = RestWC::Direccion(a, "products", true, {{"sku", sku}}, true);
        net::HttpClient cliente;
        UnirCliente(cliente);
        PrepararComprobacion(*this, cliente, a.timeout);
        const net::HttpResponse r = Comprobar(cliente, direccion, "application/json");
        const nlohmann::json lista = RestWC::LeerJson(r.body);
        if (!lista.is_array()) throw rtl::Exception("la respuesta de la tienda no es una lista de productos");
        return lista.empty() ? TExistenciaTienda::NoExiste : TExistenciaTienda::Existe;
    } catch (const std::exception& e) {
        EscribirLog(0, false, "Sistema", "-",
                    "Error comprobando si existe el artículo con SKU " + sku + " en la tienda online: " + e.what());
        return TExistenciaTienda::SinRespuesta;
    }
}
