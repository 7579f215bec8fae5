/*
 * Converts numbers to and from text without the locale, built on to_chars and from_chars. The
 * parsers trim the text, check its beginning with StartsAsNumber and accept it only if the
 * conversion uses it to the last character. The Try forms report failure as an empty optional; the
 * StrTo forms turn that into a ConvertError or, with Def, into the given default.
 */
#include "platform/rtl/Number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/rtl/Exception.h"

namespace rtl {

namespace {

// Drops blanks and control characters at both ends. The cast matters: where char is signed, UTF-8
// bytes from 0x80 up would be negative and be cut off as blanks.
std::string_view Trim(std::string_view t) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    return t;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One optional sign and then a digit (or, for a fraction, a point and a
// digit): keeps "+-5", "--5", "nan" and "inf" out.
bool StartsAsNumber(std::string_view t, bool fraction) {
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    if (t.empty()) return false;
    if (IsDigit(t.front())) return true;
    return fraction && t.size() > 1 && (t[0] == '.' || t[0] == ',') && IsDigit(t[1]);
}

}  // namespace

std::string FloatToStr(double value) {
    // Covers negative zero too, which would otherwise come out with a minus sign.
    if (value == 0) return "0";
    char buf[64];
    if (!std::isfinite(value)) {
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        return std::string(buf, res.ptr);
    }
    // Fifteen significant digits, as amounts were always shown: the sum
    // 0.1 + 0.2 reads "0.3", not its binary remainder. The digits come in
    // scientific form ("d.dddddddddddddde+XX") and are then laid out as a
    // plain decimal, which the shops and the settings file expect, however
    // small or large the value.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const size_t e = sci.find('e');
    int exponent = 0;
    std::string_view exp = sci.substr(e + 1);
    // from_chars accepts a minus sign but no plus, so "+03" has to lose its sign first.
    if (exp.front() == '+') exp.remove_prefix(1);
    std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    std::string digits;
    for (char c : sci.substr(0, e))
        if (IsDigit(c)) digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // 0.05 has the digits "5" and exponent -2: "0.", one zero, then "5".
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        // 1500 has the digits "15" and exponent 3, so whole is 4 and two zeros are added. 1234.5
        // has "12345" with the same exponent and gets its point after the fourth digit.
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits;
            out.append(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole);
            out += '.';
            out += digits.substr(whole);
        }
    }
    return out;
}

std::string FloatToStrF(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(value)) return FloatToStr(value);
    // Work on the shortest decimal form so that 1.005 rounds to 1.01 as a
    // person reading the number expects.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string s(buf, res.ptr);
    std::string ip = s, fp;
    if (auto dot = s.find('.'); dot != std::string::npos) {
        ip = s.substr(0, dot);
        fp = s.substr(dot + 1);
    }
    // The first dropped digit decides, so halves round away from zero. 1.005 with two decimals has
    // fp "005": the third digit is 5, and "100" becomes "101", shown as "1.01".
    bool roundUp = fp.size() > static_cast<size_t>(decimals) && fp[decimals] >= '5';
    fp.resize(decimals, '0');
    std::string digits = ip + fp;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
        // The carry ran through all digits: 9.99 with one decimal gives "99", then "00", then
        // "100", shown as "10.0".
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    std::string out = digits.substr(0, digits.size() - decimals);
    if (decimals > 0) out += "." + digits.substr(digits.size() - decimals);
    // A negative value that rounds to nothing, such as -0.001 with two decimals, is shown as
    // "0.00" without a sign.
    bool allZero = digits.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !allZero) out.insert(out.begin(), '-');
    return out;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::optional<int64_t> TryStrToInt64(std::string_view text) {
    text = Trim(text);
    if (!StartsAsNumber(text, false)) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    int64_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end test refuses "12a" and "1.5"; the error code covers values beyond 64 bits.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<int32_t> TryStrToInt(std::string_view text) {
    auto v = TryStrToInt64(text);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(*v);
}

std::optional<double> TryStrToFloat(std::string_view text) {
    text = Trim(text);
    if (!StartsAsNumber(text, true)) return std::nullopt;
    std::string s(text);
    // There are no thousands separators: "1,5" reads as 1.5, but "1.234,5" turns into "1.234.5",
    // where parsing stops at the second point and the text is refused.
    for (auto& c : s)
        if (c == ',') c = '.';
    std::string_view sv = s;
    if (sv.front() == '+') sv.remove_prefix(1);
    double v = 0;
    auto res = std::from_chars(sv.data(), sv.data() + sv.size(), v);
    if (res.ec != std::errc() || res.ptr != sv.data() + sv.size()) return std::nullopt;
    return v;
}

int32_t StrToInt(std::string_view text) {
    auto v = TryStrToInt(text);
    if (!v) throw ConvertError("'" + std::string(text) + "' no es un valor entero válido");
    return *v;
}

int64_t StrToInt64(std::string_view text) {
    auto v = TryStrToInt64(text);
    if (!v) throw ConvertError("'" + std::string(text) + "' no es un valor entero válido");
    return *v;
}

double StrToFloat(std::string_view text) {
    auto v = TryStrToFloat(text);
    if (!v) throw ConvertError("'" + std::string(text) + "' no es un valor numérico válido");
    return *v;
}

int32_t StrToIntDef(std::string_view text, int32_t def) { return TryStrToInt(text).value_or(def); }
double StrToFloatDef(std::string_view text, double def) { return TryStrToFloat(text).value_or(def); }

}  // namespace rtl
