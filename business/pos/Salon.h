#pragma once
// A room of the restaurant (SALON): its key, name and picture, and the
// places laid out in it. A place refers to its room without owning it; the
// room lists its places without owning them.
#include <cstdint>
#include <string>
#include <vector>

class TLocalizador;

class TSalon {
public:
    int32_t Codigo = 0;               // SALON_
    std::string Nombre;               // NOMBRE
    int32_t CodImagen = 0;            // CODIMAGEN_
    std::vector<TLocalizador*> Localizadores;  // not owned

    // Whether one of the room's places has exactly that code.
    bool TieneLocalizador(const std::string& codigo) const;
};
