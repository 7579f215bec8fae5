#pragma once
// A font as the point-of-sale buttons and the kitchen displays store it:
// name, colour (the 32-bit colour value, low byte red, then green, then
// blue; system colours keep their own values), size in points and the four
// styles.
#include <cstdint>
#include <string>

struct TFuente {
    std::string Nombre;
    int32_t Color = 0;
    int32_t Tamano = 0;
    bool Negrita = false;
    bool Cursiva = false;
    bool Subrayada = false;
    bool Tachada = false;

    void SinEstilo() { Negrita = Cursiva = Subrayada = Tachada = false; }
    bool operator==(const TFuente&) const = default;
};
