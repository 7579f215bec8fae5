/*
 * Builds the common frame of a dialog (title band, content area, OK and Close, status bar) and
 * runs its keyboard, placement and list export. Decisions belong to the controller: OK and Close
 * tell it what was asked, and done() then closes with the result it reports, whatever code it was
 * called with. While the dialog is shown, an application-wide event filter passes key presses on
 * its focused control to ProcesarTecla, so Enter and Esc walk the controls instead of closing at
 * once. Export turns a list, grid or memo into a plain table with TablaDe and leaves the writing
 * to the controller.
 */
#include "desktop/dialogs/FBaseForm.h"
#include "desktop/dialogs/CajaMensaje.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Takes the string as UTF-8, as fromStdString does.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The file types of the save dialog, in the order of TFormatoExportacion,
// and the extension a name without one is given.
const char* kFiltros[] = {"MS Excel (*.xlsx)", "MS Word (*.docx)", "HTML (*.htm *.html)", "CSV (*.csv *.txt)",
                          "XML (*.xml)"};
// Runs parallel to kFiltros. ExportarLista also relies on CSV being at index 3 and on there being
// five entries, so a new format must be added to both arrays and to those literals.
const char* kExtensiones[] = {".xlsx", ".docx", ".htm", ".csv", ".xml"};

// The numeric edit with decimals that holds the control (the edit of a
// spin box is its child), or null.
QDoubleSpinBox* EditDecimal(QWidget* control) {
    // Focus may be on the spin box or on the edit inside it, so the parent is tried too. A spin
    // box with 0 decimals gives null and keeps its normal keys.
    auto* numero = qobject_cast<QDoubleSpinBox*>(control);
    if (!numero && control) numero = qobject_cast<QDoubleSpinBox*>(control->parentWidget());
    return numero && numero->decimals() > 0 ? numero : nullptr;
}

}  // namespace

TFBaseForm::TFBaseForm(QWidget* padre) : QDialog(padre) {
    setObjectName("FBaseForm");
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* pnBaseTop = new QFrame(this);
    pnBaseTop->setObjectName("pnBaseTop");
    pnBaseTop->setFixedHeight(63);
    pnBaseTop->setAutoFillBackground(true);
    pnBaseTop->setBackgroundRole(QPalette::Base);
    auto* cabecera = new QVBoxLayout(pnBaseTop);
    cabecera->setContentsMargins(5, 5, 5, 0);
    lbBaseCaption = new QLabel("Form Title", pnBaseTop);
    lbBaseCaption->setObjectName("lbBaseCaption");
    QFont f("Arial Black");
    f.setPixelSize(20);
    lbBaseCaption->setFont(f);
    lbBaseCaption->setStyleSheet("color: rgb(98, 98, 98);");
    cabecera->addWidget(lbBaseCaption, 1);
    pnAPPColor = new QFrame(pnBaseTop);
    pnAPPColor->setObjectName("pnAPPColor");
    pnAPPColor->setFixedHeight(5);
    pnAPPColor->setStyleSheet("background-color: rgb(8, 158, 95);");
    cabecera->addWidget(pnAPPColor);
    raiz->addWidget(pnBaseTop);

    pnBaseMain = new QWidget(this);
    pnBaseMain->setObjectName("pnBaseMain");
    raiz->addWidget(pnBaseMain, 1);

    auto* pnBaseBottom = new QFrame(this);
    pnBaseBottom->setObjectName("pnBaseBottom");
    pnBaseBottom->setFixedHeight(41);
    auto* pie = new QHBoxLayout(pnBaseBottom);
    pie->addStretch(1);
    // The actions carry the commands and the buttons only trigger them. They are children of the
    // dialog, which lets Habilitar find them by object name.
    acOk = new QAction("&Aceptar", this);
    acOk->setObjectName("acOk");
    acClose = new QAction("Cerrar", this);
    acClose->setObjectName("acClose");
    btnOk = new QPushButton(acOk->text(), pnBaseBottom);
    btnOk->setObjectName("btnOk");
    btnOk->setFixedSize(100, 30);
    // Inside a QDialog push buttons are auto-default unless told otherwise, and Enter in another
    // control could then press one.
    btnOk->setAutoDefault(false);
    btnClose = new QPushButton(acClose->text(), pnBaseBottom);
    btnClose->setObjectName("btnClose");
    btnClose->setFixedSize(100, 30);
    btnClose->setAutoDefault(false);
    // Tab skips Close, but a click reaches it, and so does the setFocus call behind the End key.
    btnClose->setFocusPolicy(Qt::ClickFocus);
    pie->addWidget(btnOk);
    pie->addWidget(btnClose);
    raiz->addWidget(pnBaseBottom);
    connect(btnOk, &QPushButton::clicked, acOk, &QAction::trigger);
    connect(btnClose, &QPushButton::clicked, acClose, &QAction::trigger);
    connect(acOk, &QAction::triggered, this, &TFBaseForm::acOkExecute);
    connect(acClose, &QAction::triggered, this, &TFBaseForm::acCloseExecute);
    // Keeps the button in step when the action is enabled or disabled directly and not through
    // Habilitar.
    connect(acOk, &QAction::changed, this, [this] { btnOk->setEnabled(acOk->isEnabled()); });

    sbBaseMain = new QStatusBar(this);
    sbBaseMain->setObjectName("sbBaseMain");
    sbBaseMain->setSizeGripEnabled(false);
    pbProgreso = new QProgressBar(sbBaseMain);
    pbProgreso->setFixedSize(96, 15);
    pbProgreso->setVisible(false);
    panelTexto = new QLabel(sbBaseMain);
    panelTexto->setTextFormat(Qt::PlainText);
    sbBaseMain->addWidget(pbProgreso);
    sbBaseMain->addWidget(panelTexto, 1);
    raiz->addWidget(sbBaseMain);

    acExport = new QAction("Exportar", this);
    acExport->setObjectName("acExport");
    acExport->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    acExport->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only for an action that has been added to a widget. With the window context
    // it then fires wherever the focus is in the dialog.
    addAction(acExport);
    connect(acExport, &QAction::triggered, this, [this] {
        // The focused widget counts only if it lies inside this dialog; otherwise null goes on and
        // ExportarLista answers that there is nothing to export.
        QWidget* lista = QApplication::focusWidget();
        ExportarLista(lista && isAncestorOf(lista) ? lista : nullptr);
    });
}

