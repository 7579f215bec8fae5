#pragma once
// The PrestaShop pending-order job: every shop order from "Pedido minimo"
// on that is not yet in the ERP, in an accepted state and old enough is
// imported, each in its own transaction. The shop's list is read a page
// at a time (kPedidosPorPagina orders, in the order of their ids) and each
// page is imported before the next one is read.
#include <atomic>
#include <cstddef>
#include <functional>

#include "platform/rtl/DateTime.h"

class TPrestaShopServerData;

class TImportarPedidosPS {
public:
    explicit TImportarPedidosPS(TPrestaShopServerData& dm, std::function<rtl::TDateTime()> ahora = {})
        : FDm(dm), FAhora(std::move(ahora)) {}

    static constexpr std::size_t kPedidosPorPagina = 100;

    // Raises when a page of the list cannot be fetched or read (the pages
    // before it stay imported), after logging it at level 0; single orders
    // never end the pass.
    void Ejecutar(const std::atomic<bool>& parada);

private:
    void Pasada(const std::atomic<bool>& parada);

    TPrestaShopServerData& FDm;
    std::function<rtl::TDateTime()> FAhora;
};
