/*
 * Asks the shop for the order "Pedido minimo", takes its creation date as the start of the list
 * and walks the orders after it page by page. Each page goes through TPasadaPedidos::Recorrer,
 * whose first callback sorts an order out and whose second imports it. One TPasadaPedidos object
 * serves all the pages, so that ActualizarMinimo can judge the whole pass at the end.
 */
#include "sync/orders/ImportarPedidosWC.h"

#include <mutex>
#include <string>

#include "business/sales/PedidoCliente.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "sync/orders/PasadaPedidos.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/RestWC.h"

void TImportarPedidosWC::Ejecutar(const std::atomic<bool>& parada) {
    TPasadaPedidos::Registrado(FDm, [&] { Pasada(parada); });
}

void TImportarPedidosWC::Pasada(const std::atomic<bool>& parada) {
    TPasadaPedidos pasada(FDm);
    const RestWC::TAjustes a = RestWC::LeerAjustes(FDm);
    const bool credencialesEnDireccion = a.urlWebservice != 0;
    const std::string minimo = std::to_string(pasada.PedidoMinimo());

    // Held until the pass ends, since fetching a page and importing it alternate on the same
    // client; FMutexQueryPedidos is taken after it.
    std::lock_guard<std::mutex> lockHttp(FDm.FMutexIdHTTP);
    const RestWC::TPeticion p = RestWC::PrepararLectura(FDm, FDm.IdHTTP, a, RestWC::TCredenciales::ClaveSecreto);

    std::string inicio;
    net::HttpResponse r;
    bool leido = false;
    // A failed request here does not end the pass: the list then starts at kInicioPorDefecto. An
    // answer without a date does end it, further down, as there would be no start to ask for.
    try {
        r = RestWC::Enviar(FDm.IdHTTP, p, net::Method::Get,
                           RestWC::Direccion(a, "orders/" + minimo, credencialesEnDireccion));
        leido = true;
    } catch (const std::exception&) {
        FDm.EscribirLog(1, true, "Sistema", "-",
                        "No existe el pedido mínimo con ID " + minimo + ", se importan los pedidos desde el " +
                            kInicioPorDefecto);
        inicio = kInicioPorDefecto;
    }
    if (leido) {
        const nlohmann::json pedidoMinimo = RestWC::LeerJson(r.body);
        inicio = pedidoMinimo.is_object() ? RestWC::Texto(pedidoMinimo, "date_created") : std::string();
        if (inicio.empty())
            throw rtl::Exception("La respuesta de la tienda no contiene la fecha del pedido mínimo " + minimo);
    }

    const std::string direccion =
        RestWC::Direccion(a, "orders", credencialesEnDireccion, {{"after", inicio}}, !credencialesEnDireccion);
    std::lock_guard<std::mutex> lock(FDm.FMutexQueryPedidos);
    db::Query& query = FDm.QueryPedidos;
    bool primera = true;
    RestWC::RecorrerPaginas(FDm.IdHTTP, p, direccion, RestWC::TSinTotalPaginas::Error, [&](const nlohmann::json& pagina) {
        if (primera) FDm.GuardarFicheroDebug(pagina.dump(), 6);
        primera = false;
        pasada.Recorrer(
            pagina.size(),
            [&](size_t i, std::string& id) {
                id = RestWC::Texto(pagina[i], "id");
                // The link is looked up first, so an order already in the ERP is reported as
                // imported whatever its status is now.
                if (FDm.ExistePedido(query, id)) return TPasadaPedidos::TAdmision::YaImportado;
                if (pasada.ConEstado() && !FDm.EstadoPedidoImportableWC(query, RestWC::Texto(pagina[i], "status")))
                    return TPasadaPedidos::TAdmision::EstadoNoAceptado;
                return TPasadaPedidos::TAdmision::Admitido;
            },
            [&](size_t i, const std::string&, TPedidoImportado& creado) {
                TPedidoCliente pedido;
                // The admission has just found it not linked, in this
                // transaction.
                TJsonTransform::ImportarPedido(pagina[i], query, pedido, true);
                creado = {pedido.GetSerie().GetCodigo(), pedido.GetNumero()};
                return true;
            },
            4, parada);
        // A stop during a page also keeps the next page from being fetched.
        return !parada.load();
    });
    // Reached only when every page was read: a shop failure on any page
    // leaves "Pedido minimo" where it was.
    // A stopped pass has not seen every order: the minimum stays.
    if (!parada.load()) pasada.ActualizarMinimo();
}
