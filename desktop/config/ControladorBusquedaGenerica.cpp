/*
 * Runs the part of a pick dialog that is the same for both shops: one button that starts or
 * cancels the load, the shutdown, and a wait that keeps the event loop turning. FCargando decides
 * what the button does next, while FTarea owns the background work itself.
 */
#include "desktop/config/ControladorBusquedaGenerica.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "shopdata/PrestaShopServerData.h"

namespace {

TConfiguracionRejilla Configuracion() {
    TConfiguracionRejilla c;
    c.SeccionBase = "FPrestaShopBusquedaGenerica";
    c.SufijoSeccionRejilla = "\\TFPrestaShopBusquedaGenericadbgPrestaShop";
    c.CampoId = "id";
    return c;
}

}  // namespace

TControladorBusquedaGenerica::TControladorBusquedaGenerica(TPrestaShopServerData& dm, int tipo)
    : FDm(dm), FTipo(tipo), FRejilla(Configuracion(), dm.FRutaIniConfig) {}

TControladorBusquedaGenerica::~TControladorBusquedaGenerica() { DetenerCarga(); }

void TControladorBusquedaGenerica::DetenerCarga() noexcept {
    // The derived destructor gets here first and the base destructor again; the flag makes the
    // second call do nothing.
    if (FDetenida) return;
    FDetenida = true;
    FTarea.reset();
    try {
        FRejilla.GuardarConfiguracionGrid();
    } catch (const std::exception&) {
    }
}

void TControladorBusquedaGenerica::PulsarCargar() {
    if (!FCargando) {
        // Set before CargarDatos, which clears it again when it gives up early.
        FCargando = true;
        CargarDatos();
    } else {
        try {
            if (FTarea) FTarea->Cancelar();
            FCargando = false;
            FRejilla.MostrarInfo("Carga de datos cancelada por el usuario");
        } catch (const std::exception& e) {
            FRejilla.MostrarInfo(std::string("Error cancelando carga de datos: ") + e.what());
        }
    }
    if (FAlCambiarEstado) FAlCambiarEstado();
}

bool TControladorBusquedaGenerica::EsperarCarga(int ms) {
    QElapsedTimer t;
    t.start();
    // Both are tested because a cancel clears FCargando at once while the task may still be
    // ending.
    while (FCargando || (FTarea && FTarea->EnCurso())) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return true;
}
