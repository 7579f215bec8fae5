#pragma once
// A small prompt for a person's first name and two surnames; the caller
// reads the three edits after OK.
#include <memory>

#include "desktop/dialogs/FBaseForm.h"

class QLineEdit;

class TFPideApellidos : public TFBaseForm {
    Q_OBJECT
public:
    // `carpetaDatos`: the program's data folder (placement file).
    explicit TFPideApellidos(const std::string& carpetaDatos, QWidget* padre = nullptr);
    ~TFPideApellidos() override;

    TControladorBaseForm& Controlador() override { return *FControlador; }
    QLineEdit* edNombrePila = nullptr;
    QLineEdit* edApellido1 = nullptr;
    QLineEdit* edApellido2 = nullptr;

private:
    std::unique_ptr<TControladorBaseForm> FControlador;
};
