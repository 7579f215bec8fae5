/*
 * Checks how a four-part version becomes one comparable integer, how versions are ordered and how
 * they are written as text. The integer is read from the parts joined as digits, so it is -1 where
 * that text is no 32-bit number. Ordering goes by the parts instead and still works there. The
 * tables pair versions with the expected results and print the version when a row fails.
 */
#include <gtest/gtest.h>

#include "shopdata/Version.h"

namespace {

TEST(Version, ComparableValues) {
    struct Case {
        TVersion v;
        int32_t valor;
    } cases[] = {
        {{2, 4, 1, 1}, 20401001},
        {{1, 2, 1, 1}, 10201001},
        {{2, 2, 2, 0}, 20202000},
        {{2, 4, 1, 1000}, 204011000},   // a build above 999 widens the text
        {{2, 100, 0, 0}, 210000000},    // so does a minor above 99
        {{3000, 0, 0, 0}, -1},          // eleven digits: beyond 32 bits
        {{2, -1, 0, 0}, -1},            // a minus sign inside the text
        {{0, 0, 0, 0}, 0},
        {{21, 47, 48, 3647}, 2147483647},
        {{21, 47, 48, 3648}, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.v.ValorComparable(3), c.valor) << c.v.TextoPuntos();
    EXPECT_EQ(TVersion(2, 4, 1, 1).ValorComparable(1), 204011);
    EXPECT_EQ(TVersion(2, 4, 1, 1).ValorComparable(5), 2040100001);
}

TEST(Version, Comparisons) {
    struct Case {
        TVersion a, b;
        bool mayor, mayorOIgual;
    } cases[] = {
        {{2, 4, 1, 10}, {2, 4, 1, 9}, true, true},
        {{2, 4, 2, 0}, {2, 4, 1, 999}, true, true},
        {{2, 4, 1, 1}, {2, 4, 1, 1}, false, true},
        {{1, 2, 1, 1}, {2, 4, 1, 1}, false, false},
        // Beyond the comparable value's widths the parts still order them.
        {{2, 4, 1, 1000}, {2, 4, 2, 0}, false, false},
        {{2, 4, 1, 1000}, {2, 4, 1, 999}, true, true},
        {{2, 100, 0, 0}, {3, 0, 0, 0}, false, false},
        {{3000, 0, 0, 0}, {0, 0, 0, 1}, true, true},
        {{0, 0, 0, 0}, {3000, 0, 0, 0}, false, false},
        {{2, -1, 0, 0}, {2, 0, 0, 0}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.MayorQue(c.b), c.mayor) << c.a.TextoPuntos() << " > " << c.b.TextoPuntos();
        EXPECT_EQ(c.a.MayorOIgual(c.b), c.mayorOIgual) << c.a.TextoPuntos() << " >= " << c.b.TextoPuntos();
    }
}

TEST(Version, TextsAndCopy) {
    EXPECT_EQ(TVersion(2, 4, 1, 1).TextoPuntos(), "2.4.1.1");
    EXPECT_EQ(TVersion(2, 4, 1, 1).TextoComas(), "2,4,1,1");
    EXPECT_EQ(TVersion(2, 4, 1, 10).TextoPuntos(), "2.4.1.10");
    EXPECT_EQ(TVersion().TextoPuntos(), "0.0.0.0");
    TVersion destino;
    const TVersion origen(65535, 7, 0, 12);
    destino.Copiar(origen);
    EXPECT_EQ(destino.TextoPuntos(), "65535.7.0.12");
    EXPECT_TRUE(destino.MayorOIgual(origen));
    EXPECT_FALSE(destino.MayorQue(origen));
}

}  // namespace
