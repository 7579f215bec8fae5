#pragma once
// A loyalty-card type (FIDE_TIPO_TARJETA, integer key FIDE_TT_TIPO_). So far
// only its code, which its rules write next to their own columns.
#include <cstdint>

class TTipoTarjetaFidelizacion {
public:
    TTipoTarjetaFidelizacion() = default;
    virtual ~TTipoTarjetaFidelizacion() = default;

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    int32_t GetCodigo() const { return FCodigo; }

private:
    int32_t FCodigo = 0;  // FIDE_TT_TIPO_
};
