#include "platform/rtl/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace rtl {
namespace {

TEST(Win1252, SpanishTextAndEuroBothWays) {
    EXPECT_EQ(Utf8ToWin1252("Añil €"), "A\xF1il \x80");
    EXPECT_EQ(Win1252ToUtf8("A\xF1il \x80"), "Añil €");
    EXPECT_EQ(Win1252ToUtf8("\xC1\xC9\xCD\xD3\xDA\xDC\xD1\xE1\xE9\xED\xF3\xFA\xFC\xF1\xBA\xAA\xBF\xA1"),
              "ÁÉÍÓÚÜÑáéíóúüñºª¿¡");
}

TEST(Win1252, HighControlRangeTable) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x80, "€"}, {0x82, "‚"}, {0x83, "ƒ"}, {0x84, "„"}, {0x85, "…"}, {0x86, "†"}, {0x87, "‡"},
        {0x88, "ˆ"}, {0x89, "‰"}, {0x8A, "Š"}, {0x8B, "‹"}, {0x8C, "Œ"}, {0x8E, "Ž"}, {0x91, "‘"},
        {0x92, "’"}, {0x93, "“"}, {0x94, "”"}, {0x95, "•"}, {0x96, "–"}, {0x97, "—"}, {0x98, "˜"},
        {0x99, "™"}, {0x9A, "š"}, {0x9B, "›"}, {0x9C, "œ"}, {0x9E, "ž"}, {0x9F, "Ÿ"}, {0xA0, "\u00A0"},
        {0xFF, "ÿ"},
    };
    for (const auto& c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Win1252ToUtf8(byte), c.utf8) << int(c.byte);
        EXPECT_EQ(Utf8ToWin1252(c.utf8), byte) << int(c.byte);
    }
}

TEST(Win1252, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Win1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToWin1252(utf8), all);
}

TEST(Win1252, UnrepresentableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToWin1252("日本"), "??");
    EXPECT_EQ(Utf8ToWin1252("Ā-ł"), "?-?");
    EXPECT_EQ(Utf8ToWin1252("a😀b"), "a?b");            // one mark per character, not per byte
    EXPECT_EQ(Utf8ToWin1252("x\xC3"), "x?");            // truncated sequence
    EXPECT_EQ(Utf8ToWin1252("\xF1o"), "?o");            // a 1252 byte that is not UTF-8
}

// What a Windows-1252 database column holds, kept in UTF-8: unlike the
// byte conversion, which keeps the five undefined places round, no C1
// control is kept.
TEST(Win1252, TextAsAWin1252ColumnHoldsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"Añil € “x” – ÿ", "Añil € “x” – ÿ"},
        {"Ã\u0081lvaro", "Ã?lvaro"},                          // a double-encoded capital A with acute
        {"\u008D\u008F\u0090\u009D\u0080\u0085", "??????"},  // C1 controls
        {"a😀→b", "a??b"},
        {"x\xC3", "x?"},
        {"\xF1o", "?o"},
        {"\xC0\xAF", "??"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Utf8InWin1252(in), out) << in;
    EXPECT_EQ(Utf8InWin1252(std::string("a\0\x1F\x7F", 4)), std::string("a\0\x1F\x7F", 4));
}

TEST(Utf8, Validity) {
    for (const char* ok : {"", "abc", "Añil €", "😀", "\xEF\xBF\xBD"}) EXPECT_TRUE(IsValidUtf8(ok)) << ok;
    const char* bad[] = {
        "\xF1",              // lone 1252 byte
        "A\xF1il",           //
        "\xC0\xAF",          // overlong
        "\xE0\x80\xAF",      // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xE2\x82",          // truncated
        "\x80",              // lone continuation
    };
    for (const char* b : bad) EXPECT_FALSE(IsValidUtf8(b)) << b;
    EXPECT_EQ(AnyToUtf8("Añil €"), "Añil €");
    EXPECT_EQ(AnyToUtf8("A\xF1il \x80"), "Añil €");
}

