/*
 * Percent-encodes and decodes text, builds request addresses, and forms Basic credentials and
 * addresses fit for messages. Url keeps one string that its methods only append to, so the order
 * of calls is the order in the address: path parts belong before the first Query, or they land
 * behind the '?'. Query sends both name and value through UrlEncode, while base and path go in
 * untouched.
 */
#include "platform/net/Url.h"

#include <openssl/evp.h>

#include <vector>

namespace net {

namespace {

// Explicit ranges keep the answer independent of the locale; bytes from 0x80 up fail them all and
// get encoded.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string UrlEncode(std::string_view value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (char ch : value) {
        // A plain char may be signed: 0xC3 would then be negative and index outside kHex.
        // Unsigned, it gives 12 and 3, so "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string UrlDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, 'A'. The decoded byte is not looked at again, so
                // "%2B" stays a '+' even with plusIsSpace, and "%2541" becomes "%41".
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

Url::Url(std::string base, std::string_view path) : text_(std::move(base)) { text_ += path; }

Url& Url::Path(std::string_view path) {
    text_ += path;
    return *this;
}

Url& Url::Query(std::string_view name, std::string_view value) {
    const auto q = text_.find('?');
    // "/a" gets a '?', "/a?x=1" gets an '&', while "/a?" and "/a?x=1&" are ready for a pair as
    // they stand.
    if (q == std::string::npos)
        text_ += '?';
    else if (q + 1 != text_.size() && text_.back() != '&')
        text_ += '&';
    text_ += UrlEncode(name);
    text_ += '=';
    text_ += UrlEncode(value);
    return *this;
}

std::string BasicAuthHeader(std::string_view user, std::string_view password) {
    std::string plain;
    plain.reserve(user.size() + password.size() + 1);
    plain.append(user).append(":").append(password);
    // Base64 makes 4 characters of every 3 bytes begun, and EVP_EncodeBlock adds a NUL: "u:p"
    // needs 4 + 1 = 5. The returned length leaves the NUL out.
    std::vector<unsigned char> encoded(4 * ((plain.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(encoded.data(), reinterpret_cast<const unsigned char*>(plain.data()),
                                  static_cast<int>(plain.size()));
    return "Basic " + std::string(reinterpret_cast<const char*>(encoded.data()), static_cast<std::size_t>(n));
}

std::string RedactUrl(std::string_view url) {
    // Drop query and fragment first: they may hold keys and even an '@'.
    const auto cut = url.find_first_of("?#");
    if (cut != std::string_view::npos) url = url.substr(0, cut);
    std::string out(url);
    const auto scheme = out.find("://");
    const std::size_t authorityStart = scheme == std::string::npos ? 0 : scheme + 3;
    const auto authorityEnd = out.find('/', authorityStart);
    const auto at = out.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at != std::string::npos && at >= authorityStart &&
        (authorityEnd == std::string::npos || at < authorityEnd))
        out.erase(authorityStart, at + 1 - authorityStart);
    return out;
}

}  // namespace net
