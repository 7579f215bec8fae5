#include "sync/orders/ImportarPedidosPS.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "business/sales/PedidoCliente.h"
#include "connectors/prestashop/XmlTransform.h"
#include "platform/rtl/Number.h"
#include "sync/orders/PasadaPedidos.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

void TImportarPedidosPS::Ejecutar(const std::atomic<bool>& parada) {
    TPasadaPedidos::Registrado(FDm, [&] { Pasada(parada); });
}

void TImportarPedidosPS::Pasada(const std::atomic<bool>& parada) {
    const rtl::TDateTime ahora = FAhora ? FAhora() : rtl::Now();
    TPasadaPedidos pasada(FDm);
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(FDm);
    // Look-ups read ahead for a page are kept only while the pass runs.
    TLecturasAdelantadasPS::TPasada lecturas(FDm.FLecturasAdelantadas);
    // The orders are read a page at a time, in the order of their ids, and
    // each page is imported before the next is read: memory stays the same
    // however many orders wait. An order the shop takes in the meantime has
    // a higher id and comes on a later page.
    for (std::size_t desde = 0;; desde += kPedidosPorPagina) {
        const std::string direccion = WebServicePS::ConClave(
            WebServicePS::Direccion(a, "orders/?display=full&filter[id]=[" + std::to_string(pasada.PedidoMinimo()) +
                                           ",50000000]&sort=[id_ASC]&limit=" + std::to_string(desde) + "," +
                                           std::to_string(kPedidosPorPagina)),
            a);
        net::HttpResponse r;
        {
            std::lock_guard<std::mutex> lock(FDm.FMutexIdHTTP);
            const WebServicePS::TPeticion p =
                WebServicePS::Preparar(FDm, FDm.IdHTTP, WebServicePS::TUso::Lectura, a);
            r = WebServicePS::Enviar(FDm.IdHTTP, p, net::Method::Get, direccion);
        }
        if (desde == 0) FDm.GuardarFicheroDebug(r.body, 6);
        pugi::xml_document doc;
        WebServicePS::CargarXml(doc, r.body);
        // A page that is not the shop's orders list (a maintenance page
        // answered with 200) is a failure, never an empty list.
        WebServicePS::ComprobarRegistro(doc, "orders/");
        std::vector<pugi::xml_node> pedidos;
        for (pugi::xml_node pedido : doc.document_element().child("orders").children())
            if (pedido.type() == pugi::node_element) pedidos.push_back(pedido);
        r = {};

        std::lock_guard<std::mutex> lock(FDm.FMutexQueryPedidos);
        db::Query& query = FDm.QueryPedidos;
        // What the page's new orders will ask for, read by lists.
        std::vector<std::string> ids;
        for (pugi::xml_node pedido : pedidos) ids.push_back(WebServicePS::Valor(pedido, "id"));
        const std::vector<std::string> importados = FDm.PedidosImportados(query, ids);
        const std::set<std::string> yaImportados(importados.begin(), importados.end());
        std::vector<pugi::xml_node> nuevos;
        for (size_t i = 0; i < pedidos.size(); ++i)
            if (!yaImportados.count(ids[i])) nuevos.push_back(pedidos[i]);
        FDm.FLecturasAdelantadas.AdelantarPedidos(FDm, nuevos, query);
        pasada.Recorrer(
            pedidos.size(),
            [&](size_t i, std::string& id) {
                id = WebServicePS::Valor(pedidos[i], "id");
                if (FDm.ExistePedido(query, id)) return TPasadaPedidos::TAdmision::YaImportado;
                if (pasada.ConEstado() &&
                    !FDm.EstadoPedidoImportable(query,
                                                rtl::StrToInt(WebServicePS::Valor(pedidos[i], "current_state"))))
                    return TPasadaPedidos::TAdmision::EstadoNoAceptado;
                return TPasadaPedidos::TAdmision::Admitido;
            },
            [&](size_t i, const std::string& id, TPedidoImportado& creado) {
                const int minutos = FDm.Ini()->ReadInteger("PrestaShop", "MinutosPedido", 2);
                const rtl::TDateTime alta = rtl::StrToDateTime(WebServicePS::Valor(pedidos[i], "date_add"));
                if (TPasadaPedidos::MinutosDesde(alta, ahora) < minutos) {
                    FDm.EscribirLog(1, false, "Sistema", "-",
                                    "El Pedido " + id + " no se importa, debe de llevar al menos " +
                                        std::to_string(minutos) + " minutos guardado en la tienda online.");
                    return false;
                }
                TPedidoCliente pedido;
                // The admission has just found it not linked, in this
                // transaction.
                TXmlTransform::ImportarPedido(pedidos[i], query, pedido, true);
                creado = {pedido.GetSerie().GetCodigo(), pedido.GetNumero()};
                return true;
            },
            2, parada);
        if (parada.load() || pedidos.size() < kPedidosPorPagina) break;
    }
    // Reached only when every page was read: a shop failure on any page
    // leaves "Pedido minimo" where it was. A stopped pass has not seen every
    // order: the minimum stays.
    if (!parada.load()) pasada.ActualizarMinimo();
}