TFBaseForm::~TFBaseForm() {
    // Covers a dialog destroyed while still shown, when hideEvent has not yet taken the filter
    // off.
    if (FFiltro) qApp->removeEventFilter(this);
}

void TFBaseForm::SetTitulo(const QString& titulo) { lbBaseCaption->setText(titulo); }

void TFBaseForm::Informacion(const std::string& texto) { panelTexto->setText(Q(texto)); }

bool TFBaseForm::Pregunta(const std::string& texto) {
    // Any answer other than Yes counts as no.
    return TCajaMensaje::Pregunta(this, QApplication::applicationName(), texto) == QMessageBox::Yes;
}

void TFBaseForm::Error(const std::string& texto) {
    TCajaMensaje::Error(this, QApplication::applicationName(), texto);
}

void TFBaseForm::Mensaje(const std::string& texto) {
    TCajaMensaje::Informacion(this, QApplication::applicationName(), texto);
}

void TFBaseForm::Progreso(int posicion, int total) {
    // A total of zero or less sets the bar back to 0 without changing its visibility. The bar,
    // hidden at first, appears with the first positive total.
    if (total <= 0) {
        pbProgreso->setValue(0);
        return;
    }
    pbProgreso->setVisible(true);
    pbProgreso->setMaximum(total);
    pbProgreso->setValue(posicion);
    // Lets the bar repaint while the caller's work holds the event loop. User input is left out so
    // that a click or key cannot re-enter the dialog halfway through that work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFBaseForm::Habilitar(const std::string& grupo, bool habilitado) {
    // Any other name is looked up as an object name, among both widgets and actions; a name that
    // matches neither is ignored.
    if (grupo == "acOk") {
        acOk->setEnabled(habilitado);
        btnOk->setEnabled(habilitado);
        return;
    }
    if (auto* w = findChild<QWidget*>(Q(grupo))) w->setEnabled(habilitado);
    if (auto* a = findChild<QAction*>(Q(grupo))) a->setEnabled(habilitado);
}

void TFBaseForm::acOkExecute() {
    Controlador().Aceptar();
    // The controller may refuse: if its result is not mrOk after Aceptar, the dialog simply stays
    // open.
    if (Controlador().Resultado() == TControladorBaseForm::mrOk) done(QDialog::Accepted);
}

void TFBaseForm::acCloseExecute() {
    Controlador().Cancelar();
    done(QDialog::Rejected);
}

void TFBaseForm::reject() {
    // Esc in the first control and the window's close box: the dialog
    // reports its result, a cancel unless OK was used in this showing.
    done(QDialog::Rejected);
}

