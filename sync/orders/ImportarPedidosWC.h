#pragma once
// The WooCommerce pending-order job: every shop order created after the
// order "Pedido minimo", page after page, that is not yet in the ERP and in
// an accepted status is imported, each in its own transaction.
#include <atomic>

class TPrestaShopServerData;

class TImportarPedidosWC {
public:
    explicit TImportarPedidosWC(TPrestaShopServerData& dm) : FDm(dm) {}

    // Raises when the list or one of its pages cannot be fetched or read;
    // "Pedido minimo" is then left as it was. The failure is logged at
    // level 0 first.
    void Ejecutar(const std::atomic<bool>& parada);

    // Start of the list when the order "Pedido minimo" cannot be read.
    static constexpr const char* kInicioPorDefecto = "2021-01-01T00:00:00";

private:
    void Pasada(const std::atomic<bool>& parada);

    TPrestaShopServerData& FDm;
};
