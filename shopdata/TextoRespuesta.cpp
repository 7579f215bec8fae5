#include "shopdata/TextoRespuesta.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/Url.h"
#include "platform/rtl/Encoding.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/WebServicePS.h"

namespace TextoRespuesta {

namespace {

void Reemplazar(std::string& t, const std::string& de) {
    if (de.size() < 3) return;
    for (std::size_t p = t.find(de); p != std::string::npos; p = t.find(de, p + 3)) t.replace(p, de.size(), "***");
}

// Characters that end an address in a text (blanks, quotes, markup).
bool FueraDeDireccion(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7f) return true;
    switch (c) {
        case '"': case '\'': case '<': case '>': case '\\': case '{': case '}': case '|': case '^': case '`':
            return true;
        default:
            return false;
    }
}

// The value of every "Authorization" field a text repeats (a header line
// "Authorization: Basic ...", or a JSON or form member of that name)
// replaced by "***": whatever credential it carries, ours or not.
void SinAutorizacion(std::string& t) {
    static const std::string kNombre = "authorization";
    std::string minusculas(t.size(), ' ');
    for (std::size_t i = 0; i < t.size(); ++i)
        minusculas[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
    std::string resultado;
    std::size_t copiado = 0;
    for (std::size_t p = minusculas.find(kNombre); p != std::string::npos; p = minusculas.find(kNombre, p + 1)) {
        std::size_t i = p + kNombre.size();
        auto saltar = [&](std::string_view cuales) {
            while (i < t.size() && cuales.find(t[i]) != std::string_view::npos) ++i;
        };
        saltar("\\\"']");
        saltar(" \t");
        if (i >= t.size() || (t[i] != ':' && t[i] != '=')) continue;
        ++i;
        saltar(" \t>");
        // A quoted value ends at its quote (an escaped one too); a bare one
        // at the end of the line.
        char comilla = 0;
        if (i < t.size() && (t[i] == '"' || t[i] == '\'')) comilla = t[i];
        else if (i + 1 < t.size() && t[i] == '\\' && (t[i + 1] == '"' || t[i + 1] == '\'')) comilla = t[i + 1];
        saltar("\\\"'");
        std::size_t fin = i;
        while (fin < t.size()) {
            const char c = t[fin];
            if (c == '\r' || c == '\n') break;
            if (comilla != 0 && (c == comilla || c == '\\')) break;
            ++fin;
        }
        if (fin == i) continue;
        resultado.append(t, copiado, i - copiado);
        resultado += "***";
        copiado = fin;
        p = fin - 1;
    }
    if (copiado == 0) return;
    resultado.append(t, copiado, std::string::npos);
    t = std::move(resultado);
}

// Every shape in which a text may repeat a value: as it is, percent-encoded
// (either case of hex digit) and with its '/' escaped as JSON writers do.
void AnadirFormas(std::vector<std::string>& formas, const std::string& valor) {
    if (valor.size() < 3) return;
    formas.push_back(valor);
    const std::string codificado = net::UrlEncode(valor);
    formas.push_back(codificado);
    std::string minusculas = codificado;
    for (std::size_t p = minusculas.find('%'); p != std::string::npos && p + 2 < minusculas.size();
         p = minusculas.find('%', p + 1))
        for (std::size_t i = p + 1; i <= p + 2; ++i)
            minusculas[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(minusculas[i])));
    formas.push_back(std::move(minusculas));
    if (valor.find('/') != std::string::npos) {
        std::string json;
        for (char c : valor) {
            if (c == '/') json += '\\';
            json += c;
        }
        formas.push_back(std::move(json));
    }
}

int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A text with its percent-escapes decoded (and '+' read as a blank when
// asked), and for each decoded byte the offset in the original text where
// the bytes it came from begin; `desde[texto.size()]` is the original's end.
// Decoding goes forward and leaves nothing out, so the decoded bytes
// [a, b) come from the original bytes [desde[a], desde[b]).
struct Decodificado {
    std::string texto;
    std::vector<std::size_t> desde;
};

Decodificado Decodificar(std::string_view t, bool masEsBlanco) {
    Decodificado d;
    d.texto.reserve(t.size());
    d.desde.reserve(t.size() + 1);
    for (std::size_t i = 0; i < t.size();) {
        d.desde.push_back(i);
        const int alto = t[i] == '%' && i + 2 < t.size() ? ValorHex(t[i + 1]) : -1;
        const int bajo = alto >= 0 ? ValorHex(t[i + 2]) : -1;
        if (bajo >= 0) {
            d.texto += static_cast<char>(alto * 16 + bajo);
            i += 3;
        } else {
            d.texto += masEsBlanco && t[i] == '+' ? ' ' : t[i];
            ++i;
        }
    }
    d.desde.push_back(t.size());
    return d;
}

// Whether decoding changes the text: it holds a percent-escape, or a '+'
// read as a blank.
bool Codificado(std::string_view t, bool masEsBlanco) {
    if (masEsBlanco && t.find('+') != std::string_view::npos) return true;
    for (std::size_t p = t.find('%'); p != std::string_view::npos && p + 2 < t.size(); p = t.find('%', p + 1))
        if (ValorHex(t[p + 1]) >= 0 && ValorHex(t[p + 2]) >= 0) return true;
    return false;
}

// The values as any percent-encoder may have written them: each run of a
// text without blanks that holds an escape or a '+' is decoded (again,
// while the result still holds escapes: a value encoded twice), the values
// are looked
// for in what it reads as, and the original bytes of each one found are
// replaced by "***". So no mix of kept and encoded characters (an encoder
// that keeps "/" or "~", writes "~" as "%7E", a blank as "+", hex digits
// in either case) leaves a value readable, nor does a value whose only
// encoded characters are blanks written '+' (a password of words, in a
// form's body). A '+' is read both ways: as itself (a Base64 form) and as a
// blank (a form encoder's).
void SinFormasCodificadas(std::string& t, const std::vector<std::string>& valores) {
    constexpr int kNiveles = 3;
    std::string resultado;
    std::size_t copiado = 0;
    std::size_t inicio = 0;
    auto blanco = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; };
    while (inicio < t.size()) {
        if (blanco(t[inicio])) {
            ++inicio;
            continue;
        }
        std::size_t fin = inicio;
        while (fin < t.size() && !blanco(t[fin])) ++fin;
        const std::string_view trozo(t.data() + inicio, fin - inicio);
        if (Codificado(trozo, true)) {
            // Spans of the run to replace, in the run's own offsets.
            std::vector<std::pair<std::size_t, std::size_t>> tramos;
            for (const bool masEsBlanco : {false, true}) {
                // Each level's offsets are turned into the run's.
                Decodificado nivel = Decodificar(trozo, masEsBlanco);
                for (int n = 1; n <= kNiveles; ++n) {
                    for (const std::string& v : valores) {
                        if (v.size() < 3) continue;
                        for (std::size_t p = nivel.texto.find(v); p != std::string::npos;
                             p = nivel.texto.find(v, p + 1))
                            tramos.emplace_back(nivel.desde[p], nivel.desde[p + v.size()]);
                    }
                    if (n == kNiveles || !Codificado(nivel.texto, masEsBlanco)) break;
                    Decodificado siguiente = Decodificar(nivel.texto, masEsBlanco);
                    for (std::size_t& o : siguiente.desde) o = nivel.desde[o];
                    nivel = std::move(siguiente);
                }
            }
            if (!tramos.empty()) {
                std::sort(tramos.begin(), tramos.end());
                std::size_t hecho = 0;  // run offset up to which the run is copied or replaced
                for (std::size_t i = 0; i < tramos.size();) {
                    auto [a, b] = tramos[i];
                    for (++i; i < tramos.size() && tramos[i].first < b; ++i) b = std::max(b, tramos[i].second);
                    if (a < hecho) continue;  // inside the previous span (cannot happen once merged)
                    resultado.append(t, copiado, inicio + a - copiado);
                    resultado += "***";
                    copiado = inicio + b;
                    hecho = b;
                }
            }
        }
        inicio = fin;
    }
    if (copiado == 0) return;
    resultado.append(t, copiado, std::string::npos);
    t = std::move(resultado);
}

}  // namespace

