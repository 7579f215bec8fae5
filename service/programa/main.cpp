// ShopSyncSvc: the synchronisation daemon.
//
//   ShopSyncSvc              runs the service in the foreground (systemd starts it so)
//   ShopSyncSvc --once       starts up as the service does, runs each enabled job once, stops
//   ShopSyncSvc --install    installs the systemd unit "shopbridge.service" (as root)
//   ShopSyncSvc --uninstall  removes it
//   ShopSyncSvc --pause      pauses the running service: its server methods stop answering, its timers go on
//   ShopSyncSvc --continue   lets a paused service answer again
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/os/KnownFolders.h"
#include "platform/os/ServiceControl.h"
#include "service/ShopBridge.h"
#include "service/TrabajosServicio.h"
#include "service/UnidadSystemd.h"

namespace {

int Uso() {
    std::cerr << "Uso: ShopSyncSvc [--once | --install | --uninstall | --pause | --continue]\n";
    return 64;
}

int Instalar(bool instalar) {
    try {
        os::ProcessCommandRunner runner;
        if (os::DetectServiceBackend() == os::ServiceBackend::Systemd) {
            TUnidadSystemd unidad(runner);
            if (instalar) {
                unidad.Instalar(os::ExecutablePath());
                std::cout << "Servicio instalado: " << unidad.RutaUnidad() << "\n";
            } else {
                unidad.Desinstalar();
                std::cout << "Servicio desinstalado\n";
            }
        } else {
            auto gestor = os::CreateServiceManager();
            if (instalar) {
                os::ServiceDefinition d;
                d.name = TUnidadSystemd::kNombre;
                d.displayName = TUnidadSystemd::kNombreVisible;
                d.description = TUnidadSystemd::kDescripcion;
                d.executable = os::ExecutablePath();
                gestor->Install(d);
                std::cout << "Servicio instalado\n";
            } else {
                gestor->Uninstall(TUnidadSystemd::kNombre);
                std::cout << "Servicio desinstalado\n";
            }
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

// Sends the pause or the continue to the running service.
int Pausar(bool pausar) {
    try {
        auto gestor = os::CreateServiceManager();
        if (pausar) {
            gestor->Pause(TUnidadSystemd::kNombre);
            std::cout << "Pausa pedida al servicio\n";
        } else {
            gestor->Continue(TUnidadSystemd::kNombre);
            std::cout << "Continuación pedida al servicio\n";
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit (the unit's, the shell's) makes a write to a log or
    // a backup fail instead of killing the daemon mid-order; the writers
    // handle the failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc > 2) return Uso();
    const std::string opcion = argc == 2 ? argv[1] : "";
    if (opcion == "--install") return Instalar(true);
    if (opcion == "--uninstall") return Instalar(false);
    if (opcion == "--pause") return Pausar(true);
    if (opcion == "--continue") return Pausar(false);
    if (!opcion.empty() && opcion != "--once") return Uso();

    TTrabajosServicio trabajos;
    TOpcionesServicio opciones;
    opciones.unaVez = opcion == "--once";
    opciones.trabajos = &trabajos;
    // Tests only: a start-up slowed on purpose, so that signals can reach
    // it in the middle.
    if (const char* retardo = std::getenv("SHOPBRIDGE_TEST_START_DELAY_MS"))
        opciones.retardoArranque = std::chrono::milliseconds(std::atoi(retardo));
    try {
        TShopBridge servicio(std::move(opciones));
        return servicio.Ejecutar();
    } catch (const std::exception& e) {
        std::cerr << "Error iniciando servicio: " << e.what() << "\n";
        return 1;
    }
}
