// The picture functions: greyed copies of an image list, bilinear resize
// and rotation, desaturation, and PNG pictures that keep their colour type.
#include "business/core/Ucustomgraphutils.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/rtl/Exception.h"

using namespace Ucustomgraphutils;

namespace {

// A picture whose pixels are given row by row as 0xRRGGBBAA.
rtl::Picture Imagen(int ancho, int alto, const std::vector<uint32_t>& pixeles) {
    rtl::Picture p(ancho, alto);
    for (int i = 0; i < ancho * alto; ++i) p.SetPixel(i % ancho, i / ancho, pixeles[static_cast<size_t>(i)]);
    return p;
}

std::vector<uint32_t> Pixeles(const rtl::Picture& p) {
    std::vector<uint32_t> v;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) v.push_back(p.PixelAt(x, y));
    return v;
}

// A 2x2 RGB picture (or RGB with alpha) whose red channel (and alpha) holds
// the four values, green and blue 10.
TPngImage DosPorDos(TPngColorType tipo, const std::vector<uint8_t>& rojos) {
    TPngImage png(tipo, 2, 2);
    for (int i = 0; i < 4; ++i) {
        const uint32_t r = rojos[static_cast<size_t>(i)];
        png.Imagen().SetPixel(i % 2, i / 2, (r << 24) | 0x000A0A00 | (tipo == TPngColorType::RGBAlpha ? r : 0xFF));
    }
    return png;
}

std::vector<int> Rojos(const TPngImage& png) {
    std::vector<int> v;
    for (uint32_t p : Pixeles(png.Imagen())) v.push_back(static_cast<int>(p >> 24));
    return v;
}

TEST(Ucustomgraphutils, GreyOfAColourInEachBuild) {
    struct Caso {
        uint32_t color;
        uint32_t servicio, escritorio;
    };
    const Caso casos[] = {
        {0xFFFFFF, 0xDFDFDF, 0xFFFFFF},  // white: 223 / 255
        {0x000000, 0x606060, 0x808080},  // black: 96 / 128
        {0xA0A0A4, 0xB0B0B0, 0xD0D0D0},  // medium grey, the mask: 176 / 208
        {0xFF0000, 0x8A8A8A, 0xAAAAAA},  // red: 85 div 2 = 42
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(ColorGris(c.color, TTonoGris::Servicio), c.servicio) << std::hex << c.color;
        EXPECT_EQ(ColorGris(c.color, TTonoGris::Escritorio), c.escritorio) << std::hex << c.color;
    }
}

TEST(Ucustomgraphutils, DisabledImagesGreyEachPictureAndMaskTheBackground) {
    TImageList lista(3, 2, 24);
    // white, black, transparent / red, medium grey itself, half-transparent white
    lista.Add(Imagen(3, 2, {0xFFFFFFFF, 0x000000FF, 0x12345600, 0xFF0000FF, 0xA0A0A4FF, 0xFFFFFF80}));
    lista.Add(Imagen(3, 2, std::vector<uint32_t>(6, 0x000000FF)));

    // The half-transparent white drawn over medium grey is (208, 208, 210):
    // grey 104 + 96 (+ 128 on the desktop). Medium grey itself turns into the
    // mask's grey and becomes transparent like the background.
    const std::vector<uint32_t> servicio = {0xDFDFDFFF, 0x606060FF, 0xB0B0B000,
                                            0x8A8A8AFF, 0xB0B0B000, 0xC8C8C8FF};
    const std::vector<uint32_t> escritorio = {0xFFFFFFFF, 0x808080FF, 0xD0D0D000,
                                              0xAAAAAAFF, 0xD0D0D000, 0xE8E8E8FF};
    const std::pair<TTonoGris, const std::vector<uint32_t>*> casos[] = {{TTonoGris::Servicio, &servicio},
                                                                        {TTonoGris::Escritorio, &escritorio}};
    for (const auto& [tono, esperado] : casos) {
        auto gris = DisabledImages(lista, tono);
        ASSERT_EQ(gris->Count(), 2);
        EXPECT_EQ(gris->Width(), 3);
        EXPECT_EQ(gris->Height(), 2);
        EXPECT_EQ(gris->ColorDepth(), 24);
        EXPECT_EQ(Pixeles(gris->Get(0)), *esperado);
        const uint32_t negro = tono == TTonoGris::Servicio ? 0x606060FF : 0x808080FF;
        EXPECT_EQ(Pixeles(gris->Get(1)), std::vector<uint32_t>(6, negro));
    }
    // The given list is left as it was.
    EXPECT_EQ(lista.Get(0).PixelAt(0, 0), 0xFFFFFFFFu);

    TImageList vacia(22, 22, 32);
    auto copia = DisabledImages(vacia);
    EXPECT_EQ(copia->Count(), 0);
    EXPECT_EQ(copia->Width(), 22);
    EXPECT_EQ(copia->ColorDepth(), 32);
}

