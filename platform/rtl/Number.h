#pragma once
// Numbers to and from text with "." as decimal separator, never through the
// process locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// At most fifteen significant digits, no exponent, no trailing zeros
// ("12.1", "3", "-0.05", "0.3" for 0.1 + 0.2).
std::string FloatToStr(double value);
// Fixed number of decimals, rounded half away from zero on the decimal digits
// of the shortest form, so 1.005 with 2 decimals gives "1.01".
std::string FloatToStrF(double value, int decimals);
std::string IntToStr(int64_t value);

// Strict readers: optional blanks around, optional sign, digits; the float
// reader also takes a fraction with "." (or ",") and an exponent.
std::optional<int64_t> TryStrToInt64(std::string_view text);
std::optional<int32_t> TryStrToInt(std::string_view text);
std::optional<double> TryStrToFloat(std::string_view text);
int32_t StrToInt(std::string_view text);      // throws ConvertError
int64_t StrToInt64(std::string_view text);    // throws ConvertError
double StrToFloat(std::string_view text);     // throws ConvertError
int32_t StrToIntDef(std::string_view text, int32_t def);
double StrToFloatDef(std::string_view text, double def);

}  // namespace rtl
