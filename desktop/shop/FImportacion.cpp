/*
 * Puts the import dialog together and joins it to the shop's controller in both directions: widget
 * signals call the controller, which answers through the TInterfazVentana methods. Box and
 * controller each hold the current kind, the box index being the kind plus one, and the box's
 * handler brings them back into step after a refusal. The controller exists before the widgets but
 * is given the window only once they are built. The grid shows the controller's data and is
 * deleted before it.
 */
#include "desktop/shop/FImportacion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/shop/ControladorImportacion.h"
#include "desktop/grid/FRejilla.h"
#include "desktop/dialogs/CajaMensaje.h"
#include "desktop/window/ProcesoMensajes.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The controller is made in the initializer list because the body already needs it: the grid is
// built on its Rejilla(). The result is used unchecked, so `tienda.controlador` must be set and
// must not return null.
TFImportacion::TFImportacion(const TTienda& tienda, QWidget* parent)
    : QDialog(parent), FControlador(tienda.controlador()) {
    // The name "PrestaShop", for example, gives the object name "FPrestaShopImportacion".
    setObjectName(Q("F" + tienda.nombre + "Importacion"));
    setWindowTitle(Q(tienda.nombre + " - Importación"));
    auto* raiz = new QVBoxLayout(this);

    // Header and caption band.
    auto* cabecera = new QHBoxLayout;
    auto* titulo = new QLabel(Q(tienda.nombre), this);
    QFont grande = titulo->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    titulo->setFont(grande);
    cabecera->addWidget(titulo);
    cabecera->addWidget(new QLabel("Importación", this));
    cabecera->addStretch(1);
    raiz->addLayout(cabecera);

    FFilaTipos = new QHBoxLayout;
    cbTipoElemento = new QComboBox(this);
    cbTipoElemento->setObjectName("cbTipoElemento");
    for (const auto& t : TControladorImportacion::Tipos()) cbTipoElemento->addItem(Q(t));
    cbTipoElemento->installEventFilter(this);
    bRefresh = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    bRefresh->setObjectName("bRefresh");
    bRefresh->setToolTip("Refrescar");
    FFilaTipos->addWidget(new QLabel("Tipo de elemento:", this));
    FFilaTipos->addWidget(cbTipoElemento, 1);
    FFilaTipos->addWidget(bRefresh);
    bCancelar = new QPushButton("Cancelar", this);
    bCancelar->setObjectName("bCancelar");
    bCancelar->setEnabled(false);
    // Its click stops the load even while a request of it waits.
    ProcesoMensajes::AtenderEnEspera(bCancelar);
    FFilaTipos->addWidget(bCancelar);
    // The kind box has stretch 1 and this gap 2, so the box takes about a third of the width the
    // two share.
    FFilaTipos->addStretch(2);
    raiz->addLayout(FFilaTipos);

    FRejilla = new TFRejilla(FControlador->Rejilla(), this);
    raiz->addWidget(FRejilla, 1);
    bImportar = new QPushButton("Importar elementos seleccionados", this);
    bImportar->setObjectName("bImportar");
    FRejilla->LayoutPanelGrid()->addWidget(bImportar);
    // From here on the controller can call the window, and the widgets it switches exist. The
    // signals are connected afterwards, so nothing it does to the box at this point comes back as
    // a change of kind.
    FControlador->Interfaz(this);

    // currentIndexChanged fires for changes made by code as well as by the user, so the handler
    // first compares with the controller. With kind 2 current, index 3 gives 3 - 1 = 2 and nothing
    // is loaded again.
    connect(cbTipoElemento, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice - 1 == FControlador->TipoElemento()) return;
        if (!FControlador->CambiarTipoElemento(indice - 1)) {
            // The blocker lasts to the end of this block and keeps the correction from being
            // announced as a new choice. If index 5 is refused while kind 2 is current, the box
            // goes back to index 3.
            const QSignalBlocker bloqueo(cbTipoElemento);
            cbTipoElemento->setCurrentIndex(FControlador->TipoElemento() + 1);
        }
    });
    connect(bRefresh, &QPushButton::clicked, this, [this] { FControlador->Refrescar(); });
    connect(bCancelar, &QPushButton::clicked, this, [this] { FControlador->CancelarCarga(); });
    connect(bImportar, &QPushButton::clicked, this, [this] { FControlador->ImportarElementos(); });
    connect(FRejilla, &TFRejilla::CeldaPulsada, this, [this](int fila, const QString& campo) {
        // Negative rows stop here, as the cast to an unsigned type would make a huge index of
        // them.
        if (fila >= 0) FControlador->ClickCelda(static_cast<std::size_t>(fila), campo.toStdString());
    });
    connect(FRejilla, &TFRejilla::TituloMarcaPulsado, this,
            [this](const QString&) { FControlador->ClickTituloMarca(); });
}

