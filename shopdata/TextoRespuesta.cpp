#include "shopdata/TextoRespuesta.h"

#include <cctype>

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

}  // namespace

std::string SinClaves(std::string texto, const std::vector<std::string>& claves) {
    for (const std::string& k : claves) {
        Reemplazar(texto, k);
        Reemplazar(texto, net::UrlEncode(k));
    }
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

std::vector<std::string> Claves(TPrestaShopServerData& dm) {
    std::vector<std::string> claves;
    const std::string clave = dm.LeerCredencial("PrestaShop", "Webservice API Key");
    const std::string secreto = dm.LeerCredencial("Woocommerce", "Client secret");
    const std::string usuarioWP = dm.Ini()->ReadString("Woocommerce", "User Wordpress", "");
    const std::string passwordWP = dm.LeerCredencial("Woocommerce", "Pass Wordpress");
    for (const std::string* v : {&clave, &secreto, &passwordWP})
        if (!v->empty()) claves.push_back(*v);
    // The Basic forms the requests carry them in, which a shop that echoes
    // the request's headers repeats: the key alone (PrestaShop), the key
    // twice (PrestaShop's writes), key and secret (WooCommerce), the
    // WordPress user and password (media uploads).
    if (!clave.empty()) {
        claves.push_back(rtl::Base64Encode(clave + ":"));
        claves.push_back(rtl::Base64Encode(clave + ":" + clave));
        if (!secreto.empty()) claves.push_back(rtl::Base64Encode(clave + ":" + secreto));
    }
    if (!passwordWP.empty()) claves.push_back(rtl::Base64Encode(usuarioWP + ":" + passwordWP));
    return claves;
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
