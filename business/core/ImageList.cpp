/*
 * Keeps pictures of one common size and paints them with alpha blending. Pictures are fitted to
 * that size on entry, so Draw can walk FAncho by FAlto pixels without checking the source. Pixels
 * are 32-bit values with red in the top byte and alpha in the lowest.
 */
#include "business/core/ImageList.h"

#include <algorithm>

TImageList::TImageList(int ancho, int alto, int profundidadColor)
    : FAncho(ancho), FAlto(alto), FProfundidad(profundidadColor) {}

// Nothing is scaled: the top-left corner stays in place, and what exceeds the size on the right or
// at the bottom is cut.
rtl::Picture TImageList::AjustarTamano(const rtl::Picture& imagen) const {
    if (imagen.Width() == FAncho && imagen.Height() == FAlto) return imagen;
    rtl::Picture ajustada(FAncho, FAlto);
    for (int y = 0; y < std::min(FAlto, imagen.Height()); ++y)
        for (int x = 0; x < std::min(FAncho, imagen.Width()); ++x) ajustada.SetPixel(x, y, imagen.PixelAt(x, y));
    return ajustada;
}

void TImageList::Add(const rtl::Picture& imagen) { FImagenes.push_back(AjustarTamano(imagen)); }

void TImageList::AddMasked(const rtl::Picture& imagen, uint32_t colorMascara) {
    rtl::Picture enmascarada = AjustarTamano(imagen);
    for (int y = 0; y < FAlto; ++y)
        for (int x = 0; x < FAncho; ++x) {
            // Dropping the alpha byte leaves 0xRRGGBB, the form of the mask colour, so the
            // picture's former alpha plays no part in the comparison.
            const uint32_t rgb = enmascarada.PixelAt(x, y) >> 8;
            enmascarada.SetPixel(x, y, (rgb << 8) | (rgb == (colorMascara & 0xFFFFFF) ? 0x00 : 0xFF));
        }
    FImagenes.push_back(std::move(enmascarada));
}

void TImageList::Draw(int indice, rtl::Picture& destino, int x, int y) const {
    // An index outside the list raises std::out_of_range here, before the destination is changed;
    // a negative one turns into a huge unsigned value and fails the same way.
    const rtl::Picture& origen = Get(indice);
    if (destino.Width() < x + FAncho || destino.Height() < y + FAlto) {
        // Each side takes the larger of the old and the needed length, so growing in one direction
        // does not cut the other.
        rtl::Picture mayor(std::max(destino.Width(), x + FAncho), std::max(destino.Height(), y + FAlto));
        for (int j = 0; j < destino.Height(); ++j)
            for (int i = 0; i < destino.Width(); ++i) mayor.SetPixel(i, j, destino.PixelAt(i, j));
        destino = std::move(mayor);
    }
    for (int j = 0; j < FAlto; ++j)
        for (int i = 0; i < FAncho; ++i) {
            const uint32_t s = origen.PixelAt(i, j);
            const uint32_t d = destino.PixelAt(x + i, y + j);
            const uint32_t a = s & 0xFF;
            uint32_t r = 0;
            for (int desplazamiento = 24; desplazamiento >= 8; desplazamiento -= 8) {
                const uint32_t cs = (s >> desplazamiento) & 0xFF;
                const uint32_t cd = (d >> desplazamiento) & 0xFF;
                // Adding 127 before dividing by 255 rounds to the nearest value. With source 200,
                // destination 100 and alpha 128: (25600 + 12700 + 127) / 255 = 150. Alpha 255
                // gives exactly the source and alpha 0 exactly the destination.
                r |= ((cs * a + cd * (255 - a) + 127) / 255) << desplazamiento;
            }
            const uint32_t ad = d & 0xFF;
            // The second term is at most 255 - a, so the sum stays within the low byte and cannot
            // carry into blue. Alpha 128 over an opaque pixel gives 128 + 127 = 255.
            r |= a + (ad * (255 - a) + 127) / 255;
            destino.SetPixel(x + i, y + j, r);
        }
}
