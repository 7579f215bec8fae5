/*
 * Checks the helpers for rounding, code padding, text cleaning, search conditions and price
 * increases against tables of inputs and expected results. The loops use EXPECT checks, so a
 * failing row does not hide the rows after it. The tests share no state and can run in any order,
 * but some row structs serve two tests, so changing a field affects both. Accented literals are
 * compared byte by byte with the results, so the source must stay in UTF-8.
 */
#include "business/core/Ustringsutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"

using namespace Ustringsutils;

namespace {

// --- Redondear ---------------------------------------------------------------

struct CasoRedondear {
    double valor;
    // May be negative, which rounds to the left of the decimal point: 1234.5678 at -2 gives 1200.
    int decimales;
    double esperado;
};

// The row expecting -0.0 does not check the sign of zero, because EXPECT_DOUBLE_EQ takes -0.0 and
// 0.0 as equal.
TEST(Redondear, MitadesSeAlejanDeCeroYElRestoAlMasCercano) {
    const CasoRedondear casos[] = {
        {0.5, 0, 1.0},       {-0.5, 0, -1.0},     {2.5, 0, 3.0},     {-2.5, 0, -3.0},
        {1.5, 0, 2.0},       {-1.5, 0, -2.0},     {0.49, 0, 0.0},    {-0.49, 0, -0.0},
        {1.235, 2, 1.24},    {-1.235, 2, -1.24},  {1.234, 2, 1.23},  {-1.234, 2, -1.23},
        {0.125, 2, 0.13},    {-0.125, 2, -0.13},  {12.345, 1, 12.3}, {7.0, 3, 7.0},
        {0.0, 2, 0.0},       {1234.5678, -2, 1200.0},
        // 1.005 is stored just below 1.005, and the scaled value stays below
        // the half: the rounding works on the double as it is.
        {1.005, 2, 1.0},     {-1.005, 2, -1.0},
    };
    for (const auto& c : casos) {
        EXPECT_DOUBLE_EQ(Redondear(c.valor, c.decimales), c.esperado) << c.valor << " a " << c.decimales;
    }
}

TEST(Redondear, UnValorNegativoDaElMismoResultadoQueElPositivoConSignoCambiado) {
    const double valores[] = {1.005, 2.675, 0.125, 1.5, 0.045, 99.995, 123.456789, 1e-7};
    for (double v : valores) {
        for (int d = 0; d <= 4; ++d) {
            EXPECT_EQ(Redondear(-v, d), -Redondear(v, d)) << v << " a " << d;
        }
    }
}

// --- Códigos y limpieza de textos ---------------------------------------------

struct CasoTextoAncho {
    std::string texto;
    // A minimum width, not a limit: longer texts come back whole, and a width of zero or less adds
    // nothing.
    int ancho;
    std::string esperado;
};

// Blanks disappear between digits too, so "1 0 2" already fills a width of 3 and gets no zero in
// front. An empty text is accepted and becomes a code made only of zeros.
TEST(RellenarCeros, NormalizaElCodigoSinCortarlo) {
    const CasoTextoAncho casos[] = {
        {"0 0 12", 5, "00012"},  // blancos entre los ceros iniciales y las cifras
        {"  00 12 ", 5, "00012"},
        {"0\t12", 5, "00012"},   // el tabulador tras un cero inicial también se va
        {"123456", 4, "123456"}, // un código más largo nunca se corta
        {"000", 3, "000"},
        {"0", 1, "0"},
        {"", 3, "000"},
        {"102", 5, "00102"},
        {"1 0 2", 3, "102"},
        {"7", 0, "7"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(RellenarCeros(c.texto, c.ancho), c.esperado) << "'" << c.texto << "' a " << c.ancho;
    }
}

// Unlike RellenarCeros, this one only pads and cleans nothing, so the blank in " 5" survives
// behind the new zero. The width counts characters: "ñ1" is two characters in three bytes, and
// counting bytes would add one zero instead of two to reach 4.
TEST(RellenarCerosIzquierda, RellenaHastaElAnchoEnCaracteres) {
    const CasoTextoAncho casos[] = {
        {"12", 5, "00012"}, {"123456", 4, "123456"}, {"1234", 4, "1234"}, {"", 2, "00"},
        {"12", 0, "12"},    {"12", -3, "12"},
        {"ñ1", 4, "00ñ1"},  // "ñ" ocupa dos bytes pero es un carácter
        {" 5", 3, "0 5"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(RellenarCerosIzquierda(c.texto, c.ancho), c.esperado) << "'" << c.texto << "' a " << c.ancho;
    }
}

struct CasoCaracter {
    std::string texto;
    char caracter;
    std::string esperado;
};

// The first character decides. Once the text starts with the given one, its repetitions and the
// blanks, tabs and line breaks among them go, up to the first other character: "0 0 7" leaves "7".
// Later appearances stay, as in "102" or the last dash of "--a-".
TEST(QuitarCaracterInicial, QuitaSoloLasAparicionesIniciales) {
    const CasoCaracter casos[] = {
        {"102", '0', "102"},   {"00102", '0', "102"}, {"0 0 7", '0', "7"},  {"0\t\n7", '0', "7"},
        {"000", '0', ""},      {"", '0', ""},         {"x00", '0', "x00"},  {"--a-", '-', "a-"},
        {" 07", '0', " 07"},  // un blanco delante no es el carácter: nada cambia
    };
    for (const auto& c : casos) {
        EXPECT_EQ(QuitarCaracterInicial(c.texto, c.caracter), c.esperado) << "'" << c.texto << "'";
    }
}

// The two ends and the inside follow different rules: tabs and line breaks are trimmed at the
// ends, but a tab between letters is kept.
TEST(QuitarEspacios, RecortaLosExtremosYQuitaLosBlancosInteriores) {
    const std::pair<std::string, std::string> casos[] = {
        {" a b\tc ", "ab\tc"},  // dentro solo se quita el blanco
        {"\t\n x \r", "x"},
        {"a  b   c", "abc"},
        {"", ""},
        {"   ", ""},
        {"sin", "sin"},
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(QuitarEspacios(texto), esperado) << "'" << texto << "'";
    }
}

// The rows with a null byte pass their length to std::string, because building it from the bare
// literal would stop at the null and the case would no longer test the cut.
TEST(EliminarCaracter, QuitaCadaAparicionYTerminaEnElPrimerNulo) {
    const CasoCaracter casos[] = {
        {"1.234.567", '.', "1234567"},
        {"abc", 'x', "abc"},
        {"...", '.', ""},
        {"", '.', ""},
        {std::string("ab\0cd", 5), 'x', "ab"},
        {std::string("a.b\0.c", 6), '.', "ab"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(EliminarCaracter(c.texto, c.caracter), c.esperado);
    }
}

// Accented letters need real case mapping, not a fixed distance between codes: "ÿ" is U+00FF but
// its capital is U+0178. The literal with the byte FF is split in two because the hexadecimal
// escape would otherwise take the following B as one more digit.
TEST(Capitalize, PrimeraEnMayusculaYElRestoEnMinuscula) {
    const std::pair<std::string, std::string> casos[] = {
        {"hola MUNDO", "Hola mundo"},
        {"a", "A"},
        {"ÑANDÚ", "Ñandú"},
        {"ñandú", "Ñandú"},
        {"éL ÁRBOL", "Él árbol"},
        {"ÇA VA", "Ça va"},
        {"ŒUVRE", "Œuvre"},
        {"ÿ", "Ÿ"},
        {"ÜBER", "Über"},
        {"1ABC", "1abc"},
        {"ß", "ß"},           // sin mayúscula propia: se queda igual
        {"€URO", "€uro"},     // un carácter sin caja no se toca
        {"A\xFF" "B", "A\xFF" "b"},  // un byte que no es UTF-8 pasa tal cual
    };
    for (const auto& [texto, esperado] : casos) {
        EXPECT_EQ(Capitalize(texto), esperado) << texto;
    }
}

// Other helpers here, such as QuitarEspacios, return an empty text for an empty one; this one
// throws, so callers must check first.
TEST(Capitalize, UnTextoVacioSeRechaza) {
    EXPECT_THROW(Capitalize(""), rtl::Exception);
}

// --- CondicionContiene -----------------------------------------------------------

struct CasoCondicion {
    std::string busqueda;
    std::string condicion;
    // Kept in parameter order: the value at position i belongs to :CONTIENEi.
    std::vector<std::string> valores;
};

// The first argument is placed in the condition as given, and the third names the function put
// around the parameter. A search without words gives "()" and no values, so an empty valores tells
// the caller there is nothing to filter by.
TEST(CondicionContiene, UnTerminoPorPalabraConSuParametro) {
    const std::string t0 = "UPPER(C.NOMBRE) CONTAINING UPPER(:CONTIENE0)";
    const std::string t1 = "UPPER(C.NOMBRE) CONTAINING UPPER(:CONTIENE1)";
    const std::string t2 = "UPPER(C.NOMBRE) CONTAINING UPPER(:CONTIENE2)";
    const CasoCondicion casos[] = {
        {"", "()", {}},
        {"   ", "()", {}},
        {"pepe", "(" + t0 + ")", {"pepe"}},
        {"  ana  luis maria ", "(" + t0 + " AND " + t1 + " AND " + t2 + ")", {"ana", "luis", "maria"}},
        // Una frase entre comillas es una palabra, con sus blancos interiores.
        {"pepe \"calle mayor 5\"", "(" + t0 + " AND " + t1 + ")", {"pepe", "calle mayor 5"}},
        {"\"la mancha\" vino", "(" + t0 + " AND " + t1 + ")", {"la mancha", "vino"}},
        // Sin comilla de cierre la comilla se descarta y el resto va por blancos.
        {"\"calle mayor", "(" + t0 + " AND " + t1 + ")", {"calle", "mayor"}},
        {"\" calle", "(" + t0 + ")", {"calle"}},
        {"\"", "()", {}},
    };
    for (const auto& c : casos) {
        const TCondicionContiene r = CondicionContiene("UPPER(C.NOMBRE)", c.busqueda, "UPPER");
        EXPECT_EQ(r.condicion, c.condicion) << c.busqueda;
        EXPECT_EQ(r.valores, c.valores) << c.busqueda;
    }
}

// The words carry an apostrophe, a parenthesis and a comment mark, which would change the
// statement if they were pasted into it. The condition may hold only numbered parameter names,
// with the words unchanged in valores.
TEST(CondicionContiene, LasPalabrasNuncaEntranEnElTextoSql) {
    const std::string busqueda = "o'reilly \"x') OR 1=1 --\"";
    const TCondicionContiene r = CondicionContiene("C.NOMBRE", busqueda, "UPPER");
    EXPECT_EQ(r.condicion,
              "(C.NOMBRE CONTAINING UPPER(:CONTIENE0) AND C.NOMBRE CONTAINING UPPER(:CONTIENE1))");
    EXPECT_EQ(r.valores, (std::vector<std::string>{"o'reilly", "x') OR 1=1 --"}));
}

// --- AplicarPorcentaje -----------------------------------------------------------

struct CasoPorcentaje {
    double precio;
    double porcentaje;
    int16_t decimales;
    // Takes the last kept decimal to 0 or 5, whichever is nearer; with 2 decimals the step is
    // 0.05.
    bool multiploDe5;
    double esperado;
};

// 12.13 is 1213 hundredths, nearer to 1215 than to 1210, so it goes up to 12.15, while 12.12 goes
// down to 12.10.
TEST(AplicarPorcentaje, SubeRedondeaYLlevaAMultiploDe5) {
    const CasoPorcentaje casos[] = {
        {10.0, 21.0, 2, false, 12.10},
        {10.0, 21.0, 2, true, 12.10},
        {9.99, 10.0, 2, false, 10.99},     // 10.989
        {10.0, 10.0, 0, false, 11.0},
        {100.0, -50.0, 2, false, 50.0},
        {0.125, 0.0, 2, false, 0.13},      // la mitad se aleja de cero
        {12.13, 0.0, 2, true, 12.15},
        {12.12, 0.0, 2, true, 12.10},
        {12.17, 0.0, 2, true, 12.15},
        {12.18, 0.0, 2, true, 12.20},
        {12.15, 0.0, 2, true, 12.15},
        {12.10, 0.0, 2, true, 12.10},
        {1.23, 0.0, 1, true, 1.0},         // 1.2 -> 1.0
        {1.27, 0.0, 1, true, 1.5},         // 1.3 -> 1.5
    };
    for (const auto& c : casos) {
        EXPECT_DOUBLE_EQ(AplicarPorcentaje(c.precio, c.porcentaje, c.decimales, c.multiploDe5), c.esperado)
            << c.precio << " +" << c.porcentaje << "% a " << c.decimales << (c.multiploDe5 ? " múltiplo de 5" : "");
    }
}

// The sign is dropped rather than the value being held at zero: 10 with -150% is -5 and comes back
// as 5. A caller cannot tell from the result that the price went below zero.
TEST(AplicarPorcentaje, NuncaDevuelveUnValorNegativo) {
    const CasoPorcentaje casos[] = {
        {-10.0, 21.0, 2, false, 12.10},
        {-0.125, 0.0, 2, false, 0.13},
        {-12.13, 0.0, 2, true, 12.15},
        {-12.12, 0.0, 2, true, 12.10},
        {10.0, -150.0, 2, false, 5.0},
        {0.0, 21.0, 2, true, 0.0},
    };
    for (const auto& c : casos) {
        const double r = AplicarPorcentaje(c.precio, c.porcentaje, c.decimales, c.multiploDe5);
        EXPECT_DOUBLE_EQ(r, c.esperado) << c.precio << " +" << c.porcentaje << "%";
        // Also catches a negative zero, which the comparison above accepts as equal to 0.0.
        EXPECT_FALSE(std::signbit(r)) << c.precio << " +" << c.porcentaje << "%";
    }
}

}  // namespace
