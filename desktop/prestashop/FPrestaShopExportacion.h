#pragma once
// The PrestaShop export window ("PrestaShop - Exportación / Actualización")
// over TControladorExportacionPS. The main window opens it modally when
// "CMS" is 0.
#include "desktop/shop/FExportacion.h"
#include "desktop/prestashop/ControladorExportacionPS.h"

class TPrestaShopServerData;

class TFPrestaShopExportacion : public TFExportacion {
    Q_OBJECT
public:
    TFPrestaShopExportacion(TPrestaShopServerData& dm, QWidget* parent = nullptr);

    TControladorExportacionPS& Controlador() {
        return static_cast<TControladorExportacionPS&>(TFExportacion::Controlador());
    }
};
