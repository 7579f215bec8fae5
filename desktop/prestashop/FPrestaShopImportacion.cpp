#include "desktop/prestashop/FPrestaShopImportacion.h"

#include <memory>


TFPrestaShopImportacion::TFPrestaShopImportacion(TPrestaShopServerData& dm, QWidget* parent)
    : TFImportacion({"PrestaShop", [&dm] { return std::make_unique<TControladorPrestaShopImportacion>(dm); }},
                    parent) {
    resize(1000, 640);
}
