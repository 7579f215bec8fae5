#pragma once
// The PrestaShop import window ("PrestaShop - Importación"): the import
// window (TFImportacion) over TControladorPrestaShopImportacion.
#include "desktop/shop/FImportacion.h"
#include "desktop/prestashop/ControladorPrestaShopImportacion.h"

class TPrestaShopServerData;

class TFPrestaShopImportacion : public TFImportacion {
    Q_OBJECT
public:
    TFPrestaShopImportacion(TPrestaShopServerData& dm, QWidget* parent = nullptr);


    TControladorPrestaShopImportacion& Controlador() {
        return static_cast<TControladorPrestaShopImportacion&>(TFImportacion::Controlador());
    }
};
