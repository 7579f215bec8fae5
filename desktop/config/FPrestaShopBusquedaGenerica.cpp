/*
 * Connects the shared pick dialog to its PrestaShop controller. Both constructors create the
 * controller first and then call Iniciar, which builds the widgets over it; closing stores the
 * choice for Eleccion().
 */
#include "desktop/config/FPrestaShopBusquedaGenerica.h"

TFPrestaShopBusquedaGenerica::TFPrestaShopBusquedaGenerica(TPrestaShopServerData& dm, int tipo, QWidget* parent)
    : TFBusquedaGenerica(parent), FControlador(std::make_unique<TControladorBusquedaGenericaPS>(dm, tipo)) {
    Iniciar();
}

TFPrestaShopBusquedaGenerica::TFPrestaShopBusquedaGenerica(TPrestaShopServerData& dm, int tipo,
                                                           const std::string& idProducto, QWidget* parent)
    : TFBusquedaGenerica(parent),
      FControlador(std::make_unique<TControladorBusquedaGenericaPS>(dm, tipo, idProducto)) {
    Iniciar();
}

// The grid widgets go first, then the controller, which cancels and joins a
// running load.
TFPrestaShopBusquedaGenerica::~TFPrestaShopBusquedaGenerica() {
    // The state callback updates widgets, so it is removed before they are deleted.
    FControlador->AlCambiarEstado({});
    SoltarRejilla(FControlador->Rejilla());
    FControlador.reset();
}

void TFPrestaShopBusquedaGenerica::Iniciar() {
    setObjectName("FPrestaShopBusquedaGenerica");
    Construir(FControlador->Rejilla(), FControlador->Titulo(), FControlador->UnProducto());
    auto estado = [this] { ActualizarEstado(FControlador->TextoBoton(), FControlador->AvisoFiltro()); };
    // The same function serves later changes and the call just below, which gives the button and
    // the warning their first texts.
    FControlador->AlCambiarEstado(estado);
    estado();
}

void TFPrestaShopBusquedaGenerica::done(int r) {
    // The selection has to reach the list before Cerrar takes the choice from it. FEleccion is
    // overwritten at every close, so a reused dialog does not hand back an earlier pick after a
    // cancel, and it is set before QDialog::done lets exec() return.
    FijarFilaActual(FControlador->Rejilla());
    FEleccion = FControlador->Cerrar(r == QDialog::Accepted);
    QDialog::done(r);
}
