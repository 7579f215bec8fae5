#pragma once
// What the WooCommerce import window tests share: the import window tests'
// fixture (comunimportacion::Importacion) over the order ground of the
// WooCommerce mapping tests (with the master data an order needs, the
// HTTPS stand-in shop), products in the shop and its requests.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/receivables/AnticipoVentaCobro.h"
#include "desktop/woocommerce/ControladorWooCommerceImportacion.h"
#include "tests/connectors/woocommerce/PedidosWC.h"
#include "tests/desktop/shop/ComunImportacion.h"

namespace comunimportacionwc {

using TVentanaImportacionWC = comunimportacion::TVentanaImportacion;

class ImportacionWC
    : public comunimportacion::Importacion<pedidoswc::PedidosWC, TControladorWooCommerceImportacion> {
protected:
    using C = TControladorWooCommerceImportacion;

    // The advances of paid orders go to the receivables, as in the service.
    void SetUp() override { TAnticipoVentaCobro::Instalar(); }
    void TearDown() override {
        ventana_.reset();
        TAnticipoVenta::InstalarFabrica(nullptr);
    }
    // The shop's settings are "[PrestaShop]" lines.
    void Terreno(const std::string& ajustes, const std::string& filas) override { Preparar(ajustes, filas); }
    testsupport::WooCommerceStandIn& Shop() { return *tienda_.shop; }

    // `n` products with ids desde, desde+1, ...
    void Productos(int desde, int n) {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (int i = 0; i < n; ++i)
            items.push_back({{"id", desde + i},
                             {"name", "Producto " + std::to_string(desde + i)},
                             {"regular_price", "12.456"},
                             {"weight", ""},
                             {"description", ""},
                             {"short_description", ""},
                             {"variations", nlohmann::ordered_json::array()}});
        Shop().SetCollection("products", items);
    }

    // The GET requests to a path of the shop's REST interface, in order.
    std::vector<net::HttpServer::Request> Peticiones(const std::string& ruta) {
        std::vector<net::HttpServer::Request> r;
        for (const auto& p : Shop().Requests())
            if (p.method == "GET" && p.path == "/wp-json/wc/v3/" + ruta) r.push_back(p);
        return r;
    }
};

}  // namespace comunimportacionwc
