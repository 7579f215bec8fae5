#pragma once
// A WooCommerce order pass against the stand-in shop: order 1000
// ("Pedido minimo") and the given orders after it, a minute apart, imported
// by the job as the service runs it; each pass starts again from order 1000.
#include <atomic>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/receivables/AnticipoVentaCobro.h"
#include "sync/orders/ImportarPedidosWC.h"
#include "tests/connectors/woocommerce/PedidosWC.h"

namespace pedidoswc {

class PasadaWC : public PedidosWC {
protected:
    void SetUp() override { TAnticipoVentaCobro::Instalar(); }
    void TearDown() override { TAnticipoVenta::InstalarFabrica(nullptr); }

    void Pedidos(const std::vector<nlohmann::ordered_json>& nuevos) {
        nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
        nlohmann::ordered_json minimo = Pedido(1000, 0);
        minimo["date_created"] = "2024-03-01T08:00:00";
        pedidos.push_back(minimo);
        int minuto = 1;
        for (nlohmann::ordered_json p : nuevos) {
            char alta[32];
            std::snprintf(alta, sizeof alta, "2024-03-01T%02d:%02d:00", 8 + minuto / 60, minuto % 60);
            p["date_created"] = alta;
            ++minuto;
            pedidos.push_back(p);
        }
        tienda_.shop->SetCollection("orders", pedidos);
    }
    void Ejecutar() {
        std::atomic<bool> parada{false};
        TImportarPedidosWC(*dm_).Ejecutar(parada);
        Ajuste("PrestaShop", "Pedido minimo", "1000");
    }
};

}  // namespace pedidoswc
