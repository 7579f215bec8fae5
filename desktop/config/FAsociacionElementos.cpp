/*
 * Builds the association window's widgets and turns user input into calls on the controller handed
 * to Construir, which has to run before any other method uses the grid or the controller. Clicks,
 * double clicks and keys are resolved to a list row and a field name by FilaActual and
 * CampoActual, and the controller decides whether the action is allowed. In the other direction,
 * the controller reaches the user through the message and question methods at the end. The
 * destructor takes this apart in a fixed order, because the grid widget works on an object that
 * belongs to the controller.
 */
#include "desktop/config/FAsociacionElementos.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/grid/FRejilla.h"
#include "desktop/dialogs/CajaMensaje.h"
#include "desktop/window/TamanoInicial.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TFAsociacionElementos::TFAsociacionElementos(QWidget* parent) : QDialog(parent) {}

// Meant to be called once, from the derived window's constructor, since the derived class makes
// the controller. Ownership of the controller passes to this window here.
void TFAsociacionElementos::Construir(std::unique_ptr<TControladorAsociacion> controlador, const QString& tienda,
                                      const QString& color, const std::vector<std::string>& tipos) {
    setWindowTitle(tienda + QStringLiteral(" - Asociación de elementos"));
    TamanoInicial::Aplicar(*this, QSize(781, 702));
    FControlador = std::move(controlador);
    // The window is also the picker: the controller asks it for an id through the TSelectorTienda
    // interface, which the derived class implements.
    FControlador->Selector(this);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto* t1 = new QLabel(tienda, this);
    t1->setStyleSheet("font-size: 18px; font-weight: bold; padding: 4px;");
    raiz->addWidget(t1);
    auto* barra = new QLabel(QStringLiteral("  Asociación de elementos"), this);
    barra->setStyleSheet("background-color: " + color + "; color: white; font-weight: bold; padding: 3px;");
    raiz->addWidget(barra);
    auto* cab = new QHBoxLayout;
    cab->addWidget(new QLabel(QStringLiteral("Tipo de elemento:"), this));
    cbTipoElemento = new QComboBox(this);
    cbTipoElemento->setObjectName("cbTipoElemento");
    for (const std::string& t : tipos) cbTipoElemento->addItem(Q(t));
    cbTipoElemento->setMaxVisibleItems(12);
    // The filter swallows the Up and Down keys, so the kind cannot be changed by arrowing through
    // the closed box.
    cbTipoElemento->installEventFilter(this);
    cab->addWidget(cbTipoElemento);
    bBuscarEnTienda = new QPushButton(QStringLiteral("..."), this);
    bBuscarEnTienda->setObjectName("bBuscarEnTienda");
    bBuscarEnTienda->setToolTip(QStringLiteral("Buscar en la tienda (F3)"));
    cab->addWidget(bBuscarEnTienda);
    cab->addStretch(1);
    raiz->addLayout(cab);

    FRejilla = new TFRejilla(FControlador->Rejilla(), this);
    raiz->addWidget(FRejilla, 1);
    FRejilla->dbgPrestaShop->installEventFilter(this);
    // Search and sort go through the window: an edited row is posted
    // first, and the order comes from the database.
    disconnect(FRejilla->acBuscar, &QAction::triggered, FRejilla, nullptr);
    connect(FRejilla->acBuscar, &QAction::triggered, this, [this] { FControlador->Buscar(); });
    QHeaderView* titulos = FRejilla->dbgPrestaShop->horizontalHeader();
    disconnect(titulos, &QHeaderView::sectionClicked, FRejilla, nullptr);
    connect(titulos, &QHeaderView::sectionClicked, this, [this](int c) {
        // The section index is checked before the cast, because a negative one would become a huge
        // std::size_t.
        if (c >= 0) FControlador->ClickTitulo(static_cast<std::size_t>(c));
    });

    // The box is one ahead of the controller's kinds: item 0 stands for kind -1 and item 2 for
    // kind 1. When the controller refuses the change, the box is put back to the kind still in
    // force. The activated signal is raised by the user only, so putting the box back does not
    // call this handler again.
    connect(cbTipoElemento, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (!FControlador->CambiarTipoElemento(i - 1)) cbTipoElemento->setCurrentIndex(FControlador->TipoElemento() + 1);
    });
    connect(bBuscarEnTienda, &QPushButton::clicked, this, [this] {
        const int f = FilaActual();
        if (f >= 0) FControlador->BuscarEnTienda(static_cast<std::size_t>(f));
    });
    // Leaving an edited row posts it (a picked id is not lost on the way).
    connect(FRejilla->dbgPrestaShop->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& actual) {
                // Without a row in editing there is nothing to post, and an invalid index means
                // that the view has no current row, as when the list is emptied.
                if (!FControlador->Editando() || !actual.isValid()) return;
                const TModeloRejilla& l = FControlador->Rejilla().Lista();
                if (static_cast<std::size_t>(actual.row()) >= l.NumVisibles()) return;
                // The view counts visible rows and the controller counts list rows, so the number
                // is translated first. If only list rows 4 and 7 are visible, view row 1 becomes
                // 7.
                FControlador->CambiarFila(l.FilaVisible(static_cast<std::size_t>(actual.row())));
            });
    connect(FRejilla->dbgPrestaShop, &QTableView::doubleClicked, this, [this] { EditarActual(); });
    // Only the two toggle columns react to a press; one on any other field does nothing here.
    connect(FRejilla, &TFRejilla::CeldaPulsada, this, [this](int fila, const QString& campo) {
        if (fila < 0) return;
        if (campo == "ENLAZADO") FControlador->CambiarEnlazado(static_cast<std::size_t>(fila));
        if (campo == "ANTICIPO") FControlador->CambiarAnticipo(static_cast<std::size_t>(fila));
    });
}

