#pragma once
// The municipality of an address: its ERP code and its name. Customers,
// shipping addresses, suppliers, shipping methods and number series carry
// one, fill it from the columns of their own rows and copy it with
// themselves. It has no table of its own.
#include <cstdint>
#include <string>

class TMunicipio {
public:
    TMunicipio() = default;

    TMunicipio& Asignar(const TMunicipio& otro);
    // Code 0, empty name.
    void Limpiar();

    void SetCodigo(int32_t codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    int32_t GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }

private:
    int32_t FCodigo = 0;   // MUNICIPIO_
    std::string FNombre;   // MUNICIPIO in the owners' rows
};
