#pragma once
// The main window: the administrator's panel for the synchronisation
// service. A thin adapter over TControladorPrincipal: it builds the menus,
// the log and order tabs, the status bar and the notification-area icon,
// and hands every action to the controller.
#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "desktop/main/ControladorPrincipal.h"
#include "desktop/main/InterfazPrincipal.h"

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class TFSplash;
class TPaginaPedidos;
class TPrestaShopServerData;
class TControlServicio;

class TFPrestaShopInterface : public QMainWindow, public TInterfazPrincipal {
    Q_OBJECT
public:
    TFPrestaShopInterface(TPrestaShopServerData& dm, TControlServicio& servicio, QWidget* parent = nullptr);
    ~TFPrestaShopInterface() override;

    // The about box (owned by the application).
    void SetSplash(TFSplash* splash) { FSplash = splash; }
    // Starts the timers and puts the program in the notification area
    // (minimised where the session has none); `mostrar` shows the window.
    void Arrancar(bool mostrar);
    // A later start asked for the window: shown in its normal size, in front.
    void Levantar();
    // "Salir": the program ends.
    void Salir();

    // The windows the menus open, by class name; each creates its window
    // with the main window as owner, shows it modally and frees it. The
    // program's start-up registers them, so that no window depends on the
    // main window.
    using TAbrirVentana = std::function<void(QWidget* propietario)>;
    void RegistrarVentana(const std::string& clase, TAbrirVentana abrir);

    TControladorPrincipal& Controlador() { return *FControlador; }
    QAction* Accion(const std::string& grupo) const;
    QTabWidget* Paginas() const { return FPaginas; }
    QTableView* ListaLog() const { return lvLog; }
    // The whole message of the log row chosen.
    QLabel* DetalleLog() const { return lbDetalleLog; }
    TPaginaPedidos* PaginaPedidosPendientes() const { return FPaginaPedidos; }
    QLabel* PanelEstado(int i) const { return i == 0 ? FPanel0 : FPanel1; }
    QLabel* LineaInformacion() const { return FInformacion; }
    bool TieneBandeja() const { return FBandeja != nullptr; }

    // TInterfazPrincipal
    void Informacion(const std::string& texto) override;
    bool Pregunta(const std::string& texto) override;
    void Error(const std::string& texto) override;
    void Mensaje(const std::string& texto) override;
    void Progreso(int posicion, int total) override;
    void Habilitar(const std::string& grupo, bool habilitado) override;
    void Titulo(const std::string& texto) override;
    void Panel(int panel, const std::string& texto) override;
    void AbrirUrl(const std::string& url) override;
    void AbrirCarpeta(const std::string& carpeta) override;
    bool AbrirVentana(const std::string& clase) override;
    void MostrarAcerca() override;
    void Terminar() override;
    bool Visible() const override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The state panel keeps its 436 pixels where the window has room and
    // gives the shop panel what it needs on a small screen.
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    QAction* NuevaAccion(const char* nombre, const QString& texto);
    QWidget* PaginaPedidos(TPrestaShopServerData& dm);

    std::map<std::string, TAbrirVentana> FVentanas;
    std::map<std::string, QAction*> FAcciones;
    std::map<std::string, QPushButton*> FBotones;
    QTabWidget* FPaginas = nullptr;
    QTableView* lvLog = nullptr;
    QLabel* lbDetalleLog = nullptr;
    TPaginaPedidos* FPaginaPedidos = nullptr;
    QLabel* FPanel0 = nullptr;
    QLabel* FPanel1 = nullptr;
    QLabel* FInformacion = nullptr;
    QProgressBar* FProgreso = nullptr;
    QSystemTrayIcon* FBandeja = nullptr;
    TFSplash* FSplash = nullptr;
    bool FSaliendo = false;
    std::unique_ptr<TControladorPrincipal> FControlador;
};
