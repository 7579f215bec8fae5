/*
 * Text and number helpers: trimming, zero padding, capitalising, building a word search condition
 * for SQL, and rounding prices. Text is taken as UTF-8; padding counts characters and capitalising
 * works on code points, while trimming and character removal work on single bytes. The functions
 * keep no state and return new values, so they can be called in any order.
 */
#include "business/Ustringsutils.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/rtl/Exception.h"

namespace Ustringsutils {

namespace {

bool EsBlancoOControl(char c) {
    // Without the cast, where char is signed, the bytes of accented letters would be negative and
    // count as blanks.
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
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

// --- UTF-8 case mapping -----------------------------------------------------
// The letters with case that the Western European single-byte code page holds
// (ASCII, Latin-1 accented letters, Š Œ Ž Ÿ); anything else keeps its case.

// Decodes the code point at `pos`; an invalid sequence gives -1 and length 1,
// so that its byte is copied through unchanged.
char32_t Decodificar(const std::string& texto, std::size_t pos, std::size_t& longitud) {
    const auto b0 = static_cast<unsigned char>(texto[pos]);
    longitud = 1;
    if (b0 < 0x80) return b0;
    std::size_t n;
    char32_t cp;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        return static_cast<char32_t>(-1);
    }
    // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
    // inside the string.
    if (pos + n > texto.size()) return static_cast<char32_t>(-1);
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(texto[pos + i]);
        if ((b & 0xC0) != 0x80) return static_cast<char32_t>(-1);
        // Each continuation byte adds six bits: C3 89 gives 0x03 shifted to 0xC0, plus 0x09, that
        // is 0xC9 (É).
        cp = (cp << 6) | (b & 0x3F);
    }
    longitud = n;
    return cp;
}

// Appends the shortest UTF-8 form of the code point, the reverse of Decodificar: 0x152 (Œ) becomes
// C5 92.
void Codificar(char32_t cp, std::string& destino) {
    if (cp < 0x80) {
        destino += static_cast<char>(cp);
    } else if (cp < 0x800) {
        destino += static_cast<char>(0xC0 | (cp >> 6));
        destino += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        destino += static_cast<char>(0xE0 | (cp >> 12));
        destino += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        destino += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        destino += static_cast<char>(0xF0 | (cp >> 18));
        destino += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        destino += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        destino += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t AMinuscula(char32_t cp) {
    if (cp >= U'A' && cp <= U'Z') return cp + 0x20;
    // In this range the lower-case letter lies 0x20 higher; 0xD7 is the multiplication sign and
    // has no case.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
    switch (cp) {
        case 0x152: return 0x153;  // Œ
        case 0x160: return 0x161;  // Š
        case 0x17D: return 0x17E;  // Ž
        case 0x178: return 0xFF;   // Ÿ
        default: return cp;
    }
}

char32_t AMayuscula(char32_t cp) {
    if (cp >= U'a' && cp <= U'z') return cp - 0x20;
    // 0xF7 is the division sign. 0xFF (ÿ) stays out of the range because its capital is 0x178, not
    // 0x20 lower.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
    switch (cp) {
        case 0x153: return 0x152;  // œ
        case 0x161: return 0x160;  // š
        case 0x17E: return 0x17D;  // ž
        case 0xFF: return 0x178;   // ÿ
        default: return cp;
    }
}

}  // namespace

// Rounds halves away from zero by working on the absolute value and restoring the sign at the end:
// with 0 decimals, 2.5 gives 3 and -2.5 gives -3.
double Redondear(double valor, int decimales) {
    const double factor = std::pow(10.0, decimales);
    const bool negativo = valor < 0;
    const double m = std::fabs(valor) * factor;
    const double s = m + 0.5;
    const double r = std::floor(s) / factor;
    return negativo ? r * -1 : r;
}

std::string RellenarCerosIzquierda(const std::string& texto, int ancho) {
    // Signed arithmetic lets a text longer than the width give a negative count instead of
    // wrapping round. Characters are counted, not bytes, so "ñ7" at width 4 becomes "00ñ7".
    const long faltan = static_cast<long>(ancho) - static_cast<long>(LongitudEnCaracteres(texto));
    if (faltan <= 0) return texto;
    return std::string(static_cast<std::size_t>(faltan), '0') + texto;
}

std::string QuitarCaracterInicial(const std::string& texto, char caracter) {
    std::string resultado = texto;
    while (!resultado.empty() && resultado[0] == caracter) {
        // Turning the character into a blank and trimming also drops blanks that follow it, so "00
        // 7" without '0' gives "7". Blanks before the first such character stop the loop at once
        // and are kept.
        resultado[0] = ' ';
        resultado = QuitarBlancosIzquierda(resultado);
    }
    return resultado;
}

std::string QuitarEspacios(const std::string& texto) {
    const std::string recortado = QuitarBlancos(texto);
    std::string resultado;
    resultado.reserve(recortado.size());
    for (char c : recortado) {
        // Only spaces are removed from the middle; a tab or line break there stays, although
        // QuitarBlancos strips them at both ends.
        if (c != ' ') resultado += c;
    }
    return resultado;
}

std::string EliminarCaracter(const std::string& texto, char caracter) {
    std::string resultado;
    resultado.reserve(texto.size());
    for (char c : texto) {
        // A zero byte ends the text: whatever follows it is not copied.
        if (c == '\0') break;
        if (c != caracter) resultado += c;
    }
    return resultado;
}

// Normalises a code by removing its spaces and leading zeros before padding it again. At width 5,
// "00 12" becomes "12" and then "00012"; "000" at width 3 is emptied and refilled to "000". A
// longer code is not cut, but it does lose its leading zeros: "00123" at width 2 gives "123".
std::string RellenarCeros(const std::string& texto, int ancho) {
    std::string t = QuitarEspacios(texto);
    t = QuitarCaracterInicial(t, '0');
    if (static_cast<long>(LongitudEnCaracteres(t)) < ancho) t = RellenarCerosIzquierda(t, ancho);
    return t;
}

// Puts the first character in upper case and all the others in lower case, across the whole text
// and not word by word: "éCOLE azul" gives "École azul". An empty text throws.
std::string Capitalize(const std::string& texto) {
    if (texto.empty()) throw rtl::Exception("Error de comprobación de rango");
    std::string resultado;
    resultado.reserve(texto.size());
    std::size_t pos = 0;
    bool primero = true;
    while (pos < texto.size()) {
        std::size_t longitud;
        const char32_t cp = Decodificar(texto, pos, longitud);
        if (cp == static_cast<char32_t>(-1)) {
            resultado += texto[pos];
        } else {
            const char32_t minuscula = AMinuscula(cp);
            Codificar(primero ? AMayuscula(minuscula) : minuscula, resultado);
        }
        // An invalid byte at the start also uses up the first position, so the letter after it is
        // put in lower case.
        primero = false;
        pos += longitud;
    }
    return resultado;
}

// Requires every word of the search to appear in the expression. For NOMBRE, UPPER and the search
// "agua mineral" gas, with the first two words quoted, the condition is (NOMBRE CONTAINING
// UPPER(:CONTIENE0) AND NOMBRE CONTAINING UPPER(:CONTIENE1)). The caller binds valores[i] to the
// parameter CONTIENE followed by i.
TCondicionContiene CondicionContiene(const std::string& expresion, const std::string& busqueda,
                                     const std::string& funcion) {
    // Words: a phrase in double quotes is one word; without its closing quote
    // the opening one is dropped and the rest is split at blanks.
    std::vector<std::string> palabras;
    std::string resto = QuitarBlancos(busqueda);
    while (!resto.empty()) {
        // Only a quote at the start of a word opens a phrase; one inside a word is an ordinary
        // character. Each pass removes at least one character, so the loop ends.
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
    resultado.valores = std::move(palabras);
    return resultado;
}

double AplicarPorcentaje(double precio, double porcentaje, int16_t decimales, bool multiploDe5) {
    double v = (porcentaje / 100 + 1) * precio;
    const double paso = std::pow(10.0, -static_cast<int>(decimales));
    const double unidades = v / paso;
    // Rounds to whole steps of the last decimal, halves away from zero, because trunc cuts towards
    // zero after the 0.5 is added or subtracted.
    v = (v < 0 ? std::trunc(unidades - 0.5) : std::trunc(unidades + 0.5)) * paso;
    if (multiploDe5) {
        const double escala = std::pow(10.0, static_cast<int>(decimales));
        const double f = v * escala;
        // Moves the last kept decimal to the nearest 0 or 5 by comparing a lower and an upper
        // candidate. With 2 decimals, 12.13 gives f = 1213, g = 1210 and h = 1215; 3 is more than
        // 2, so the result is 12.15. For 12.12 the distances are 2 and 3, and it becomes 12.10.
        const double g = 5 * std::round((f - 1) / 5);
        const double h = 5 * std::round((f + 1) / 5);
        v = (f - g > h - f ? h : g) / escala;
    }
    return std::fabs(v);
}

}  // namespace Ustringsutils
