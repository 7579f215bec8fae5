/*
 * Changes case by decoding UTF-8 one character at a time, mapping the code point and encoding the
 * result, while trimming works on single bytes. The case functions and SameText share the two
 * mapping functions here, so the process locale plays no part.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/Encoding.h"

namespace rtl {

namespace {

// In Latin Extended-A the letters come in upper/lower pairs; the pair starts
// on an even code point in some runs and on an odd one in others.
bool InPairRun(char32_t cp, char32_t first, char32_t last) { return cp >= first && cp <= last; }

char32_t ToUpper(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    // This also keeps 0xDF (ß), which has no capital in Latin-1.
    if (cp < 0xE0) return cp;
    if (cp <= 0xFE) return cp == 0xF7 ? cp : cp - 32;  // 0xF7 is the division sign
    if (cp == 0xFF) return 0x178;
    // Capitals are even in these runs, so 0x101 gives 0x100. In the runs of the next test they are
    // odd, so 0x13A gives 0x139.
    if (InPairRun(cp, 0x100, 0x12F) || InPairRun(cp, 0x132, 0x137) || InPairRun(cp, 0x14A, 0x177))
        return cp % 2 == 1 ? cp - 1 : cp;
    if (InPairRun(cp, 0x139, 0x148) || InPairRun(cp, 0x179, 0x17E)) return cp % 2 == 0 ? cp - 1 : cp;
    return cp;
}

char32_t ToLower(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    if (cp < 0xC0) return cp;
    if (cp <= 0xDE) return cp == 0xD7 ? cp : cp + 32;  // 0xD7 is the multiplication sign
    if (cp == 0x178) return 0xFF;
    if (InPairRun(cp, 0x100, 0x12F) || InPairRun(cp, 0x132, 0x137) || InPairRun(cp, 0x14A, 0x177))
        return cp % 2 == 0 ? cp + 1 : cp;
    if (InPairRun(cp, 0x139, 0x148) || InPairRun(cp, 0x179, 0x17E)) return cp % 2 == 1 ? cp + 1 : cp;
    return cp;
}

template <typename Map>
std::string MapCase(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        // When no character is decoded, the bytes that NextUtf8Char stepped over are copied from
        // here.
        const size_t start = pos;
        auto cp = NextUtf8Char(text, pos);
        if (cp)
            AppendUtf8(out, map(*cp));
        else
            out.append(text.substr(start, pos - start));
    }
    return out;
}

// Where char is signed, bytes from 0x80 up would be negative without the cast and count as blanks,
// cutting accented letters apart.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string UpperCase(std::string_view text) { return MapCase(text, ToUpper); }
std::string LowerCase(std::string_view text) { return MapCase(text, ToLower); }

bool SameText(std::string_view a, std::string_view b) {
    // ASCII-only texts (nearly every settings name) need no allocation.
    size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        // Everything before i is ASCII in both texts, so the substrings compared below start on a
        // character boundary.
        if (ca >= 0x80 || cb >= 0x80) break;
        if (ToLower(ca) != ToLower(cb)) return false;
    }
    if (i == a.size() && i == b.size()) return true;
    return LowerCase(a.substr(i)) == LowerCase(b.substr(i));
}

std::string TrimLeft(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) {
    size_t i = 0, n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;
    return std::string(text.substr(i, n - i));
}

}  // namespace rtl
