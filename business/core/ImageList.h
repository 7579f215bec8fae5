#pragma once
// A list of same-sized pictures for the buttons and actions of a window:
// each picture is drawn with its own transparency.
#include <cstdint>
#include <vector>

#include "platform/rtl/Picture.h"

class TImageList {
public:
    // Width and height of every picture; the colour depth in bits is kept
    // for copies.
    TImageList(int ancho, int alto, int profundidadColor = 32);

    int Width() const { return FAncho; }
    int Height() const { return FAlto; }
    int ColorDepth() const { return FProfundidad; }
    int Count() const { return static_cast<int>(FImagenes.size()); }
    const rtl::Picture& Get(int indice) const { return FImagenes.at(static_cast<size_t>(indice)); }

    // Adds a picture as it is (cut or padded with transparency to the list's
    // size).
    void Add(const rtl::Picture& imagen);
    // Adds a picture in which every pixel of the mask colour (0xRRGGBB)
    // becomes transparent and every other one opaque.
    void AddMasked(const rtl::Picture& imagen, uint32_t colorMascara);
    void Clear() { FImagenes.clear(); }

    // Draws picture `indice` onto `destino` with its top-left corner at
    // (x, y), blending it by its alpha; `destino` grows to the list's size
    // when it is smaller.
    void Draw(int indice, rtl::Picture& destino, int x = 0, int y = 0) const;

private:
    rtl::Picture AjustarTamano(const rtl::Picture& imagen) const;

    int FAncho;
    int FAlto;
    int FProfundidad;
    std::vector<rtl::Picture> FImagenes;
};
