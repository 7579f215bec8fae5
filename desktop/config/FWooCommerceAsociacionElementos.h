#pragma once
// The WooCommerce element association window: the shared association
// window over TControladorAsociacionWC, picking from the WooCommerce pick
// dialogs.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "desktop/config/FAsociacionElementos.h"

class TFWooCommerceBusquedaGenerica;
class TPrestaShopServerData;

class TFWooCommerceAsociacionElementos : public TFAsociacionElementos {
public:
    explicit TFWooCommerceAsociacionElementos(TPrestaShopServerData& dm, QWidget* parent = nullptr);
    ~TFWooCommerceAsociacionElementos() override;


    // TSelectorTienda
    std::optional<std::string> Elegir(int tipoBusqueda, const std::string& idPadre) override;

private:
    TPrestaShopServerData& FDm;
    // One dialog per kind, kept with its list; the dialogs of an
    // attribute's terms or a product's variations are made for each pick,
    // for that parent.
    std::map<int, std::unique_ptr<TFWooCommerceBusquedaGenerica>> FDialogos;
};
