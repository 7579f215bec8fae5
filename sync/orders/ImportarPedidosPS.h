#pragma once
// The PrestaShop pending-order job: every shop order from "Pedido minimo"
// on that is not yet in the ERP, in an accepted state and old enough is
// imported, each in its own transaction.
#include <atomic>
#include <functional>

#include "platform/rtl/DateTime.h"

class TPrestaShopServerData;

class TImportarPedidosPS {
public:
    explicit TImportarPedidosPS(TPrestaShopServerData& dm, std::function<rtl::TDateTime()> ahora = {})
        : FDm(dm), FAhora(std::move(ahora)) {}

    // Raises when the list cannot be fetched or read; single orders never end the pass.
    void Ejecutar(const std::atomic<bool>& parada);

private:
    TPrestaShopServerData& FDm;
    std::function<rtl::TDateTime()> FAhora;
};
