/*
 * Status and version are asked of the data module, while starts and stops go to a service manager
 * created for each request, under the service name that TPrestaShopServerData defines.
 */
#include "desktop/main/ControlServicioSistema.h"

#include "platform/os/ServiceControl.h"
#include "shopdata/PrestaShopServerData.h"

int TControlServicioSistema::Estado() noexcept { return FDM.ObtenerEstadoServicio(); }

std::string TControlServicioSistema::Version() noexcept { return FDM.ObtenerVersionServicio(); }

void TControlServicioSistema::Iniciar() { os::CreateServiceManager()->Start(TPrestaShopServerData::kServicio); }

void TControlServicioSistema::Parar() { os::CreateServiceManager()->Stop(TPrestaShopServerData::kServicio); }
