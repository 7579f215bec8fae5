#include "desktop/prestashop/FPrestaShopImportacion.h"

#include <memory>

#include "desktop/main/FPrestaShopInterface.h"

void TFPrestaShopImportacion::Registrar(TPrestaShopServerData& dm) {
    TFPrestaShopInterface::RegistrarVentana("TFPrestaShopImportacion", [&dm](QWidget* propietario) {
        TFPrestaShopImportacion ventana(dm, propietario);
        ventana.exec();
    });
}

TFPrestaShopImportacion::TFPrestaShopImportacion(TPrestaShopServerData& dm, QWidget* parent)
    : TFImportacion({"PrestaShop", [&dm] { return std::make_unique<TControladorPrestaShopImportacion>(dm); }},
                    parent) {
    resize(1000, 640);
}
