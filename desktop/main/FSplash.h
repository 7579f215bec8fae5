#pragma once
// The splash and about window: the program's picture with its versions,
// copyright, telephone and the support page, and a "Cerrar" button shown
// only when the window is shown as the about box.
#include <QDialog>

#include "desktop/main/DatosSplash.h"

class QLabel;
class QPushButton;

class TFSplash : public QDialog {
    Q_OBJECT
public:
    explicit TFSplash(const TDatosSplash& datos, QWidget* parent = nullptr);

    // Modal, as the main window's about box; the close button is hidden
    // again afterwards.
    void MostrarComoAcerca();

    // Opens the support page (the link's release inside it).
    void AbrirSoporte();

    QLabel* lbGUIVersion = nullptr;
    QLabel* lbSVCVersion = nullptr;
    QLabel* LabelLegalCopyright = nullptr;
    QLabel* LabelTelefono = nullptr;
    QLabel* LabelWWW = nullptr;
    QPushButton* bCerrar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void ColorEnlace(const QColor& color);

    TDatosSplash FDatos;
};
