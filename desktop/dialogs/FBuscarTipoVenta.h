#pragma once
// The sale-type search dialog and its picker.
#include <memory>
#include <string>

#include "desktop/dialogs/ControladorBuscarTipoVenta.h"
#include "desktop/dialogs/FBusquedaBaseForm.h"

class TPrestaShopServerData;

class TFBuscarTipoVenta : public TFBusquedaBaseForm {
    Q_OBJECT
public:
    explicit TFBuscarTipoVenta(TPrestaShopServerData& dm, QWidget* padre = nullptr);
    ~TFBuscarTipoVenta() override;

    TControladorBusqueda& Busqueda() override { return *FControlador; }
    // Shows the sale types with the code selected; on OK writes the chosen
    // code back. The modal result.
    int Ejecutar(std::string& codigo);

private:
    std::unique_ptr<TControladorBuscarTipoVenta> FControlador;
};

namespace FBuscarTipoVenta {
// Picks a sale type: true, with the code written back, when the user
// accepted a row; false leaves the code as it was.
bool BuscarTipoVenta(TPrestaShopServerData& dm, std::string& codigo, QWidget* padre = nullptr);
}  // namespace FBuscarTipoVenta
