#pragma once
// The question whether to download a newer version, above the release
// notes' address. This build has no embedded web engine (Qt's base
// libraries only): the notes' address is shown as a link that opens in the
// desktop's browser, in the area where the notes would be drawn.
#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QTextBrowser;
class TActualizacion;

class TFYesNoDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFYesNoDialog(QWidget* parent = nullptr);

    // 6 "&Actualizar", 7 "Cancelar" or Escape, 0 closed any other way.
    int Mostrar(const TActualizacion& actualizacion, const std::string& mensaje, const std::string& titulo);
    // Fills the dialog as Mostrar does, without running it (the screenshot).
    void Preparar(const TActualizacion& actualizacion, const std::string& mensaje, const std::string& titulo);
    int Respuesta() const { return FRespuesta; }

    QLabel* lbMensaje = nullptr;
    QLabel* lbNovedades = nullptr;
    QLabel* lbURLDocumento = nullptr;
    QTextBrowser* WebBrowser1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    int FRespuesta = 0;
};
