/*
 * Reads ahead, in filtered list requests, the records that a page of orders will need, and keeps
 * each as the text of the document its own read would bring, keyed by request path.
 * AdelantarPedidos fills the page store and Leer answers from it; false tells the caller that the
 * path was not kept. FPagina is emptied for each page, while FPasada lasts until the next Abrir or
 * Cerrar. FMutex guards both stores and FAbierta, and nothing is kept or served while closed.
 * Requests run under the HTTP client's own mutex, without holding FMutex.
 */
#include "shopdata/LecturasAdelantadasPS.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/net/Url.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace {

// An id as the shop writes it; anything else is left to the order's own
// read, which reports it.
bool EsId(const std::string& texto) {
    // Digits alone also keep the characters that delimit a filter, such as | and ], out of the
    // addresses built from these ids.
    return !texto.empty() && texto.size() <= 10 && texto.find_first_not_of("0123456789") == std::string::npos;
}

// A missing or malformed field gives an empty text, which AdelantarPedidos leaves out of its sets.
std::string IdDe(pugi::xml_node registro, const std::string& campo) {
    const std::string texto = rtl::Trim(WebServicePS::Valor(registro, campo.c_str()));
    return EsId(texto) ? texto : std::string();
}

// One record, or a list of records, under a root with the list's attributes
// (the xlink namespace of its links), as the shop answers a read of its own.
std::string Documento(pugi::xml_node raizLista, const std::vector<pugi::xml_node>& registros, const char* lista) {
    // The nodes are copied into a new document and turned into text, so the result outlives the
    // answer they came from.
    pugi::xml_document doc;
    pugi::xml_node raiz = doc.append_child("prestashop");
    for (pugi::xml_attribute atributo : raizLista.attributes()) raiz.append_copy(atributo);
    // Without a list name the record hangs directly from the root. With one, the list element is
    // created even for no records, which makes a valid empty list.
    pugi::xml_node destino = lista ? raiz.append_child(lista) : raiz;
    for (pugi::xml_node r : registros) destino.append_copy(r);
    return WebServicePS::TextoXml(raiz);
}

// Reads `recurso` filtered by `campo` over the ids, kIdsPorLista to a
// request, and hands each list that answered to alResponder with the ids it
// covered, the answer's root and its records. A list that failed is left to
// its records' own reads, which report what fails.
template <typename F>
void LeerPorListas(TPrestaShopServerData& dm, const std::string& recurso, const std::string& campo,
                   const std::set<std::string>& ids, F&& alResponder) {
    const WebServicePS::TAjustes a = WebServicePS::LeerAjustes(dm);
    // The set is copied to a vector because the slices below need random access. No ids means no
    // request.
    const std::vector<std::string> todos(ids.begin(), ids.end());
    // If kIdsPorLista were 50, 120 ids would go out in three requests of 50, 50 and 20; std::min
    // keeps the last slice within the vector.
    for (std::size_t desde = 0; desde < todos.size(); desde += TLecturasAdelantadasPS::kIdsPorLista) {
        const std::vector<std::string> tramo(
            todos.begin() + static_cast<std::ptrdiff_t>(desde),
            todos.begin() + static_cast<std::ptrdiff_t>(std::min(todos.size(), desde + TLecturasAdelantadasPS::kIdsPorLista)));
        std::string filtro;
        // Ids 4, 7 and 9 become "4|7|9", which the web service reads as any of these values.
        for (const std::string& id : tramo) filtro += (filtro.empty() ? "" : "|") + id;
        const std::string url = WebServicePS::ConClave(
            WebServicePS::Direccion(a, recurso + "/?display=full&filter[" + campo + "]=[" + filtro + "]"), a,
            WebServicePS::TFormaClave::TrasId);
        try {
            net::HttpResponse r;
            {
                // Preparing and sending share the one client, so the lock covers both; it is
                // released before the answer is parsed.
                std::lock_guard<std::mutex> lock(dm.FMutexIdHTTP);
                const WebServicePS::TPeticion p =
                    WebServicePS::Preparar(dm, dm.IdHTTP, WebServicePS::TUso::Lectura, a);
                r = WebServicePS::Enviar(dm.IdHTTP, p, net::Method::Get, url);
            }
            pugi::xml_document doc;
            WebServicePS::CargarXml(doc, r.body);
            const pugi::xml_node raiz = doc.child("prestashop");
            const pugi::xml_node lista = raiz.child(recurso.c_str());
            if (!lista) continue;  // not a list: each record is read on its own
            std::vector<pugi::xml_node> registros;
            // Only elements count as records; text or comments between them are skipped.
            for (pugi::xml_node registro : lista.children())
                if (registro.type() == pugi::node_element) registros.push_back(registro);
            // The nodes are handles into doc, so alResponder must copy what it keeps before this
            // turn of the loop ends.
            alResponder(tramo, raiz, registros);
        } catch (const std::exception&) {
            // Nothing kept for this list: its records are read one by one
            // by the orders or products that need them, and any failure
            // there is reported with its element.
        }
    }
}

}  // namespace

// Both stores start empty, so nothing read in an earlier pass can answer for this one.
void TLecturasAdelantadasPS::Abrir() {
    std::lock_guard lock(FMutex);
    FAbierta = true;
    FPagina.clear();
    FPasada.clear();
}

void TLecturasAdelantadasPS::Cerrar() {
    std::lock_guard lock(FMutex);
    FAbierta = false;
    FPagina.clear();
    FPasada.clear();
}

bool TLecturasAdelantadasPS::Abierta() const {
    std::lock_guard lock(FMutex);
    return FAbierta;
}

