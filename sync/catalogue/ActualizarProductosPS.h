#pragma once
// The PrestaShop product export job: every linked web article whose link
// row is unsynchronised is read back from the shop, refilled from the
// article and sent, then its stock, its pictures and its additional tariff;
// only a product that the shop took is marked synchronised.
#include <atomic>
#include <cstddef>

class TPedidosPendientes;
class TPrestaShopServerData;

class TActualizarProductosPS {
public:
    // `ciclo`: the pending orders shared by the passes of one service cycle
    // (read once for all of them); without it the pass reads its own.
    explicit TActualizarProductosPS(TPrestaShopServerData& dm, TPedidosPendientes* ciclo = nullptr) : FDm(dm), FCiclo(ciclo) {}

    void Ejecutar(const std::atomic<bool>& parada);

    size_t Hechos() const { return FHechos; }
    size_t Fallidos() const { return FFallidos; }

    static constexpr const char* kCategoria = "ActualizarProductos";

private:
    TPrestaShopServerData& FDm;
    TPedidosPendientes* FCiclo;
    size_t FHechos = 0;
    size_t FFallidos = 0;
};
