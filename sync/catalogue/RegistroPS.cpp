/*
 * Reads one PrestaShop record into an XML document and sends a refilled one back with PUT. Each
 * direction uses its own shared client under that client's mutex, held from preparation to reply.
 */
#include "sync/catalogue/RegistroPS.h"

#include <mutex>

#include "platform/rtl/Exception.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

std::string Url(const WebServicePS::TAjustes& ajustes, const std::string& ruta) {
    return WebServicePS::ConClave(WebServicePS::Direccion(ajustes, ruta), ajustes);
}

}  // namespace

void TRegistroPS::Leer(TPrestaShopServerData& dm, const WebServicePS::TAjustes& ajustes, const std::string& ruta,
                       const std::string& errorLectura, pugi::xml_document& doc) {
    // A copy read ahead spares the request, but only if its root element has content; otherwise
    // the record is requested from the shop.
    if (dm.FLecturasAdelantadas.Leer(ruta, doc) && doc.document_element().first_child()) return;
    net::HttpResponse leido;
    {
        std::lock_guard<std::mutex> lock(dm.FMutexIdHTTP);
        WebServicePS::TPeticion p = WebServicePS::Preparar(dm, dm.IdHTTP, WebServicePS::TUso::Lectura, ajustes);
        // The status is judged below instead, where a 404 must become the exact status line that
        // RegistrarFallo compares, and other failures the caller's text.
        p.fallaPorEstado = false;
        leido = WebServicePS::Enviar(dm.IdHTTP, p, net::Method::Get, Url(ajustes, ruta));
    }
    if (leido.status == 404) throw rtl::Exception(WebServicePS::LineaEstado(leido));
    if (leido.status != 200) throw rtl::Exception(errorLectura);
    WebServicePS::CargarXml(doc, leido.body);
}

net::HttpResponse TRegistroPS::Enviar(TPrestaShopServerData& dm, const WebServicePS::TAjustes& ajustes,
                                      const std::string& ruta, pugi::xml_node raiz) {
    // Statuses are not checked here, so the caller must look at the one returned.
    std::lock_guard<std::mutex> lock(dm.FMutexNetHTTPClient1);
    const WebServicePS::TPeticion p =
        WebServicePS::Preparar(dm, dm.NetHTTPClient1, WebServicePS::TUso::Escritura, ajustes);
    return WebServicePS::Enviar(dm.NetHTTPClient1, p, net::Method::Put, Url(ajustes, ruta),
                                WebServicePS::TextoXml(raiz));
}
