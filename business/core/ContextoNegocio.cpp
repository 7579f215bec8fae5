/*
 * Holds the process-wide context pointer and a fallback with fixed answers, so that Actual gives a
 * usable object before anything is installed. The pointer is atomic, but the installed object is
 * not owned and must outlive its use.
 */
#include "business/core/ContextoNegocio.h"

#include <atomic>

namespace {

class TContextoPorDefecto : public TContextoNegocio {
public:
    int NDecimales() const override { return 2; }
    TConfigAlmacen* ConfigAlmacen() const override { return nullptr; }
    std::string LeerAjuste(const std::string&, const std::string&, const std::string& defecto) const override {
        return defecto;
    }
};

TContextoPorDefecto g_defecto;
std::atomic<const TContextoNegocio*> g_actual{nullptr};

}  // namespace

namespace ContextoNegocio {

const TContextoNegocio& Actual() {
    const TContextoNegocio* c = g_actual.load();
    return c ? *c : g_defecto;
}

const TContextoNegocio* Instalar(const TContextoNegocio* contexto) {
    // Swapping in one step means that two concurrent calls cannot both get the same predecessor.
    // The caller can hand the result back later to restore it.
    const TContextoNegocio* old = g_actual.exchange(contexto);
    return old ? old : &g_defecto;
}

}  // namespace ContextoNegocio
