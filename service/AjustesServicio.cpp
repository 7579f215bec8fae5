#include "service/AjustesServicio.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/rtl/IniFile.h"
#include "shopdata/RangosAjustes.h"
#include "shopdata/TablaAjustes.h"

namespace {

// A key whose value, when present, must lie in its range.
void Rango(const rtl::IniFile& ini, const TRangoAjuste& r, std::vector<std::string>& problemas) {
    if (!ini.ValueExists(r.seccion, r.clave)) return;
    if (auto linea = RangosAjustes::Comprobar(r, ini.ReadString(r.seccion, r.clave, "")); !linea.empty())
        problemas.push_back(std::move(linea));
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
    // The ranges the settings window checks too; each counts only while
    // the key it depends on (read with the service's defaults) says so.
    const auto valor = [&ini](const std::string& seccion, const std::string& clave) {
        const TAjuste* a = TablaAjustes::Buscar(seccion, clave);
        return a ? TablaAjustes::Leer(ini, *a, TLectorAjuste::Servicio) : ini.ReadString(seccion, clave, "");
    };
    for (const auto& rango : RangosAjustes::Tabla()) {
        if (!RangosAjustes::Cuenta(rango, valor)) continue;
        if (!rango.soloAviso) {
            Rango(ini, rango, problemas);
            continue;
        }
        std::vector<std::string> avisos;
        Rango(ini, rango, avisos);
        for (auto& linea : avisos) r.avisos.push_back(linea + " No se importarán pedidos ni se exportarán productos.");
    }
    return r;
}
