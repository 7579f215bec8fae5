#include "bench/ServidorTiendas.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/connectors/woocommerce/PedidosWC.h"

namespace {

// Replaces the first occurrence of `de` in `texto`.
std::string Cambiar(std::string texto, const std::string& de, const std::string& a) {
    // Throws when the text is missing, because an unchanged copy would keep the template's number
    // and the seeded records would collide.
    const auto pos = texto.find(de);
    if (pos == std::string::npos) throw std::runtime_error("plantilla sin " + de);
    return texto.replace(pos, de.size(), a);
}

// Matching the whole element keeps a search for 2 from hitting 12 or 20, or the same number in
// another field.
std::string Id(const std::string& valor) { return "<id><![CDATA[" + valor + "]]></id>"; }

constexpr const char* kRaizPS = "<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">";

}  // namespace

TServidorTiendas::TServidorTiendas()
    : FPs(testsupport::PrestaShopStandIn::Options{}, Tls()),
      FWc(std::make_unique<testsupport::WooCommerceStandIn>(testsupport::WooCommerceStandIn::Options{}, Tls())),
      FRedPS(FPs.Server().Port()),
      FRedWC(FWc->Server().Port()) {}

net::HttpServer::Options TServidorTiendas::Tls() const {
    net::HttpServer::Options o;
    o.certFile = FPki.serverCert;
    o.keyFile = FPki.serverKey;
    return o;
}

namespace {

// The address with the relay's port in place of the server's.
std::string PorRelevo(std::string url, std::uint16_t servidor, std::uint16_t relevo) {
    // The colon ties the match to the port: with server port 40001 and relay port 40002, ":40001"
    // becomes ":40002". The host stays the same, so the certificate, which names no port, still
    // fits.
    return Cambiar(std::move(url), ":" + std::to_string(servidor), ":" + std::to_string(relevo));
}

}  // namespace

// Three fields parted by blanks: the PrestaShop address, the WooCommerce address and the CA
// certificate, which a client needs to verify both shops.
std::string TServidorTiendas::Presentacion() {
    return PorRelevo(FPs.ShopUrl(), FPs.Server().Port(), FRedPS.Puerto()) + " " +
           PorRelevo(FWc->SiteUrl(), FWc->Server().Port(), FRedWC.Puerto()) + " " + FPki.caCert;
}

// An unknown order comes back as a line starting with "error", while an exception thrown during
// seeding passes through to the caller. A number missing from the line reads as 0.
std::string TServidorTiendas::Orden(const std::string& linea) {
    std::istringstream in(linea);
    std::string orden;
    in >> orden;
    if (orden == "siembra") {
        int que = 0, n = 0;
        in >> que >> n;
        // The number on the line is the enumerator's value, so both ends must share the same
        // TSiembra.
        Sembrar(static_cast<TTiendasBanco::TSiembra>(que), n);
    } else if (orden == "latencia") {
        int ms = 0;
        in >> ms;
        // The servers delay each answer and the relays delay each new connection. At 50 ms, a new
        // connection waits 50 before it is made and 50 more at the server's first bytes, on top of
        // the servers' own delay.
        FPs.Server().SetLatency(std::chrono::milliseconds(ms));
        FWc->Server().SetLatency(std::chrono::milliseconds(ms));
        FRedPS.SetLatencia(std::chrono::milliseconds(ms));
        FRedWC.SetLatencia(std::chrono::milliseconds(ms));
    } else if (orden == "cero") {
        // Requests are cleared, but connection counts and relay waits keep running, so their
        // present values are stored as the base for Cuenta.
        FPs.ClearRequests();
        FWc->ClearRequests();
        FBasePS = FPs.Server().Connections();
        FBaseWC = FWc->Server().Connections();
        FEsperaBasePS = FRedPS.EsperaMs();
        FEsperaBaseWC = FRedWC.EsperaMs();
    } else if (orden == "cuenta-ps") {
        return Cuenta(FPs.Server(), FBasePS, FRedPS, FEsperaBasePS);
    } else if (orden == "cuenta-wc") {
        return Cuenta(FWc->Server(), FBaseWC, FRedWC, FEsperaBaseWC);
    } else if (orden == "desglose-ps") {
        return Desglose(FPs.Server());
    } else if (orden == "desglose-wc") {
        return Desglose(FWc->Server());
    } else {
        return "error orden desconocida: " + orden;
    }
    return "ok";
}

