#pragma once
// The window of every ERP-side dialog: a header with its title and a colour
// strip, the dialog's own area, a footer with OK and Close, and a status bar
// with a progress bar. While it is the active window it handles the keys as
// the ERP's dialogs do (Enter moves on, Esc moves back or closes in the
// first control, End goes to OK, S/N tick a check box) and Ctrl+Alt+E (or
// "Exportar" of a list's menu) exports the focused list to a file. Its
// placement is kept in the placement file by its controller.
#include <QDialog>

#include <functional>

#include "desktop/dialogs/ControladorBaseForm.h"
#include "desktop/window/InterfazVentana.h"

class QAction;
class QKeyEvent;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QVBoxLayout;

class TFBaseForm : public QDialog, public TInterfazVentana {
    Q_OBJECT
public:
    // A button with this property set, right after an edit in tab order,
    // runs when F3 is pressed in the edit (the edit's search).
    static constexpr const char* kBotonBusqueda = "botonBusqueda";

    explicit TFBaseForm(QWidget* padre = nullptr);
    ~TFBaseForm() override;

    // The dialog's logic; derived dialogs own it.
    virtual TControladorBaseForm& Controlador() = 0;

    // TInterfazVentana.
    void Informacion(const std::string& texto) override;
    bool Pregunta(const std::string& texto) override;
    void Error(const std::string& texto) override;
    void Mensaje(const std::string& texto) override;
    void Progreso(int posicion, int total) override;
    void Habilitar(const std::string& grupo, bool habilitado) override;

    // The table a list control shows (visible columns and rows), and the
    // stem of its file name; false for a control that is no list or that
    // has nothing to export.
    static bool TablaDe(QWidget* lista, TTablaExportable& tabla, std::string& raiz);
    // Exports the focused list: asks for the file (the save dialog, or
    // PedirFichero when set) and writes it. False when nothing was written.
    bool ExportarLista(QWidget* lista);
    // Replaces the save dialog (tests): gets the suggested name, returns the
    // file ("" to give up) and the format.
    std::function<QString(const QString& sugerido, TFormatoExportacion& formato)> PedirFichero;

    QLabel* Titulo() const { return lbBaseCaption; }
    QPushButton* BotonOk() const { return btnOk; }
    QPushButton* BotonCerrar() const { return btnClose; }
    QAction* AccionExportar() const { return acExport; }
    QLabel* PanelEstado() const { return panelTexto; }

public slots:
    virtual void acOkExecute();
    void acCloseExecute();

protected:
    // The derived dialog's area.
    QWidget* pnBaseMain = nullptr;
    void SetTitulo(const QString& titulo);
    // Closing with OK may be refused (the variant picker's total).
    virtual bool PuedeCerrar() { return true; }
    // Each showing, after the controller's own start (a cancel result).
    virtual void AlMostrar() {}
    // A key the dialog handles itself before the common ones; true when
    // handled.
    virtual bool Tecla(QWidget*, QKeyEvent*) { return false; }

    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void done(int r) override;
    void reject() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    bool ProcesarTecla(QWidget* control, QKeyEvent* tecla);
    bool PrimeroDeSuContenedor(QWidget* control) const;
    void GuardarColocacion();

    QLabel* lbBaseCaption = nullptr;
    QFrame* pnAPPColor = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnClose = nullptr;
    QStatusBar* sbBaseMain = nullptr;
    QProgressBar* pbProgreso = nullptr;
    QLabel* panelTexto = nullptr;
    QAction* acOk = nullptr;
    QAction* acClose = nullptr;
    QAction* acExport = nullptr;
    bool FFiltro = false;
    bool FCerrando = false;
};
