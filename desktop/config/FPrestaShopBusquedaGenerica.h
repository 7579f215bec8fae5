#pragma once
// The PrestaShop pick-from-shop dialog: a thin adapter over
// TControladorBusquedaGenericaPS. "Cargar datos" starts the background load
// and becomes "Cancelar" while it runs; OK hands back the current row. The
// dialog owns its controller, which cancels and joins a running load when
// the dialog is freed.
#include <memory>
#include <optional>
#include <string>

#include "desktop/config/ControladorBusquedaGenericaPS.h"
#include "desktop/config/FBusquedaGenerica.h"

class TPrestaShopServerData;

class TFPrestaShopBusquedaGenerica : public TFBusquedaGenerica {
public:
    TFPrestaShopBusquedaGenerica(TPrestaShopServerData& dm, int tipo, QWidget* parent = nullptr);
    // The combinations of one product (type 3).
    TFPrestaShopBusquedaGenerica(TPrestaShopServerData& dm, int tipo, const std::string& idProducto,
                                 QWidget* parent = nullptr);
    ~TFPrestaShopBusquedaGenerica() override;

    TControladorBusquedaGenericaPS& Controlador() { return *FControlador; }
    // What the last close handed back: nothing unless it was OK on a shown row.
    const std::optional<TControladorBusquedaGenericaPS::TEleccion>& Eleccion() const { return FEleccion; }

    void done(int r) override;

protected:
    void PulsarCargar() override { FControlador->PulsarCargar(); }

private:
    void Iniciar();

    std::unique_ptr<TControladorBusquedaGenericaPS> FControlador;
    std::optional<TControladorBusquedaGenericaPS::TEleccion> FEleccion;
};
