/*
 * Builds the main window and carries out what the controller asks of it. Clicks on the menus and
 * the status bar reach the controller, except leaving, which the window handles itself; results
 * come back through the interface methods at the end, which set texts, enable actions and buttons
 * and open windows. Group names are the shared key: an action or button is filed under the name
 * later passed to Habilitar. The constructor's order matters: widgets first, then the controller,
 * then the log view's model and the connections. Closing only hides or minimises until Salir sets
 * FSaliendo.
 */
#include "desktop/main/FPrestaShopInterface.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "desktop/main/FSplash.h"
#include "desktop/main/PaginaPedidos.h"
#include "desktop/main/ProxyIconosLog.h"
#include "desktop/dialogs/CajaMensaje.h"
#include "desktop/window/TamanoInicial.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// The state panel's width, and what the shop panel keeps beside it before
// the state panel gives way (down to its smallest).
constexpr int kAnchoPanelEstado = 436;
constexpr int kAnchoPanelEstadoMinimo = 260;
constexpr int kAnchoPanelTienda = 440;
}  // namespace

// Registering a class name again replaces its earlier opener. AbrirVentana looks the name up here,
// so an opener must be registered before its window is asked for.
void TFPrestaShopInterface::RegistrarVentana(const std::string& clase, TAbrirVentana abrir) {
    FVentanas[clase] = std::move(abrir);
}

// The name serves both as Qt object name and as key for Accion and Habilitar. The window is the
// action's parent and deletes it; the map only borrows the pointer.
QAction* TFPrestaShopInterface::NuevaAccion(const char* nombre, const QString& texto) {
    auto* a = new QAction(texto, this);
    a->setObjectName(nombre);
    FAcciones[nombre] = a;
    return a;
}

// Null for a name that was never created, so callers must check.
QAction* TFPrestaShopInterface::Accion(const std::string& grupo) const {
    auto it = FAcciones.find(grupo);
    return it == FAcciones.end() ? nullptr : it->second;
}