void TFBaseForm::done(int) {
    // PuedeCerrar can hold back only an accepted close; a cancel is never asked. Returning before
    // GuardarColocacion means a refused close stores nothing.
    if (Controlador().Resultado() == TControladorBaseForm::mrOk && !PuedeCerrar()) return;
    GuardarColocacion();
    QDialog::done(Controlador().Resultado() == TControladorBaseForm::mrOk ? QDialog::Accepted : QDialog::Rejected);
}

void TFBaseForm::showEvent(QShowEvent* e) {
    // The controller goes first, before its stored settings are read. Size and place are applied
    // before the base class handles the event, and AlMostrar runs last, with everything in
    // position.
    Controlador().Mostrar();
    const int ancho = Controlador().LeerEntero("Width", 0), alto = Controlador().LeerEntero("Height", 0);
    // Both sides must exceed 100, or neither is used: a stored 640 x 80 leaves the current size
    // alone.
    if (ancho > 100 && alto > 100) resize(ancho, alto);
    // The stored place, when it still lies on a screen.
    const int izquierda = Controlador().LeerEntero("Left", -100000), arriba = Controlador().LeerEntero("Top", -100000);
    // The value -100000 stands for "nothing stored". Zero or -1 would not do, since a screen to
    // the left of or above the main one has negative coordinates.
    if (izquierda != -100000 && arriba != -100000) {
        const QPoint sitio(izquierda, arriba);
        // Only the top left corner is tested. With a single 1920 x 1080 screen, a place stored as
        // (2500, 100) on a second one is dropped and the dialog opens at its default position.
        for (QScreen* pantalla : QGuiApplication::screens())
            if (pantalla->availableGeometry().contains(sitio)) {
                move(sitio);
                break;
            }
    }
    // Every list of the dialog offers "Exportar" in its menu.
    for (QWidget* lista : findChildren<QWidget*>()) {
        // Item views and plain text edits get the menu entry. A QTextEdit does not, though TablaDe
        // can read one when it has the focus and the shortcut is used.
        if (!qobject_cast<QAbstractItemView*>(lista) && !qobject_cast<QPlainTextEdit*>(lista)) continue;
        // A list with a custom menu keeps it. The second test matters because this loop runs again
        // at later showings.
        if (lista->contextMenuPolicy() == Qt::CustomContextMenu || lista->actions().contains(acExport)) continue;
        lista->setContextMenuPolicy(Qt::ActionsContextMenu);
        lista->addAction(acExport);
    }
    if (!FFiltro) {
        // Installed on the application, the filter sees a key before the focused control does.
        // FFiltro pairs each installation with one removal.
        qApp->installEventFilter(this);
        FFiltro = true;
    }
    QDialog::showEvent(e);
    AlMostrar();
}

void TFBaseForm::hideEvent(QHideEvent* e) {
    // A hidden dialog has no keys to handle, so it stops receiving the whole application's events
    // until it is shown again.
    if (FFiltro) {
        qApp->removeEventFilter(this);
        FFiltro = false;
    }
    QDialog::hideEvent(e);
}

void TFBaseForm::GuardarColocacion() {
    // x() and y() include the window frame, as move() does, while width() and height() leave it
    // out, as resize() does. Mixing the two kinds would make the dialog drift or grow at every
    // showing.
    Controlador().GuardarEntero("Left", x());
    Controlador().GuardarEntero("Top", y());
    Controlador().GuardarEntero("Width", width());
    Controlador().GuardarEntero("Height", height());
}

bool TFBaseForm::PrimeroDeSuContenedor(QWidget* control) const {
    // The first control its own container reaches with Tab.
    QWidget* padre = control->parentWidget();
    // The focus chain is a ring, so coming back to the dialog ends the walk. The first usable
    // control with the same parent decides: with edits A and B in one panel, A gives true and B
    // false.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (w->parentWidget() == padre && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled())
            return w == control;
    return false;
}

bool TFBaseForm::eventFilter(QObject* objeto, QEvent* evento) {
    // While another window is active, such as a message box opened from here, its keys are left
    // alone.
    if (evento->type() != QEvent::KeyPress || !isActiveWindow()) return false;
    auto* w = qobject_cast<QWidget*>(objeto);
    // A key that a control ignores is offered to its parents in turn. Accepting only the focused
    // widget means it is processed once and not again at each level.
    if (!w || w != QApplication::focusWidget() || w->window() != this) return false;
    return ProcesarTecla(w, static_cast<QKeyEvent*>(evento));
}

