// ShopSyncSvc: the synchronisation daemon.
//
//   ShopSyncSvc              runs the service in the foreground (systemd starts it so)
//   ShopSyncSvc --once       starts up as the service does, runs each enabled job once, stops
//   ShopSyncSvc --install    installs the systemd unit "shopbridge.service" (as root)
//   ShopSyncSvc --uninstall  stops the service, then removes it, saying each step
//   ShopSyncSvc --pause      pauses the running service: its server methods stop answering, its timers go on
//   ShopSyncSvc --continue   lets a paused service answer again
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/os/FileVersion.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/ProcessMemory.h"
#include "platform/os/ServiceControl.h"
#include "service/ShopBridge.h"
#include "service/TrabajosServicio.h"
#include "service/UnidadSystemd.h"
#include "shopdata/EscritorLog.h"
#include "shopdata/MotorInstalado.h"
#include "shopdata/VistaPaths.h"

namespace {

int Uso() {
    std::cerr << "Uso: ShopSyncSvc [--once | --install | --uninstall | --pause | --continue]\n";
    return 64;
}

// The installation's record in the service's log, in the data folder that
// the service will use (named after the ERP beside the program, as the data
// module names it). Only when that folder is there already: run as root,
// the command makes no folder that the service's account could not write.
void RegistrarInstalacion() {
    std::string nombreERP;
    if (auto erp = os::ReadFileVersionInfo(os::ProgramFolder() + "Quilto_ERP.exe")) nombreERP = erp->FileDescription();
    TVistaPaths& paths = TVistaPaths::GetInstancia();
    paths.SetSubcarpeta("\\Varnelia\\" + nombreERP);
    const std::string datos = paths.GetCommonAppData() + paths.GetSubcarpeta();
    if (!os::FolderExists(datos)) return;
    TEscritorLog log(true);
    log.Abrir(datos + "/Log", "QSYN");
    log.EscribirLog(2, true, "Sistema", "-", "ServiceAfterInstall");
    log.Cerrar();
}

int Instalar(bool instalar) {
    const bool systemd = os::DetectServiceBackend() == os::ServiceBackend::Systemd;
    // The unit's folder and systemd's enable and disable are root's: without
    // root the uninstall would stop the service and then fail at "disable",
    // leaving it stopped and enabled. Refused before the first step.
    if (systemd && ::geteuid() != 0) {
        const char* opcion = instalar ? "--install" : "--uninstall";
        std::cerr << "ShopSyncSvc " << opcion << " cambia el servicio de toda la máquina y necesita root: sudo "
                  << os::ExecutablePath() << " " << opcion << "\n";
        return 1;
    }
    try {
        os::ProcessCommandRunner runner;
        if (systemd) {
            TUnidadSystemd unidad(runner);
            if (instalar) {
                unidad.Instalar(os::ExecutablePath());
                std::cout << "Servicio instalado: " << unidad.RutaUnidad() << "\n";
            } else {
                unidad.Desinstalar([](const std::string& paso) { std::cout << paso << std::endl; });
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
                gestor->SetStepReporter([](const std::string& paso) { std::cout << paso << std::endl; });
                gestor->Uninstall(TUnidadSystemd::kNombre);
                std::cout << "Servicio desinstalado\n";
            }
        }
        if (instalar) RegistrarInstalacion();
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
    // Few allocator pools for the server's and the jobs' threads, which
    // mostly wait: with one per thread, a flood of connections left the
    // process holding some fifty times the memory it used.
    os::LimitHeapArenas(2);
    // The service's stop, pause and continue signals are held from the first
    // line: the service takes them once its handlers are in place (and the
    // database engine, which puts a handler of its own in front, is loaded),
    // so none of them is fatal in the meantime. Every thread started later
    // holds them too; the service's thread for them lets them in.
    sigset_t senales;
    sigemptyset(&senales);
    for (int s : {SIGTERM, SIGINT, os::kPauseSignal, os::kContinueSignal}) sigaddset(&senales, s);
    pthread_sigmask(SIG_BLOCK, &senales, nullptr);
    // A file size limit (the unit's, the shell's) makes a write to a log or
    // a backup fail instead of killing the daemon mid-order; the writers
    // handle the failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    // The service is no user: its own folders are the all-users ones, never
    // new folders in its home (the data folder).
    os::UseAllUsersFolders();
    TMotorInstalado::Preparar();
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
