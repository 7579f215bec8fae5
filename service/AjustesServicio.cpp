#include "service/AjustesServicio.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/rtl/IniFile.h"
#include "platform/rtl/Number.h"
#include "shopdata/TablaAjustes.h"

namespace {

std::string Clave(const char* seccion, const char* clave) {
    return std::string("\"") + clave + "\" (sección \"" + seccion + "\")";
}

// The whole number written for a key; nothing when the key is absent.
// `valida` is false for a value present but not a whole number.
std::optional<long long> Entero(const rtl::IniFile& ini, const char* seccion, const char* clave, bool& valida,
                                std::string& texto) {
    valida = true;
    if (!ini.ValueExists(seccion, clave)) return std::nullopt;
    texto = ini.ReadString(seccion, clave, "");
    const auto n = rtl::TryStrToInt64(texto);
    if (!n) valida = false;
    return n;
}

// A key whose value, when present, must lie in [minimo, maximo].
void Rango(const rtl::IniFile& ini, const char* seccion, const char* clave, long long minimo, long long maximo,
           const std::string& esperado, std::vector<std::string>& problemas) {
    bool valida = true;
    std::string texto;
    const auto n = Entero(ini, seccion, clave, valida, texto);
    if (valida && (!n || (*n >= minimo && *n <= maximo))) return;
    problemas.push_back("El valor \"" + texto + "\" de " + Clave(seccion, clave) + " no es válido: " + esperado + ".");
}

// The file itself: readable, and not in a text encoding the settings reader
// does not take (UTF-16, which a Windows editor may have saved).
void Fichero(const std::string& ruta, std::vector<std::string>& problemas) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) {
        if (errno == ENOENT) return;  // no file yet: every key takes its default
        problemas.push_back("No se puede leer el fichero de configuración " + ruta + ": " + std::strerror(errno) + ".");
        return;
    }
    char cabeza[512];
    f.read(cabeza, sizeof cabeza);
    const std::streamsize n = f.gcount();
    if (f.bad()) {
        problemas.push_back("No se puede leer el fichero de configuración " + ruta + ".");
        return;
    }
    const bool bomUtf16 = n >= 2 && ((cabeza[0] == '\xFF' && cabeza[1] == '\xFE') || (cabeza[0] == '\xFE' && cabeza[1] == '\xFF'));
    const bool ceros = std::memchr(cabeza, '\0', static_cast<size_t>(n)) != nullptr;
    if (bomUtf16 || ceros)
        problemas.push_back("El fichero de configuración " + ruta +
                            " está guardado en UTF-16 o no es de texto: guárdelo en UTF-8.");
}

}  // namespace

TAjustesServicio::TResultado TAjustesServicio::Comprobar(const rtl::IniFile& ini, const std::string& rutaIni) {
    TResultado r;
    std::vector<std::string>& problemas = r.errores;
    Fichero(rutaIni, problemas);
    // The port the server listens on; 0 lets the system choose a free one.
    constexpr auto S = TLectorAjuste::Servicio;
    if (TablaAjustes::LeerBool(ini, "DataSnap Server", "Habilitar https", S))
        Rango(ini, "DataSnap Server", "HttpsPort", 0, 65535, "un puerto de 0 a 65535", problemas);
    else
        Rango(ini, "DataSnap Server", "HttpPort", 0, 65535, "un puerto de 0 a 65535", problemas);
    // Intervals count only for a timer that is switched on.
    if (TablaAjustes::LeerEntero(ini, "PrestaShop", "Tipo intervalo pedidos", S) == 0)
        Rango(ini, "PrestaShop", "Intervalo pedidos", 1, 10000000, "minutos, 1 o más", problemas);
    if (TablaAjustes::LeerEntero(ini, "PrestaShop", "Tipo intervalo productos", S) == 0)
        Rango(ini, "PrestaShop", "Intervalo productos", 1, 10000000, "minutos, 1 o más", problemas);
    if (TablaAjustes::LeerBool(ini, "Email avisos", "HabilitarEnvio", S)) {
        Rango(ini, "Email avisos", "Cantidad", 1, 10000000, "1 o más", problemas);
        Rango(ini, "Email avisos", "Medida", 0, 2, "0 minutos, 1 horas o 2 días", problemas);
    }
    std::vector<std::string> cms;
    Rango(ini, "Ecommerce", "CMS", 0, 1, "0 PrestaShop o 1 WooCommerce", cms);
    for (auto& linea : cms) r.avisos.push_back(linea + " No se importarán pedidos ni se exportarán productos.");
    return r;
}