TFPrestaShopInterface::TFPrestaShopInterface(TPrestaShopServerData& dm, TControlServicio& servicio,
                                             QWidget* parent)
    : QMainWindow(parent) {
    setObjectName("FPrestaShopInterface");
    setWindowTitle(QStringLiteral("Tendalia"));
    // 925 wide where the screen has room; on a small one (800×600) it
    // opens as wide as the screen and its buttons stay in sight.
    setMinimumSize(640, 400);
    TamanoInicial::Aplicar(*this, QSize(925, 520));
    // The list of flags replaces the default ones and leaves out the maximise button. It is set
    // before the first show because changing the flags hides a window already on screen.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

    // Actions, with the controller's group names.
    using C = TControladorPrincipal;
    QAction* iniciar = NuevaAccion(C::kIniciar, QStringLiteral("&Iniciar"));
    QAction* reiniciar = NuevaAccion(C::kReiniciar, QStringLiteral("&Reiniciar"));
    QAction* parar = NuevaAccion(C::kParar, QStringLiteral("&Parar"));
    QAction* salir = NuevaAccion("acSalir", QStringLiteral("&Salir"));
    QAction* exportacion = NuevaAccion(C::kExportacion, QStringLiteral("&Exportación - Actualización"));
    QAction* importacion = NuevaAccion(C::kImportacion, QStringLiteral("&Importación"));
    QAction* asociacion = NuevaAccion(C::kAsociacion, QStringLiteral("&Asociacion de elementos"));
    QAction* config = NuevaAccion(C::kConfig, QStringLiteral("&Configuración enlace"));
    QAction* manual = NuevaAccion("acAbrirManual", QStringLiteral("&Manual PDF"));
    QAction* actualizacion = NuevaAccion("acActualizacion", QStringLiteral("&Buscar actualización"));
    QAction* acerca = NuevaAccion("acAcerca", QStringLiteral("&Acerca"));
    QAction* carpetaLog = NuevaAccion("acAbrirCarpetaLog", QStringLiteral("Abrir carpeta log"));
    carpetaLog->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    // This action is in no menu; a shortcut works only once its action belongs to a widget, so
    // without this line Ctrl+Alt+T would do nothing.
    addAction(carpetaLog);

    QMenu* archivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    archivo->addAction(iniciar);
    archivo->addAction(reiniciar);
    archivo->addAction(parar);
    archivo->addSeparator();
    archivo->addSeparator();
    archivo->addAction(salir);
    QMenu* opciones = menuBar()->addMenu(QStringLiteral("&Opciones"));
    opciones->addAction(exportacion);
    opciones->addAction(importacion);
    opciones->addAction(asociacion);
    opciones->addSeparator();
    opciones->addAction(config);
    QMenu* ayuda = menuBar()->addMenu(QStringLiteral("A&yuda"));
    ayuda->addAction(manual);
    ayuda->addAction(actualizacion);
    ayuda->addAction(acerca);

    // Header band, pages, information line.
    auto* central = new QWidget(this);
    auto* vl = new QVBoxLayout(central);
    auto* cabecera = new QLabel(QStringLiteral("Tendalia"), central);
    QFont grande = cabecera->font();
    grande.setPointSize(22);
    grande.setBold(true);
    cabecera->setFont(grande);
    // A label does not paint its background by default; without this the palette's Window colour
    // set below would not show.
    cabecera->setAutoFillBackground(true);
    QPalette pc = cabecera->palette();
    pc.setColor(QPalette::Window, QColor(120, 0, 70));
    pc.setColor(QPalette::WindowText, Qt::white);
    cabecera->setPalette(pc);
    cabecera->setContentsMargins(12, 6, 12, 6);
    vl->addWidget(cabecera);

    FPaginas = new QTabWidget(central);
    auto* paginaLog = new QWidget(FPaginas);
    paginaLog->setObjectName("tsIncidencias");
    auto* vlLog = new QVBoxLayout(paginaLog);
    vlLog->setContentsMargins(0, 0, 0, 0);
    vlLog->setSpacing(2);
    lvLog = new QTableView(paginaLog);
    lvLog->setObjectName("lvLog");
    lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLog->verticalHeader()->setVisible(false);
    lvLog->verticalHeader()->setDefaultSectionSize(20);
    lvLog->setShowGrid(false);
    lvLog->setWordWrap(false);
    vlLog->addWidget(lvLog, 1);
    // The chosen row's whole message: a row shows only what fits its
    // column.
    lbDetalleLog = new QLabel(paginaLog);
    lbDetalleLog->setObjectName("lbDetalleLog");
    // Log messages are shown literally: with automatic format detection, a message holding tags
    // could be rendered as rich text.
    lbDetalleLog->setTextFormat(Qt::PlainText);
    lbDetalleLog->setWordWrap(true);
    lbDetalleLog->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbDetalleLog->setContentsMargins(4, 2, 4, 2);
    vlLog->addWidget(lbDetalleLog);
    FPaginas->addTab(paginaLog, style()->standardIcon(QStyle::SP_MessageBoxInformation), QStringLiteral("Incidencias"));
    // Runs before the controller exists, which is why the page's busy callback tests FControlador.
    // FPaginas is already set, as the page takes it for parent.
    FPaginas->addTab(PaginaPedidos(dm), style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                     QStringLiteral("Sincronización pedidos"));
    FPaginas->setCurrentIndex(0);
    vl->addWidget(FPaginas, 1);
    FInformacion = new QLabel(central);
    FInformacion->setTextFormat(Qt::PlainText);
    FInformacion->setObjectName("lbInformacion");
    vl->addWidget(FInformacion);
    setCentralWidget(central);

    // Status bar: the service's state and the shop; a click opens the
    // service's availability address.
    FPanel0 = new QLabel(this);
    FPanel0->setTextFormat(Qt::PlainText);
    FPanel0->setFixedWidth(kAnchoPanelEstado);
    FPanel1 = new QLabel(this);
    FPanel1->setTextFormat(Qt::PlainText);
    // A long database path never widens the window: the panel shows what
    // fits, its tooltip the whole text.
    FPanel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FProgreso = new QProgressBar(this);
    FProgreso->setVisible(false);
    statusBar()->addWidget(FPanel0);
    statusBar()->addWidget(FPanel1, 1);
    statusBar()->addPermanentWidget(FProgreso);
    statusBar()->setCursor(Qt::PointingHandCursor);
    // Neither QLabel nor QStatusBar has a click signal, so eventFilter watches all three for the
    // mouse release.
    for (QWidget* w : {static_cast<QWidget*>(statusBar()), static_cast<QWidget*>(FPanel0),
                       static_cast<QWidget*>(FPanel1)})
        w->installEventFilter(this);

    // Notification-area icon, where the session has one.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a notification area FBandeja stays null, and Arrancar and closeEvent take that
        // as the sign to minimise instead of hiding.
        FBandeja = new QSystemTrayIcon(windowIcon(), this);
        FBandeja->setToolTip(QStringLiteral("Tendalia"));
        auto* menu = new QMenu(this);
        menu->addAction(salir);
        FBandeja->setContextMenu(menu);
        connect(FBandeja, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            // A plain click on the icon brings back a hidden window; with the window visible it
            // does nothing.
            if (r == QSystemTrayIcon::Trigger && !isVisible()) Levantar();
        });
    }

    // The controller's constructor already calls back into this window, for instance to set the
    // title, so the actions, buttons and panels must exist by now. It raises when the user log
    // cannot be read, and the window is then not built.
    FControlador = std::make_unique<TControladorPrincipal>(dm, servicio, *this);
    auto* proxy = new TProxyIconosLog(this);
    proxy->setSourceModel(&FControlador->ModeloLog());
    // setModel gives the view a new selection model and the header its columns, so the widths and
    // the currentChanged connection below must come after it.
    lvLog->setModel(proxy);
    // Wide enough for the time with the fonts of a Linux desktop.
    const int anchos[] = {25, 135, 100, 100, 500};
    for (int i = 0; i < 5; ++i) lvLog->setColumnWidth(i, anchos[i]);
    lvLog->horizontalHeader()->setStretchLastSection(true);
    connect(&FControlador->ModeloLog(), &TModeloLog::Rellenado, lvLog, [this] { lvLog->scrollToBottom(); });
    // Reads the message column of the current row, whichever cell was clicked; no current row
    // empties the label.
    const auto detalle = [this] {
        const QModelIndex actual = lvLog->currentIndex();
        lbDetalleLog->setText(actual.isValid()
                                  ? lvLog->model()->index(actual.row(), TModeloLog::ColMensaje).data().toString()
                                  : QString());
    };
    connect(lvLog->selectionModel(), &QItemSelectionModel::currentChanged, lbDetalleLog, detalle);
    // A reset clears the current row without emitting currentChanged, and a row rewritten in place
    // does not emit it either. Without these two connections the label would keep the old message.
    connect(proxy, &QAbstractItemModel::modelReset, lbDetalleLog, detalle);
    connect(proxy, &QAbstractItemModel::dataChanged, lbDetalleLog, detalle);
    lvLog->scrollToBottom();

    // The controller is also the context object of these connections, so Qt drops them when it is
    // destroyed and no action can reach the captured pointer afterwards.
    TControladorPrincipal* c = FControlador.get();
    connect(iniciar, &QAction::triggered, c, [c] { c->IniciarServicio(); });
    connect(parar, &QAction::triggered, c, [c] { c->PararServicio(); });
    connect(reiniciar, &QAction::triggered, c, [c] { c->ReiniciarServicio(); });
    connect(salir, &QAction::triggered, this, [this] { Salir(); });
    connect(exportacion, &QAction::triggered, c, [c] { c->AbrirOpcion(TControladorPrincipal::TOpcion::Exportacion); });
    connect(importacion, &QAction::triggered, c, [c] { c->AbrirOpcion(TControladorPrincipal::TOpcion::Importacion); });
    connect(asociacion, &QAction::triggered, c, [c] { c->AbrirOpcion(TControladorPrincipal::TOpcion::Asociacion); });
    connect(config, &QAction::triggered, c, [c] { c->AbrirConfiguracion(); });
    connect(manual, &QAction::triggered, c, [c] { c->AbrirManual(); });
    connect(actualizacion, &QAction::triggered, c, [c] { c->BuscarActualizacion(); });
    connect(acerca, &QAction::triggered, c, [c] { c->Acerca(); });
    connect(carpetaLog, &QAction::triggered, c, [c] { c->AbrirCarpetaLog(); });
}