bool TLecturasAdelantadasPS::Leer(const std::string& ruta, pugi::xml_document& doc) const {
    std::string texto;
    {
        std::lock_guard lock(FMutex);
        if (!FAbierta) return false;
        // The page store is asked first, so its entry wins when both stores hold the same path.
        auto it = FPagina.find(ruta);
        if (it == FPagina.end()) {
            it = FPasada.find(ruta);
            if (it == FPasada.end()) return false;
        }
        // The text is copied under the lock and parsed after it, so a long document does not hold
        // up other threads.
        texto = it->second;
    }
    WebServicePS::CargarXml(doc, texto);
    return true;
}

// Does nothing while closed, and a second document for the same path replaces the first.
void TLecturasAdelantadasPS::GuardarPasada(const std::string& ruta, const std::string& documento) {
    std::lock_guard lock(FMutex);
    if (FAbierta) FPasada[ruta] = documento;
}

void TLecturasAdelantadasPS::Guardar(const std::string& ruta, const std::string& documento) {
    std::lock_guard lock(FMutex);
    if (FAbierta) FPagina[ruta] = documento;
}

// The documents in FPasada stay, since they serve the whole pass.
void TLecturasAdelantadasPS::NuevaPagina() {
    std::lock_guard lock(FMutex);
    FPagina.clear();
}

void TLecturasAdelantadasPS::AdelantarRegistros(TPrestaShopServerData& dm, const std::string& recurso,
                                                const std::set<std::string>& ids) {
    if (!Abierta()) return;
    LeerPorListas(dm, recurso, "id", ids,
                  [&](const std::vector<std::string>&, pugi::xml_node raiz, const std::vector<pugi::xml_node>& registros) {
                      for (pugi::xml_node r : registros) {
                          const std::string id = IdDe(r, "id");
                          // Records that were not asked for are dropped. An id missing from the
                          // answer gets no entry, so Leer answers false for it and its own read
                          // goes ahead. Address 12 is kept as "addresses/12".
                          if (ids.count(id)) Guardar(recurso + "/" + id, Documento(raiz, {r}, nullptr));
                      }
                  });
}

void TLecturasAdelantadasPS::AdelantarListas(TPrestaShopServerData& dm, const std::string& recurso,
                                             const std::string& campo, const std::set<std::string>& ids,
                                             bool entreCorchetes) {
    if (!Abierta()) return;
    LeerPorListas(dm, recurso, campo, ids,
                  [&](const std::vector<std::string>& tramo, pugi::xml_node raiz,
                      const std::vector<pugi::xml_node>& registros) {
                      std::map<std::string, std::vector<pugi::xml_node>> grupos;
                      for (pugi::xml_node r : registros) grupos[IdDe(r, campo)].push_back(r);
                      // The loop goes over the ids asked for, not the groups found: an id without
                      // records is kept as an empty list, so its reader learns there are none
                      // without another request.
                      for (const std::string& id : tramo) {
                          // The key has to equal the path that the reader will ask for, character
                          // by character. For order 15 it ends in "=[15]" with brackets and in
                          // "=15" without them.
                          const std::string valor = entreCorchetes ? "[" + id + "]" : net::UrlEncode(id);
                          Guardar(recurso + "/?display=full&filter[" + campo + "]=" + valor,
                                  Documento(raiz, grupos[id], recurso.c_str()));
                      }
                  });
}

void TLecturasAdelantadasPS::AdelantarPedidos(TPrestaShopServerData& dm, const std::vector<pugi::xml_node>& pedidos,
                                              db::Query& query) {
    // The previous page is dropped before any early return, so its documents cannot answer for
    // this one.
    NuevaPagina();
    if (!Abierta()) return;
    std::set<std::string> direcciones, idsPedido, clientesNuevos;
    for (pugi::xml_node pedido : pedidos) {
        const std::string id = IdDe(pedido, "id");
        if (id.empty()) continue;
        idsPedido.insert(id);
        for (const char* campo : {"id_address_delivery", "id_address_invoice"})
            if (const std::string d = IdDe(pedido, campo); !d.empty()) direcciones.insert(d);
        const std::string cliente = IdDe(pedido, "id_customer");
        // Only customers that ExisteIdCliente does not find are read ahead; the set also joins
        // repeated customers into one id.
        if (!cliente.empty() && !dm.ExisteIdCliente(query, cliente)) clientesNuevos.insert(cliente);
    }
    if (idsPedido.empty()) return;

    AdelantarRegistros(dm, "addresses", direcciones);
    AdelantarListas(dm, "customer_threads", "id_order", idsPedido);
    // The messages the threads name.
    std::set<std::string> mensajes;
    // Messages can only be asked for once the threads are kept, because their ids come from there.
    // The path repeats the unbracketed key of AdelantarListas; an order whose list failed is
    // skipped.
    for (const std::string& id : idsPedido) {
        pugi::xml_document hilos;
        if (!Leer("customer_threads/?display=full&filter[id_order]=" + net::UrlEncode(id), hilos)) continue;
        for (pugi::xml_node hilo : hilos.child("prestashop").child("customer_threads").children())
            for (pugi::xml_node m : hilo.child("associations").child("customer_messages").children())
                if (const std::string idm = IdDe(m, "id"); !idm.empty()) mensajes.insert(idm);
    }
    AdelantarRegistros(dm, "customer_messages", mensajes);
    AdelantarRegistros(dm, "customers", clientesNuevos);
    // These lists share the resource with the single addresses above but not the keys: one holds a
    // filter, the other an id.
    AdelantarListas(dm, "addresses", "id_customer", clientesNuevos);
}
