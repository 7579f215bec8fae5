#include "desktop/programa/RegistroVentanas.h"

#include "desktop/config/FPrestaShopAsociacionElementos.h"
#include "desktop/config/FPrestaShopConfig.h"
#include "desktop/config/FWooCommerceAsociacionElementos.h"
#include "desktop/main/FPrestaShopInterface.h"
#include "desktop/prestashop/FPrestaShopExportacion.h"
#include "desktop/prestashop/FPrestaShopImportacion.h"
#include "desktop/woocommerce/FWooCommerceExportacion.h"
#include "desktop/woocommerce/FWooCommerceImportacion.h"

namespace {
// Each window is made with the main window as owner, shown modally and freed.
template <typename TVentana>
void Modal(TFPrestaShopInterface& principal, const char* clase, TPrestaShopServerData& dm) {
    principal.RegistrarVentana(clase, [&dm](QWidget* propietario) {
        TVentana ventana(dm, propietario);
        ventana.exec();
    });
}
}  // namespace

namespace RegistroVentanas {
void Registrar(TFPrestaShopInterface& principal, TPrestaShopServerData& dm) {
    // "&Opciones"
    Modal<TFPrestaShopConfig>(principal, "TFPrestaShopConfig", dm);
    // "&Asociacion de elementos", by the shop kind of the settings
    Modal<TFPrestaShopAsociacionElementos>(principal, "TFPrestaShopAsociacionElementos", dm);
    Modal<TFWooCommerceAsociacionElementos>(principal, "TFWooCommerceAsociacionElementos", dm);
    // "Importación" and "Exportación", by the shop kind of the settings
    Modal<TFPrestaShopImportacion>(principal, "TFPrestaShopImportacion", dm);
    Modal<TFWooCommerceImportacion>(principal, "TFWooCommerceImportacion", dm);
    Modal<TFPrestaShopExportacion>(principal, "TFPrestaShopExportacion", dm);
    Modal<TFWooCommerceExportacion>(principal, "TFWooCommerceExportacion", dm);
}
}  // namespace RegistroVentanas
