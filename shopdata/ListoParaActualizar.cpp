// The data module's readiness checks: whether a product or combination may
// be overwritten in the shop while orders that contain it wait to be
// imported. The pending orders are read into a TPedidosPendientes, once per
// job pass when the caller keeps one, and each element is answered from it.
#include <functional>

#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "shopdata/PedidosPendientes.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"
#include "shopdata/WebServicePS.h"

namespace {

// Start of the WooCommerce order list when the order "Pedido minimo" cannot
// be read.
const char* const kInicioPorDefecto = "2021-01-01T00:00:00";

struct TCondiciones {
    int pedidoMinimo = 1;
    bool soloEstadosAceptados = false;
};

TCondiciones LeerCondiciones(TPrestaShopServerData& dm) {
    auto ini = dm.Ini();
    TCondiciones c;
    c.pedidoMinimo = ini->ReadInteger("PrestaShop", "Pedido minimo", 1);
    c.soloEstadosAceptados = ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
    return c;
}

// Every order from "Pedido minimo" on, with all its fields; the pending ones
// give their rows' products and combinations.
void LeerPendientesPS(TPrestaShopServerData& dm, db::Query& query, TPedidosPendientes& pendientes) {
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(dm);
    const TCondiciones c = LeerCondiciones(dm);
    const std::string direccion = WebServicePS::ConClave(
        WebServicePS::Direccion(a, "orders/?display=full&filter[id]=[" + std::to_string(c.pedidoMinimo) +
                                       ",50000000]"),
        a);
    net::HttpResponse r;
    {
        std::lock_guard<std::mutex> lock(dm.FMutexIdHTTP);
        const WebServicePS::TPeticion p = WebServicePS::Preparar(dm, dm.IdHTTP, WebServicePS::TUso::Lectura, a);
        r = WebServicePS::Enviar(dm.IdHTTP, p, net::Method::Get, direccion);
    }
    pugi::xml_document doc;
    WebServicePS::CargarXml(doc, r.body);
    const pugi::xml_node pedidos = doc.child("prestashop").child("orders");
    if (!pedidos) throw rtl::Exception("La respuesta de la tienda no contiene la lista de pedidos");

    for (pugi::xml_node pedido : pedidos.children("order")) {
        if (dm.ExistePedido(query, WebServicePS::Valor(pedido, "id"))) continue;
        if (c.soloEstadosAceptados &&
            !dm.EstadoPedidoImportable(query, rtl::StrToInt(WebServicePS::Valor(pedido, "current_state"))))
            continue;
        for (pugi::xml_node fila : pedido.child("associations").child("order_rows").children()) {
            pendientes.AgregarProducto(WebServicePS::Valor(fila, "product_id"));
            pendientes.AgregarCombinacion(WebServicePS::Valor(fila, "product_attribute_id"));
        }
    }
}

// The orders created after the order "Pedido minimo" (all pages), optionally
// only those that contain one product.
void LeerPendientesWC(TPrestaShopServerData& dm, db::Query& query, TPedidosPendientes& pendientes,
                      const std::string& soloProducto) {
    const RestWC::TAjustes a = RestWC::LeerAjustes(dm);
    const TCondiciones c = LeerCondiciones(dm);
    const bool credencialesEnDireccion = a.urlWebservice != 0;

    std::lock_guard<std::mutex> lock(dm.FMutexIdHTTP);
    const RestWC::TPeticion p = RestWC::PrepararLectura(dm, dm.IdHTTP, a, RestWC::TCredenciales::ClaveSecreto);

    // A failure here (the order no longer exists, for one) only moves the
    // start to the fixed date.
    std::string inicio = kInicioPorDefecto;
    try {
        const net::HttpResponse r =
            RestWC::Enviar(dm.IdHTTP, p, net::Method::Get,
                           RestWC::Direccion(a, "orders/" + std::to_string(c.pedidoMinimo), credencialesEnDireccion));
        const std::string fecha = RestWC::Texto(RestWC::LeerJson(r.body), "date_created");
        if (!fecha.empty()) inicio = fecha;
    } catch (const std::exception&) {
    }

    std::vector<RestWC::TParametro> parametros = {{"after", inicio}};
    if (!soloProducto.empty()) parametros.emplace_back("product", soloProducto);
    const std::string direccion = RestWC::Direccion(a, "orders", credencialesEnDireccion, parametros, true);
    RestWC::RecorrerPaginas(dm.IdHTTP, p, direccion, RestWC::TSinTotalPaginas::Error, [&](const nlohmann::json& pagina) {
        for (const auto& pedido : pagina) {
            if (dm.ExistePedido(query, RestWC::Texto(pedido, "id"))) continue;
            if (c.soloEstadosAceptados && !dm.EstadoPedidoImportableWC(query, RestWC::Texto(pedido, "status")))
                continue;
            const auto lineas = pedido.find("line_items");
            if (lineas == pedido.end() || !lineas->is_array()) continue;
            for (const auto& linea : *lineas) {
                pendientes.AgregarProducto(RestWC::Texto(linea, "product_id"));
                const std::string variacion = RestWC::Texto(linea, "variation_id");
                if (!variacion.empty() && variacion != "0") pendientes.AgregarCombinacion(variacion);
            }
        }
        return true;
    });
}

// Answers one element: reads the pending orders when the pass has not read
// them yet (any failure is logged once, with the prefix of the check that
// read, and makes every element of the pass "not ready").
bool Responder(TPrestaShopServerData& dm, TPedidosPendientes* pasada, TPedidosPendientes::TTienda tienda,
               const std::string& prefijo, const std::function<void(TPedidosPendientes&)>& leer,
               const std::function<bool(const TPedidosPendientes&)>& contiene) {
    TPedidosPendientes propia;
    TPedidosPendientes& pendientes = pasada ? *pasada : propia;
    if (!pendientes.Leidos(tienda)) {
        pendientes.Empezar(tienda);
        try {
            leer(pendientes);
        } catch (const std::exception& e) {
            pendientes.MarcarFallido();
            dm.EscribirLog(0, true, "Sistema", "-", prefijo + e.what());
        }
    }
    return !pendientes.Fallido() && !contiene(pendientes);
}

}  // namespace