bool TFBaseForm::ProcesarTecla(QWidget* control, QKeyEvent* tecla) {
    // The dialog's own handling comes first and can replace any of the rules below. Throughout,
    // true means the key is used up and false lets it go on to the control.
    if (Tecla(control, tecla)) return true;
    const int k = tecla->key();
    // In a numeric edit with decimals the point, the keypad's decimal key
    // and the comma all type the decimal separator: under a comma locale the
    // point would otherwise be taken as a thousands mark ("1.5" read as 15),
    // and the comma likewise under a point locale.
    if (QDoubleSpinBox* numero = EditDecimal(control); numero && (k == Qt::Key_Period || k == Qt::Key_Comma)) {
        const QString separador = numero->locale().decimalPoint();
        // The re-sent key passes through this filter again, and this comparison ends the round.
        // Under a comma locale "." is sent again as ","; on its return the text equals the
        // separator, so false lets it reach the edit.
        if (tecla->text() != separador) {
            QKeyEvent decimal(QEvent::KeyPress, separador == "," ? Qt::Key_Comma : Qt::Key_Period,
                              tecla->modifiers() & ~Qt::KeypadModifier, separador);
            QCoreApplication::sendEvent(control, &decimal);
            return true;
        }
        return false;
    }
    // The main keyboard's plus is the keypad's.
    if (k == Qt::Key_Plus && !(tecla->modifiers() & Qt::KeypadModifier)) {
        // The added keypad modifier gives the control the key it expects and also stops the
        // re-sent event from being translated again without end.
        QKeyEvent mas(QEvent::KeyPress, Qt::Key_Plus, tecla->modifiers() | Qt::KeypadModifier, tecla->text());
        QCoreApplication::sendEvent(control, &mas);
        return true;
    }
    // F3 in an edit runs the search button that follows it.
    if (k == Qt::Key_F3 && qobject_cast<QLineEdit*>(control)) {
        // The next control of the focus chain (labels and frames take no
        // focus and are no control of it).
        QWidget* siguiente = control->nextInFocusChain();
        // The test against the starting control ends the search when nothing else in the ring
        // takes the focus.
        while (siguiente && siguiente != control && siguiente->focusPolicy() == Qt::NoFocus)
            siguiente = siguiente->nextInFocusChain();
        auto* boton = qobject_cast<QAbstractButton*>(siguiente);
        // A button without the property reads as false, so F3 does not press an ordinary button
        // that happens to follow the edit.
        if (boton && boton->property(kBotonBusqueda).toBool()) {
            boton->click();
            return true;
        }
        return false;
    }
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && tecla->modifiers() == Qt::NoModifier) {
        if (auto* boton = qobject_cast<QAbstractButton*>(control)) {
            // A check box is also an abstract button, so it must be tested before the click;
            // otherwise Enter would toggle it instead of moving on.
            if (qobject_cast<QCheckBox*>(control)) {
                focusNextChild();
                return true;
            }
            boton->click();
            return true;
        }
        // Memos need Enter for their line breaks.
        if (qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control)) return false;
        // A list view keeps the focus: Enter there is the list's own (a
        // dialog that wants it handles it first).
        if (qobject_cast<QTreeView*>(control) || qobject_cast<QListView*>(control)) return true;
        focusNextChild();
        return true;
    }
    if (k == Qt::Key_Escape) {
        // Esc steps back one control at a time and closes only from the first one of its
        // container. Returning true in both cases keeps QDialog from closing on the same key.
        if (PrimeroDeSuContenedor(control)) {
            reject();
        } else {
            focusPreviousChild();
        }
        return true;
    }
    // End goes to OK, or to Close when OK cannot take the focus; the key
    // still reaches the control.
    if (k == Qt::Key_End && tecla->modifiers() == Qt::NoModifier && !qobject_cast<QPlainTextEdit*>(control) &&
        !qobject_cast<QTextEdit*>(control)) {
        if (btnOk->isEnabled() && btnOk->isVisible()) btnOk->setFocus();
        else if (btnClose->isEnabled() && btnClose->isVisible()) btnClose->setFocus();
        return false;
    }
    if (auto* caja = qobject_cast<QCheckBox*>(control)) {
        // S checks and N clears, rather than toggling, so pressing the same key twice changes
        // nothing more.
        if (k == Qt::Key_S) caja->setChecked(true);
        if (k == Qt::Key_N) caja->setChecked(false);
        return k == Qt::Key_S || k == Qt::Key_N;
    }
    return false;
}

