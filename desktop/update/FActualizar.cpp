/*
 * Shows an update check as a list of status rows and passes the user's actions to the controller.
 * The first showing of the window queues the check; FControlador then reports back through the
 * TInterfazActualizar methods, which add rows, ask the question and move the progress bar. The
 * progress row and its three widgets exist between a row of kind 5 and FinDescarga, and their
 * pointers are null otherwise. While the controller is busy, the window refuses to close.
 */
#include "desktop/update/FActualizar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/update/FYesNoDialog.h"
#include "desktop/window/ProcesoMensajes.h"

namespace {
// Kinds without a case, such as -1, get a null icon, which leaves the first column blank.
QIcon IconoTipo(QStyle* s, int tipo) {
    switch (tipo) {
        case 0: return s->standardIcon(QStyle::SP_MessageBoxInformation);
        case 1: return s->standardIcon(QStyle::SP_MessageBoxCritical);
        case 4: return s->standardIcon(QStyle::SP_ArrowUp);
        case 5: return s->standardIcon(QStyle::SP_ArrowDown);
        default: return {};
    }
}
}  // namespace

TFActualizar::TFActualizar(rtl::IniFile* ini, std::string& destino, const std::string& codigoPrograma,
                           const TVersion& instalada, TClienteActualizaciones& servidor,
                           const std::string& codigoServido, QWidget* parent)
    : QDialog(parent) {
    setObjectName("FActualizar");
    setWindowTitle(QString::fromUtf8(TControladorActualizar::kTitulo));
    setFixedSize(644, 358);
    auto* vl = new QVBoxLayout(this);
    vl->setContentsMargins(0, 0, 0, 6);

    auto* pnTitulo = new QWidget(this);
    pnTitulo->setObjectName("pnTitulo");
    // A child widget does not paint its own background by default; without this the band colour
    // set below would not show.
    pnTitulo->setAutoFillBackground(true);
    QPalette pt = pnTitulo->palette();
    pt.setColor(QPalette::Window, QColor(120, 0, 70));
    pt.setColor(QPalette::WindowText, Qt::white);
    pnTitulo->setPalette(pt);
    auto* tl = new QHBoxLayout(pnTitulo);
    auto* icono = new QLabel(pnTitulo);
    icono->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(40, 40));
    tl->addWidget(icono);
    auto* titulo = new QLabel(QStringLiteral("Actualizaciones en línea"), pnTitulo);
    QFont grande = titulo->font();
    grande.setPointSize(18);
    grande.setBold(true);
    titulo->setFont(grande);
    tl->addWidget(titulo, 1);
    auto* logo = new QLabel(QStringLiteral("Varnelia"), pnTitulo);
    tl->addWidget(logo);
    vl->addWidget(pnTitulo);

    lvStatus = new QTreeWidget(this);
    lvStatus->setObjectName("lvStatus");
    lvStatus->setColumnCount(3);
    lvStatus->setHeaderLabels({"", "Hora", "Estado"});
    lvStatus->setRootIsDecorated(false);
    lvStatus->header()->setSectionsClickable(false);
    lvStatus->setColumnWidth(0, 28);
    lvStatus->setColumnWidth(1, 80);
    lvStatus->setColumnWidth(2, 524);
    vl->addWidget(lvStatus, 1);

    cbCheckOnStart = new QCheckBox(QStringLiteral("Comprobar la próxima vez que se inicie la aplicación"), this);
    cbCheckOnStart->setObjectName("cbCheckOnStart");
    auto* cl = new QHBoxLayout();
    cl->setContentsMargins(8, 0, 8, 0);
    cl->addWidget(cbCheckOnStart);
    vl->addLayout(cl);

    // The controller receives this window as its interface, so it is made once the list and the
    // box exist; the next lines already ask it for the box's state.
    FControlador = std::make_unique<TControladorActualizar>(*this, servidor, ini, destino, codigoPrograma, instalada,
                                                            codigoServido);
    cbCheckOnStart->setVisible(FControlador->CasillaVisible());
    cbCheckOnStart->setChecked(FControlador->CasillaInicial());
    // clicked comes from the user's action and not from setChecked, so setting the initial state
    // is not reported as a choice.
    connect(cbCheckOnStart, &QCheckBox::clicked, this,
            [this](bool marcada) { FControlador->MarcarComprobarAlIniciar(marcada); });
}

TFActualizar::~TFActualizar() = default;

void TFActualizar::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FComprobada limits the automatic check to one per window, even if the window is hidden and
    // shown again.
    if (!FComprobarAlMostrar || FComprobada) return;
    FComprobada = true;
    // The zero timer starts the check from the event loop, after the show event has returned,
    // instead of inside it.
    QTimer::singleShot(0, this, [this] { FControlador->ComprobarActualizaciones(); });
}

