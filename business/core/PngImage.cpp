/*
 * Converts between PNG data and a picture kept as RGBA bytes, with a palette and one index per
 * pixel beside them for palette pictures. For those the indices are the source and the RGBA bytes
 * are derived by PintarDesdeIndices, which runs after a new palette, new indices or a load. Saving
 * takes a palette picture from its indices and palette, and every other type from the RGBA bytes,
 * so a colour change in a palette picture has to go through the palette or the indices to be
 * stored.
 */
#include "business/core/PngImage.h"

#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <string>

#include <png.h>

#include "platform/rtl/Exception.h"

namespace {

// libpng leaves its text in the message field of the png_image; an empty message is replaced by a
// fixed one, so the exception has a cause after the colon.
std::string MensajePng(const png_image& imagen, const char* que) {
    return std::string(que) + ": " + (imagen.message[0] ? imagen.message : "error de libpng");
}

}  // namespace

TPngImage::TPngImage(TPngColorType tipo, int ancho, int alto) : FImagen(ancho, alto), FTipo(tipo) {
    // Index 0 everywhere needs at least one entry to point to, and that opaque black entry agrees
    // with the blank pixels, whose alpha is set to 255 below.
    if (tipo == TPngColorType::Palette) {
        FPaleta = {TEntradaPaleta{0, 0, 0, 255}};
        FIndices.assign(static_cast<size_t>(ancho) * static_cast<size_t>(alto), 0);
    }
    if (!HasAlpha())
        for (size_t i = 3; i < FImagen.Pixels().size(); i += 4) FImagen.Pixels()[i] = 255;
}

// The stored indices are kept, so those beyond a shorter new palette are painted opaque black.
void TPngImage::SetPalette(std::vector<TEntradaPaleta> paleta) {
    FPaleta = std::move(paleta);
    PintarDesdeIndices();
}

// The count is checked before anything is stored: PintarDesdeIndices writes four bytes for each
// index without a bound of its own, and a throw here leaves the picture unchanged. A 3 × 2 picture
// takes exactly 6 indices.
void TPngImage::SetIndices(std::vector<uint8_t> indices) {
    if (indices.size() != static_cast<size_t>(Width()) * static_cast<size_t>(Height()))
        throw rtl::Exception("El número de índices no coincide con el tamaño de la imagen");
    FIndices = std::move(indices);
    PintarDesdeIndices();
}

void TPngImage::PintarDesdeIndices() {
    auto& p = FImagen.Pixels();
    for (size_t i = 0; i < FIndices.size(); ++i) {
        // An index without an entry, such as 5 in a palette of 2, gives opaque black instead of a
        // read past the end of the palette.
        const TEntradaPaleta e = FIndices[i] < FPaleta.size() ? FPaleta[FIndices[i]] : TEntradaPaleta{0, 0, 0, 255};
        std::memcpy(&p[i * 4], e.data(), 4);
    }
}

