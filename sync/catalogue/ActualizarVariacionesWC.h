#pragma once
// The WooCommerce variation export job: every unsynchronised combination of
// a linked web article is sent as an update of its variation under the
// parent product; only a variation that the shop took is marked
// synchronised.
#include <atomic>

class TPedidosPendientes;
class TPrestaShopServerData;

class TActualizarVariacionesWC {
public:
    // `ciclo`: the pending orders shared by the passes of one service cycle
    // (read once for all of them); without it the pass reads its own.
    explicit TActualizarVariacionesWC(TPrestaShopServerData& dm, TPedidosPendientes* ciclo = nullptr) : FDm(dm), FCiclo(ciclo) {}

    void Ejecutar(const std::atomic<bool>& parada);

    static constexpr const char* kCategoria = "ActualizarCombinaciones";

private:
    TPrestaShopServerData& FDm;
    TPedidosPendientes* FCiclo;
};
