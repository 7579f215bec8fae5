/*
 * Checks case mapping, comparison without regard to case, and trimming on UTF-8 text. Accented
 * letters change case as whole characters, while bytes that are not valid UTF-8 pass through
 * untouched. SameText has to follow the same rules.
 */
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

namespace rtl {
namespace {

TEST(CaseMapping, SpanishAndWin1252Letters) {
    struct Case {
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"añil", "AÑIL"},
        {"árbol éxito índice óleo último pingüino", "ÁRBOL ÉXITO ÍNDICE ÓLEO ÚLTIMO PINGÜINO"},
        {"çàèìòùâêîôûäëïö", "ÇÀÈÌÒÙÂÊÎÔÛÄËÏÖ"},
        {"œ š ž ÿ", "Œ Š Ž Ÿ"},
        {"ł ő ć", "Ł Ő Ć"},
        {"abc-123", "ABC-123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpperCase(c.lower), c.upper) << c.lower;
        EXPECT_EQ(LowerCase(c.upper), c.lower) << c.upper;
    }
}

TEST(CaseMapping, OtherCharactersAndBadBytesUnchanged) {
    // ß stays as it is and does not grow into SS.
    EXPECT_EQ(UpperCase("×÷µß€ºª"), "×÷µß€ºª");
    EXPECT_EQ(LowerCase("×÷µß€ºª"), "×÷µß€ºª");
    EXPECT_EQ(UpperCase("日本 1.5"), "日本 1.5");
    EXPECT_EQ(UpperCase("a\xF1z"), "A\xF1Z");  // a stray 1252 byte is kept as it is
    EXPECT_EQ(UpperCase("İı"), "İı");          // dotted/dotless i have no partner here
    EXPECT_EQ(LowerCase("İı"), "İı");
}

TEST(SameText, Table) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // F1 and D1 are ñ and Ñ in Windows-1252, but as stray bytes they are not letters, so they
    // differ; the x before them still matches X.
    const Case cases[] = {
        {"Woocommerce", "WooCommerce", true}, {"Email avisos", "EMAIL AVISOS", true},
        {"AÑIL", "añil", true},               {"Pingüino", "PINGÜINO", true},
        {"año", "ano", false},                {"abc", "abcd", false},
        {"", "", true},                       {"a", "", false},
        {"x\xF1", "X\xF1", true},             {"x\xF1", "x\xD1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
        // The swapped call puts the shorter text on the other side, so a prefix must not match in
        // either order.
        EXPECT_EQ(SameText(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(Trim, RemovesCodesUpTo32AtTheEnds) {
    struct Case {
        const char* text;
        const char* both;
        const char* left;
        const char* right;
    };
    // The bytes of ñ are above 127 and negative where char is signed; compared as signed values
    // they would count as below 32 and be trimmed away.
    const Case cases[] = {
        {"  a b \t\r\n", "a b", "a b \t\r\n", "  a b"},
        {"\x01x\x1F", "x", "x\x1F", "\x01x"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {" ñ ", "ñ", "ñ ", " ñ"},
        {"\u00A0x\u00A0", "\u00A0x\u00A0", "\u00A0x\u00A0", "\u00A0x\u00A0"},  // no-break space is not <= 32
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(c.text), c.both) << c.text;
        EXPECT_EQ(TrimLeft(c.text), c.left) << c.text;
        EXPECT_EQ(TrimRight(c.text), c.right) << c.text;
    }
}

}  // namespace
}  // namespace rtl