TEST(Utf8, FirstCharsNeverSplitACharacter) {
    struct Caso {
        const char* texto;
        size_t n;
        const char* esperado;
    } casos[] = {
        {"Añil €", 2, "Añ"}, {"Añil €", 6, "Añil €"}, {"Añil €", 60, "Añil €"},
        {"😀x", 1, "😀"},    {"abc", 0, ""},          {"", 5, ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(FirstUtf8Chars(c.texto, c.n), c.esperado) << c.texto << " " << c.n;
}

TEST(Base64, KnownVectorsBothWays) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"Añil €", "QcOxaWwg4oKs"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(Base64Decode(c.encoded), c.plain) << c.encoded;
    }
}

TEST(Base64, LenientAboutLineBreaksAndMissingPaddingOnly) {
    EXPECT_EQ(TryBase64Decode("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(TryBase64Decode("Zm8"), "fo");
    EXPECT_EQ(TryBase64Decode("Zg"), "f");
    for (const char* bad : {"Zm9v!", "Z", "Zm9vY", "Zm9=v", "Zg=", "Zm9vYg===", "Zm9v YmF-"})
        EXPECT_FALSE(TryBase64Decode(bad)) << bad;
    EXPECT_THROW(Base64Decode("@@@@"), ConvertError);
}

TEST(Base64, BinaryRoundTrip) {
    std::string all;
    for (int i = 0; i < 1000; ++i) all += static_cast<char>((i * 37) & 0xFF);
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
}

TEST(UU, KnownVectors) {
    EXPECT_EQ(UUEncode("Cat"), "#0V%T");
    EXPECT_EQ(UUDecode("#0V%T"), "Cat");
    // One byte: two places of its group are fill.
    EXPECT_EQ(UUEncode("a"), "!80``");
    EXPECT_EQ(UUEncode("a", ' '), "!80  ");
    // Zero-valued places in the middle of the data use the grave accent.
    EXPECT_EQ(UUEncode("@@@"), "#0$!`");
    EXPECT_EQ(UUEncode(""), "");
}

TEST(UU, BlankAndGraveAccentBothStandForZero) {
    for (const char* text : {"!80``", "!80  ", "!80 `", "!80"}) EXPECT_EQ(TryUUDecode(text), "a") << text;
    for (const char* text : {"#0$!`", "#0$! ", "#0$!"}) EXPECT_EQ(TryUUDecode(text), "@@@") << text;
}

// Passwords were written UU-encoded with the blank as fill and read back from
// the settings file with their trailing blanks trimmed.
TEST(UU, RoundTripThroughATrimmedSettingsValue) {
    for (const char* password : {"a", "ab", "abc", "secreto", "Contraseña€", "P@ss w0rd ", "@", "@@", "x@@"}) {
        for (char fill : {'`', ' '}) {
            const std::string stored = TrimRight(UUEncode(password, fill));
            EXPECT_EQ(TryUUDecode(stored), password) << password << " fill '" << fill << "'";
        }
    }
}

TEST(UU, LongDataSpansLinesOf45Bytes) {
    std::string data;
    for (int i = 0; i < 100; ++i) data += static_cast<char>('A' + i % 26);
    const std::string encoded = UUEncode(data);
    ASSERT_EQ(encoded.substr(0, 1), "M");  // ' ' + 45
    EXPECT_EQ(encoded.find("\r\nM"), 61u);  // 1 + 60 characters per full line
    EXPECT_EQ(UUDecode(encoded), data);
    EXPECT_EQ(UUDecode("begin 644 clave.txt\n" + encoded + "\n`\nend\n"), data);
}

TEST(UU, TextThatIsNotUUEncodedIsRefused) {
    const char* cases[] = {
        "secret",     // lower-case letters are outside the alphabet
        "ABC123",     // says 33 bytes but holds 5 characters
        "N0V%T",      // length above 45
        "#0V%TXX",    // longer than its length says
        "&0V%T",      // a whole group shorter than its length says
        "#0V%\t",     // control character
    };
    for (const char* text : cases) EXPECT_FALSE(TryUUDecode(text)) << text;
    EXPECT_THROW(UUDecode("secret"), ConvertError);
}

}  // namespace
}  // namespace rtl
