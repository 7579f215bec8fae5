#pragma once
// The WooCommerce product export job: every linked web article whose link
// row is unsynchronised is sent as an update of its product; only a
// product that the shop took is marked synchronised.
#include <atomic>
#include <cstddef>

class TPedidosPendientes;
class TPrestaShopServerData;

class TActualizarProductosWC {
public:
    // `ciclo`: the pending orders shared by the passes of one service cycle
    // (read once for all of them); without it the pass reads its own.
    explicit TActualizarProductosWC(TPrestaShopServerData& dm, TPedidosPendientes* ciclo = nullptr) : FDm(dm), FCiclo(ciclo) {}

    void Ejecutar(const std::atomic<bool>& parada);

    static constexpr const char* kCategoria = "ActualizarProductos";

private:
    TPrestaShopServerData& FDm;
    TPedidosPendientes* FCiclo;
};
