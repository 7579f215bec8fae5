#pragma once
// Free functions on texts and amounts used all over the connector: the
// rounding every document line and total relies on, numeric codes, text
// clean-up, price increases and the word-search condition of the search
// dialogs. Texts are UTF-8; all functions are stateless.
#include <cstdint>
#include <string>
#include <vector>

namespace Ustringsutils {

// `valor` rounded half away from zero to `decimales` decimals (2.5 -> 3,
// -2.5 -> -3), computed in double precision step by step.
double Redondear(double valor, int decimales);

// Numeric code normalised: blanks and leading zeros removed, then left-padded
// with zeros to `ancho` characters. A longer code is never cut.
std::string RellenarCeros(const std::string& texto, int ancho);

// `texto` left-padded with "0" to `ancho` characters; a longer text is
// returned whole.
std::string RellenarCerosIzquierda(const std::string& texto, int ancho);

// `texto` without its leading occurrences of `caracter`; blanks and control
// characters that follow a removed occurrence go as well.
std::string QuitarCaracterInicial(const std::string& texto, char caracter);

// `texto` trimmed of blanks and control characters at both ends and without
// any blank inside.
std::string QuitarEspacios(const std::string& texto);

// `texto` without any occurrence of `caracter`; the text ends at its first
// NUL character.
std::string EliminarCaracter(const std::string& texto, char caracter);

// `texto` in lower case with its first character in upper case (Spanish and
// Western European letters included). Throws rtl::Exception for an empty text.
std::string Capitalize(const std::string& texto);

// Condition of a word search for a Firebird statement and the words that go
// in its parameters :CONTIENE0, :CONTIENE1, ... in order.
struct TCondicionContiene {
    std::string condicion;
    std::vector<std::string> valores;
};

// One term "<expresion> CONTAINING <funcion>(:CONTIENEn)" per word of
// `busqueda` (a phrase in double quotes is one word), joined with " AND " and
// enclosed in parentheses. An empty search gives "()" with no value; callers
// pass a non-blank search.
TCondicionContiene CondicionContiene(const std::string& expresion, const std::string& busqueda,
                                     const std::string& funcion);

// `precio` increased by `porcentaje` percent, rounded to `decimales` decimals
// and, with `multiploDe5`, moved to a multiple of 5 in its last decimal. The
// result is never negative.
double AplicarPorcentaje(double precio, double porcentaje, int16_t decimales, bool multiploDe5);

}  // namespace Ustringsutils
