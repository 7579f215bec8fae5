#pragma once
// The few process-wide values that business objects need (the ERP's number
// of decimals, the store settings and a handful of values of the settings
// file) reach them through this narrow interface: the data module installs
// its own when it is created, so that business code never depends on it.
#include <string>

class TConfigAlmacen;

class TContextoNegocio {
public:
    virtual ~TContextoNegocio() = default;
    // CONFIG "NDecimales" of the ERP, 2 when absent.
    virtual int NDecimales() const = 0;
    // The ERP store settings; null until the data module has loaded them.
    virtual TConfigAlmacen* ConfigAlmacen() const = 0;
    // A value of the settings file with its default, read at the moment of
    // the call ("TipoVenta", "Propiedades dinamicas" ... of "PrestaShop").
    virtual std::string LeerAjuste(const std::string& seccion, const std::string& clave,
                                   const std::string& defecto) const = 0;
};

namespace ContextoNegocio {
// The installed context, or a default one (2 decimals, no store settings,
// every setting at its default) when none is installed.
const TContextoNegocio& Actual();
// Installs a context (borrowed; null restores the default) and returns the
// one it replaces.
const TContextoNegocio* Instalar(const TContextoNegocio* contexto);
}  // namespace ContextoNegocio
