#pragma once
// Records of the PrestaShop web service read ahead, by lists of ids, for the
// elements of one page of a job pass: each order's own look-ups (delivery
// and invoice addresses, messages, a customer new to the ERP and its
// addresses), each exported product's record and stock rows, are answered
// here instead of by a request each, and the countries are kept for the
// pass.
//
// Only a pass keeps anything (Abrir ... Cerrar); outside one every look-up
// reads the shop. A record the lists did not bring (a list request that
// failed, a record the shop no longer has) is read on its own as before, so
// a failure here costs requests, never an order. The records are as fresh
// as the page of orders they go with: read just before its orders are
// imported, dropped when the next page is read.
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "platform/db/Query.h"

class TPrestaShopServerData;

class TLecturasAdelantadasPS {
public:
    // Ids per list request: the address stays far below any server's limit.
    static constexpr std::size_t kIdsPorLista = 100;

    void Abrir();
    void Cerrar();
    bool Abierta() const;

    // Keeps read-ahead records for as long as it lives (one job pass).
    class TPasada {
    public:
        explicit TPasada(TLecturasAdelantadasPS& l) : FLecturas(l) { FLecturas.Abrir(); }
        ~TPasada() { FLecturas.Cerrar(); }
        TPasada(const TPasada&) = delete;
        TPasada& operator=(const TPasada&) = delete;

    private:
        TLecturasAdelantadasPS& FLecturas;
    };

    // The document a read of `ruta` (as NodosXml::Leer takes it: "addresses/5",
    // "customer_threads/?display=full&filter[id_order]=7") would have
    // answered, when it was read ahead.
    bool Leer(const std::string& ruta, pugi::xml_document& doc) const;
    // Kept for the pass (countries): only while a pass is open.
    void GuardarPasada(const std::string& ruta, const std::string& documento);

    // Drops the previous page's records and reads ahead, on the module's
    // reading client, what the orders `pedidos` (records of the order list)
    // will ask for. `query` answers which customers are new to the ERP.
    void AdelantarPedidos(TPrestaShopServerData& dm, const std::vector<pugi::xml_node>& pedidos, db::Query& query);

    // Drops the previous page's records.
    void NuevaPagina();
    // Reads ahead the records "<recurso>/<id>" of the ids.
    void AdelantarRegistros(TPrestaShopServerData& dm, const std::string& recurso, const std::set<std::string>& ids);
    // Reads ahead, for each id, the list "<recurso>/?display=full&filter[<campo>]=<id>"
    // ("=[<id>]" with entreCorchetes), none being an answer too.
    void AdelantarListas(TPrestaShopServerData& dm, const std::string& recurso, const std::string& campo,
                         const std::set<std::string>& ids, bool entreCorchetes = false);

private:
    void Guardar(const std::string& ruta, const std::string& documento);

    mutable std::mutex FMutex;
    bool FAbierta = false;
    std::unordered_map<std::string, std::string> FPagina;   // records of the page in hand
    std::unordered_map<std::string, std::string> FPasada;   // records kept for the pass
};