TFAsociacionElementos::~TFAsociacionElementos() {
    // Without a controller Construir never ran, so there is no grid to take down either.
    if (!FControlador) return;
    // The order matters: the grid controller first lets go of its interface, then the widget that
    // refers to it is deleted, and only then is its owner freed. Left to Qt, the widget would be
    // deleted as a child in the QDialog destructor, after the controller had gone.
    FControlador->Rejilla().Interfaz(nullptr);
    delete FRejilla;
    // eventFilter tests this pointer, so clearing it keeps later key events away from the deleted
    // table.
    FRejilla = nullptr;
    FControlador.reset();
}

// Gives the list row under the cursor, not the view row, or -1 when there is no current cell or
// the view's row lies beyond the visible ones. Callers have to test for a negative result before
// casting it to std::size_t.
int TFAsociacionElementos::FilaActual() const {
    const QModelIndex i = FRejilla->dbgPrestaShop->currentIndex();
    if (!i.isValid()) return -1;
    const TModeloRejilla& l = FControlador->Rejilla().Lista();
    if (static_cast<std::size_t>(i.row()) >= l.NumVisibles()) return -1;
    return static_cast<int>(l.FilaVisible(static_cast<std::size_t>(i.row())));
}

// Column positions in the view are used directly as positions in Columnas(). An empty string means
// no usable current cell.
std::string TFAsociacionElementos::CampoActual() const {
    const QModelIndex i = FRejilla->dbgPrestaShop->currentIndex();
    const auto& cols = FControlador->Rejilla().Columnas();
    if (!i.isValid() || static_cast<std::size_t>(i.column()) >= cols.size()) return "";
    return cols[static_cast<std::size_t>(i.column())].Campo;
}

