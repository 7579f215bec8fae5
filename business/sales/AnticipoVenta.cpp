/*
 * Keeps the single factory through which advances are created, and links an advance to its sales
 * document. InstalarFabrica must have run before Crear, which otherwise throws.
 */
#include "business/sales/AnticipoVenta.h"

#include "business/sales/SalidaAlmacen.h"
#include "platform/rtl/Exception.h"

namespace {

TAnticipoVenta::TFabrica& Fabrica() {
    static TAnticipoVenta::TFabrica fabrica;
    return fabrica;
}

}  // namespace

void TAnticipoVenta::SetDocumento(TSalidaAlmacen* documento, std::unique_ptr<TSalidaAlmacen> propio) {
    // An owned document wins over the plain pointer; passing none releases the one owned before.
    FDocumentoPropio = std::move(propio);
    FDocumento = FDocumentoPropio ? FDocumentoPropio.get() : documento;
}

void TAnticipoVenta::InstalarFabrica(TFabrica fabrica) { Fabrica() = std::move(fabrica); }

bool TAnticipoVenta::HayFabrica() { return static_cast<bool>(Fabrica()); }

std::unique_ptr<TAnticipoVenta> TAnticipoVenta::Crear() {
    if (!Fabrica()) throw rtl::Exception("No se pueden cargar los anticipos: la cartera de cobros no está disponible");
    return Fabrica()();
}
