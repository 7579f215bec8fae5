#pragma once
// The windows the main window's menus open, registered by the program's
// start-up: the one place that knows every window, so that the windows never
// depend on the main window.
class TFPrestaShopInterface;
class TPrestaShopServerData;

namespace RegistroVentanas {
void Registrar(TFPrestaShopInterface& principal, TPrestaShopServerData& dm);
}