std::string SinClaves(std::string texto, const std::vector<std::string>& claves) {
    std::vector<std::string> formas;
    for (const std::string& k : claves) AnadirFormas(formas, k);
    // Longest first: a shorter value may be the start of a longer one (the
    // Basic form of "key:" is that of "key:secret" cut short when the key's
    // length plus one is a multiple of 3), and replacing it first would
    // leave the rest of the longer one, which reads as the secret.
    std::sort(formas.begin(), formas.end(),
              [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    formas.erase(std::unique(formas.begin(), formas.end()), formas.end());
    for (const std::string& f : formas) Reemplazar(texto, f);
    SinFormasCodificadas(texto, claves);
    SinAutorizacion(texto);
    // The addresses and queries within: each run of characters an address
    // may hold, so that a value ends where the address does, not at the end
    // of the text.
    std::string resultado;
    resultado.reserve(texto.size());
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t fin = inicio;
        while (fin < texto.size() && !FueraDeDireccion(texto[fin])) ++fin;
        if (fin == inicio) {
            resultado += texto[fin];
            inicio = fin + 1;
            continue;
        }
        // Punctuation that ends a sentence is not part of the address.
        std::size_t finDireccion = fin;
        while (finDireccion > inicio && std::string_view(".,;:!)").find(texto[finDireccion - 1]) != std::string_view::npos)
            --finDireccion;
        const std::string_view trozo(texto.data() + inicio, finDireccion - inicio);
        if (trozo.find("://") != std::string_view::npos || trozo.find('?') != std::string_view::npos)
            resultado += WebServicePS::OcultarCredenciales(trozo);
        else
            resultado += trozo;
        resultado.append(texto, finDireccion, fin - finDireccion);
        inicio = fin;
    }
    return resultado;
}

namespace {

// A Basic credential as it is sent and in the shapes a shop may echo it:
// without its padding and in the URL-safe alphabet, with and without.
void AnadirBasico(std::vector<std::string>& claves, const std::string& usuario, const std::string& password) {
    const std::string b = rtl::Base64Encode(usuario + ":" + password);
    std::string sinRelleno = b;
    while (!sinRelleno.empty() && sinRelleno.back() == '=') sinRelleno.pop_back();
    auto urlSegura = [](std::string t) {
        for (char& c : t) {
            if (c == '+') c = '-';
            else if (c == '/') c = '_';
        }
        return t;
    };
    for (std::string forma : {b, sinRelleno, urlSegura(b), urlSegura(sinRelleno)})
        if (std::find(claves.begin(), claves.end(), forma) == claves.end()) claves.push_back(std::move(forma));
}

}  // namespace

std::vector<std::string> Claves(const std::string& clave, const std::string& secreto, const std::string& usuarioWP,
                                const std::string& passwordWP) {
    std::vector<std::string> claves;
    for (const std::string* v : {&clave, &secreto, &passwordWP})
        if (!v->empty()) claves.push_back(*v);
    // The Basic forms the requests carry them in, which a shop that echoes
    // the request's headers repeats: the key alone (PrestaShop), the key
    // twice (PrestaShop's writes), key and secret (WooCommerce), the
    // WordPress user and password (media uploads).
    if (!clave.empty()) {
        AnadirBasico(claves, clave, "");
        AnadirBasico(claves, clave, clave);
        if (!secreto.empty()) AnadirBasico(claves, clave, secreto);
    }
    if (!passwordWP.empty()) AnadirBasico(claves, usuarioWP, passwordWP);
    return claves;
}

std::vector<std::string> Claves(TPrestaShopServerData& dm) {
    return Claves(dm.LeerCredencial("PrestaShop", "Webservice API Key"), dm.LeerCredencial("Woocommerce", "Client secret"),
                  dm.Ini()->ReadString("Woocommerce", "User Wordpress", ""),
                  dm.LeerCredencial("Woocommerce", "Pass Wordpress"));
}

namespace {

constexpr std::string_view kInicioNota = " [...] (texto cortado: ";
constexpr std::string_view kFinNota = " bytes en total)";

// Whether the text is already a cut one of at most `largo` bytes and its
// note (the note names the size of the whole answer, which a second cut
// must not replace with the size of the cut text).
bool YaRecortado(const std::string& texto, std::size_t largo) {
    if (texto.size() < kFinNota.size() || texto.compare(texto.size() - kFinNota.size(), kFinNota.size(), kFinNota) != 0)
        return false;
    const std::size_t nota = texto.rfind(kInicioNota);
    if (nota == std::string::npos || nota > largo) return false;
    const std::size_t cifras = nota + kInicioNota.size();
    const std::size_t finCifras = texto.size() - kFinNota.size();
    if (cifras >= finCifras || finCifras - cifras > 20) return false;
    for (std::size_t i = cifras; i < finCifras; ++i)
        if (texto[i] < '0' || texto[i] > '9') return false;
    return true;
}

}  // namespace

std::string Recortado(const std::string& texto, std::size_t largo) {
    if (texto.size() <= largo || YaRecortado(texto, largo)) return texto;
    std::size_t corte = largo;
    // Back to the start of a UTF-8 sequence.
    while (corte > 0 && (static_cast<unsigned char>(texto[corte]) & 0xC0) == 0x80) --corte;
    return texto.substr(0, corte) + std::string(kInicioNota) + std::to_string(texto.size()) + std::string(kFinNota);
}

std::string ParaMostrar(const std::string& texto, const std::vector<std::string>& claves) {
    return Recortado(SinClaves(texto, claves));
}

}  // namespace TextoRespuesta
