#pragma once
// The portfolio-concept search dialog and its picker.
#include <memory>
#include <string>

#include "desktop/dialogs/ControladorBuscarConceptoCartera.h"
#include "desktop/dialogs/FBusquedaBaseForm.h"

class TPrestaShopServerData;

class TFBuscarConceptoCartera : public TFBusquedaBaseForm {
    Q_OBJECT
public:
    explicit TFBuscarConceptoCartera(TPrestaShopServerData& dm, QWidget* padre = nullptr);
    ~TFBuscarConceptoCartera() override;

    TControladorBusqueda& Busqueda() override { return *FControlador; }
    TControladorBuscarConceptoCartera& Concepto() { return *FControlador; }
    // Shows the concepts of the kind with the code selected; on OK writes
    // the chosen code back. The modal result.
    int Ejecutar(const std::string& tipo, int& codigo);

private:
    std::unique_ptr<TControladorBuscarConceptoCartera> FControlador;
};

namespace FBuscarConceptoCartera {
// Picks a concept of the kind ("C" or "P"): true, with the code written
// back, when the user accepted a row; false leaves the code as it was.
bool BuscarConceptoCartera(TPrestaShopServerData& dm, const std::string& tipo, int& codigo, QWidget* padre = nullptr);
}  // namespace FBuscarConceptoCartera
