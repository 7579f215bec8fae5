/*
 * Feeds CargarImagen pictures held in memory and checks the size, pixels, format and transparency
 * mark it gives back, or the exact error it throws. The helpers encode raw samples as PNG or JPEG
 * with libpng and libjpeg, and Cargar wraps the bytes in a stream for the loader. Good pictures in
 * several colour types come first, then unknown, damaged and oversized ones. The error cases rest
 * on the loader choosing its decoder by the leading bytes: once a format is recognised, failures
 * carry that format's prefix.
 */
#include "business/core/Ucustomgraphutilscpp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Picture.h"

using Ucustomgraphutilscpp::CargarImagen;

namespace {

// --- Pictures written for the tests ----------------------------------------

// A 3x2 picture with six different pixels, some of them (semi)transparent.
rtl::Picture ImagenDePrueba() {
    rtl::Picture imagen(3, 2);
    // Each value is 0xRRGGBBAA: 0xFF0000FF is opaque red and 0xFFFFFF00 is white with alpha 0.
    // That last kind matters, since a loader that multiplied colour by alpha would turn it into
    // black.
    const uint32_t pixeles[] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x12345678, 0xFFFFFF00, 0x000000FF};
    // Index i runs along the rows: i = 4 goes to column 1, row 1.
    for (int i = 0; i < 6; ++i) imagen.SetPixel(i % 3, i / 3, pixeles[i]);
    return imagen;
}

// Encodes with the picture's own SavePng, so the tests built on it cover a round trip through
// writer and loader.
std::string Png(const rtl::Picture& imagen) {
    std::ostringstream salida;
    imagen.SavePng(salida);
    return salida.str();
}

// A PNG in another colour type, written by libpng's simplified interface.
std::string PngSimple(uint32_t formato, uint32_t ancho, uint32_t alto, const std::vector<uint8_t>& datos,
                      const std::vector<uint8_t>& paleta = {}) {
    // libpng wants this structure zeroed and its version set before any call.
    png_image imagen{};
    imagen.version = PNG_IMAGE_VERSION;
    imagen.width = ancho;
    imagen.height = alto;
    imagen.format = formato;
    // A palette entry takes four bytes, so 8 bytes give 2 entries and an empty palette gives 0.
    imagen.colormap_entries = static_cast<png_uint_32>(paleta.size() / 4);
    png_alloc_size_t tamano = 0;
    const void* mapa = paleta.empty() ? nullptr : paleta.data();
    // With a null buffer libpng only reports the size needed, and the second call does the
    // writing. The row stride of 0 lets it work out the stride from the width. EXPECT is used
    // because ASSERT cannot return from a function that has a value to give back.
    EXPECT_TRUE(png_image_write_to_memory(&imagen, nullptr, &tamano, 0, datos.data(), 0, mapa)) << imagen.message;
    std::string bytes(tamano, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&imagen, bytes.data(), &tamano, 0, datos.data(), 0, mapa))
        << imagen.message;
    // The second call sets tamano to the bytes it really wrote, so the string is cut to that.
    bytes.resize(tamano);
    return bytes;
}

// Compresses rows of interleaved samples, without padding, at quality 95. datos must hold ancho *
// alto * componentes bytes, as nothing here checks its length.
std::string Jpeg(int ancho, int alto, int componentes, J_COLOR_SPACE espacio, const std::vector<uint8_t>& datos) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // The error handler goes in before jpeg_create_compress, which may already report through it.
    // The standard handler ends the process on a fatal error, so wrong parameters stop the whole
    // test program.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* memoria = nullptr;
    unsigned long tamano = 0;
    // Starting from a null pointer and size 0, libjpeg allocates the buffer and enlarges it as
    // needed. The caller owns it afterwards.
    jpeg_mem_dest(&cinfo, &memoria, &tamano);
    cinfo.image_width = static_cast<JDIMENSION>(ancho);
    cinfo.image_height = static_cast<JDIMENSION>(alto);
    cinfo.input_components = componentes;
    cinfo.in_color_space = espacio;
    // The defaults depend on in_color_space, so that is set first. They also set a quality, so the
    // call for 95 has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which gives the offset of the next row:
        // with width 16 and 3 components, row 2 starts at byte 96. The cast is needed because the
        // library takes non-const rows.
        JSAMPROW fila = const_cast<JSAMPROW>(datos.data() + cinfo.next_scanline * ancho * componentes);
        jpeg_write_scanlines(&cinfo, &fila, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // memoria and tamano are final only after jpeg_finish_compress. Destroying the compressor does
    // not free the buffer, so it is copied here and then released with free.
    std::string bytes(reinterpret_cast<const char*>(memoria), tamano);
    std::free(memoria);
    return bytes;
}

