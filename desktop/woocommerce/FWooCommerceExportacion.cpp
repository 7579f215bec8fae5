#include "desktop/woocommerce/FWooCommerceExportacion.h"

TFWooCommerceExportacion::TFWooCommerceExportacion(TPrestaShopServerData& dm, QWidget* parent)
    : TFExportacion({"WooCommerce", 127, 84, 178, &TControladorExportacionWC::Tipos(),
                     [&dm](TInterfazVentana& ui) -> std::unique_ptr<TControladorExportacion> {
                         return std::make_unique<TControladorExportacionWC>(dm, ui);
                     }},
                    parent) {
    // The layout file keeps the window's placement under the PrestaShop
    // window's path, which both share.
    setObjectName("FPrestaShopExportacion");
}
