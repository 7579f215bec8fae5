#pragma once
// A customer's loyalty card. So far only its card type, which it creates
// and owns, and which the documents' loyalty points read.
#include <memory>

#include "business/TipoTarjetaFidelizacion.h"

class TTarjetaFidelizacion {
public:
    TTarjetaFidelizacion() : FTipoTarjeta(std::make_unique<TTipoTarjetaFidelizacion>()) {}
    virtual ~TTarjetaFidelizacion() = default;
    TTarjetaFidelizacion(const TTarjetaFidelizacion&) = delete;
    TTarjetaFidelizacion& operator=(const TTarjetaFidelizacion&) = delete;

    TTipoTarjetaFidelizacion& GetTipoTarjeta() { return *FTipoTarjeta; }
    const TTipoTarjetaFidelizacion& GetTipoTarjeta() const { return *FTipoTarjeta; }

private:
    std::unique_ptr<TTipoTarjetaFidelizacion> FTipoTarjeta;
};
