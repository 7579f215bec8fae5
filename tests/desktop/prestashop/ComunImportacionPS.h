#pragma once
// What the PrestaShop import window tests share: the import window tests'
// fixture (comunimportacion::Importacion) over the order ground of the
// mapping tests, and orders in the stand-in shop.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/prestashop/ControladorPrestaShopImportacion.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/desktop/shop/ComunImportacion.h"

namespace comunimportacionps {

using comunimportacion::TVentanaImportacion;

class ImportacionPS
    : public comunimportacion::Importacion<pedidoprueba::PedidoPrueba, TControladorPrestaShopImportacion> {
protected:
    void TearDown() override {
        ventana_.reset();
        pedidoprueba::PedidoPrueba::TearDown();
    }
    void Terreno(const std::string& ajustes, const std::string& filas) override { PrepararPedido(ajustes, filas); }

    // Orders in the shop: id, state and the order's own changes.
    void Pedidos(const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& pedidos,
                 const std::string& estado = "2") {
        shop_.Clear("orders");
        std::string xml = "<prestashop><orders>";
        for (const auto& [id, cambios] : pedidos) {
            auto c = cambios;
            const std::string e = c.contains("current_state") ? c["current_state"] : estado;
            c.erase("current_state");
            std::string p = pedidoprueba::Pedido(id, c);
            p = p.substr(p.find("<order>"));
            p = p.substr(0, p.rfind("</prestashop>"));
            p.replace(0, 7, "<order><current_state>" + e + "</current_state>");
            xml += p;
        }
        shop_.Seed(xml + "</orders></prestashop>");
    }
};

}  // namespace comunimportacionps