// Members are destroyed before QDialog deletes its child widgets, so without the explicit delete
// FControlador would go first. A deleted child leaves its parent's list, so QDialog does not
// delete the grid a second time.
TFImportacion::~TFImportacion() {
    // The grid widgets go before the controller they show.
    delete FRejilla;
    // Progreso and Habilitar test this pointer, so a late call from the controller finds null and
    // not a deleted grid.
    FRejilla = nullptr;
}

void TFImportacion::showEvent(QShowEvent* e) {
    if (!FColocada) {
        FColocada = true;
        FRejilla->RestaurarColocacion(*this);
    }
    QDialog::showEvent(e);
}

// Once idle, QDialog::closeEvent goes on through reject() to done(), where the placement is
// stored.
void TFImportacion::closeEvent(QCloseEvent* e) {
    if (FControlador->Ocupado()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFImportacion::done(int resultado) {
    // A load or a run (its request waiting for the shop among them) goes on
    // with the window: it stays until they end, by any way of closing.
    if (FControlador->Ocupado()) return;
    FRejilla->GuardarColocacion(*this);
    QDialog::done(resultado);
}

bool TFImportacion::eventFilter(QObject* objeto, QEvent* e) {
    // The arrow keys never change the kind: only a pick or typing does.
    if (objeto == cbTipoElemento && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down) return true;
    }
    return QDialog::eventFilter(objeto, e);
}

void TFImportacion::Informacion(const std::string& texto) { FControlador->Rejilla().MostrarInfo(texto); }

// Any result other than Yes counts as a refusal.
bool TFImportacion::Pregunta(const std::string& texto) {
    return TCajaMensaje::Pregunta(this, QApplication::applicationName(), texto) == QMessageBox::Yes;
}

void TFImportacion::Error(const std::string& texto) {
    TCajaMensaje::Error(this, QApplication::applicationName(), texto);
}

void TFImportacion::Mensaje(const std::string& texto) {
    TCajaMensaje::Informacion(this, QApplication::applicationName(), texto);
}

void TFImportacion::Progreso(int posicion, int total) {
    if (FRejilla) FRejilla->Progreso(posicion, total);
}

void TFImportacion::Habilitar(const std::string& grupo, bool habilitado) {
    using C = TControladorImportacion;
    if (grupo == C::kGrupoTipo && cbTipoElemento) cbTipoElemento->setEnabled(habilitado);
    if (grupo == C::kGrupoRefrescar && bRefresh) bRefresh->setEnabled(habilitado);
    if (grupo == C::kGrupoImportar && bImportar) bImportar->setEnabled(habilitado);
    if (grupo == C::kGrupoCancelar && bCancelar) bCancelar->setEnabled(habilitado);
    // The groups below live inside the grid, which is null before the constructor makes it and
    // after the destructor deletes it.
    if (!FRejilla) return;
    if (grupo == C::kGrupoBuscar) {
        FRejilla->acBuscar->setEnabled(habilitado);
        FRejilla->bBuscar->setEnabled(habilitado);
    }
    if (grupo == C::kGrupoRejilla) FRejilla->dbgPrestaShop->setEnabled(habilitado);
}
