/*
 * Fits the shared association window with the PrestaShop controller and answers that controller's
 * requests for an id by running a modal pick dialog. Dialogs are cached by search type, except for
 * type 3, whose content depends on the product.
 */
#include "desktop/config/FPrestaShopAsociacionElementos.h"

#include "desktop/config/ControladorAsociacionPS.h"
#include "desktop/config/FPrestaShopBusquedaGenerica.h"
#include "desktop/config/TipoAsociacionPS.h"

// The controller receives this window as its interface, and Construir then takes ownership of it.
TFPrestaShopAsociacionElementos::TFPrestaShopAsociacionElementos(TPrestaShopServerData& dm, QWidget* parent)
    : TFAsociacionElementos(parent), FDm(dm) {
    setObjectName("FPrestaShopAsociacionElementos");
    Construir(std::make_unique<TControladorAsociacionPS>(dm, *this), QStringLiteral("PrestaShop"),
              QStringLiteral("rgb(220,0,110)"), TTipoAsociacionPS::Titulos());
}

// Each dialog cancels and joins its load before the window goes.
TFPrestaShopAsociacionElementos::~TFPrestaShopAsociacionElementos() { FDialogos.clear(); }

// Returns the chosen id as decimal text, or nothing when the dialog was cancelled or closed
// without a row.
std::optional<std::string> TFPrestaShopAsociacionElementos::Elegir(int tipoBusqueda, const std::string& idProducto) {
    std::unique_ptr<TFPrestaShopBusquedaGenerica> propio;
    TFPrestaShopBusquedaGenerica* d = nullptr;
    if (tipoBusqueda == 3) {
        // Made for this pick: it shows only the row's product's combinations.
        propio = std::make_unique<TFPrestaShopBusquedaGenerica>(FDm, 3, idProducto, this);
        d = propio.get();
    } else {
        // The first request for a type creates an empty slot and fills it; later ones reopen the
        // same dialog with the list it already loaded.
        auto& guardado = FDialogos[tipoBusqueda];
        if (!guardado) guardado = std::make_unique<TFPrestaShopBusquedaGenerica>(FDm, tipoBusqueda, this);
        d = guardado.get();
    }
    if (d->exec() != QDialog::Accepted || !d->Eleccion()) return std::nullopt;
    // Type 9 is identified by name instead of id, and a row with an empty name counts as no
    // choice.
    if (tipoBusqueda == 9) return d->Eleccion()->Nombre.empty() ? std::nullopt : std::optional(d->Eleccion()->Nombre);
    return std::to_string(d->Eleccion()->Id);
}
