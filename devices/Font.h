#pragma once
// The attributes of a font as a component keeps them for the controls it
// would place: name, size in points, colour (the 32-bit colour value of the
// original class library: 0xFF000008 is the system's window-text colour),
// styles, character set and pitch. Defaults are the class library's.
#include <cstdint>
#include <string>

class TFont {
public:
    enum class TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    enum class TFontPitch { fpDefault, fpVariable, fpFixed };
    static constexpr int32_t clWindowText = static_cast<int32_t>(0xFF000008u);
    static constexpr uint8_t DEFAULT_CHARSET = 1;

    std::string Name = "Tahoma";
    int32_t Size = 8;
    int32_t Color = clWindowText;
    uint8_t Charset = DEFAULT_CHARSET;
    TFontPitch Pitch = TFontPitch::fpDefault;

    bool HasStyle(TFontStyle s) const { return (FStyle & static_cast<uint8_t>(s)) != 0; }
    void SetStyle(TFontStyle s, bool on) {
        if (on)
            FStyle |= static_cast<uint8_t>(s);
        else
            FStyle &= static_cast<uint8_t>(~static_cast<uint8_t>(s));
    }

    bool operator==(const TFont&) const = default;

private:
    uint8_t FStyle = 0;
};