bool TPrestaShopServerData::ProductoListoParaActualizar(db::Query& query, const std::string& idProducto,
                                                        TPedidosPendientes* pasada) {
    return Responder(
        *this, pasada, TPedidosPendientes::TTienda::PrestaShop, "Error en ProductoListoParaActualizar: ",
        [&](TPedidosPendientes& p) { LeerPendientesPS(*this, query, p); },
        [&](const TPedidosPendientes& p) { return p.ContieneProducto(idProducto); });
}

bool TPrestaShopServerData::CombinacionListaParaActualizar(db::Query& query, const std::string& idCombinacion,
                                                           TPedidosPendientes* pasada) {
    return Responder(
        *this, pasada, TPedidosPendientes::TTienda::PrestaShop, "Error en CombinacionListaParaActualizar: ",
        [&](TPedidosPendientes& p) { LeerPendientesPS(*this, query, p); },
        [&](const TPedidosPendientes& p) { return p.ContieneCombinacion(idCombinacion); });
}

// Without a pass, the shop is asked only for the orders that contain the
// product; a pass reads all of them once.
bool TPrestaShopServerData::ProductoListoParaActualizarWP(db::Query& query, const std::string& idProducto,
                                                          TPedidosPendientes* pasada) {
    return Responder(
        *this, pasada, TPedidosPendientes::TTienda::WooCommerce, "Error en ProductoListoParaActualizar: ",
        [&](TPedidosPendientes& p) { LeerPendientesWC(*this, query, p, pasada ? std::string() : idProducto); },
        [&](const TPedidosPendientes& p) { return p.ContieneProducto(idProducto); });
}

bool TPrestaShopServerData::CombinacionListaParaActualizarWP(db::Query& query, const std::string& idProducto,
                                                             const std::string& idVariacion,
                                                             TPedidosPendientes* pasada) {
    return Responder(
        *this, pasada, TPedidosPendientes::TTienda::WooCommerce, "Error en CombinacionListaParaActualizarWP: ",
        [&](TPedidosPendientes& p) { LeerPendientesWC(*this, query, p, pasada ? std::string() : idProducto); },
        [&](const TPedidosPendientes& p) { return p.ContieneCombinacion(idVariacion); });
}
