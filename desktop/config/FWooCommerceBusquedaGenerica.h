#pragma once
// The WooCommerce pick-from-shop dialog: a thin adapter over
// TControladorBusquedaGenericaWC. "Cargar datos" starts the background load
// and becomes "Cancelar" while it runs; OK hands back the current row's id.
// A dialog for an attribute's terms or a product's variations serves that
// one parent. Freeing the dialog cancels and joins a running load.
#include <memory>
#include <optional>
#include <string>

#include "desktop/config/ControladorBusquedaGenericaWC.h"
#include "desktop/config/FBusquedaGenerica.h"

class TPrestaShopServerData;

class TFWooCommerceBusquedaGenerica : public TFBusquedaGenerica {
public:
    // idPadre: the attribute (kind 2) or product (kind 3) listed, "" for
    // the other kinds.
    TFWooCommerceBusquedaGenerica(TPrestaShopServerData& dm, int tipo, const std::string& idPadre = "",
                                  QWidget* parent = nullptr);
    ~TFWooCommerceBusquedaGenerica() override;

    TControladorBusquedaGenericaWC& Controlador() { return *FControlador; }
    // What the last close handed back: nothing unless it was OK on a shown row.
    const std::optional<std::string>& Eleccion() const { return FEleccion; }

    void done(int r) override;

protected:
    void PulsarCargar() override { FControlador->PulsarCargar(); }

private:
    std::unique_ptr<TControladorBusquedaGenericaWC> FControlador;
    std::optional<std::string> FEleccion;
};
