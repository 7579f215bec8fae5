#include "shopdata/RangosAjustes.h"

#include <limits>

#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

namespace RangosAjustes {

namespace {

std::vector<TRangoAjuste> Construir() {
    constexpr long long kSinTope = 10000000;
    const std::string ds = "DataSnap Server", ps = "PrestaShop", em = "Email avisos";
    const std::string puerto = "un puerto de 0 a 65535", minutos = "minutos, 1 o más";
    std::vector<TRangoAjuste> t;
    // The port the server listens on (0 lets the system choose a free one),
    // of the protocol switched on.
    t.push_back({ds, "HttpsPort", 0, 65535, puerto, ds, "Habilitar https", "1"});
    t.push_back({ds, "HttpPort", 0, 65535, puerto, ds, "Habilitar https", "0"});
    // Intervals count only for a timer that is switched on.
    t.push_back({ps, "Intervalo pedidos", 1, kSinTope, minutos, ps, "Tipo intervalo pedidos", "0"});
    t.push_back({ps, "Intervalo productos", 1, kSinTope, minutos, ps, "Tipo intervalo productos", "0"});
    // The repeat of the notice mails, while they are sent.
    t.push_back({em, "Cantidad", 1, kSinTope, "1 o más", em, "HabilitarEnvio", "1"});
    t.push_back({em, "Medida", 0, 2, "0 minutos, 1 horas o 2 días", em, "HabilitarEnvio", "1"});
    // Seconds to connect to the shop; 0 leaves the library's own limit.
    t.push_back({ps, "Timeout", 0, std::numeric_limits<int>::max(), "segundos, 0 o más", "", "", ""});
    TRangoAjuste cms{"Ecommerce", "CMS", 0, 1, "0 PrestaShop o 1 WooCommerce", "", "", "", true};
    t.push_back(cms);
    return t;
}

}  // namespace

const std::vector<TRangoAjuste>& Tabla() {
    static const std::vector<TRangoAjuste> tabla = Construir();
    return tabla;
}

std::vector<const TRangoAjuste*> De(std::string_view seccion, std::string_view clave) {
    std::vector<const TRangoAjuste*> r;
    for (const auto& a : Tabla())
        if (rtl::SameText(a.seccion, seccion) && rtl::SameText(a.clave, clave))
            r.push_back(&a);
    return r;
}

bool Cuenta(const TRangoAjuste& r,
            const std::function<std::string(const std::string& seccion, const std::string& clave)>& valor) {
    return r.claveSi.empty() || valor(r.seccionSi, r.claveSi) == r.valorSi;
}

std::string Comprobar(const TRangoAjuste& r, const std::string& texto) {
    const auto n = rtl::TryStrToInt64(texto);
    if (n && *n >= r.minimo && *n <= r.maximo) return {};
    return "El valor \"" + texto + "\" de \"" + r.clave + "\" (sección \"" + r.seccion + "\") no es válido: " +
           r.esperado + ".";
}

}  // namespace RangosAjustes
