/*
 * Sets up the shared export window for PrestaShop, giving it the controller's element kinds and a
 * function that builds the controller on `dm`.
 */
#include "desktop/prestashop/FPrestaShopExportacion.h"

TFPrestaShopExportacion::TFPrestaShopExportacion(TPrestaShopServerData& dm, QWidget* parent)
    : TFExportacion({"PrestaShop", 220, 0, 110, &TControladorExportacionPS::Tipos(),
                     [&dm](TInterfazVentana& ui) -> std::unique_ptr<TControladorExportacion> {
                         return std::make_unique<TControladorExportacionPS>(dm, ui);
                     }},
                    parent) {
    setObjectName("FPrestaShopExportacion");
}
