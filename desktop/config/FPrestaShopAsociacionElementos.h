#pragma once
// The PrestaShop element association window: the shared association window
// over TControladorAsociacionPS, picking from the PrestaShop pick dialogs.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "desktop/config/FAsociacionElementos.h"

class TFPrestaShopBusquedaGenerica;
class TPrestaShopServerData;

class TFPrestaShopAsociacionElementos : public TFAsociacionElementos {
public:
    explicit TFPrestaShopAsociacionElementos(TPrestaShopServerData& dm, QWidget* parent = nullptr);
    ~TFPrestaShopAsociacionElementos() override;


    // TSelectorTienda
    std::optional<std::string> Elegir(int tipoBusqueda, const std::string& idProducto) override;

private:
    TPrestaShopServerData& FDm;
    // One dialog per kind, kept with its list; the combinations dialog is
    // made for each pick, for the row's product.
    std::map<int, std::unique_ptr<TFPrestaShopBusquedaGenerica>> FDialogos;
};
