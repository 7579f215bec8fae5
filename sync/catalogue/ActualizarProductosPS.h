#pragma once
// The PrestaShop product export job: every linked web article whose link
// row is unsynchronised is read back from the shop, refilled from the
// article and sent, then its stock, its pictures and its additional tariff;
// only a product that the shop took is marked synchronised.
#include <atomic>
#include <cstddef>

class TPrestaShopServerData;

class TActualizarProductosPS {
public:
    explicit TActualizarProductosPS(TPrestaShopServerData& dm) : FDm(dm) {}

    void Ejecutar(const std::atomic<bool>& parada);

    size_t Hechos() const { return FHechos; }
    size_t Fallidos() const { return FFallidos; }

    static constexpr const char* kCategoria = "ActualizarProductos";

private:
    TPrestaShopServerData& FDm;
    size_t FHechos = 0;
    size_t FFallidos = 0;
};
