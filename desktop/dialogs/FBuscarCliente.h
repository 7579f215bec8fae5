#pragma once
// The customer search dialog and its picker.
#include <memory>

#include "desktop/dialogs/ControladorBuscarCliente.h"
#include "desktop/dialogs/FBusquedaBaseForm.h"

class QCheckBox;
class QPushButton;
class TPrestaShopServerData;

class TFBuscarCliente : public TFBusquedaBaseForm {
    Q_OBJECT
public:
    explicit TFBuscarCliente(TPrestaShopServerData& dm, QWidget* padre = nullptr);
    ~TFBuscarCliente() override;

    TControladorBusqueda& Busqueda() override { return *FControlador; }
    TControladorBuscarCliente& Cliente() { return *FControlador; }

    // Shows the dialog with the code selected; on OK writes the chosen code
    // back. The modal result.
    int Ejecutar(int& codigo);

    QCheckBox* SoloCon() const { return cbSoloCon; }
    QCheckBox* Bloqueados() const { return cbBloqueados; }
    QCheckBox* Posibles() const { return cbPosiblesClientes; }

    void acOkExecute() override;

protected:
    void AlMostrar() override;
    void done(int r) override;

private:
    std::unique_ptr<TControladorBuscarCliente> FControlador;
    QCheckBox* cbSoloCon = nullptr;
    QCheckBox* cbPosiblesClientes = nullptr;
    QCheckBox* cbBloqueados = nullptr;
};

namespace FBuscarCliente {
// Picks a customer: true, with the code written back, when the user accepted
// a row; false leaves the code as it was.
bool BuscarCliente(TPrestaShopServerData& dm, int& codigo, QWidget* padre = nullptr);
}  // namespace FBuscarCliente