TEST(Ucustomgraphutils, BilinearResizeOfATwoByTwoPicture) {
    // Red 0, 100 / 200, 40 spread to 4x4: the scale is the new size over
    // the old size minus one, halves round to even.
    const std::vector<int> esperado = {0,   25,  50,  75,   //
                                       50,  59,  68,  76,   //
                                       100, 92,  85,  78,   //
                                       150, 126, 102, 79};
    for (TPngColorType tipo : {TPngColorType::RGB, TPngColorType::RGBAlpha}) {
        TPngImage png = DosPorDos(tipo, {0, 100, 200, 40});
        SmoothResizePng(png, 4, 4);
        ASSERT_EQ(png.Width(), 4);
        ASSERT_EQ(png.Height(), 4);
        EXPECT_EQ(png.ColorType(), tipo);
        EXPECT_EQ(Rojos(png), esperado);
        const uint32_t p = png.Imagen().PixelAt(1, 2);
        EXPECT_EQ((p >> 8) & 0xFFFF, 0x0A0Au);                                    // green and blue kept
        EXPECT_EQ(p & 0xFF, tipo == TPngColorType::RGBAlpha ? 92u : 255u);        // alpha blended too
    }

    // A picture one pixel wide has nothing to blend with across.
    TPngImage columna(TPngColorType::RGB, 1, 2);
    columna.Imagen().SetPixel(0, 0, 0x640000FF);
    columna.Imagen().SetPixel(0, 1, 0xC80000FF);
    SmoothResizePng(columna, 2, 2);
    EXPECT_EQ(Rojos(columna), (std::vector<int>{100, 100, 150, 150}));
}

