/*
 * Greys, resizes, rotates and desaturates pictures byte by byte, with red, green, blue and alpha
 * at offsets 0 to 3 of each pixel. Resize and rotation read the source while filling a second
 * picture of the same colour type and assign it at the end, so no computed pixel is read back as
 * source. Desaturation needs no neighbours and works in place, or on the palette. The image list
 * functions use whole colours instead: 0xRRGGBB for a colour, and the same shifted left by 8 with
 * alpha in the low byte for a pixel.
 */
#include "business/core/Ucustomgraphutils.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Exception.h"

namespace Ucustomgraphutils {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Called before any work, so a rejected picture is untouched. Indices and grey samples are kept
// out because the loops below blend three or four independent channels.
void ExigirRGB(const TPngImage& png) {
    if (png.ColorType() != TPngColorType::RGB && png.ColorType() != TPngColorType::RGBAlpha)
        throw rtl::Exception("Only COLOR_RGBALPHA and COLOR_RGB formats are supported");
}

// Nearest integer, halves to the even neighbour.
double Redondear(double v) { return std::nearbyint(v); }

// Clamps before the cast, because converting a double outside the range of a byte is undefined:
// 255.6 rounds to 256 and becomes 255, and -3 becomes 0.
uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(Redondear(v), 0.0, 255.0)); }

// The channels a PNG function works on: red, green, blue and, with alpha,
// alpha (offsets in an RGBA pixel).
int Canales(const TPngImage& png) { return png.ColorType() == TPngColorType::RGBAlpha ? 4 : 3; }

// The mixture of one channel with its grey (both bytes).
uint8_t Mezcla(uint8_t canal, uint8_t gris, uint8_t cantidad) {
    // The weights add up to 256. Channel 200 with grey 100 and amount 127 gives 100 + 50 = 150;
    // amount 255 gives the channel weight 0 and returns the grey exactly. Channel and grey both
    // 255 with amount 127 give 128 + 128 = 256, hence the limit below.
    const double v = Redondear(canal / 256.0 * (255 - cantidad)) + Redondear(gris / 256.0 * (cantidad + 1));
    // Bright colours can reach 256; the top of the range holds them.
    return static_cast<uint8_t>(std::min(v, 255.0));
}

// The grey is computed once, before the loop overwrites the channels it depends on. Pure red gives
// 0.3 × 255, stored as 76. Alpha is not touched.
void Mezclar(uint8_t* rgb, uint8_t cantidad) {
    const uint8_t gris = Byte(0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2]);
    for (int c = 0; c < 3; ++c) rgb[c] = Mezcla(rgb[c], gris, cantidad);
}

// Ceiling of a size: truncation plus one when a positive fraction remains.
// A fraction below a billionth is the rounding of a sine or cosine that is
// truly 0 (a half or quarter turn), not a part of a pixel.
int Techo(double v) {
    const double t = std::trunc(v);
    return static_cast<int>(t) + (v - t > 1e-9 ? 1 : 0);
}

}  // namespace

// The sum is at most 765, so the halved average is at most 127 and the result fits a byte with
// either offset. Medium grey: 160 + 160 + 164 = 484, div 3 is 161, div 2 is 80, which gives 176
// for the service and 208 for the desktop.
uint32_t ColorGris(uint32_t color, TTonoGris tono) {
    const uint32_t s = ((color >> 16) & 0xFF) + ((color >> 8) & 0xFF) + (color & 0xFF);
    const uint32_t g = (s / 3) / 2 + (tono == TTonoGris::Servicio ? 96 : 128);
    return (g << 16) | (g << 8) | g;
}

std::unique_ptr<TImageList> DisabledImages(const TImageList& lista, TTonoGris tono) {
    auto nueva = std::make_unique<TImageList>(lista.Width(), lista.Height(), lista.ColorDepth());
    // Opaque medium grey. The canvas is filled with it before each drawing, so the parts the
    // picture leaves uncovered hold a known colour.
    const uint32_t fondo = (clMedGray << 8) | 0xFF;
    for (int i = 0; i < lista.Count(); ++i) {
        rtl::Picture lienzo(lista.Width(), lista.Height());
        for (int y = 0; y < lienzo.Height(); ++y)
            for (int x = 0; x < lienzo.Width(); ++x) lienzo.SetPixel(x, y, fondo);
        lista.Draw(i, lienzo);
        for (int x = 0; x < lienzo.Width(); ++x)
            for (int y = 0; y < lienzo.Height(); ++y)
                lienzo.SetPixel(x, y, (ColorGris(lienzo.PixelAt(x, y) >> 8, tono) << 8) | 0xFF);
        // The mask has to be the background after greying, with the same tone: the canvas no
        // longer holds medium grey itself at this point.
        nueva->AddMasked(lienzo, ColorGris(clMedGray, tono));
    }
    return nueva;
}

