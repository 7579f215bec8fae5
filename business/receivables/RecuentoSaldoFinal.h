#pragma once
// A count of coins and notes: how many of each of the fifteen denominations
// (0.01 to 500), stored in the columns CANT001C ... CANT500E. Shifts hold two
// closing counts and every cash movement one.
#include <array>
#include <cstddef>
#include <cstdint>

class TRecuentoSaldoFinal {
public:
    static constexpr int NDenominaciones = 15;
    // The columns, in denomination order.
    static const std::array<const char*, NDenominaciones>& Columnas();
    // The face value of each denomination, in the same order.
    static const std::array<double, NDenominaciones>& Valores();

    TRecuentoSaldoFinal() = default;
    ~TRecuentoSaldoFinal() = default;

    // Every count, the amount and the value after them back to 0.
    void Limpiar();

    void SetCant001C(int32_t v) { FCantidades[0] = v; }
    void SetCant002C(int32_t v) { FCantidades[1] = v; }
    void SetCant005C(int32_t v) { FCantidades[2] = v; }
    void SetCant010C(int32_t v) { FCantidades[3] = v; }
    void SetCant020C(int32_t v) { FCantidades[4] = v; }
    void SetCant050C(int32_t v) { FCantidades[5] = v; }
    void SetCant001E(int32_t v) { FCantidades[6] = v; }
    void SetCant002E(int32_t v) { FCantidades[7] = v; }
    void SetCant005E(int32_t v) { FCantidades[8] = v; }
    void SetCant010E(int32_t v) { FCantidades[9] = v; }
    void SetCant020E(int32_t v) { FCantidades[10] = v; }
    void SetCant050E(int32_t v) { FCantidades[11] = v; }
    void SetCant100E(int32_t v) { FCantidades[12] = v; }
    void SetCant200E(int32_t v) { FCantidades[13] = v; }
    void SetCant500E(int32_t v) { FCantidades[14] = v; }

    // The count at a denomination index (0 = 0.01 ... 14 = 500).
    int32_t GetCantidad(int indice) const { return FCantidades.at(static_cast<size_t>(indice)); }
    void SetCantidad(int indice, int32_t v) { FCantidades.at(static_cast<size_t>(indice)) = v; }
    double GetImporte() const { return FImporte; }
    int32_t GetValor() const { return FValor; }

private:
    std::array<int32_t, NDenominaciones> FCantidades{};
    double FImporte = 0;  // not set by this layer
    int32_t FValor = 0;   // not set by this layer
};