TEST(Ucustomgraphutils, RotationOfATwoByTwoPicture) {
    // Pixels a b / c d with red 10, 20 / 30, 40.
    struct Caso {
        long double angulo;
        std::vector<int> esperado;
    };
    const Caso casos[] = {
        {0, {10, 20, 30, 40}},
        {90, {30, 10, 40, 20}},    // clockwise as displayed
        {-90, {20, 40, 10, 30}},
        {180, {40, 30, 20, 10}},
        {360, {10, 20, 30, 40}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(static_cast<double>(c.angulo));
        TPngImage png = DosPorDos(TPngColorType::RGBAlpha, {10, 20, 30, 40});
        SmoothRotate(png, c.angulo);
        ASSERT_EQ(png.Width(), 2);
        ASSERT_EQ(png.Height(), 2);
        EXPECT_EQ(Rojos(png), c.esperado);
    }

    // A turn of 45 degrees needs a 3x3 picture; what falls outside the
    // source stays blank (transparent).
    TPngImage png = DosPorDos(TPngColorType::RGBAlpha, {10, 20, 30, 40});
    SmoothRotate(png, 45);
    EXPECT_EQ(png.Width(), 3);
    EXPECT_EQ(png.Height(), 3);
    EXPECT_EQ(png.Imagen().PixelAt(2, 2), 0u);
}

TEST(Ucustomgraphutils, OnlyRgbPicturesAreResizedOrRotated) {
    for (TPngColorType tipo : {TPngColorType::Grey, TPngColorType::GreyAlpha, TPngColorType::Palette}) {
        TPngImage png(tipo, 2, 2);
        for (int operacion = 0; operacion < 2; ++operacion) {
            try {
                if (operacion == 0)
                    SmoothResizePng(png, 4, 4);
                else
                    SmoothRotate(png, 90);
                FAIL() << "accepted colour type " << static_cast<int>(tipo);
            } catch (const rtl::Exception& e) {
                EXPECT_STREQ(e.what(), "Only COLOR_RGBALPHA and COLOR_RGB formats are supported");
            }
            EXPECT_EQ(png.Width(), 2);
            EXPECT_EQ(png.ColorType(), tipo);
        }
    }
}

TEST(Ucustomgraphutils, GrayscaleBlendsTowardsTheGrey) {
    struct Caso {
        uint32_t color;  // 0xRRGGBB
        uint8_t cantidad;
        uint32_t esperado;
    };
    const Caso casos[] = {
        {0x00FF00, 255, 0x969696},  // pure green becomes grey 150
        {0xC86432, 0, 0xC76432},    // nearly unchanged: each channel times 255/256
        {0xFFFFFF, 127, 0xFFFFFF},  // 128 + 128 is held at 255
        {0x000000, 200, 0x000000},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.color);
        TPngImage png(TPngColorType::RGBAlpha, 1, 1);
        png.Imagen().SetPixel(0, 0, (c.color << 8) | 0x40);
        MakePngGrayscale(png, c.cantidad);
        EXPECT_EQ(png.Imagen().PixelAt(0, 0), (c.esperado << 8) | 0x40);  // alpha untouched
    }

    // A palette picture has its palette blended.
    TPngImage paleta(TPngColorType::Palette, 2, 1);
    paleta.SetPalette({{0, 255, 0, 255}, {255, 255, 255, 255}});
    paleta.SetIndices({0, 1});
    MakePngGrayscale(paleta, 255);
    EXPECT_EQ(paleta.Palette()[0], (TPngImage::TEntradaPaleta{150, 150, 150, 255}));
    EXPECT_EQ(paleta.Imagen().PixelAt(0, 0), 0x969696FFu);

    // Grey pictures stay as they are.
    TPngImage gris(TPngColorType::GreyAlpha, 1, 1);
    gris.Imagen().SetPixel(0, 0, 0x50505080);
    MakePngGrayscale(gris, 255);
    EXPECT_EQ(gris.Imagen().PixelAt(0, 0), 0x50505080u);
}

TEST(Ucustomgraphutils, PngPicturesKeepTheirColourTypeThroughAFile) {
    for (TPngColorType tipo : {TPngColorType::Grey, TPngColorType::RGB, TPngColorType::Palette,
                               TPngColorType::GreyAlpha, TPngColorType::RGBAlpha}) {
        SCOPED_TRACE(static_cast<int>(tipo));
        TPngImage png(tipo, 2, 1);
        if (tipo == TPngColorType::Palette) {
            png.SetPalette({{10, 20, 30, 255}, {200, 100, 0, 255}});
            png.SetIndices({1, 0});
        } else {
            const bool gris = tipo == TPngColorType::Grey || tipo == TPngColorType::GreyAlpha;
            const uint32_t alfa = png.HasAlpha() ? 0x80 : 0xFF;
            png.Imagen().SetPixel(0, 0, (gris ? 0x33333300u : 0x11223300u) | alfa);
            png.Imagen().SetPixel(1, 0, (gris ? 0xEEEEEE00u : 0xAABBCC00u) | 0xFF);
        }
        std::stringstream fichero;
        png.SaveToStream(fichero);
        TPngImage leida;
        leida.LoadFromStream(fichero);
        EXPECT_EQ(leida.ColorType(), tipo);
        EXPECT_EQ(Pixeles(leida.Imagen()), Pixeles(png.Imagen()));
    }

    std::stringstream roto("\x89PNG no es una imagen");
    TPngImage intacta(TPngColorType::RGB, 3, 3);
    EXPECT_THROW(intacta.LoadFromStream(roto), rtl::Exception);
    EXPECT_EQ(intacta.Width(), 3);
}

}  // namespace
