#pragma once
// The widgets of the grid mechanics that every shop window embeds: the
// filter row ("Buscar:", "Campo:", "Desde:", "Hasta:", "Campo:" and, where
// the window has them, "Mostrar enlazados" and "Ocultar sincronizados"),
// the grid with its popup entry "Exportar" (Ctrl+Alt+E), the status line,
// and the information panel (progress bar, memo and the button that
// enlarges it by 200 pixels). A thin adapter: every action goes to the
// controller, which the window owns.
#include <QWidget>

#include <functional>

#include "desktop/grid/InterfazRejilla.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;
class QMenu;
class QPoint;
class QVBoxLayout;
class TControladorRejilla;
class TModeloTablaRejilla;

class TFRejilla : public QWidget, public TInterfazRejilla {
    Q_OBJECT
public:
    // The save dialog's file types, 1 to 5 in this order.
    static QStringList TiposFichero();
    // Asks for the export file: false when the user cancels; otherwise the
    // name exactly as given and the chosen type (1 to 5).
    using TPedirFichero = std::function<bool(QString& fichero, int& tipo)>;

    // Binds itself to the controller as its interface.
    TFRejilla(TControladorRejilla& controlador, QWidget* parent = nullptr);
    ~TFRejilla() override;

    TControladorRejilla& Controlador() { return FControlador; }
    TModeloTablaRejilla* Modelo() { return FModelo; }
    // The panel that holds the grid; a window adds its run button below it.
    QWidget* panelGrid = nullptr;
    QVBoxLayout* LayoutPanelGrid() { return FLayoutPanelGrid; }

    // Controls, under the names the windows use.
    QLineEdit* edFiltro = nullptr;
    QComboBox* cbCampoFiltro = nullptr;
    QLineEdit* edRangoDesde = nullptr;
    QLineEdit* edRangoHasta = nullptr;
    QComboBox* cbCampoRango = nullptr;
    QCheckBox* cbMostrarEnlazados = nullptr;      // only when the window has them
    QCheckBox* cbOcultarSincronizados = nullptr;
    QPushButton* bBuscar = nullptr;
    QAction* acBuscar = nullptr;
    QTableView* dbgPrestaShop = nullptr;
    QLabel* StatusBar1 = nullptr;
    QWidget* sbInfo = nullptr;
    QProgressBar* pbCarga = nullptr;
    QToolButton* bMaximizarInfo = nullptr;
    QPlainTextEdit* mInfo = nullptr;
    QAction* acExport = nullptr;

    // The export file dialog; tests replace it.
    void PedirFichero(TPedirFichero pedir) { FPedirFichero = std::move(pedir); }
    // The grid export: asks for the file and writes it.
    void acExportExecute();
    // Enlarges the information panel by 200 pixels, or restores it.
    void bMaximizarInfoClick();
    bool InfoAmpliada() const { return FInfoAmpliada; }
    // The progress bar of a long operation; total 0 hides it.
    void Progreso(int posicion, int total);
    // The placement of the window that holds the grid, stored under the
    // window's object name: restored when it still fits on a screen, and
    // saved when the window closes.
    void RestaurarColocacion(QWidget& ventana);
    void GuardarColocacion(const QWidget& ventana);
    // The column chooser (the titles' menu): one tick per column, listed by
    // title or, with "Con el nombre real", by field name.
    void SelectorColumnas(const QPoint& donde);
    // Replaces showing the chooser's menu (tests): gets it filled.
    std::function<void(QMenu& menu)> PrepararSelectorColumnas;

    // TInterfazRejilla
    void InfoCambiada() override;
    void ListaCambiada() override;
    void ColumnasCambiadas() override;
    void ControlesCambiados() override;
    void EstadoCambiado() override;
    void FiltrosBloqueados(bool bloqueados) override;

signals:
    // A click on a cell (list row number and field), for the window's rules
    // on marks; and on the title of a mark column, which does not sort.
    void CeldaPulsada(int fila, const QString& campo);
    void TituloMarcaPulsado(const QString& campo);

private:
    void ControlesAlControlador();
    bool DialogoGuardar(QString& fichero, int& tipo);

    TControladorRejilla& FControlador;
    TModeloTablaRejilla* FModelo = nullptr;
    QVBoxLayout* FLayoutPanelGrid = nullptr;
    TPedirFichero FPedirFichero;
    bool FInfoAmpliada = false;
    bool FAplicandoColumnas = false;
    bool FNombreReal = false;
    int FAlturaInfo = 0;
};