void TFActualizar::closeEvent(QCloseEvent* e) {
    // Never while a check runs.
    if (FControlador->Ocupado()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Escape reaches a QDialog through reject without a close event, so the busy test of closeEvent is
// needed here too.
void TFActualizar::reject() {
    if (!FControlador->Ocupado()) QDialog::reject();
}

void TFActualizar::LimpiarEstado() {
    // This must come before clear(), which deletes the rows: FFilaProgreso and the widget pointers
    // would otherwise be left dangling.
    FinDescarga();
    lvStatus->clear();
}

void TFActualizar::AgregarEstado(const std::string& hora, const std::string& texto, int tipo) {
    auto* fila = new QTreeWidgetItem(lvStatus);
    fila->setIcon(0, IconoTipo(style(), tipo));
    fila->setText(1, QString::fromStdString(hora));
    fila->setTextAlignment(1, Qt::AlignCenter);
    fila->setText(2, QString::fromStdString(texto));
    lvStatus->scrollToItem(fila);
    if (tipo == 5) {
        // The progress row beneath it: bar, rate and cancel button.
        FFilaProgreso = new QTreeWidgetItem(lvStatus);
        auto* celda = new QWidget(lvStatus);
        auto* hl = new QHBoxLayout(celda);
        hl->setContentsMargins(0, 0, 5, 0);
        FBarra = new QProgressBar(celda);
        // A range of 0 to 0 shows a busy bar until InicioDescarga knows the size.
        FBarra->setRange(0, 0);
        FVelocidad = new QLabel(celda);
        FVelocidad->setVisible(false);
        FCancelar = new QPushButton(QStringLiteral("Cancelar"), celda);
        FCancelar->setToolTip(QStringLiteral("Cancela la descarga en curso ..."));
        // The one control that takes the user's input while the download waits.
        ProcesoMensajes::AtenderEnEspera(FCancelar);
        connect(FCancelar, &QPushButton::clicked, this, [this] { FControlador->Cancelar(); });
        hl->addWidget(FVelocidad);
        hl->addWidget(FBarra, 1);
        hl->addWidget(FCancelar);
        // The list takes ownership of the cell, so the bar, label and button live as long as their
        // row.
        lvStatus->setItemWidget(FFilaProgreso, 2, celda);
        lvStatus->scrollToItem(FFilaProgreso);
    }
}

int TFActualizar::PreguntarNovedades(const TActualizacion& a, const std::string& mensaje, const std::string& titulo) {
    // Mostrar runs a nested event loop, so this call returns to the controller only once the
    // dialog has closed.
    TFYesNoDialog dialogo(this);
    return dialogo.Mostrar(a, mensaje, titulo);
}

void TFActualizar::InicioDescarga(std::uint64_t esperado) {
    if (!FBarra) return;
    // QProgressBar counts in int, so larger sizes are cut to 2147483647: an expected 3000000000
    // gives that maximum, and AvanceDescarga cuts the received bytes the same way. An unknown
    // size, 0, keeps the bar busy.
    FBarra->setRange(0, esperado > 0 ? static_cast<int>(std::min<std::uint64_t>(esperado, INT32_MAX)) : 0);
    FBarra->setValue(0);
}

void TFActualizar::AvanceDescarga(std::uint64_t recibidos, const std::string& velocidad) {
    if (!FBarra) return;
    // A maximum of 0 means the size is unknown, and setting a value would have nothing to be
    // measured against.
    if (FBarra->maximum() > 0) FBarra->setValue(static_cast<int>(std::min<std::uint64_t>(recibidos, INT32_MAX)));
    // An empty rate leaves the label as it was, so a rate already shown stays until the next one
    // arrives.
    if (!velocidad.empty()) {
        FVelocidad->setText(QString::fromStdString(velocidad));
        FVelocidad->setVisible(true);
    }
    // The button follows the controller's state at each progress report, so it is usable only
    // while a download can be cancelled.
    if (FCancelar) FCancelar->setEnabled(FControlador->DescargaEnCurso());
}

void TFActualizar::FinDescarga() {
    // With no progress row there is nothing to do, so repeated calls are harmless; LimpiarEstado
    // relies on this.
    if (!FFilaProgreso) return;
    delete FFilaProgreso;  // with its widgets
    FFilaProgreso = nullptr;
    // InicioDescarga and AvanceDescarga test FBarra, so a report that arrives after the row is
    // gone is ignored.
    FBarra = nullptr;
    FVelocidad = nullptr;
    FCancelar = nullptr;
}

void TFActualizar::CerrarConExito() {
    // Closing waits for the event loop, which lets the controller's call return first. With this
    // window as context, the timer's call is dropped if the window is destroyed before it fires.
    QTimer::singleShot(0, this, [this] { QDialog::accept(); });
}

// Pending events run inside this call, so a click on Cancelar can enter the controller before
// ProcesarMensajes returns to it.
void TFActualizar::ProcesarMensajes() { QCoreApplication::processEvents(); }
