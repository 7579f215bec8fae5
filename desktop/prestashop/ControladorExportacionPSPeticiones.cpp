// The export window's requests to the shop: its own writing client set up
// as the data module's (the key with the first request, to the shop's own
// origin only), the key in the address as "Url webservice" asks, a debug
// copy of every document before it leaves, and the link rows written from
// the shop's answers.
#include "desktop/prestashop/ControladorExportacionPS.h"
#include "platform/rtl/Exception.h"
#include "shopdata/PrestaShopServerData.h"

WebServicePS::TAjustes TControladorExportacionPS::Ajustes() {
    // Address and key as the window read them when it was made; the key
    // mode and the rest at each operation.
    WebServicePS::TAjustes a = WebServicePS::LeerAjustes(FDm);
    a.url = FUrlPrestaShop;
    a.clave = FApiKey;
    return a;
}

std::string TControladorExportacionPS::Url(const WebServicePS::TAjustes& a, const std::string& ruta,
                                           WebServicePS::TFormaClave forma) const {
    return WebServicePS::ConClave(WebServicePS::Direccion(a, ruta), a, forma);
}

net::HttpResponse TControladorExportacionPS::Pedir(net::Method metodo, const std::string& url,
                                                   const std::string& cuerpo) {
    const WebServicePS::TPeticion p =
        WebServicePS::Preparar(FDm, FCliente, WebServicePS::TUso::Escritura, Ajustes());
    return WebServicePS::Enviar(FCliente, p, metodo, url, cuerpo);
}

std::string TControladorExportacionPS::SinTabulador(std::string texto) {
    if (!texto.empty() && texto[0] == '\t') texto.erase(0, 1);
    return texto;
}

TControladorExportacionPS::TCreacion TControladorExportacionPS::Crear(const std::string& recurso,
                                                                      const char* elemento, int tipoDebug,
                                                                      pugi::xml_node raiz) {
    const WebServicePS::TAjustes a = Ajustes();
    const std::string cuerpo = WebServicePS::TextoXml(raiz);
    FDm.GuardarFicheroDebug(cuerpo, tipoDebug);
    const net::HttpResponse r =
        Pedir(net::Method::Post, Url(a, recurso, WebServicePS::TFormaClave::TrasId), cuerpo);
    TCreacion c;
    c.status = r.status;
    c.texto = SinTabulador(r.body);
    if (r.status != 201 && r.status != 200) return c;
    pugi::xml_document doc;
    try {
        WebServicePS::CargarXml(doc, c.texto);
    } catch (const std::exception&) {
        return c;
    }
    c.id = doc.document_element().child(elemento).child("id").text().get();
    if (r.status == 201) {
        c.creado = true;
        return c;
    }
    // A 200 to a creation: the shop may have stored the record all the
    // same (a front server rewrites the status). Counting it a failure would
    // create it again at the next run, so the record it names is read back.
    if (c.id.empty() || c.id.find_first_not_of("0123456789") != std::string::npos) return c;
    pugi::xml_document leido;
    const net::HttpResponse l = Leer(recurso + "/" + c.id, leido);
    c.creado = l.status == 200 && leido.document_element().child(elemento).child("id").text().get() == c.id;
    return c;
}

net::HttpResponse TControladorExportacionPS::Leer(const std::string& ruta, pugi::xml_document& doc) {
    const net::HttpResponse r = Pedir(net::Method::Get, Url(Ajustes(), ruta));
    if (r.status == 200) WebServicePS::CargarXml(doc, r.body);
    return r;
}

net::HttpResponse TControladorExportacionPS::Escribir(const std::string& ruta, int tipoDebug, pugi::xml_node raiz) {
    const std::string cuerpo = WebServicePS::TextoXml(raiz);
    FDm.GuardarFicheroDebug(cuerpo, tipoDebug);
    return Pedir(net::Method::Put, Url(Ajustes(), ruta), cuerpo);
}

