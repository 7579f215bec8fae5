#pragma once
// The PrestaShop pick-from-shop dialog without widgets: one element type,
// the list read from the shop by a background load (TTareaSegundoPlano +
// TPrestaShopGetElementsTask) that the user can cancel, the grid's own
// filter and sort on the loaded list, and the choice handed back on OK.
//
// Freeing the controller cancels and joins a running load, so the load
// never reaches a dialog that is gone. A dialog for the combinations of one
// product lists that product's combinations only. OK on an empty or wholly
// filtered list, or before any load, is no choice.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/config/ControladorBusquedaGenerica.h"

class TPrestaShopServerData;

class TControladorBusquedaGenericaPS : public TControladorBusquedaGenerica {
public:
    static constexpr int kNumTipos = 12;
    struct TEleccion {
        int Id = -1;
        std::string Nombre;  // order states and payment modules
    };

    // General: element type 0 to 11.
    TControladorBusquedaGenericaPS(TPrestaShopServerData& dm, int tipo);
    // The combinations of one product (type 3): the range is fixed on the
    // product's id.
    TControladorBusquedaGenericaPS(TPrestaShopServerData& dm, int tipo, const std::string& idProducto);
    ~TControladorBusquedaGenericaPS() override;

    bool UnProducto() const { return FUnProducto; }

    // --- closing -------------------------------------------------------------
    // OK: the current row, or nothing when no row is shown. Cancel: nothing.
    std::optional<TEleccion> Cerrar(bool aceptado);

private:
    void Construir();
    void CargarDatos() override;

    bool FUnProducto = false;
    std::string FIdProducto;
};
