/*
 * Sets up the common search form for sale types, with its own controller, titles and size, and
 * runs it as a modal picker.
 */
#include "desktop/dialogs/FBuscarTipoVenta.h"

#include <QApplication>

#include "shopdata/PrestaShopServerData.h"

TFBuscarTipoVenta::TFBuscarTipoVenta(TPrestaShopServerData& dm, QWidget* padre) : TFBusquedaBaseForm(padre) {
    FControlador = std::make_unique<TControladorBuscarTipoVenta>(*this, dm.FRutaDatos, dm.AlmacenDB, dm.TranSIS,
                                                                 dm.NDecimales());
    setObjectName("FBuscarTipoVenta");
    SetTitulo("Búsqueda Tipo de Venta");
    setWindowTitle("Buscar Tipo de Venta ...");
    resize(490, 359);
}

TFBuscarTipoVenta::~TFBuscarTipoVenta() = default;

int TFBuscarTipoVenta::Ejecutar(std::string& codigo) {
    // Set before exec(), which does not return until the window has been shown, filled and closed.
    FControlador->FValor = rtl::Variant(codigo);
    exec();
    // The controller's result decides, not the value exec() returns; codigo is written only on OK.
    if (FControlador->Resultado() == TControladorBaseForm::mrOk) codigo = FControlador->Codigo();
    return FControlador->Resultado();
}

namespace FBuscarTipoVenta {

bool BuscarTipoVenta(TPrestaShopServerData& dm, std::string& codigo, QWidget* padre) {
    TFBuscarTipoVenta dialogo(dm, padre ? padre : QApplication::activeWindow());
    return dialogo.Ejecutar(codigo) == TControladorBaseForm::mrOk;
}

}  // namespace FBuscarTipoVenta
