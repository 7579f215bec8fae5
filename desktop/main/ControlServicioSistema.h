#pragma once
// The service through the machine's service control (systemd, or the pid
// file where systemd does not run), as the data module queries it.
#include "desktop/main/ControlServicio.h"

class TPrestaShopServerData;

class TControlServicioSistema : public TControlServicio {
public:
    explicit TControlServicioSistema(TPrestaShopServerData& dm) : FDM(dm) {}
    int Estado() noexcept override;
    std::string Version() noexcept override;
    void Iniciar() override;
    void Parar() override;

private:
    TPrestaShopServerData& FDM;
};
