#pragma once
// Text helpers on UTF-8 strings, independent of the process locale.
#include <string>
#include <string_view>

namespace rtl {

// Case mapping of ASCII and of the accented letters of Latin-1 and Latin
// Extended-A (ñ/Ñ, á/Á, ü/Ü, ç/Ç, œ/Œ, š/Š, ÿ/Ÿ ...), the letters that the
// ERP's single-byte texts can hold. Other characters, and bytes that are not
// valid UTF-8, are copied unchanged.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Equal when equal after LowerCase.
bool SameText(std::string_view a, std::string_view b);

// Remove the characters with code <= 32 (blanks and control characters) at
// either end, at the start or at the end.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

}  // namespace rtl
