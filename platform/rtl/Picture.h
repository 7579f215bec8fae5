#pragma once
// A decoded picture: size, RGBA pixels (8 bits a channel, rows top to bottom,
// no padding), the format it was read from and whether it is drawn with
// transparency. PNG and JPEG are read; PNG is written.
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace rtl {

enum class PictureFormat { None, Png, Jpeg };

class Picture {
public:
    Picture() = default;
    // A picture of the given size, every pixel transparent black.
    Picture(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    PictureFormat Format() const { return format_; }

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }

    // Width * Height * 4 bytes: R, G, B, A.
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    std::vector<uint8_t>& Pixels() { return pixels_; }

    // Pixel (x, y) as 0xRRGGBBAA.
    uint32_t PixelAt(int x, int y) const;
    void SetPixel(int x, int y, uint32_t rgba);

    // Read the rest of the stream as a PNG or JPEG image and replace this
    // picture's size, pixels and format with it (the transparent flag is
    // kept). On failure they throw rtl::Exception and leave the picture as it
    // was.
    void LoadPng(std::istream& in);
    void LoadJpeg(std::istream& in);

    // Write the picture as an 8-bit RGBA PNG. Throws rtl::Exception for an
    // empty picture or a failing stream.
    void SavePng(std::ostream& out) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    PictureFormat format_ = PictureFormat::None;
    bool transparent_ = false;
};

}  // namespace rtl
