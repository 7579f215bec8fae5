#pragma once
// Byte encodings met at the system's boundaries: Windows-1252 (log records,
// the pending-notice file, settings files written by the old programs),
// Base64, and the uuencoding in which passwords were once kept in the
// settings file.
#include <optional>
#include <string>
#include <string_view>

namespace rtl {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Reads the character that starts at pos and moves pos past it. A malformed
// sequence gives nothing and moves pos by one byte.
std::optional<char32_t> NextUtf8Char(std::string_view text, size_t& pos);
// Appends a code point as UTF-8 (surrogates and values above U+10FFFF as '?').
void AppendUtf8(std::string& out, char32_t cp);
// The first n characters (not bytes) of a UTF-8 text, for fields of a
// limited length: a cut never splits a character.
std::string FirstUtf8Chars(std::string_view text, size_t n);

// UTF-8 to Windows-1252. A character that 1252 cannot hold, and every byte of
// a malformed sequence, becomes '?'. The five code points that 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// number, as Windows does, so that any byte string survives a round trip.
std::string Utf8ToWin1252(std::string_view utf8);
// The UTF-8 text as a Windows-1252 text column holds it, still in UTF-8:
// each character Windows-1252 has no place for, and each byte of a
// malformed sequence, becomes '?'; every other character (the C0 controls,
// NUL and DEL included) stays as it is. Unlike Utf8ToWin1252 no C1 control
// is kept: the five places 1252 leaves undefined hold no character, and the
// database engine refuses them in a column of that set.
std::string Utf8InWin1252(std::string_view utf8);
// Windows-1252 to UTF-8; every byte has a character.
std::string Win1252ToUtf8(std::string_view bytes);
// The text as UTF-8: unchanged when it already is valid UTF-8, otherwise read
// as Windows-1252.
std::string AnyToUtf8(std::string_view bytes);

// Base64 with the standard alphabet and "=" padding, on one line.
std::string Base64Encode(std::string_view data);
// Reads Base64, skipping line breaks and blanks; the padding may be missing.
// Gives nothing for any other character or a truncated group.
std::optional<std::string> TryBase64Decode(std::string_view text);
std::string Base64Decode(std::string_view text);  // throws ConvertError

// Classic uuencoding: lines of at most 45 bytes, each a length character
// (' ' + n) followed by the groups of four characters, the zero value written
// as '`'. fillChar writes the unused places of the last group (the grave
// accent as standard; the old settings window used the blank). Lines are
// separated by "\r\n"; no "begin"/"end" framing and no final line break.
std::string UUEncode(std::string_view data, char fillChar = '`');
// Reads uuencoded lines, each with its length character; both ' ' and '`'
// stand for zero. Trailing blanks lost to trimming (at most three characters
// of the last group) are read as zeros. "begin ..." and "end" lines are
// skipped when present. Gives nothing for a character outside ' '..'`', a
// length above 45, or a line that is shorter or longer than its length says
// (one trailing check character, which some encoders add, is allowed).
std::optional<std::string> TryUUDecode(std::string_view text);
std::string UUDecode(std::string_view text);  // throws ConvertError

}  // namespace rtl
