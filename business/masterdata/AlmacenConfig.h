#pragma once
// A store of ERP settings: the ERP's CONFIG table (SECTION, OPTIONNAME,
// OPTIONVALUE) of one database. A setting is addressed by a path made of its
// section, a backslash and its name ("General\IvaIncPrecios"); the section is
// the part before the last backslash. Values are text; the readers convert
// them and give their default for a missing row. The data module implements
// it over its databases; business code reads through it.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

class TAlmacenConfig {
public:
    virtual ~TAlmacenConfig() = default;

    // The stored text of the setting, nothing when there is no such row.
    // Errors of the database reach the caller.
    virtual std::optional<std::string> LeerValor(const std::string& seccion, const std::string& nombre) = 0;

    static void SepararRuta(const std::string& ruta, std::string& seccion, std::string& nombre) {
        const size_t barra = ruta.rfind('\\');
        if (barra == std::string::npos) {
            seccion.clear();
            nombre = ruta;
        } else {
            seccion = ruta.substr(0, barra);
            nombre = ruta.substr(barra + 1);
        }
    }

    std::optional<std::string> LeerRuta(const std::string& ruta) {
        std::string seccion, nombre;
        SepararRuta(ruta, seccion, nombre);
        return LeerValor(seccion, nombre);
    }

    std::string ReadString(const std::string& ruta, const std::string& defecto) {
        auto v = LeerRuta(ruta);
        return v ? *v : defecto;
    }

    // A stored text that is not a whole number raises rtl::ConvertError.
    int32_t ReadInteger(const std::string& ruta, int32_t defecto) {
        auto v = LeerRuta(ruta);
        return v ? rtl::StrToInt(*v) : defecto;
    }

    // A stored text that is not a number raises rtl::ConvertError.
    double ReadFloat(const std::string& ruta, double defecto) {
        auto v = LeerRuta(ruta);
        return v ? rtl::StrToFloat(*v) : defecto;
    }

    // True for "TRUE", "YES" or "Y", false for "FALSE", "NO" or "N" (in any
    // case); any other text, like a missing row, gives the default.
    bool ReadBoolean(const std::string& ruta, bool defecto) {
        auto v = LeerRuta(ruta);
        if (!v) return defecto;
        const std::string t = rtl::UpperCase(rtl::Trim(*v));
        if (t == "TRUE" || t == "YES" || t == "Y") return true;
        if (t == "FALSE" || t == "NO" || t == "N") return false;
        return defecto;
    }
};
