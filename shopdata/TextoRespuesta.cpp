#include "shopdata/TextoRespuesta.h"

#include "platform/net/Url.h"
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

}  // namespace

std::string SinClaves(std::string texto, const std::vector<std::string>& claves) {
    for (const std::string& k : claves) {
        Reemplazar(texto, k);
        Reemplazar(texto, net::UrlEncode(k));
    }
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
    for (const auto& [seccion, clave] : {std::pair{"PrestaShop", "Webservice API Key"},
                                         std::pair{"Woocommerce", "Client secret"},
                                         std::pair{"Woocommerce", "Pass Wordpress"}}) {
        std::string v = dm.LeerCredencial(seccion, clave);
        if (!v.empty()) claves.push_back(std::move(v));
    }
    return claves;
}

std::string Recortado(const std::string& texto, std::size_t largo) {
    if (texto.size() <= largo) return texto;
    std::size_t corte = largo;
    // Back to the start of a UTF-8 sequence.
    while (corte > 0 && (static_cast<unsigned char>(texto[corte]) & 0xC0) == 0x80) --corte;
    return texto.substr(0, corte) + " [...] (texto cortado: " + std::to_string(texto.size()) +
           " bytes en total)";
}

std::string ParaMostrar(const std::string& texto, const std::vector<std::string>& claves) {
    return Recortado(SinClaves(texto, claves));
}

}  // namespace TextoRespuesta
