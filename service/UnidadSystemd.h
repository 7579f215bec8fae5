#pragma once
// The service's systemd unit ("shopbridge.service") and its installation:
// the unit runs the daemon under its own account, keeps its data folder
// under /var/lib/Varnelia, stops it with SIGTERM (the running element is
// finished first) and starts it again after a failure exit. Its text is the
// repository's service/systemd/shopbridge.service (the unit for the default
// place of the program), compiled in; the install rules install the same.
#include <functional>
#include <string>

#include "platform/os/ServiceControl.h"

class TUnidadSystemd {
public:
    static constexpr const char* kNombre = "shopbridge";
    static constexpr const char* kUsuario = "shopbridge";
    static constexpr const char* kEjecutablePorDefecto = "/usr/local/bin/ShopSyncSvc";
    static constexpr const char* kNombreVisible = "ShopBridge";
    static constexpr const char* kDescripcion = "Servicio de Varnelia para conexión e-Commerce - Quilto ERP";

    explicit TUnidadSystemd(os::CommandRunner& runner, std::string carpetaUnidades = "/etc/systemd/system");

    static std::string Texto(const std::string& ejecutable, const std::string& usuario = kUsuario);
    std::string RutaUnidad() const;

    // Writes the unit, reloads systemd and enables the unit; raises
    // rtl::Exception with the reason when a step fails.
    void Instalar(const std::string& ejecutable, const std::string& usuario = kUsuario);
    // Stops the service, disables and removes the unit and reloads systemd,
    // telling `paso` each step as it is done; raises rtl::Exception with the
    // reason when a step fails (the steps after it are not run).
    void Desinstalar(const std::function<void(const std::string&)>& paso = {});

private:
    void Systemctl(const std::vector<std::string>& argumentos);

    os::CommandRunner& FRunner;
    std::string FCarpeta;
};
