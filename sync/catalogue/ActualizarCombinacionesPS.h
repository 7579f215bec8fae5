#pragma once
// The PrestaShop combination export job: every unsynchronised combination
// of a linked web article is read back from the shop, refilled from its
// variant and sent; only a combination that the shop took gets its stock
// and its additional tariff and is marked synchronised.
#include <atomic>
#include <cstddef>

class TPedidosPendientes;
class TPrestaShopServerData;

class TActualizarCombinacionesPS {
public:
    // `ciclo`: the pending orders shared by the passes of one service cycle
    // (read once for all of them); without it the pass reads its own.
    explicit TActualizarCombinacionesPS(TPrestaShopServerData& dm, TPedidosPendientes* ciclo = nullptr) : FDm(dm), FCiclo(ciclo) {}

    void Ejecutar(const std::atomic<bool>& parada);

    static constexpr const char* kCategoria = "ActualizarCombinaciones";

private:
    TPrestaShopServerData& FDm;
    TPedidosPendientes* FCiclo;
};
