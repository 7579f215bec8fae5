#pragma once
// The WooCommerce variation export job: every unsynchronised combination of
// a linked web article is sent as an update of its variation under the
// parent product; only a variation that the shop took is marked
// synchronised.
#include <atomic>

class TPrestaShopServerData;

class TActualizarVariacionesWC {
public:
    explicit TActualizarVariacionesWC(TPrestaShopServerData& dm) : FDm(dm) {}

    void Ejecutar(const std::atomic<bool>& parada);

    static constexpr const char* kCategoria = "ActualizarCombinaciones";

private:
    TPrestaShopServerData& FDm;
};
