/*
 * Sets up the common search form for portfolio concepts, with its own controller, titles and size,
 * and runs it as a modal picker.
 */
#include "desktop/dialogs/FBuscarConceptoCartera.h"

#include <QApplication>

#include "shopdata/PrestaShopServerData.h"

TFBuscarConceptoCartera::TFBuscarConceptoCartera(TPrestaShopServerData& dm, QWidget* padre)
    : TFBusquedaBaseForm(padre) {
    FControlador = std::make_unique<TControladorBuscarConceptoCartera>(*this, dm.FRutaDatos, dm.AlmacenDB,
                                                                       dm.TranSIS, dm.NDecimales());
    setObjectName("FBuscarConceptoCartera");
    SetTitulo("Búsqueda Concepto Cartera");
    setWindowTitle("Buscar Concepto de Cartera ...");
    resize(768, 478);
}

TFBuscarConceptoCartera::~TFBuscarConceptoCartera() = default;

int TFBuscarConceptoCartera::Ejecutar(const std::string& tipo, int& codigo) {
    // The code and the kind must both be set before exec(), because the window is shown and its
    // grid filled inside that call.
    FControlador->FValor = rtl::Variant(codigo);
    FControlador->FTipo = tipo;
    exec();
    if (FControlador->Resultado() == TControladorBaseForm::mrOk) codigo = FControlador->Codigo();
    return FControlador->Resultado();
}

namespace FBuscarConceptoCartera {

bool BuscarConceptoCartera(TPrestaShopServerData& dm, const std::string& tipo, int& codigo, QWidget* padre) {
    // Without a parent the active window is used, so the modal dialog still belongs to the window
    // the user was in.
    TFBuscarConceptoCartera dialogo(dm, padre ? padre : QApplication::activeWindow());
    return dialogo.Ejecutar(tipo, codigo) == TControladorBaseForm::mrOk;
}

}  // namespace FBuscarConceptoCartera
