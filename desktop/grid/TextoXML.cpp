/*
 * Makes any cell text fit for XML in two passes. Limpiar converts it to UTF-8 and drops the
 * characters CaracterXML refuses; Escapar then replaces markup and line or tab characters in that
 * cleaned text, so it never meets an invalid character.
 */
#include "desktop/grid/TextoXML.h"

#include "platform/rtl/Encoding.h"

namespace TextoXML {

namespace {

bool CaracterXML(char32_t c) {
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (c < 0x20) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c == 0xFFFE || c == 0xFFFF) return false;
    return c <= 0x10FFFF;
}

}  // namespace

std::string Limpiar(std::string_view texto) {
    const std::string utf8 = rtl::AnyToUtf8(texto);
    std::string r;
    r.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const auto c = rtl::NextUtf8Char(utf8, pos);
        // The loop has no step of its own: this call moves pos on, and a sequence without a value
        // is dropped.
        if (c && CaracterXML(*c)) rtl::AppendUtf8(r, *c);
    }
    return r;
}

std::string Escapar(std::string_view texto) {
    const std::string limpio = Limpiar(texto);
    std::string r;
    r.reserve(limpio.size() + 16);
    // Going byte by byte is enough: in UTF-8 the bytes of a multibyte character are all 0x80 or
    // above and match no case.
    for (char c : limpio) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            case '\'': r += "&apos;"; break;
            // Kept as written in attributes too, where a bare one would be
            // read back as a blank.
            case '\r': r += "&#13;"; break;
            case '\n': r += "&#10;"; break;
            case '\t': r += "&#9;"; break;
            default: r += c;
        }
    }
    return r;
}

}  // namespace TextoXML
