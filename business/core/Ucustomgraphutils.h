#pragma once
// Picture functions shared by both programs: greyed copies of an image list
// for disabled buttons and actions, and bilinear resize, rotation and
// desaturation of PNG pictures.
#include <cstdint>
#include <memory>

#include "business/core/ImageList.h"
#include "business/core/PngImage.h"

namespace Ucustomgraphutils {

// Which build's greys: the desktop program's run from 128 to 255, the
// service's from 96 to 223 (darker disabled images).
enum class TTonoGris { Escritorio, Servicio };

// The class library's medium grey (red 160, green 160, blue 164), as 0xRRGGBB.
constexpr uint32_t clMedGray = 0xA0A0A4;

// The grey of a colour (0xRRGGBB): all three channels
// ((red + green + blue) div 3) div 2 plus 128 (96 for the service).
uint32_t ColorGris(uint32_t color, TTonoGris tono = TTonoGris::Servicio);

// A new list of the same size and colour depth with a greyed copy of each
// picture, in order: each is drawn over medium grey, every pixel turned to
// its grey, and the grey of medium grey made transparent. The caller owns
// the new list.
std::unique_ptr<TImageList> DisabledImages(const TImageList& lista, TTonoGris tono = TTonoGris::Servicio);

// Bilinear resize to the new size. Only RGB and RGB-with-alpha pictures:
// any other raises "Only COLOR_RGBALPHA and COLOR_RGB formats are supported"
// before anything changes.
void SmoothResizePng(TPngImage& png, int nuevoAncho, int nuevoAlto);

// Rotation about the centre by `angulo` degrees (positive: clockwise as
// displayed), with bilinear sampling; the picture grows to hold the turned
// picture, and what lies outside the source stays blank. Same colour-type
// rule as SmoothResizePng.
void SmoothRotate(TPngImage& png, long double angulo);

// Blends every colour towards its grey by `cantidad` (255: pure grey; 0:
// nearly unchanged). Grey pictures stay as they are; a palette picture has
// its palette blended.
void MakePngGrayscale(TPngImage& png, uint8_t cantidad);

}  // namespace Ucustomgraphutils
