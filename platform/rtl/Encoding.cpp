/*
 * Converts text between UTF-8 and Windows-1252, and bytes to and from Base64 and uuencoded text.
 * The functions that read UTF-8 all step through it with NextUtf8Char, which moves on even over
 * bad bytes, so their loops end and each can decide what a bad byte means. The Try decoders return
 * no value for malformed text, and their counterparts turn that into a ConvertError. Only constant
 * tables are shared, so calls do not depend on one another.
 */
#include "platform/rtl/Encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/rtl/Exception.h"

namespace rtl {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the undefined places
// keep the C1 control of the same number.
constexpr std::array<char32_t, 32> kWin1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

int Win1252FromCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (size_t i = 0; i < kWin1252High.size(); ++i)
        if (kWin1252High[i] == cp) return static_cast<int>(0x80 + i);
    return -1;
}

constexpr char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kBase64Chars. '=' and blanks also give -1, so the decoder must deal with them first.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Fifteen groups of three bytes, written as 60 characters after the length character. The decoder
// refuses a line that announces more.
constexpr size_t kUULineBytes = 45;

// Zero is written as a backquote rather than a blank, so it is not lost when trailing blanks are
// trimmed. Expects v in 0..63.
char UUChar(unsigned v) { return v == 0 ? '`' : static_cast<char>(' ' + v); }

// Decodes one uuencoded line (without its line break) and appends the bytes.
bool UUDecodeLine(std::string_view line, std::string& out) {
    for (char c : line)
        if (c < ' ' || c > '`') return false;
    // The mask makes a backquote (0x60 - 0x20 = 0x40) count as 0, like a blank. 'M' gives 45, a
    // full line. The line must not be empty; TryUUDecode skips empty ones.
    const unsigned n = static_cast<unsigned>(line[0] - ' ') & 0x3F;
    if (n > kUULineBytes) return false;
    // Whole groups of four characters: 45 bytes need 60, and 4 bytes need 8.
    const size_t needed = (n + 2) / 3 * 4;
    const size_t present = line.size() - 1;
    // A value read back from a settings file has lost its trailing blanks,
    // which are zeros; more than the last group's three places would mean
    // the text is not uuencoded at all.
    if (present + 3 < needed || present > needed + 1) return false;
    // Places past the end of the line read as zero, which restores the trimmed blanks.
    auto sextet = [&](size_t i) -> unsigned {
        return i < present ? static_cast<unsigned>(line[1 + i] - ' ') & 0x3F : 0;
    };
    std::string bytes;
    for (size_t g = 0; g < needed; g += 4) {
        // In "#0V%T" the four characters after the length stand for 16, 54, 5 and 52, which join
        // into the three bytes of "Cat".
        unsigned v = (sextet(g) << 18) | (sextet(g + 1) << 12) | (sextet(g + 2) << 6) | sextet(g + 3);
        bytes += static_cast<char>((v >> 16) & 0xFF);
        bytes += static_cast<char>((v >> 8) & 0xFF);
        bytes += static_cast<char>(v & 0xFF);
    }
    // Each group yields three bytes; those beyond the announced length come from fill characters
    // and are dropped.
    bytes.resize(n);
    out += bytes;
    return true;
}

}  // namespace

// pos must be below text.size(). On success pos moves past the whole character; on failure by one
// byte only, so a good character right after a bad byte is still found.
std::optional<char32_t> NextUtf8Char(std::string_view text, size_t& pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t len;
    char32_t cp;
    char32_t min;
    // C0 and C1 could only start overlong forms, and bytes from F5 up would pass 0x10FFFF. These
    // and stray continuation bytes fall to the last branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2; cp = b0 & 0x1F; min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3; cp = b0 & 0x0F; min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4; cp = b0 & 0x07; min = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    if (pos + len > text.size()) {
        ++pos;
        return std::nullopt;
    }
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min refuses overlong forms, such as E0 80 80 for zero; surrogates and values above 0x10FFFF
    // are not characters either.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += len;
    return cp;
}

// Cuts between characters, not inside a valid one. A bad byte counts as one character, and a text
// shorter than n comes back whole.
std::string FirstUtf8Chars(std::string_view text, size_t n) {
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < text.size(); ++i) NextUtf8Char(text, pos);
    return std::string(text.substr(0, pos));
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Surrogates have no UTF-8 form; a '?' keeps the output valid.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            out += '?';
            return;
        }
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += '?';
    }
}

bool IsValidUtf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size())
        if (!NextUtf8Char(text, pos)) return false;
    return true;
}

std::string Utf8ToWin1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        auto cp = NextUtf8Char(utf8, pos);
        // A character that Windows-1252 lacks gives one '?', while a malformed sequence gives one
        // for each byte that fails.
        const int b = cp ? Win1252FromCodePoint(*cp) : -1;
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

