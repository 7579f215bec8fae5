/*
 * Turns PNG and JPEG streams into rows of 8-bit RGBA and writes such rows back as PNG. A load
 * reads the whole stream into memory, hands the bytes to a decoder that fills a Decoded owned by
 * the load, and moves the result into the picture only after the decoder returns true. A decoder
 * that fails returns false with a text in the message buffer, which the load turns into an
 * Exception. Saving passes row pointers into the picture's pixels to the PNG encoder, which
 * collects its output in a byte vector before the stream is touched.
 */
#include "platform/rtl/Picture.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include "platform/rtl/Exception.h"

// libpng and libjpeg report failures by longjmp out of their own frames. Each
// decoder below therefore keeps the library calls in one function that calls
// setjmp and owns no object with a destructor: the library structures are
// released by a guard in the caller, and the pixel buffer lives in a struct
// owned by the caller, so a longjmp leaks nothing and skips no destructor.

namespace rtl {

namespace {

// A corrupt header may announce an enormous picture; refuse it before
// allocating its pixels (signatures and QR codes are far smaller).
constexpr uint64_t kMaxPixels = 100'000'000;

constexpr std::size_t kMessageSize = 256;

// width and height are set last, after a full decode, so they stay 0 while the pixels are
// incomplete. Only the PNG decoder fills rows, whose pointers go stale if pixels is resized.
struct Decoded {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> rows;
    char message[kMessageSize] = {};
};

std::vector<uint8_t> ReadAll(std::istream& in) {
    std::vector<uint8_t> bytes;
    char buffer[16384];
    // The last block is usually short: read then reports failure although gcount is positive. A
    // stream of 20000 bytes gives 16384, then 3616, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (in.bad()) throw Exception("No se pudo leer la imagen");
    // Drops the failbit left by the final short read, so that the caller's stream only shows that
    // its end was reached.
    in.clear(std::ios::eofbit);
    return bytes;
}

// The buffer must hold kMessageSize bytes, as only its pointer arrives here. A longer text is cut
// to 255 characters, and null becomes an empty message.
void SetMessage(char* message, const char* text) {
    std::snprintf(message, kMessageSize, "%s", text ? text : "");
}

// --- PNG ----------------------------------------------------------------------

struct PngSource {
    const uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

// libpng does not expect its error callback to return. The text is copied first because the jump
// abandons the frames it may have been built in.
void PngError(png_structp png, png_const_charp text) {
    SetMessage(static_cast<char*>(png_get_error_ptr(png)), text);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // pos never passes size, so the subtraction cannot wrap, whereas pos + count could. An empty
    // stream fails here on the first read.
    if (count > source->size - source->pos) png_error(png, "datos incompletos");
    std::memcpy(out, source->data + source->pos, count);
    source->pos += count;
}

class PngReadGuard {
public:
    explicit PngReadGuard(char* message) {
        // The message buffer becomes libpng's error pointer, where PngError finds it, so it must
        // outlive this guard. Either creation can yield null, and callers test both pointers
        // before decoding.
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, PngError, PngWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngReadGuard() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    PngReadGuard(const PngReadGuard&) = delete;
    PngReadGuard& operator=(const PngReadGuard&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

bool DecodePng(png_structp png, png_infop info, PngSource& source, Decoded& out) {
    // setjmp gives 0 on the direct call and 1 when PngError jumps back here. This frame must still
    // be active at that moment, so every call that can fail stays inside this function.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The product is taken in 64 bits: 100000 by 100000 would wrap in 32. A picture of 10000 by
    // 10000 is exactly at the limit and passes.
    if (static_cast<uint64_t>(width) * height > kMaxPixels) png_error(png, "imagen demasiado grande");

    // Every colour type and depth to 8-bit RGBA.
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // These calls only register conversions, which libpng applies to each row as it reads it. A
    // 2-bit grey picture, for example, is widened to 8 bits, spread to RGB and given a 0xFF filler
    // as alpha, which makes four bytes a pixel.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Ignored by libpng when the row already has an alpha channel.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Lets the passes of an interlaced file be combined into full rows. It has to be requested
    // before png_read_update_info settles the row layout.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The buffer below is sized for four bytes a pixel; a longer row would make libpng write past
    // its end.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "formato de píxel no admitido");

    out.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    out.rows.resize(height);
    // Taken after the resize, which may move the buffer. With a width of 3, row 1 starts at byte
    // 12.
    for (png_uint_32 y = 0; y < height; ++y) out.rows[y] = out.pixels.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, out.rows.data());
    // Reads the chunks after the pixels too, so a file cut off before its end marker is still an
    // error.
    png_read_end(png, nullptr);
    out.width = width;
    out.height = height;
    return true;
}

struct PngSink {
    std::vector<uint8_t>* bytes;
};

void PngWrite(png_structp png, png_bytep data, png_size_t count) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool stored = true;
    // A C++ exception must not travel through libpng's C frames, so it is reduced to a flag.
    // png_error is called after the handler has ended, so that its jump does not leave from inside
    // the catch block.
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + count);
    } catch (...) {
        stored = false;
    }
    if (!stored) png_error(png, "memoria insuficiente");
}

// A vector has nothing to flush. The empty function is still passed because libpng replaces a null
// one with its stdio flush, which would take the sink for a FILE.
void PngFlush(png_structp) {}

class PngWriteGuard {
public:
    explicit PngWriteGuard(char* message) {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, PngError, PngWarning);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngWriteGuard() {
        if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
    }
    PngWriteGuard(const PngWriteGuard&) = delete;
    PngWriteGuard& operator=(const PngWriteGuard&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Each of the height row pointers must lead to width * 4 readable bytes, the layout declared in
// the header below.
bool EncodePng(png_structp png, png_infop info, uint32_t width, uint32_t height, png_bytepp rows, PngSink& sink) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &sink, PngWrite, PngFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// --- JPEG ---------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr manager;  // first, so that cinfo->err points at the whole struct
    std::jmp_buf jump;
    char* message;
};

// Replaces libjpeg's default handler, which ends the process. The message is formatted before the
// jump, while the error's parameters are still in cinfo.
void JpegErrorExit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    SetMessage(error->message, text);
    std::longjmp(error->jump, 1);
}

// Warnings (a truncated file, for one) are not printed: what can be decoded
// is kept, as any image viewer does.
void JpegOutputMessage(j_common_ptr) {}

// cinfo.err points into error, so both live together and cannot be copied. The zeroed cinfo has no
// memory manager, which is how jpeg_destroy_decompress knows there is nothing to release.
class JpegReadGuard {
public:
    JpegReadGuard() = default;
    ~JpegReadGuard() { jpeg_destroy_decompress(&cinfo); }  // safe when never created
    JpegReadGuard(const JpegReadGuard&) = delete;
    JpegReadGuard& operator=(const JpegReadGuard&) = delete;
    jpeg_decompress_struct cinfo{};
    JpegError error{};
};

bool DecodeJpeg(jpeg_decompress_struct& cinfo, JpegError& error, const uint8_t* data, std::size_t size,
                Decoded& out) {
    // The handlers and the jump target must be ready before jpeg_create_decompress, which can
    // itself report an error. That call clears cinfo but keeps err.
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.output_message = JpegOutputMessage;
    error.message = out.message;
    if (setjmp(error.jump)) return false;

    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > kMaxPixels) {
        // Nothing has failed inside libjpeg at this point, so the message is set by hand and no
        // jump is needed.
        SetMessage(out.message, "imagen demasiado grande");
        return false;
    }
    // libjpeg converts grey and colour to RGBA itself; CMYK only comes out
    // as CMYK and is converted below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // Must be set between jpeg_read_header, which fills in defaults, and jpeg_start_decompress,
    // which uses them. JCS_EXT_RGBA gives opaque pixels with alpha 255.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);

