#pragma once
// The programme data that the update server returns for a programme code,
// and the updates it offers (owned).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/update/Actualizacion.h"

class TPrograma {
public:
    explicit TPrograma(std::string codigo) : codigoPrograma(std::move(codigo)) {}

    int32_t numero = 0;
    std::string codigoPrograma;
    std::string nombre;
    std::string descripcion;
    std::vector<std::unique_ptr<TActualizacion>> actualizaciones;

    TActualizacion& Agregar(std::unique_ptr<TActualizacion> a) {
        a->programa = this;
        actualizaciones.push_back(std::move(a));
        return *actualizaciones.back();
    }
};
