#pragma once
// The WooCommerce product export job: every linked web article whose link
// row is unsynchronised is sent as an update of its product; only a
// product that the shop took is marked synchronised.
#include <atomic>
#include <cstddef>

class TPrestaShopServerData;

class TActualizarProductosWC {
public:
    explicit TActualizarProductosWC(TPrestaShopServerData& dm) : FDm(dm) {}

    void Ejecutar(const std::atomic<bool>& parada);

    static constexpr const char* kCategoria = "ActualizarProductos";

private:
    TPrestaShopServerData& FDm;
};