// Builds a picture of a single colour, for example 128 copies of {200, 30, 40} in 384 bytes. Flat
// colour suits JPEG tests because lossy compression hardly alters it.
std::vector<uint8_t> Repetir(std::vector<uint8_t> pixel, int veces) {
    std::vector<uint8_t> datos;
    for (int i = 0; i < veces; ++i) datos.insert(datos.end(), pixel.begin(), pixel.end());
    return datos;
}

std::unique_ptr<rtl::Picture> Cargar(const std::string& bytes) {
    std::istringstream flujo(bytes);
    return CargarImagen(flujo);
}

// --- PNG ------------------------------------------------------------------

TEST(CargarImagen, UnPngConservaTamanoYPixelesYNoSeMarcaTransparente) {
    const rtl::Picture original = ImagenDePrueba();
    const auto imagen = Cargar(Png(original));
    ASSERT_EQ(imagen->Width(), 3);
    ASSERT_EQ(imagen->Height(), 2);
    EXPECT_EQ(imagen->Pixels(), original.Pixels());
    EXPECT_EQ(imagen->Format(), rtl::PictureFormat::Png);
    // The picture does hold pixels with alpha below 255, so this mark does not follow from the
    // pixels.
    EXPECT_FALSE(imagen->Transparent());
}

TEST(CargarImagen, UnPngDeGrisesODePaletaLlegaEnRgba) {
    struct Caso {
        const char* nombre;
        std::string bytes;
        std::vector<uint32_t> esperado;
    };
    // Expected values are RGBA: grey 128 becomes 0x80 in all three colours with alpha FF, and grey
    // 200 with alpha 0 keeps its colour as 0xC8C8C800. The pictures are one pixel high, so the
    // number of expected values is also the width.
    const Caso casos[] = {
        {"grises", PngSimple(PNG_FORMAT_GRAY, 3, 1, {0, 128, 255}), {0x000000FF, 0x808080FF, 0xFFFFFFFF}},
        {"grises con alfa", PngSimple(PNG_FORMAT_GA, 2, 1, {10, 255, 200, 0}), {0x0A0A0AFF, 0xC8C8C800}},
        {"rgb", PngSimple(PNG_FORMAT_RGB, 2, 1, {1, 2, 3, 250, 251, 252}), {0x010203FF, 0xFAFBFCFF}},
        // Palette with a transparent entry: the PNG carries a tRNS chunk.
        {"paleta", PngSimple(PNG_FORMAT_RGBA_COLORMAP, 3, 1, {0, 1, 0}, {255, 0, 0, 255, 0, 0, 255, 0}),
         {0xFF0000FF, 0x0000FF00, 0xFF0000FF}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto imagen = Cargar(c.bytes);
        ASSERT_EQ(imagen->Width(), static_cast<int>(c.esperado.size()));
        ASSERT_EQ(imagen->Height(), 1);
        for (int x = 0; x < imagen->Width(); ++x) {
            EXPECT_EQ(imagen->PixelAt(x, 0), c.esperado[x]) << "x=" << x;
        }
    }
}

TEST(CargarImagen, LeeDesdeElPrincipioAunqueElFlujoEsteAvanzado) {
    std::istringstream flujo(Png(ImagenDePrueba()));
    std::string leido;
    flujo >> leido;  // leaves the stream somewhere in the middle
    // The extraction stopped at the carriage return in the PNG signature, right after "PNG". A
    // loader reading on from there would miss the mark and reject the picture.
    const auto imagen = CargarImagen(flujo);
    EXPECT_EQ(imagen->Pixels(), ImagenDePrueba().Pixels());
}

// --- JPEG -----------------------------------------------------------------

TEST(CargarImagen, UnJpegSeLeeEnRgbaOpacoYSeMarcaTransparente) {
    struct Caso {
        const char* nombre;
        std::string bytes;
        uint8_t r, g, b;
    };
    const Caso casos[] = {
        {"color", Jpeg(16, 8, 3, JCS_RGB, Repetir({200, 30, 40}, 16 * 8)), 200, 30, 40},
        {"grises", Jpeg(16, 8, 1, JCS_GRAYSCALE, Repetir({90}, 16 * 8)), 90, 90, 90},
        // CMYK as Adobe writes it (inverted): no cyan, full magenta and
        // yellow, no black, that is red.
        {"cmyk", Jpeg(16, 8, 4, JCS_CMYK, Repetir({255, 0, 0, 255}, 16 * 8)), 255, 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto imagen = Cargar(c.bytes);
        ASSERT_EQ(imagen->Width(), 16);
        ASSERT_EQ(imagen->Height(), 8);
        EXPECT_EQ(imagen->Format(), rtl::PictureFormat::Jpeg);
        EXPECT_TRUE(imagen->Transparent());
        const auto& p = imagen->Pixels();
        // 512 bytes, checked before the loop so that p[i + 3] stays in range.
        ASSERT_EQ(p.size(), 16u * 8u * 4u);
        for (std::size_t i = 0; i < p.size(); i += 4) {
            // JPEG is lossy, so colours may be off by 6. Alpha must be exactly 255, since the file
            // has none and the loader fills it in. ASSERT stops at the first bad pixel instead of
            // reporting up to 128.
            ASSERT_NEAR(p[i], c.r, 6) << "pixel " << i / 4;
            ASSERT_NEAR(p[i + 1], c.g, 6) << "pixel " << i / 4;
            ASSERT_NEAR(p[i + 2], c.b, 6) << "pixel " << i / 4;
            ASSERT_EQ(p[i + 3], 255) << "pixel " << i / 4;
        }
    }
}

// --- Errors ---------------------------------------------------------------

TEST(CargarImagen, LoQueNoEsUnaImagenConocidaSeRechaza) {
    // The empty and two-byte inputs are too short to hold the PNG mark. The GIF header contains
    // zero bytes, so its length is given; otherwise the string would end at the first of them.
    const std::string casos[] = {
        "hola, esto no es una imagen",
        "",
        "ab",
        std::string("GIF89a\x01\x00\x01\x00", 10),
    };
    for (const auto& bytes : casos) {
        try {
            Cargar(bytes);
            ADD_FAILURE() << "sin error para '" << bytes << "'";
        } catch (const rtl::Exception& e) {
            EXPECT_STREQ(e.what(), "Formato de imagen no reconocido");
        }
    }
}

TEST(CargarImagen, UnaImagenDanadaDaElErrorDeSuFormato) {
    const std::string png = Png(ImagenDePrueba());
    std::string pngCorrupto = png;
    // Eight signature bytes, the length, the chunk type and the width come before byte 20, which
    // is the top byte of the height.
    pngCorrupto[20] = static_cast<char>(pngCorrupto[20] ^ 0x55);  // inside IHDR: its CRC no longer matches
    // Its first 20 bytes are the start marker (2) and the JFIF segment (18), so the cut used below
    // ends before the picture's size is given.
    const std::string jpeg = Jpeg(16, 8, 3, JCS_RGB, Repetir({1, 2, 3}, 16 * 8));
    struct Caso {
        const char* nombre;
        std::string bytes;
        const char* prefijo;
    };
    const Caso casos[] = {
        // Bytes 2 to 4 read "PNG": the PNG decoder answers, never the
        // general loader.
        {"marca PNG y basura", "\x89PNG y lo demas es basura", "Error al leer la imagen PNG: "},
        {"marca PNG sin firma", "xPNG\r\n\x1a\n0000000000000000", "Error al leer la imagen PNG: "},
        {"PNG cortado", png.substr(0, png.size() / 2), "Error al leer la imagen PNG: "},
        {"PNG con CRC erroneo", pngCorrupto, "Error al leer la imagen PNG: "},
        {"solo la firma JPEG", "\xFF\xD8", "Error al leer la imagen JPEG: "},
        {"cabecera JPEG cortada", jpeg.substr(0, 20), "Error al leer la imagen JPEG: "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        try {
            Cargar(c.bytes);
            ADD_FAILURE() << "sin error";
        } catch (const rtl::Exception& e) {
            const std::string mensaje = e.what();
            // rfind with position 0 can match only at the start, so this is a "starts with" test.
            EXPECT_EQ(mensaje.rfind(c.prefijo, 0), 0u) << mensaje;
            // Something must follow the prefix: the cause, not just the format.
            EXPECT_GT(mensaje.size(), std::string(c.prefijo).size()) << "sin detalle: " << mensaje;
        }
    }
}

// A damaged header may announce a huge picture: it is refused before its
// pixels are allocated.
TEST(CargarImagen, UnPngQueAnunciaUnTamanoDesmesuradoSeRechaza) {
    // A PNG checksum covers the chunk type and its data but not the length, so the string starts
    // with the type and the length is added later.
    std::string ihdr = "IHDR";
    for (uint32_t v : {20000u, 20000u}) {  // width, height: 400 million pixels
        // PNG numbers are big-endian: 20000 is 0x4E20 and goes out as 00 00 4E 20.
        for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>((v >> s) & 0xFF);
    }
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    // The checksum is correct on purpose. With a wrong one the header would be refused for that,
    // and the size limit would go untested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()));
    // The 8-byte signature and the chunk length, 0x0D = 13: width 4, height 4 and five single-byte
    // fields.
    std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
    png += ihdr;
    for (int s = 24; s >= 0; s -= 8) png += static_cast<char>((crc >> s) & 0xFF);
    png += std::string("\x00\x00\x00\x00IDAT", 8);  // the header is read up to the first IDAT
    try {
        Cargar(png);
        ADD_FAILURE() << "sin error";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Error al leer la imagen PNG: imagen demasiado grande");
    }
}

}  // namespace