TFPrestaShopInterface::~TFPrestaShopInterface() {
    // The controller's threads end before the window they report to.
    FControlador.reset();
}

QWidget* TFPrestaShopInterface::PaginaPedidos(TPrestaShopServerData& dm) {
    // The pending-order list and its manual import; the service state
    // enables its two buttons, and leaves them alone while the list is busy.
    FPaginaPedidos = new TPaginaPedidos(
        dm,
        [this](bool ocupada) {
            // The page is built before the controller and outlives it in the destructor; both
            // times the pointer is null and the notice is dropped.
            if (FControlador) FControlador->SetListaOcupada(ocupada);
        },
        [this] { FPaginas->setCurrentIndex(0); }, FPaginas);
    FBotones[TControladorPrincipal::kActualizarLista] = FPaginaPedidos->BotonActualizar();
    FBotones[TControladorPrincipal::kRecibirPedidos] = FPaginaPedidos->BotonRecibir();
    return FPaginaPedidos;
}

// With `mostrar` false the program starts out of sight: only the icon where there is a
// notification area, otherwise a minimised window. The controller's timers start either way.
void TFPrestaShopInterface::Arrancar(bool mostrar) {
    FControlador->Arrancar();
    if (mostrar) {
        show();
    } else if (FBandeja) {
        FBandeja->show();  // the icon hides the minimised program
    } else {
        showMinimized();
    }
    if (FBandeja) FBandeja->show();
}

