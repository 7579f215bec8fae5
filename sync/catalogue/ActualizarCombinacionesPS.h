#pragma once
// The PrestaShop combination export job: every unsynchronised combination
// of a linked web article is read back from the shop, refilled from its
// variant and sent; only a combination that the shop took gets its stock
// and its additional tariff and is marked synchronised.
#include <atomic>
#include <cstddef>

class TPrestaShopServerData;

class TActualizarCombinacionesPS {
public:
    explicit TActualizarCombinacionesPS(TPrestaShopServerData& dm) : FDm(dm) {}

    void Ejecutar(const std::atomic<bool>& parada);

    static constexpr const char* kCategoria = "ActualizarCombinaciones";

private:
    TPrestaShopServerData& FDm;
};
