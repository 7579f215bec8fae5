/*
 * Ties the generic pick dialog to a controller that owns the grid and the load. State changes flow
 * from the controller to the button and filter notice through a callback, and closing the dialog
 * stores the choice for Eleccion.
 */
#include "desktop/config/FWooCommerceBusquedaGenerica.h"

namespace {
bool ConPadre(int tipo) {
    return tipo == TControladorBusquedaGenericaWC::Valores || tipo == TControladorBusquedaGenericaWC::Combinaciones;
}
}  // namespace

TFWooCommerceBusquedaGenerica::TFWooCommerceBusquedaGenerica(TPrestaShopServerData& dm, int tipo,
                                                             const std::string& idPadre, QWidget* parent)
    : TFBusquedaGenerica(parent),
      FControlador(ConPadre(tipo) ? std::make_unique<TControladorBusquedaGenericaWC>(dm, tipo, idPadre)
                                  : std::make_unique<TControladorBusquedaGenericaWC>(dm, tipo)) {
    setObjectName("FWooCommerceBusquedaGenerica");
    Construir(FControlador->Rejilla(), FControlador->Titulo(), ConPadre(tipo));
    auto estado = [this] { ActualizarEstado(FControlador->TextoBoton(), FControlador->AvisoFiltro()); };
    FControlador->AlCambiarEstado(estado);
    // Called once by hand so the button and notice are right before any change is reported.
    estado();
}

// The grid widgets go first, then the controller, which cancels and joins a
// running load.
TFWooCommerceBusquedaGenerica::~TFWooCommerceBusquedaGenerica() {
    // The callback captures this, so it is dropped before the teardown starts.
    FControlador->AlCambiarEstado({});
    SoltarRejilla(FControlador->Rejilla());
    FControlador.reset();
}

void TFWooCommerceBusquedaGenerica::done(int r) {
    FijarFilaActual(FControlador->Rejilla());
    // The choice is stored before QDialog::done ends exec, so the caller can read it as soon as
    // exec returns.
    FEleccion = FControlador->Cerrar(r == QDialog::Accepted);
    QDialog::done(r);
}
