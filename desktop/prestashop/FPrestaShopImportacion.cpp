/*
 * Gives the shared import window a function that builds its PrestaShop controller, then applies
 * the initial size.
 */
#include "desktop/prestashop/FPrestaShopImportacion.h"

#include <memory>

#include "desktop/window/TamanoInicial.h"

TFPrestaShopImportacion::TFPrestaShopImportacion(TPrestaShopServerData& dm, QWidget* parent)
    : TFImportacion({"PrestaShop", [&dm] { return std::make_unique<TControladorPrestaShopImportacion>(dm); }},
                    parent) {
    TamanoInicial::Aplicar(*this, QSize(1000, 640));
}
