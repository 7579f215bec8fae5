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

}  // namespace

std::string SinClaves(std::string texto, const std::vector<std::string>& claves) {
    for (const std::string& k : claves) {
        Reemplazar(texto, k);
        Reemplazar(texto, net::UrlEncode(k));
    }
    return WebServicePS::OcultarCredenciales(texto);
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