void TPngImage::LoadFromStream(std::istream& entrada) {
    // Takes everything from the stream's current position to its end, because the libpng call
    // below decodes from memory.
    const std::string datos((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    png_image img;
    // libpng expects the structure zeroed and its version set before the first call.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, datos.data(), datos.size()))
        throw rtl::Exception(MensajePng(img, "No se puede leer la imagen PNG"));

    // Kept apart because img.format is overwritten below with the layout wanted from libpng, while
    // the file's own flags decide the colour type.
    const png_uint_32 formato = img.format;
    // All decoding goes into this separate picture, which replaces the current one only at the
    // end; a throw on the way leaves the object as it was.
    TPngImage leida;
    leida.FImagen = rtl::Picture(static_cast<int>(img.width), static_cast<int>(img.height));
    if (formato & PNG_FORMAT_FLAG_COLORMAP) {
        leida.FTipo = TPngColorType::Palette;
        img.format = PNG_FORMAT_RGBA_COLORMAP;
        // Both size macros work from img.format, so the format must be set before the buffers are
        // made: one byte for each pixel, four for each map entry.
        std::vector<uint8_t> indices(PNG_IMAGE_SIZE(img));
        std::vector<uint8_t> mapa(PNG_IMAGE_COLORMAP_SIZE(img));
        if (!png_image_finish_read(&img, nullptr, indices.data(), 0, mapa.data()))
            throw rtl::Exception(MensajePng(img, "No se puede leer la imagen PNG"));
        for (png_uint_32 i = 0; i < img.colormap_entries; ++i)
            leida.FPaleta.push_back({mapa[i * 4], mapa[i * 4 + 1], mapa[i * 4 + 2], mapa[i * 4 + 3]});
        leida.FIndices = std::move(indices);
        leida.PintarDesdeIndices();
    } else {
        const bool color = formato & PNG_FORMAT_FLAG_COLOR;
        const bool alfa = formato & PNG_FORMAT_FLAG_ALPHA;
        leida.FTipo = color ? (alfa ? TPngColorType::RGBAlpha : TPngColorType::RGB)
                            : (alfa ? TPngColorType::GreyAlpha : TPngColorType::Grey);
        img.format = PNG_FORMAT_RGBA;
        // A row stride of 0 means rows without padding, which is how the RGBA bytes are indexed
        // throughout.
        if (!png_image_finish_read(&img, nullptr, leida.FImagen.Pixels().data(), 0, nullptr))
            throw rtl::Exception(MensajePng(img, "No se puede leer la imagen PNG"));
    }
    *this = std::move(leida);
}

void TPngImage::SaveToStream(std::ostream& salida) const {
    if (FImagen.Empty()) throw rtl::Exception("No se puede guardar una imagen vacía");
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(Width());
    img.height = static_cast<png_uint_32>(Height());

    // The samples in the layout of the colour type.
    const auto& rgba = FImagen.Pixels();
    std::vector<uint8_t> muestras;
    std::vector<uint8_t> mapa;
    const size_t n = static_cast<size_t>(Width()) * static_cast<size_t>(Height());
    switch (FTipo) {
        case TPngColorType::Grey:
            img.format = PNG_FORMAT_GRAY;
            // Red stands for the grey, since a grey picture keeps its three colour channels equal.
            for (size_t i = 0; i < n; ++i) muestras.push_back(rgba[i * 4]);
            break;
        case TPngColorType::GreyAlpha:
            img.format = PNG_FORMAT_GA;
            for (size_t i = 0; i < n; ++i) muestras.insert(muestras.end(), {rgba[i * 4], rgba[i * 4 + 3]});
            break;
        case TPngColorType::RGB:
            img.format = PNG_FORMAT_RGB;
            // The range ends before offset 3, so the alpha byte is left out.
            for (size_t i = 0; i < n; ++i) muestras.insert(muestras.end(), &rgba[i * 4], &rgba[i * 4 + 3]);
            break;
        case TPngColorType::RGBAlpha:
            img.format = PNG_FORMAT_RGBA;
            muestras = rgba;
            break;
        case TPngColorType::Palette:
            img.format = PNG_FORMAT_RGBA_COLORMAP;
            img.colormap_entries = static_cast<png_uint_32>(FPaleta.size());
            for (const auto& e : FPaleta) mapa.insert(mapa.end(), e.begin(), e.end());
            muestras = FIndices;
            break;
    }
    // The first write has no buffer and only reports the size needed; the second fills a buffer of
    // that size.
    png_alloc_size_t tamano = 0;
    if (!png_image_write_to_memory(&img, nullptr, &tamano, 0, muestras.data(), 0, mapa.empty() ? nullptr : mapa.data()))
        throw rtl::Exception(MensajePng(img, "No se puede escribir la imagen PNG"));
    std::vector<char> bytes(tamano);
    if (!png_image_write_to_memory(&img, bytes.data(), &tamano, 0, muestras.data(), 0,
                                   mapa.empty() ? nullptr : mapa.data()))
        throw rtl::Exception(MensajePng(img, "No se puede escribir la imagen PNG"));
    salida.write(bytes.data(), static_cast<std::streamsize>(tamano));
    // Checked after the write, so a full or failing destination is reported and not taken for a
    // saved picture.
    if (!salida) throw rtl::Exception("No se puede escribir la imagen PNG en el destino");
}