std::string TServidorTiendas::Cuenta(testsupport::StandInServer& s, const net::HttpServer::ConnectionCounts& base,
                                     const TRetardoRed& red, std::uint64_t esperaBase) {
    // The figures go out by position: requests, connections accepted, TLS handshakes, handshakes
    // resumed, requests without credentials, and milliseconds waited in the relay. With 10
    // connections accepted at the base and 14 now, the second figure is 4.
    const auto c = s.Connections();
    // Both shops answer 401 to a request without credentials (Basic, or
    // the key in the query).
    std::uint64_t sinCredenciales = 0;
    // Any one of the three marks counts as credentials; whether they are right is not looked at.
    for (const auto& r : s.Requests())
        if (!r.headers.Has("Authorization") && !r.HasQuery("ws_key") && !r.HasQuery("consumer_key")) ++sinCredenciales;
    return std::to_string(s.RequestCount()) + " " + std::to_string(c.accepted - base.accepted) + " " +
           std::to_string(c.tlsHandshakes - base.tlsHandshakes) + " " +
           std::to_string(c.tlsResumed - base.tlsResumed) + " " + std::to_string(sinCredenciales) + " " +
           std::to_string(red.EsperaMs() - esperaBase);
}

// "GET products 300, PUT products 600, ...": the requests by method and
// resource (the path after the interface's root, without ids), most first.
std::string TServidorTiendas::Desglose(const testsupport::StandInServer& s) {
    std::map<std::string, int> cuentas;
    for (const auto& r : s.Requests()) {
        std::string ruta = r.path;
        for (const char* raiz : {"/api/", "/wp-json/wc/v3/", "/wp-json/wp/v2/"})
            if (const auto pos = ruta.find(raiz); pos != std::string::npos) ruta = ruta.substr(pos + std::strlen(raiz));
        std::string recurso;
        std::istringstream partes(ruta);
        // Purely numeric parts are ids and are dropped, so "products/7/variations/9" becomes
        // "products/variations" and requests for different records add up under one key.
        for (std::string parte; std::getline(partes, parte, '/');)
            if (!parte.empty() && parte.find_first_not_of("0123456789") != std::string::npos)
                recurso += (recurso.empty() ? "" : "/") + parte;
        ++cuentas[r.method + " " + recurso];
    }
    std::vector<std::pair<int, std::string>> orden;
    // Counts are negated so that an ascending sort puts the largest first and leaves ties in
    // alphabetical order: 600 is held as -600 and printed as 600 again.
    for (const auto& [clave, n] : cuentas) orden.emplace_back(-n, clave);
    std::sort(orden.begin(), orden.end());
    std::string texto;
    for (const auto& [n, clave] : orden) texto += (texto.empty() ? "" : ", ") + clave + " " + std::to_string(-n);
    // The dash keeps the answer from being an empty line when there were no requests.
    return texto.empty() ? "-" : texto;
}

void TServidorTiendas::Sembrar(TTiendasBanco::TSiembra que, int n) {
    switch (que) {
        case TTiendasBanco::TSiembra::PedidosPS: return PedidosPS(n, false);
        case TTiendasBanco::TSiembra::PedidosPSNuevos: return PedidosPS(n, true);
        case TTiendasBanco::TSiembra::PedidosWC: return PedidosWC(n);
        case TTiendasBanco::TSiembra::ProductosPS: return ProductosPS(n);
        case TTiendasBanco::TSiembra::ProductosWC: return ProductosWC(n);
    }
}