// Asks for a new value for the current cell and saves it at once. The controller is asked first,
// so no input box opens for a cell it will not let the user edit.
void TFAsociacionElementos::EditarActual() {
    const int f = FilaActual();
    const std::string campo = CampoActual();
    if (f < 0 || !FControlador->PuedeEditar(static_cast<std::size_t>(f), campo)) return;
    bool ok = false;
    const QString valor =
        QInputDialog::getText(this, windowTitle(), Q(FControlador->Rejilla().Columnas()[0].Titulo) + ":",
                              QLineEdit::Normal,
                              Q(FControlador->Rejilla().Lista().Valor(static_cast<std::size_t>(f), campo)), &ok);
    // Cancel leaves the row untouched, whereas OK with an empty box goes on and hands an empty
    // value to EditarClave.
    if (!ok) return;
    // Surrounding blanks are dropped first, so \" 15 \" is passed on as \"15\". Guardar runs only
    // when EditarClave accepted the value.
    if (FControlador->EditarClave(static_cast<std::size_t>(f), valor.trimmed().toStdString())) FControlador->Guardar();
}

// Sees the keys of the kind box and of the grid's table before they do. Returning true consumes
// the key; everything else goes on to QDialog.
bool TFAsociacionElementos::eventFilter(QObject* objeto, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (objeto == cbTipoElemento && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) return true;
        // The box's filter is installed before the grid exists, so the pointer can still be null
        // when an event arrives.
        if (FRejilla && objeto == FRejilla->dbgPrestaShop) {
            const int f = FilaActual();
            // F3 needs a current row and otherwise takes the default path, while F2 is consumed in
            // either case because EditarActual makes its own checks.
            if (k->key() == Qt::Key_F3 && f >= 0) {
                FControlador->BuscarEnTienda(static_cast<std::size_t>(f));
                return true;
            }
            if (k->key() == Qt::Key_F2) {
                EditarActual();
                return true;
            }
            // With a current row, Space is consumed in every column, though it toggles only in the
            // two listed here.
            if (k->key() == Qt::Key_Space && f >= 0) {
                if (CampoActual() == "ENLAZADO") FControlador->CambiarEnlazado(static_cast<std::size_t>(f));
                if (CampoActual() == "ANTICIPO") FControlador->CambiarAnticipo(static_cast<std::size_t>(f));
                return true;
            }
        }
    }
    return QDialog::eventFilter(objeto, e);
}

void TFAsociacionElementos::done(int r) {
    // Returning without calling QDialog::done leaves the dialog open. A window without a
    // controller has nothing to ask and closes directly.
    if (FControlador && !FControlador->PuedeCerrar()) return;
    QDialog::done(r);
}

// The text goes through the grid's controller, so it appears wherever the grid shows its
// information.
void TFAsociacionElementos::Informacion(const std::string& texto) { FControlador->Rejilla().MostrarInfo(texto); }
bool TFAsociacionElementos::Pregunta(const std::string& texto) {
    // Any answer other than Yes counts as a no.
    return TCajaMensaje::Pregunta(this, QApplication::applicationName(), texto) == QMessageBox::Yes;
}
void TFAsociacionElementos::Error(const std::string& texto) {
    TCajaMensaje::Error(this, QApplication::applicationName(), texto);
}
void TFAsociacionElementos::Mensaje(const std::string& texto) {
    TCajaMensaje::Informacion(this, QApplication::applicationName(), texto);
}
void TFAsociacionElementos::Progreso(int posicion, int total) { FRejilla->Progreso(posicion, total); }
// The interface requires this method, but this window has no groups to switch, so the request has
// no effect.
void TFAsociacionElementos::Habilitar(const std::string&, bool) {}

TInterfazAsociacion::TRespuesta TFAsociacionElementos::PreguntaGuardar(const std::string& texto) {
    const auto r = TCajaMensaje::Mostrar(this, QMessageBox::Information, QApplication::applicationName(), texto,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    // Whatever is neither Yes nor No becomes Cancelar, the answer that decides nothing about the
    // row.
    return r == QMessageBox::Yes ? Si : r == QMessageBox::No ? No : Cancelar;
}

