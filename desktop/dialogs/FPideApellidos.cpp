/*
 * Builds a fixed-size dialog with three captioned edits on the common form; the result and
 * placement are left to a plain base controller.
 */
#include "desktop/dialogs/FPideApellidos.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

TFPideApellidos::TFPideApellidos(const std::string& carpetaDatos, QWidget* padre) : TFBaseForm(padre) {
    FControlador = std::make_unique<TControladorBaseForm>(*this, carpetaDatos, "FPideApellidos");
    setObjectName("FPideApellidos");
    setWindowTitle("Selección de Nombre Completo");
    SetTitulo("Nombre y Apellidos");
    setFixedSize(655, 200);
    // Looked up by object name because the base form keeps its pointer private; if none is found,
    // nothing is hidden.
    if (auto* barra = findChild<QStatusBar*>("sbBaseMain")) barra->hide();
    auto* rejilla = new QGridLayout(pnBaseMain);
    edNombrePila = new QLineEdit(pnBaseMain);
    edNombrePila->setObjectName("edNombrePila");
    edApellido1 = new QLineEdit(pnBaseMain);
    edApellido1->setObjectName("edApellido1");
    edApellido2 = new QLineEdit(pnBaseMain);
    edApellido2->setObjectName("edApellido2");
    const char* etiquetas[] = {"Nombre", "Primer Apellido", "Segundo Apellido"};
    QLineEdit* edits[] = {edNombrePila, edApellido1, edApellido2};
    // The two arrays pair up by index: caption i goes in row 0 and its edit below it in row 1,
    // each limited to 30 characters.
    for (int i = 0; i < 3; ++i) {
        edits[i]->setMaxLength(30);
        rejilla->addWidget(new QLabel(etiquetas[i], pnBaseMain), 0, i);
        rejilla->addWidget(edits[i], 1, i);
    }
}

TFPideApellidos::~TFPideApellidos() = default;
