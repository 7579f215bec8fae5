/*
 * Connects the shared association window to WooCommerce: the constructor hands the base a
 * controller, a name, a colour and the list of kinds, and Elegir answers a pick by running a modal
 * dialog. Kinds that need no parent reuse one dialog each from FDialogos, while terms and
 * variations get a fresh one per call.
 */
#include "desktop/config/FWooCommerceAsociacionElementos.h"

#include "desktop/config/ControladorAsociacionWC.h"
#include "desktop/config/ControladorBusquedaGenericaWC.h"
#include "desktop/config/FWooCommerceBusquedaGenerica.h"
#include "desktop/config/TipoAsociacionWC.h"

TFWooCommerceAsociacionElementos::TFWooCommerceAsociacionElementos(TPrestaShopServerData& dm, QWidget* parent)
    : TFAsociacionElementos(parent), FDm(dm) {
    setObjectName("FWooCommerceAsociacionElementos");
    Construir(std::make_unique<TControladorAsociacionWC>(dm, *this), QStringLiteral("WooCommerce"),
              QStringLiteral("rgb(127,84,179)"), TTipoAsociacionWC::Titulos());
}

// Each dialog cancels and joins its load before the window goes.
TFWooCommerceAsociacionElementos::~TFWooCommerceAsociacionElementos() { FDialogos.clear(); }

std::optional<std::string> TFWooCommerceAsociacionElementos::Elegir(int tipoBusqueda, const std::string& idPadre) {
    std::unique_ptr<TFWooCommerceBusquedaGenerica> propio;
    TFWooCommerceBusquedaGenerica* d = nullptr;
    if (tipoBusqueda == TControladorBusquedaGenericaWC::Valores ||
        tipoBusqueda == TControladorBusquedaGenericaWC::Combinaciones) {
        // Local to this call, because its list belongs to idPadre. The returned optional is copied
        // out before propio destroys the dialog.
        propio = std::make_unique<TFWooCommerceBusquedaGenerica>(FDm, tipoBusqueda, idPadre, this);
        d = propio.get();
    } else {
        // The first request for a kind inserts a null entry, which the next line fills.
        auto& guardado = FDialogos[tipoBusqueda];
        if (!guardado) guardado = std::make_unique<TFWooCommerceBusquedaGenerica>(FDm, tipoBusqueda, "", this);
        d = guardado.get();
    }
    if (d->exec() != QDialog::Accepted) return std::nullopt;
    return d->Eleccion();
}