    const std::size_t width = cinfo.output_width;
    const std::size_t height = cinfo.output_height;
    out.pixels.resize(width * height * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, so it serves both as the loop counter and
        // as the index of the row to fill.
        JSAMPROW row = out.pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (cmyk) {
        // Adobe writes CMYK inverted (0 = full ink); others write it plain.
        const bool inverted = cinfo.saw_Adobe_marker;
        for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
            unsigned c = out.pixels[i], m = out.pixels[i + 1], y = out.pixels[i + 2], k = out.pixels[i + 3];
            // After this step 255 means no ink in either variant, so each colour is simply scaled
            // by k. Plain C=55 and K=51 become 200 and 204, and red is 200 * 204 / 255 = 160. CMYK
            // and RGBA both take four bytes, which allows the conversion in place.
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            out.pixels[i] = static_cast<uint8_t>(c * k / 255);
            out.pixels[i + 1] = static_cast<uint8_t>(m * k / 255);
            out.pixels[i + 2] = static_cast<uint8_t>(y * k / 255);
            out.pixels[i + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    return true;
}

}  // namespace

Picture::Picture(int width, int height) {
    // Negative sizes are tested before the casts, which would turn them into huge values. A zero
    // side is accepted and gives an empty picture.
    if (width < 0 || height < 0 || static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) {
        throw Exception("Tamaño de imagen no válido");
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

uint32_t Picture::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw Exception("Punto fuera de la imagen");
    // The index is computed in size_t. In a picture 10 wide, point (3, 2) is pixel 23 and starts
    // at byte 92.
    const uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void Picture::SetPixel(int x, int y, uint32_t rgba) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw Exception("Punto fuera de la imagen");
    uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = static_cast<uint8_t>(rgba >> 24);
    p[1] = static_cast<uint8_t>(rgba >> 16);
    p[2] = static_cast<uint8_t>(rgba >> 8);
    p[3] = static_cast<uint8_t>(rgba);
}

void Picture::LoadPng(std::istream& in) {
    const std::vector<uint8_t> bytes = ReadAll(in);
    Decoded decoded;
    PngReadGuard guard(decoded.message);
    if (!guard.png() || !guard.info()) throw Exception("Error al leer la imagen PNG: memoria insuficiente");
    PngSource source{bytes.data(), bytes.size(), 0};
    if (!DecodePng(guard.png(), guard.info(), source, decoded)) {
        throw Exception(std::string("Error al leer la imagen PNG: ") + decoded.message);
    }
    // Nothing from here on can throw, so the old picture is either kept whole or replaced whole.
    // The pixel limit also keeps both sides within int.
    width_ = static_cast<int>(decoded.width);
    height_ = static_cast<int>(decoded.height);
    pixels_ = std::move(decoded.pixels);
    format_ = PictureFormat::Png;
}

void Picture::LoadJpeg(std::istream& in) {
    const std::vector<uint8_t> bytes = ReadAll(in);
    Decoded decoded;
    JpegReadGuard guard;
    if (!DecodeJpeg(guard.cinfo, guard.error, bytes.data(), bytes.size(), decoded)) {
        throw Exception(std::string("Error al leer la imagen JPEG: ") + decoded.message);
    }
    width_ = static_cast<int>(decoded.width);
    height_ = static_cast<int>(decoded.height);
    pixels_ = std::move(decoded.pixels);
    format_ = PictureFormat::Jpeg;
}

void Picture::SavePng(std::ostream& out) const {
    if (Empty()) throw Exception("No hay imagen que guardar");
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    // Pixels() hands out the vector itself, so a caller may have resized it; the row pointers
    // below would then run past its end.
    if (pixels_.size() != stride * static_cast<std::size_t>(height_)) {
        throw Exception("Los píxeles no corresponden al tamaño de la imagen");
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height_));
    // libpng's interface takes non-const rows, but writing does not change them.
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(pixels_.data() + y * stride);

    std::vector<uint8_t> bytes;
    PngSink sink{&bytes};
    char message[kMessageSize] = {};
    PngWriteGuard guard(message);
    if (!guard.png() || !guard.info()) throw Exception("Error al guardar la imagen PNG: memoria insuficiente");
    if (!EncodePng(guard.png(), guard.info(), static_cast<uint32_t>(width_), static_cast<uint32_t>(height_),
                   rows.data(), sink)) {
        throw Exception(std::string("Error al guardar la imagen PNG: ") + message);
    }
    // Only a complete PNG gets here, so a failed encoding writes nothing to the stream.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw Exception("No se pudo escribir la imagen PNG");
}

}  // namespace rtl
