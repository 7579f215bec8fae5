#pragma once
// The WooCommerce export window ("WooCommerce - Exportación /
// Actualización") over TControladorExportacionWC. The main window opens it
// modally when "CMS" is 1.
#include "desktop/shop/FExportacion.h"
#include "desktop/woocommerce/ControladorExportacionWC.h"

class TPrestaShopServerData;

class TFWooCommerceExportacion : public TFExportacion {
    Q_OBJECT
public:
    TFWooCommerceExportacion(TPrestaShopServerData& dm, QWidget* parent = nullptr);

    TControladorExportacionWC& Controlador() {
        return static_cast<TControladorExportacionWC&>(TFExportacion::Controlador());
    }
};