void SmoothResizePng(TPngImage& png, int nuevoAncho, int nuevoAlto) {
    ExigirRGB(png);
    const int ancho = png.Width(), alto = png.Height();
    TPngImage nueva(png.ColorType(), nuevoAncho, nuevoAlto);
    const auto& o = png.Imagen().Pixels();
    auto& d = nueva.Imagen().Pixels();
    const int canales = Canales(png);
    // Dividing by the size less one keeps the right and lower neighbours inside the source. From 5
    // to 8 columns the scale is 2, so x = 7 falls at 3.5 and mixes columns 3 and 4 half and half.
    // With one source column the scale is infinite, every x falls at 0, and columna brings
    // neighbour 1 back to 0.
    const float xscale = static_cast<float>(nuevoAncho) / static_cast<float>(ancho - 1);
    const float yscale = static_cast<float>(nuevoAlto) / static_cast<float>(alto - 1);
    // A source one pixel wide or high has nothing to blend with: its one
    // column or row is used on both sides.
    auto columna = [&](int i) { return std::min(i, ancho - 1); };
    auto fila = [&](int j) { return std::min(j, alto - 1); };
    for (int y = 0; y < nuevoAlto; ++y) {
        const float sy = static_cast<float>(y) / yscale;
        const int iy = static_cast<int>(sy);
        const float wy1 = sy - static_cast<float>(iy), wy0 = 1.0f - wy1;
        for (int x = 0; x < nuevoAncho; ++x) {
            const float sx = static_cast<float>(x) / xscale;
            const int ix = static_cast<int>(sx);
            const float wx1 = sx - static_cast<float>(ix), wx0 = 1.0f - wx1;
            const float wx[2] = {wx0, wx1}, wy[2] = {wy0, wy1};
            // Without alpha only three channels are written, and the fourth keeps the 255 set by
            // the constructor.
            for (int c = 0; c < canales; ++c) {
                float suma = 0;
                // Four neighbours, each weighted by its closeness in both directions; the four
                // weights add up to 1.
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i)
                        suma += static_cast<float>(
                                    o[(static_cast<size_t>(fila(iy + j)) * ancho + columna(ix + i)) * 4 + c]) *
                                wx[i] * wy[j];
                d[(static_cast<size_t>(y) * nuevoAncho + x) * 4 + c] = Byte(suma);
            }
        }
    }
    png.Assign(nueva);
}

void SmoothRotate(TPngImage& png, long double angulo) {
    ExigirRGB(png);
    const int ancho = png.Width(), alto = png.Height();
    // A half or quarter turn keeps its size (see Techo).
    const double a = static_cast<double>(angulo) * 2 * kPi / 360;
    // Absolute values, since the box around the turned picture has the same size in every
    // quadrant. A 40 × 30 picture turned 90 degrees needs 30 × 40.
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const int nuevoAncho = Techo(ancho * c + alto * s);
    const int nuevoAlto = Techo(ancho * s + alto * c);
    TPngImage nueva(png.ColorType(), nuevoAncho, nuevoAlto);

    // The opposite angle, because the loop goes from each new pixel back to the source point it
    // shows; going forward could leave new pixels unfilled.
    const double theta = -static_cast<double>(angulo) * kPi / 180;
    const double sinT = std::sin(theta), cosT = std::cos(theta);
    const int cx = nuevoAncho / 2, cy = nuevoAlto / 2;
    // Half the growth on each axis, negative where the picture shrinks: 40 × 30 turned 90 degrees
    // gives -5 and 5.
    const int offx = (nuevoAncho - ancho) / 2, offy = (nuevoAlto - alto) / 2;
    const auto& o = png.Imagen().Pixels();
    auto& d = nueva.Imagen().Pixels();
    const int canales = Canales(png);
    auto valor = [&](int x, int y, int canal) {
        return static_cast<double>(o[(static_cast<size_t>(y) * ancho + x) * 4 + canal]);
    };
    for (int y = 0; y < nuevoAlto; ++y)
        for (int x = 0; x < nuevoAncho; ++x) {
            // Doubled coordinates plus one address pixel centres in whole numbers; the -1 and the
            // division by 2 undo it after the turn. At angle 0 the result is sx = x and sy = y.
            const double dx = 2.0 * (x - cx) + 1, dy = 2.0 * (y - cy) + 1;
            const double sx = (dx * cosT - dy * sinT - 1) / 2 + cx - offx;
            const double sy = (dx * sinT + dy * cosT - 1) / 2 + cy - offy;
            const int ix = static_cast<int>(Redondear(sx)), iy = static_cast<int>(Redondear(sy));
            // The source point lies outside the picture, so the new pixel keeps its blank value.
            // The test also protects the unchecked reads in valor.
            if (ix < 0 || ix >= ancho || iy < 0 || iy >= alto) continue;
            const double fx = sx - ix, fy = sy - iy;
            // In the last column or row the pixel serves as its own neighbour, which avoids
            // reading past the source.
            const int ix1 = std::min(ix + 1, ancho - 1), iy1 = std::min(iy + 1, alto - 1);
            for (int canal = 0; canal < canales; ++canal) {
                const double arriba = (valor(ix1, iy, canal) - valor(ix, iy, canal)) * fx + valor(ix, iy, canal);
                const double abajo = (valor(ix1, iy1, canal) - valor(ix, iy1, canal)) * fx + valor(ix, iy1, canal);
                d[(static_cast<size_t>(y) * nuevoAncho + x) * 4 + canal] = Byte((abajo - arriba) * fy + arriba);
            }
        }
    png.Assign(nueva);
}

void MakePngGrayscale(TPngImage& png, uint8_t cantidad) {
    switch (png.ColorType()) {
        case TPngColorType::Grey:
        case TPngColorType::GreyAlpha:
            return;
        case TPngColorType::Palette: {
            std::vector<TPngImage::TEntradaPaleta> paleta = png.Palette();
            // Indices are bytes, so entries after the 256th cannot be referred to.
            if (paleta.size() > 256) paleta.resize(256);
            for (auto& e : paleta) Mezclar(e.data(), cantidad);
            // Going through SetPalette also repaints the RGBA pixels, which changing the entries
            // alone would leave with the old colours.
            png.SetPalette(std::move(paleta));
            return;
        }
        case TPngColorType::RGB:
        case TPngColorType::RGBAlpha: {
            auto& p = png.Imagen().Pixels();
            for (size_t i = 0; i < p.size(); i += 4) Mezclar(&p[i], cantidad);
            return;
        }
    }
}

}  // namespace Ucustomgraphutils