std::string Utf8InWin1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t start = pos;
        const auto cp = NextUtf8Char(utf8, pos);
        // The result stays UTF-8, reduced to what Windows-1252 can show. Code points 0x80..0x9F
        // are refused here although Win1252FromCodePoint finds a byte for five of them.
        const bool held = cp && !(*cp >= 0x80 && *cp < 0xA0) && Win1252FromCodePoint(*cp) >= 0;
        if (held) out.append(utf8.substr(start, pos - start));
        else out += '?';
    }
    return out;
}

std::string Win1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Every byte has a code point, so this direction cannot fail.
        AppendUtf8(out, b >= 0x80 && b <= 0x9F ? kWin1252High[b - 0x80] : char32_t(b));
    }
    return out;
}

// Decides for the text as a whole: the bytes C3 B1 are valid UTF-8 and stay as they are, while F1
// before a plain letter is not, so the text is read as Windows-1252. Windows-1252 text that
// happens to be valid UTF-8 is left unchanged.
std::string AnyToUtf8(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Win1252ToUtf8(bytes);
}

std::string Base64Encode(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // The casts to uint8_t matter where char is signed: a byte from 0x80 up would otherwise
        // extend its sign over the other two.
        const uint32_t v = (uint32_t(uint8_t(data[i])) << 16) | (uint32_t(uint8_t(data[i + 1])) << 8) |
                           uint32_t(uint8_t(data[i + 2]));
        out += kBase64Chars[(v >> 18) & 0x3F];
        out += kBase64Chars[(v >> 12) & 0x3F];
        out += kBase64Chars[(v >> 6) & 0x3F];
        out += kBase64Chars[v & 0x3F];
    }
    const size_t rest = data.size() - i;
    if (rest > 0) {
        // One byte left gives two symbols and "==", two bytes give three symbols and "=". "M"
        // alone becomes "TQ==".
        uint32_t v = uint32_t(uint8_t(data[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(data[i + 1])) << 8;
        out += kBase64Chars[(v >> 18) & 0x3F];
        out += kBase64Chars[(v >> 12) & 0x3F];
        out += rest == 2 ? kBase64Chars[(v >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> TryBase64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    size_t symbols = 0, padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = Base64Value(c);
        if (v < 0 || padding > 0) return std::nullopt;  // nothing may follow the padding
        // Old bits are pushed out at the top without harm, because only the lowest 12 are still
        // needed.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        ++symbols;
        // For "TQ==" the symbols 19 and 16 make 12 bits: the upper 8 are 0x4D, "M", and the 4 left
        // over are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // A last group of one symbol cannot hold a byte; padding, when given,
    // must fill the group exactly.
    if (symbols % 4 == 1) return std::nullopt;
    // Padding may be left out altogether, so "TQ" is accepted and "TQ=" is not.
    if (padding > 0 && (symbols + padding) % 4 != 0) return std::nullopt;
    // Catches padding that fills a group by itself, such as "====".
    if (padding > 2) return std::nullopt;
    return out;
}

std::string Base64Decode(std::string_view text) {
    auto r = TryBase64Decode(text);
    if (!r) throw ConvertError("Texto Base64 no válido");
    return *r;
}

std::string UUEncode(std::string_view data, char fillChar) {
    std::string out;
    for (size_t start = 0; start < data.size(); start += kUULineBytes) {
        // Line breaks stand between lines only; the last line has none, and no "begin" or "end"
        // line is written.
        if (start > 0) out += "\r\n";
        const size_t n = std::min(kUULineBytes, data.size() - start);
        out += UUChar(static_cast<unsigned>(n));
        for (size_t i = 0; i < n; i += 3) {
            const size_t k = std::min<size_t>(3, n - i);  // bytes of data in this group
            uint32_t v = uint32_t(uint8_t(data[start + i])) << 16;
            if (k > 1) v |= uint32_t(uint8_t(data[start + i + 1])) << 8;
            if (k > 2) v |= uint32_t(uint8_t(data[start + i + 2]));
            // k bytes occupy the first k + 1 characters of a group, and fillChar takes the others.
            // One byte 0x43 gives '0' and 'P', then two fill characters.
            for (size_t s = 0; s < 4; ++s)
                out += s <= k ? UUChar((v >> (18 - 6 * s)) & 0x3F) : fillChar;
        }
    }
    return out;
}

std::optional<std::string> TryUUDecode(std::string_view text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end;
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
        // A text that starts with a line break gives an empty first line, which UUDecodeLine could
        // not take.
        if (line.empty()) continue;
        // Lower-case letters lie outside the uuencode range, so neither form can be a data line.
        if (line.substr(0, 6) == "begin " || line == "end") continue;
        if (!UUDecodeLine(line, out)) return std::nullopt;
    }
    return out;
}

std::string UUDecode(std::string_view text) {
    auto r = TryUUDecode(text);
    if (!r) throw ConvertError("Texto UU no válido");
    return *r;
}

}  // namespace rtl