void TFPrestaShopInterface::Levantar() {
    // Only the minimised bit is cleared and the active one added; the other state bits stay as
    // they were.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TFPrestaShopInterface::Salir() {
    QCoreApplication::processEvents();
    // Must be set before close(), or closeEvent would ignore the event and merely hide the window.
    // quit() then ends the event loop explicitly, since the window may already be hidden.
    FSaliendo = true;
    close();
    QCoreApplication::quit();
}

void TFPrestaShopInterface::closeEvent(QCloseEvent* e) {
    if (FSaliendo) {
        QMainWindow::closeEvent(e);
        return;
    }
    // Closing never ends the program (only "Salir" does): the window goes
    // to the notification area, or is minimised where the session has none.
    e->ignore();
    if (FBandeja)
        hide();
    else
        showMinimized();
}

void TFPrestaShopInterface::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The list is refilled first, then scrolled, so that the newest rows are in view each time the
    // window appears.
    FControlador->VentanaMostrada();
    lvLog->scrollToBottom();
}

bool TFPrestaShopInterface::eventFilter(QObject* objeto, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease &&
        (objeto == statusBar() || objeto == FPanel0 || objeto == FPanel1)) {
        FControlador->ClickEstado();
        // The release ends here. Passed on from a label, it would reach the status bar, whose
        // filter would open the address a second time.
        return true;
    }
    return QMainWindow::eventFilter(objeto, e);
}

// --- TInterfazPrincipal ---------------------------------------------------------------------

void TFPrestaShopInterface::Informacion(const std::string& texto) { FInformacion->setText(Q(texto)); }

bool TFPrestaShopInterface::Pregunta(const std::string& texto) {
    // Only an explicit Yes gives true; every other result of the box counts as a refusal.
    return TCajaMensaje::Pregunta(this, QStringLiteral("Tendalia"), texto) == QMessageBox::Yes;
}

void TFPrestaShopInterface::Error(const std::string& texto) {
    TCajaMensaje::Error(this, QStringLiteral("Tendalia"), texto);
}

void TFPrestaShopInterface::Mensaje(const std::string& texto) {
    TCajaMensaje::Informacion(this, QStringLiteral("Tendalia"), texto);
}

// A total of 0 hides the bar. The range is set before the value because QProgressBar ignores a
// value outside its range: 30 of 120 shows 25 %.
void TFPrestaShopInterface::Progreso(int posicion, int total) {
    FProgreso->setVisible(total > 0);
    FProgreso->setRange(0, total);
    FProgreso->setValue(posicion);
}

// A group may name an action or a button: "bActualizarLista" is found only among the buttons,
// "acIniciarServer" only among the actions. An unknown name has no effect.
void TFPrestaShopInterface::Habilitar(const std::string& grupo, bool habilitado) {
    if (auto it = FAcciones.find(grupo); it != FAcciones.end()) it->second->setEnabled(habilitado);
    if (auto it = FBotones.find(grupo); it != FBotones.end()) it->second->setEnabled(habilitado);
}

void TFPrestaShopInterface::Titulo(const std::string& texto) { setWindowTitle(Q(texto)); }

void TFPrestaShopInterface::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // At 925 wide, 925 - 440 = 485 is cut to 436; at 800 the panel gets 360; at the minimum of 640
    // the result 200 is raised to 260.
    FPanel0->setFixedWidth(std::clamp(width() - kAnchoPanelTienda, kAnchoPanelEstadoMinimo, kAnchoPanelEstado));
}

void TFPrestaShopInterface::Panel(int panel, const std::string& texto) {
    (panel == 0 ? FPanel0 : FPanel1)->setText(Q(texto));
    if (panel == 1) FPanel1->setToolTip(Q(texto));
}

void TFPrestaShopInterface::AbrirUrl(const std::string& url) {
    const QString u = Q(url);
    // A text that begins with "/" is taken as a file path, so characters such as "#" or "%" in it
    // are not read as URL syntax; anything else is parsed as a URL.
    QDesktopServices::openUrl(u.startsWith('/') ? QUrl::fromLocalFile(u) : QUrl(u));
}

void TFPrestaShopInterface::AbrirCarpeta(const std::string& carpeta) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(carpeta)));
}

// False means that no opener is registered under the name. Otherwise the opener runs with this
// window as its argument, and true says only that it was called.
bool TFPrestaShopInterface::AbrirVentana(const std::string& clase) {
    auto it = FVentanas.find(clase);
    if (it == FVentanas.end()) return false;
    it->second(this);
    return true;
}

void TFPrestaShopInterface::MostrarAcerca() {
    if (FSplash) FSplash->MostrarComoAcerca();
}

void TFPrestaShopInterface::Terminar() {
    // Leaving is put off until control returns to the event loop, so the caller finishes its own
    // work before Salir processes events and closes the window.
    QTimer::singleShot(0, this, [this] { Salir(); });
}

bool TFPrestaShopInterface::Visible() const { return isVisible(); }
