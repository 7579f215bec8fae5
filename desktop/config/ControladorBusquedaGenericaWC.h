#pragma once
// The WooCommerce pick dialog without widgets: one element kind (the
// association window's numbering), the shop's list read by a background
// load (TTareaSegundoPlano + TWooCommerceGetElementsTask) that the user can
// cancel, the grid's own filter and sort on the loaded list, and the
// choice handed back on OK.
//
// A dialog for an attribute's terms or a product's variations serves that
// one parent. Freeing the controller cancels and joins a running load, so
// the load never reaches a dialog that is gone. OK on an empty or wholly
// filtered list, or before any load, is no choice.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/config/ControladorBusquedaGenerica.h"

class TPrestaShopServerData;

class TControladorBusquedaGenericaWC : public TControladorBusquedaGenerica {
public:
    static constexpr int kNumTipos = 9;
    enum : int { Valores = 2, Combinaciones = 3 };

    // Kinds 0, 1 and 4 to 8.
    TControladorBusquedaGenericaWC(TPrestaShopServerData& dm, int tipo);
    // Kinds 2 (the terms of attribute `idPadre`) and 3 (the variations of
    // product `idPadre`).
    TControladorBusquedaGenericaWC(TPrestaShopServerData& dm, int tipo, const std::string& idPadre);
    ~TControladorBusquedaGenericaWC() override;

    const std::string& IdPadre() const { return FIdPadre; }

    // OK: the current row's id, or nothing when no row is shown. Cancel:
    // nothing.
    std::optional<std::string> Cerrar(bool aceptado);

private:
    void Construir();
    void CargarDatos() override;

    std::string FIdPadre;
};