bool TFBaseForm::TablaDe(QWidget* lista, TTablaExportable& tabla, std::string& raiz) {
    // Both outputs are cleared first and filled only once there is data, so they are empty
    // whenever the result is false.
    tabla = {};
    raiz.clear();
    if (!lista) return false;
    const std::string nombre = lista->objectName().toStdString();
    if (auto* vista = qobject_cast<QAbstractItemView*>(lista)) {
        QAbstractItemModel* m = vista->model();
        if (!m || m->rowCount() == 0) return false;
        auto* tablaVista = qobject_cast<QTableView*>(vista);
        auto* arbol = qobject_cast<QTreeView*>(vista);
        std::vector<int> columnas;
        // Titles and cells both follow the visible columns, which keeps them aligned: with column
        // 1 of three hidden, columnas is {0, 2} and each row has two cells.
        for (int c = 0; c < m->columnCount(); ++c) {
            if (tablaVista && tablaVista->isColumnHidden(c)) continue;
            if (arbol && arbol->isColumnHidden(c)) continue;
            columnas.push_back(c);
            tabla.Titulos.push_back(m->headerData(c, Qt::Horizontal).toString().toStdString());
        }
        // A list view shows no header, so its single column gets a fixed title in place of the
        // model's.
        if (qobject_cast<QListWidget*>(vista) || qobject_cast<QListView*>(vista)) tabla.Titulos = {"Columna1"};
        // Goes through the model's top-level rows; the children of a tree's nodes are not
        // included.
        for (int f = 0; f < m->rowCount(); ++f) {
            if (tablaVista && tablaVista->isRowHidden(f)) continue;
            std::vector<std::string> fila;
            for (int c : columnas) fila.push_back(m->index(f, c).data().toString().toStdString());
            // Cuts each row to the single title, which matters for a list view over a model with
            // several columns.
            if (tabla.Titulos.size() == 1) fila.resize(1);
            tabla.Filas.push_back(std::move(fila));
        }
        using T = TControladorBaseForm::TTipoLista;
        const T tipo = qobject_cast<QListView*>(vista) ? T::ListBox : arbol ? T::ListView : T::Rejilla;
        raiz = TControladorBaseForm::RaizFichero(tipo, nombre, vista->metaObject()->className());
        tabla.Nombre = raiz;
        return true;
    }
    QString texto;
    TControladorBaseForm::TTipoLista tipo = TControladorBaseForm::TTipoLista::Memo;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(lista)) texto = memo->toPlainText();
    else if (auto* rico = qobject_cast<QTextEdit*>(lista)) texto = rico->toPlainText();
    else return false;
    // Text made only of blanks counts as no data.
    if (texto.trimmed().isEmpty()) return false;
    tabla.Titulos = {"Columna1"};
    // One row per line, with inner blank lines kept: "a", an empty line and "b" give three rows.
    for (const QString& l : texto.split('\n')) tabla.Filas.push_back({l.toStdString()});
    raiz = TControladorBaseForm::RaizFichero(tipo, nombre, lista->metaObject()->className());
    tabla.Nombre = raiz;
    return true;
}

bool TFBaseForm::ExportarLista(QWidget* lista) {
    TTablaExportable tabla;
    std::string raiz;
    if (!TablaDe(lista, tabla, raiz)) {
        Informacion("No hay ninguna lista con datos que exportar");
        return false;
    }
    const QString sugerido = Q(raiz.empty() ? "lista" : raiz) + ".csv";
    TFormatoExportacion formato = TFormatoExportacion::CSV;
    QString fichero;
    // When set, PedirFichero takes the place of the file dialog.
    if (PedirFichero) {
        fichero = PedirFichero(sugerido, formato);
    } else {
        QStringList filtros;
        for (const char* f : kFiltros) filtros << f;
        // Preselects CSV, in agreement with the suggested name and the initial format.
        QString elegido = filtros[3];
        fichero = QFileDialog::getSaveFileName(this, "Exportar", sugerido, filtros.join(";;"), &elegido);
        const int i = static_cast<int>(filtros.indexOf(elegido));
        // The formats count from 1 and the filters from 0: HTML is filter 2, so format 3, and
        // below indice returns to 2 for ".htm". A filter that is not found gives -1 and CSV stays.
        if (i >= 0) formato = static_cast<TFormatoExportacion>(i + 1);
    }
    // An empty name means the user cancelled, so no message is shown.
    if (fichero.isEmpty()) return false;
    std::filesystem::path ruta = fichero.toStdString();
    const int indice = static_cast<int>(formato) - 1;
    // An extension typed by the user is kept even if it differs from the format: "lista" saved as
    // XML becomes "lista.xml", while "lista.txt" stays as it is and is still written in the chosen
    // format.
    if (!ruta.has_extension() && indice >= 0 && indice < 5) ruta += kExtensiones[indice];
    return Controlador().Exportar(tabla, formato, ruta);
}