// Orders 1 to n, each the order tests' own order, dated long ago. With
// clientesNuevos each order k comes from a customer of its own (10000 + k,
// a copy of the fixtures' customer 2 with another e-mail), delivered to
// and invoiced at its own address (10000 + k, a copy of address 5).
void TServidorTiendas::PedidosPS(int n, bool clientesNuevos) {
    // Only the orders are emptied; the customers and addresses stay, as the copies below are made
    // from them.
    FPs.Clear("orders");
    const std::string cliente = *FPs.Record("customers", 2);
    const std::string direccion = *FPs.Record("addresses", 5);
    // Sent in batches of 200 to bound the size of each document: 450 orders go as 1 to 200, 201 to
    // 400 and 401 to 450.
    for (int desde = 1; desde <= n; desde += 200) {
        std::string xml = std::string(kRaizPS) + "<orders>";
        std::string clientes = std::string(kRaizPS) + "<customers>";
        std::string direcciones = std::string(kRaizPS) + "<addresses>";
        for (int id = desde; id < desde + 200 && id <= n; ++id) {
            std::map<std::string, std::string> campos;
            if (clientesNuevos) {
                // One number serves as both customer and address: order 7 gets customer 10007 and
                // address 10007.
                const std::string propio = std::to_string(10000 + id);
                campos = {{"id_customer", propio}, {"id_address_delivery", propio}, {"id_address_invoice", propio}};
                std::string c = Cambiar(cliente, Id("2"), Id(propio));
                const auto arroba = c.find('@');
                // The number goes in just before the at sign, so order 7's customer gets ".10007"
                // at the end of the mailbox name and no two copies share an e-mail.
                if (arroba != std::string::npos) c.insert(arroba, "." + propio);
                clientes += c;
                // The owner is matched together with its closing tag, so another field of the
                // address that holds a 2 is left alone.
                direcciones += Cambiar(Cambiar(direccion, Id("5"), Id(propio)), "<![CDATA[2]]></id_customer>",
                                       "<![CDATA[" + propio + "]]></id_customer>");
            }
            const std::string p = pedidoprueba::Pedido(std::to_string(id), campos);
            // Pedido returns a whole document; only its order element is cut out, to be joined
            // with the others under one root.
            const auto inicio = p.find("<order>");
            xml += p.substr(inicio, p.rfind("</prestashop>") - inicio);
        }
        FPs.Seed(xml + "</orders></prestashop>");
        // Without new customers these two lists hold no records, so they are not sent.
        if (clientesNuevos) {
            FPs.Seed(clientes + "</customers></prestashop>");
            FPs.Seed(direcciones + "</addresses></prestashop>");
        }
    }
}

// Order 1000 ("Pedido minimo") and the n orders after it, a second apart.
void TServidorTiendas::PedidosWC(int n) {
    nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
    // Counts from 0, so n + 1 orders are made: n = 3 gives 1000 to 1003.
    for (int k = 0; k <= n; ++k) {
        nlohmann::ordered_json p = pedidoswc::Pedido(1000 + k, 0);
        char fecha[32];
        // Starts at 08:00:00 and adds k seconds: k = 3700 gives 09:01:40. The hour stays below 24
        // up to k = 57599.
        std::snprintf(fecha, sizeof fecha, "2024-03-01T%02d:%02d:%02d", 8 + k / 3600, k / 60 % 60, k % 60);
        p["date_created"] = fecha;
        pedidos.push_back(std::move(p));
    }
    FWc->SetCollection("orders", pedidos);
}

// Simple products 1001 to 1000 + n, copies of the fixtures' product 8, each
// with a stock record of its own (100000 + its number); no order.
void TServidorTiendas::ProductosPS(int n) {
    FPs.Clear("orders");
    const std::string producto = *FPs.Record("products", 8);
    const std::string stock = *FPs.Record("stock_availables", 24);
    // Batches of 500, so 1200 products go in three rounds, each with its products and their stock
    // records.
    for (int desde = 1; desde <= n; desde += 500) {
        std::string productos = std::string(kRaizPS) + "<products>";
        std::string stocks = std::string(kRaizPS) + "<stock_availables>";
        for (int i = desde; i < desde + 500 && i <= n; ++i) {
            const std::string id = std::to_string(1000 + i), idStock = std::to_string(100000 + i);
            // Two replacements: the product's own number, then its reference to the stock record.
            // Product 1 becomes 1001 and points at stock 100001.
            productos += Cambiar(Cambiar(producto, Id("8"), Id(id)), Id("24"), Id(idStock));
            // The stock record must point back at the same product, or the two copies would
            // disagree.
            stocks += Cambiar(Cambiar(stock, Id("24"), Id(idStock)), "<![CDATA[8]]></id_product>",
                              "<![CDATA[" + id + "]]></id_product>");
        }
        FPs.Seed(productos + "</products></prestashop>");
        FPs.Seed(stocks + "</stock_availables></prestashop>");
    }
}

// Simple products 2001 to 2000 + n, copies of the fixtures' product 1210;
// no order.
void TServidorTiendas::ProductosWC(int n) {
    const nlohmann::ordered_json plantilla = *FWc->Item("products", 1210);
    nlohmann::ordered_json productos = nlohmann::ordered_json::array();
    for (int i = 1; i <= n; ++i) {
        nlohmann::ordered_json p = plantilla;
        p["id"] = 2000 + i;
        // Each copy needs its own SKU as well as its own id, since the template's would be
        // repeated: the third product is 2003 with "BANCO-3".
        p["sku"] = "BANCO-" + std::to_string(i);
        productos.push_back(std::move(p));
    }
    FWc->SetCollection("products", productos);
    FWc->SetCollection("orders", nlohmann::ordered_json::array());
}
