/*
 * Trims, pads and capitalises codes and names, builds a search condition for SQL, and rounds
 * amounts. The functions share no state and return new values, leaving their arguments alone.
 * Texts are UTF-8: trimming and removal work on bytes, while padding counts characters.
 * RellenarCeros chains the smaller helpers, and its result depends on their order.
 */
#include "business/core/Ustringsutils.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace Ustringsutils {

namespace {

// Without the cast, a signed char would make the bytes of accented letters negative and so count
// them as blanks.
bool EsBlancoOControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string QuitarBlancosIzquierda(const std::string& texto) {
    std::size_t i = 0;
    while (i < texto.size() && EsBlancoOControl(texto[i])) ++i;
    return texto.substr(i);
}

std::string QuitarBlancos(const std::string& texto) {
    std::size_t inicio = 0;
    std::size_t fin = texto.size();
    while (inicio < fin && EsBlancoOControl(texto[inicio])) ++inicio;
    while (fin > inicio && EsBlancoOControl(texto[fin - 1])) --fin;
    return texto.substr(inicio, fin - inicio);
}

// Characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t LongitudEnCaracteres(const std::string& texto) {
    std::size_t n = 0;
    for (char c : texto) {
        // Continuation bytes have the form 10xxxxxx, so "ñ", two bytes long, counts as one.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

}  // namespace

// Rounds halves away from zero by working on the absolute value and restoring the sign at the end.
// For -1.25 with one decimal: 12.5 + 0.5 = 13, floor 13, result -1.3; flooring the negative value
// directly would treat the two signs differently.
double Redondear(double valor, int decimales) {
    const double factor = std::pow(10.0, decimales);
    const bool negativo = valor < 0;
    const double m = std::fabs(valor) * factor;
    const double s = m + 0.5;
    const double r = std::floor(s) / factor;
    return negativo ? r * -1 : r;
}

// Pads only: a text already at or over the width comes back whole, never cut.
std::string RellenarCerosIzquierda(const std::string& texto, int ancho) {
    const long faltan = static_cast<long>(ancho) - static_cast<long>(LongitudEnCaracteres(texto));
    if (faltan <= 0) return texto;
    return std::string(static_cast<std::size_t>(faltan), '0') + texto;
}

// Each match becomes a blank that is then trimmed together with the blanks behind it, so "0 05"
// without '0' gives "5". A text that starts with a blank does not match and is returned unchanged;
// one made only of the character ends empty.
std::string QuitarCaracterInicial(const std::string& texto, char caracter) {
    std::string resultado = texto;
    while (!resultado.empty() && resultado[0] == caracter) {
        resultado[0] = ' ';
        resultado = QuitarBlancosIzquierda(resultado);
    }
    return resultado;
}

// Tabs and control characters go only at the ends; inside the text just the space is removed.
std::string QuitarEspacios(const std::string& texto) {
    const std::string recortado = QuitarBlancos(texto);
    std::string resultado;
    resultado.reserve(recortado.size());
    for (char c : recortado) {
        if (c != ' ') resultado += c;
    }
    return resultado;
}

std::string EliminarCaracter(const std::string& texto, char caracter) {
    std::string resultado;
    resultado.reserve(texto.size());
    for (char c : texto) {
        // A null byte ends the text, and whatever follows it is dropped.
        if (c == '\0') break;
        if (c != caracter) resultado += c;
    }
    return resultado;
}

// Spaces go first, so that zeros separated by them are seen as leading. "0 0 12" at width 5
// becomes "0012", then "12", then "00012". "000" at width 3 is emptied and filled again, while
// "00123" at width 2 gives "123".
std::string RellenarCeros(const std::string& texto, int ancho) {
    std::string t = QuitarEspacios(texto);
    t = QuitarCaracterInicial(t, '0');
    if (static_cast<long>(LongitudEnCaracteres(t)) < ancho) t = RellenarCerosIzquierda(t, ancho);
    return t;
}

std::string Capitalize(const std::string& texto) {
    if (texto.empty()) throw rtl::Exception("Error de comprobación de rango");
    std::string resultado = rtl::LowerCase(texto);
    size_t pos = 0;
    // Moves pos past the first character, which may take several bytes, so that the upper-casing
    // below does not split it.
    if (!rtl::NextUtf8Char(resultado, pos)) return resultado;
    return rtl::UpperCase(std::string_view(resultado).substr(0, pos)) + resultado.substr(pos);
}

// Searching for "caja roja" in quotes followed by azul, with expression NOMBRE and function UPPER,
// gives (NOMBRE CONTAINING UPPER(:CONTIENE0) AND NOMBRE CONTAINING UPPER(:CONTIENE1)) with the
// values caja roja and azul. All words must match, in whatever order.
TCondicionContiene CondicionContiene(const std::string& expresion, const std::string& busqueda,
                                     const std::string& funcion) {
    // Words: a phrase in double quotes is one word; without its closing quote
    // the opening one is dropped and the rest is split at blanks.
    std::vector<std::string> palabras;
    std::string resto = QuitarBlancos(busqueda);
    while (!resto.empty()) {
        if (resto[0] == '"') {
            resto.erase(0, 1);
            const std::size_t cierre = resto.find('"');
            if (cierre != std::string::npos) {
                palabras.push_back(resto.substr(0, cierre));
                resto.erase(0, cierre + 1);
            }
        } else {
            const std::size_t blanco = resto.find(' ');
            if (blanco == std::string::npos) {
                palabras.push_back(resto);
                resto.clear();
            } else {
                palabras.push_back(resto.substr(0, blanco));
                resto.erase(0, blanco + 1);
            }
        }
        // Trimming again after each word keeps a run of several blanks from producing empty words.
        resto = QuitarBlancos(resto);
    }

    // Each word travels as a bound parameter; only the caller's column
    // expression and function name are part of the SQL text.
    TCondicionContiene resultado;
    std::string terminos;
    for (std::size_t i = 0; i < palabras.size(); ++i) {
        if (i > 0) terminos += " AND ";
        terminos += expresion + " CONTAINING " + funcion + "(:CONTIENE" + std::to_string(i) + ")";
    }
    resultado.condicion = "(" + terminos + ")";
    // The position of each value is the number in its parameter name, so the caller must bind them
    // in this order.
    resultado.valores = std::move(palabras);
    return resultado;
}

double AplicarPorcentaje(double precio, double porcentaje, int16_t decimales, bool multiploDe5) {
    double v = (porcentaje / 100 + 1) * precio;
    const double paso = std::pow(10.0, -static_cast<int>(decimales));
    const double unidades = v / paso;
    // Rounds to the last decimal with halves away from zero: trunc cuts towards zero, so the half
    // is added with the sign of the value.
    v = (v < 0 ? std::trunc(unidades - 0.5) : std::trunc(unidades + 0.5)) * paso;
    if (multiploDe5) {
        const double escala = std::pow(10.0, static_cast<int>(decimales));
        // Counts in units of the last decimal and takes the nearest multiple of 5. With two
        // decimals, 12.13 is 1213, between g = 1210 and h = 1215; the distances 3 and 2 choose
        // 12.15. For 12.12 they are 2 and 3, which gives 12.10.
        const double f = v * escala;
        const double g = 5 * std::round((f - 1) / 5);
        const double h = 5 * std::round((f + 1) / 5);
        v = (f - g > h - f ? h : g) / escala;
    }
    // The sign is dropped at the end, so a negative price comes back positive.
    return std::fabs(v);
}

}  // namespace Ustringsutils
