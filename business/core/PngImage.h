#pragma once
// A PNG picture as the picture functions see it: its pixels as RGBA (over
// rtl::Picture) together with the colour type it is stored with, and, for a
// palette picture, its palette and the palette index of each pixel. Samples
// are 8 bits.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "platform/rtl/Picture.h"

// The PNG colour types.
enum class TPngColorType : uint8_t { Grey = 0, RGB = 2, Palette = 3, GreyAlpha = 4, RGBAlpha = 6 };

class TPngImage {
public:
    using TEntradaPaleta = std::array<uint8_t, 4>;  // R, G, B, A

    TPngImage() = default;
    // A blank picture: every sample 0 (black; transparent where the type
    // has alpha; a palette picture gets one black entry).
    TPngImage(TPngColorType tipo, int ancho, int alto);

    int Width() const { return FImagen.Width(); }
    int Height() const { return FImagen.Height(); }
    TPngColorType ColorType() const { return FTipo; }
    bool HasAlpha() const { return FTipo == TPngColorType::RGBAlpha || FTipo == TPngColorType::GreyAlpha; }

    // The pixels as RGBA. A type without alpha keeps alpha 255; a grey type
    // keeps red, green and blue equal. Writers keep to that.
    const rtl::Picture& Imagen() const { return FImagen; }
    rtl::Picture& Imagen() { return FImagen; }

    // Palette pictures: the entries and the index of each pixel (row by
    // row). SetPalette recomputes the pixels from the indices.
    const std::vector<TEntradaPaleta>& Palette() const { return FPaleta; }
    void SetPalette(std::vector<TEntradaPaleta> paleta);
    const std::vector<uint8_t>& Indices() const { return FIndices; }
    // Sets the indices (Width × Height of them, each within the palette).
    void SetIndices(std::vector<uint8_t> indices);

    void Assign(const TPngImage& otra) { *this = otra; }

    // PNG through libpng, keeping the colour type of the file (a 16-bit
    // file is read as 8 bits). Throw rtl::Exception with libpng's message
    // for a damaged file or a failing stream; a failed load leaves the
    // picture as it was.
    void LoadFromStream(std::istream& entrada);
    void SaveToStream(std::ostream& salida) const;

private:
    void PintarDesdeIndices();

    rtl::Picture FImagen;
    TPngColorType FTipo = TPngColorType::RGBAlpha;
    std::vector<TEntradaPaleta> FPaleta;
    std::vector<uint8_t> FIndices;
};
