/*
 * Builds a grid with a filter row, a status line and an information panel, and keeps it in step
 * with a controller that holds the filter values, the columns and the list. What the user does is
 * passed to the controller; the methods ending in Cambiada, Cambiadas or Cambiados redraw the
 * widgets from the controller's state. Signal blockers and the FAplicandoColumnas flag keep those
 * redraws from being taken for the user's own changes. An export asks for a file and a type,
 * leaves the writing to the controller and shows its progress in a bar.
 */
#include "desktop/grid/FRejilla.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/grid/ControladorRejilla.h"
#include "desktop/grid/ModeloTablaRejilla.h"
#include "desktop/window/AnchoTitulos.h"

namespace {

// In pixels. Rows and titles get 4 more, so both start at 21.
constexpr int kAlturaFila = 17;
constexpr int kAlturaInfo = 110;
// Added to the information panel's height when it is enlarged: 110 becomes 310.
constexpr int kAmpliacionInfo = 200;

// The extensions the five file types propose, in the dialog's order.
const char* const kExtensiones[] = {".xlsx", ".docx", ".htm", ".csv", ".xml"};

}  // namespace

// The order is a contract: a filter's index plus one is the type number handed to the controller,
// and kExtensiones is read with the same index. CSV, at index 3, is type 4 and proposes ".csv". A
// new kind needs the same place in both lists and the matching number in TFormatoExportacion.
QStringList TFRejilla::TiposFichero() {
    return {"MS Excel (*.xlsx)", "MS Word (*.docx)", "HTML (*.htm *.html)", "CSV (*.csv *.txt)",
            "XML files (*.xml)"};
}

// The controller is kept by reference and must outlive this widget, whose destructor still calls
// it. The widgets have this object or one of its panels as parent, so Qt deletes them with it. The
// controller's state is loaded at the very end, when every widget that the loading methods touch
// exists.
TFRejilla::TFRejilla(TControladorRejilla& controlador, QWidget* parent)
    : QWidget(parent), FControlador(controlador) {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    raiz->setSpacing(4);

    // The filter row.
    auto* filtros = new QHBoxLayout;
    filtros->setSpacing(4);
    edFiltro = new QLineEdit(this);
    edFiltro->setObjectName("edFiltro");
    bBuscar = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QString(), this);
    bBuscar->setObjectName("bBuscar");
    bBuscar->setToolTip("Buscar");
    cbCampoFiltro = new QComboBox(this);
    cbCampoFiltro->setObjectName("cbCampoFiltro");
    cbCampoFiltro->setMinimumContentsLength(5);
    edRangoDesde = new QLineEdit(this);
    edRangoDesde->setObjectName("edRangoDesde");
    edRangoHasta = new QLineEdit(this);
    edRangoHasta->setObjectName("edRangoHasta");
    cbCampoRango = new QComboBox(this);
    cbCampoRango->setObjectName("cbCampoRango");
    cbCampoRango->setMinimumContentsLength(5);
    // The whole row fits the narrowest window that shows it (the pick
    // dialogs, 700 pixels) without one control running over the next; the
    // boxes and the search field take what room the window has beyond that.
    edFiltro->setMinimumWidth(100);
    for (QLineEdit* e : {edRangoDesde, edRangoHasta}) {
        e->setMinimumWidth(45);
        e->setMaximumWidth(90);
    }
    filtros->addWidget(new QLabel("Buscar:", this));
    filtros->addWidget(edFiltro, 2);
    filtros->addWidget(bBuscar);
    filtros->addWidget(new QLabel("Campo:", this));
    filtros->addWidget(cbCampoFiltro, 1);
    filtros->addSpacing(12);
    filtros->addWidget(new QLabel("Desde:", this));
    filtros->addWidget(edRangoDesde, 1);
    filtros->addWidget(new QLabel("Hasta:", this));
    filtros->addWidget(edRangoHasta, 1);
    filtros->addWidget(new QLabel("Campo:", this));
    filtros->addWidget(cbCampoRango, 1);
    // Both check boxes are created or neither is, so a test of the first one stands for the pair.
    if (FControlador.Configuracion().CasillasEnlace) {
        cbMostrarEnlazados = new QCheckBox("Mostrar enlazados", this);
        cbMostrarEnlazados->setObjectName("cbMostrarEnlazados");
        cbOcultarSincronizados = new QCheckBox("Ocultar sincronizados", this);
        cbOcultarSincronizados->setObjectName("cbOcultarSincronizados");
    }
    raiz->addLayout(filtros);
    if (cbMostrarEnlazados) {
        // A row of their own: beside the search and range controls they
        // would be cut short in a window of ordinary width.
        auto* casillas = new QHBoxLayout;
        casillas->setSpacing(12);
        casillas->addWidget(cbMostrarEnlazados);
        casillas->addWidget(cbOcultarSincronizados);
        casillas->addStretch(1);
        raiz->addLayout(casillas);
    }

    // Enter in the filter row applies the filter.
    acBuscar = new QAction("Buscar", this);
    acBuscar->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    acBuscar->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A combo box has no returnPressed signal, so the two combos carry the action and its
    // shortcuts themselves; the line edits trigger it through their signal instead.
    for (QWidget* w : std::initializer_list<QWidget*>{cbCampoFiltro, cbCampoRango}) w->addAction(acBuscar);
    for (QLineEdit* e : {edFiltro, edRangoDesde, edRangoHasta})
        connect(e, &QLineEdit::returnPressed, acBuscar, &QAction::trigger);
    connect(acBuscar, &QAction::triggered, this, [this] {
        // Copied first, so that the filter runs on what the controls show at this moment.
        ControlesAlControlador();
        FControlador.AplicarFiltro();
    });
    connect(bBuscar, &QPushButton::clicked, acBuscar, &QAction::trigger);
    // Typing or choosing a column only records the controls' state.
    for (QLineEdit* e : {edFiltro, edRangoDesde, edRangoHasta})
        connect(e, &QLineEdit::textChanged, this, [this] { ControlesAlControlador(); });
    for (QComboBox* c : {cbCampoFiltro, cbCampoRango})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { ControlesAlControlador(); });
    // A click on a check box applies the filter.
    for (QCheckBox* c : {cbMostrarEnlazados, cbOcultarSincronizados}) {
        if (!c) continue;
        // Qt sends clicked for the user's clicks but not for setChecked, so loading the
        // controller's values does not run the filter.
        connect(c, &QCheckBox::clicked, this, [this] {
            ControlesAlControlador();
            FControlador.AplicarFiltro();
        });
    }

    // The grid.
    panelGrid = new QWidget(this);
    panelGrid->setObjectName("panelGrid");
    FLayoutPanelGrid = new QVBoxLayout(panelGrid);
    FLayoutPanelGrid->setContentsMargins(0, 0, 0, 0);
    dbgPrestaShop = new QTableView(panelGrid);
    dbgPrestaShop->setObjectName("dbgPrestaShop");
    FModelo = new TModeloTablaRejilla(FControlador, this);
    // The view gets its selection model from this call, so the connection to selectionModel()
    // further down must come after it.
    dbgPrestaShop->setModel(FModelo);
    dbgPrestaShop->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgPrestaShop->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgPrestaShop->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgPrestaShop->setWordWrap(true);
    dbgPrestaShop->setAlternatingRowColors(true);
    dbgPrestaShop->verticalHeader()->setDefaultSectionSize(kAlturaFila + 4);
    dbgPrestaShop->verticalHeader()->setVisible(false);
    QHeaderView* titulos = dbgPrestaShop->horizontalHeader();
    titulos->setSectionsMovable(true);
    titulos->setSectionsClickable(true);
    titulos->setHighlightSections(false);
    titulos->setMinimumHeight(kAlturaFila + 4);
    // The titles sort the grid: the arrow shows on the sorted column (none
    // while the list keeps its own order), and every column leaves it room.
    titulos->setSortIndicatorShown(true);
    titulos->setSortIndicator(-1, Qt::AscendingOrder);
    FLayoutPanelGrid->addWidget(dbgPrestaShop);
    raiz->addWidget(panelGrid, 1);

    // The column chooser: the titles' menu.
    titulos->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header reports the point in its own coordinates, while the menu opens at a place on the
    // screen.
    connect(titulos, &QHeaderView::customContextMenuRequested, this,
            [this, titulos](const QPoint& punto) { SelectorColumnas(titulos->mapToGlobal(punto)); });
    connect(titulos, &QHeaderView::sectionClicked, this, [this](int columna) {
        if (columna < 0) return;
        // When the controller answers false, the click goes out as a signal carrying the column's
        // Campo, so that the owner of this widget can act on it.
        if (!FControlador.ClickTitulo(static_cast<std::size_t>(columna)))
            emit TituloMarcaPulsado(
                QString::fromStdString(FControlador.Columnas()[static_cast<std::size_t>(columna)].Campo));
    });
    // The view's columns stay in the controller's order: a dragged title
    // moves the controller's column and the view is rebuilt from it.
    connect(titulos, &QHeaderView::sectionMoved, this, [this, titulos](int, int desde, int hasta) {
        // Qt has already moved the title, so the move is undone and then made in the controller.
        // Dragging place 0 to place 2 runs moveSection(2, 0) and then MoverColumna(0, 2). The undo
        // sends sectionMoved again, and the flag makes that nested call return here. Places on
        // screen serve as controller indices because ColumnasCambiadas keeps both orders equal.
        if (FAplicandoColumnas) return;
        FAplicandoColumnas = true;
        titulos->moveSection(hasta, desde);
        FAplicandoColumnas = false;
        FControlador.MoverColumna(static_cast<std::size_t>(desde), static_cast<std::size_t>(hasta));
    });
    connect(titulos, &QHeaderView::sectionResized, this, [this](int columna, int, int ancho) {
        // Widths set while the columns are being applied are not the user's. Qt also reports a
        // width of 0 when a section is hidden, which must not replace the width the column had.
        if (FAplicandoColumnas || ancho <= 0) return;
        FControlador.AnchoColumna(static_cast<std::size_t>(columna), ancho);
    });
    // After the controller's: a drag that would cut a title ends at the
    // title's width, and that is the width the controller keeps.
    AnchoTitulos::Mantener(*titulos);
    // The list's current row follows the view's, by mouse or keyboard.
    connect(dbgPrestaShop->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                // The index is invalid when the view has no current row; the list then keeps its
                // own.
                if (i.isValid()) FControlador.Lista().IrA(static_cast<std::size_t>(i.row()));
            });
    connect(dbgPrestaShop, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (!i.isValid()) return;
        // A click on the row that is already current sends no currentRowChanged, so the list is
        // moved here as well. The signal then carries Actual(), the list's own index, which can
        // differ from the row on screen.
        FControlador.Lista().IrA(static_cast<std::size_t>(i.row()));
        emit CeldaPulsada(FControlador.Lista().Actual(),
                          QString::fromStdString(FControlador.Columnas()[static_cast<std::size_t>(i.column())].Campo));
    });

    // The popup entry "Exportar".
    acExport = new QAction("Exportar", this);
    acExport->setObjectName("acExport");
    acExport->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    acExport->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut works once its action belongs to a widget; with this context it answers while the
    // focus is in this widget or one of its children.
    addAction(acExport);
    connect(acExport, &QAction::triggered, this, &TFRejilla::acExportExecute);
    dbgPrestaShop->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgPrestaShop, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu(this);
        // The action belongs to this widget, so it survives the menu, which is destroyed when the
        // handler ends.
        menu.addAction(acExport);
        // A scroll area such as the table gives the point in its viewport's coordinates.
        menu.exec(dbgPrestaShop->viewport()->mapToGlobal(p));
    });

    // The status line and the information panel.
    StatusBar1 = new QLabel(this);
    // A label would otherwise guess the format, and a text that looks like markup would be drawn
    // as rich text.
    StatusBar1->setTextFormat(Qt::PlainText);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    raiz->addWidget(StatusBar1);
    sbInfo = new QWidget(this);
    sbInfo->setObjectName("sbInfo");
    auto* info = new QVBoxLayout(sbInfo);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(2);
    pbCarga = new QProgressBar(sbInfo);
    pbCarga->setObjectName("pbCarga");
    pbCarga->setVisible(false);
    info->addWidget(pbCarga);
    auto* memo = new QHBoxLayout;
    mInfo = new QPlainTextEdit(sbInfo);
    mInfo->setObjectName("mInfo");
    mInfo->setReadOnly(true);
    mInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->addWidget(mInfo, 1);
    bMaximizarInfo = new QToolButton(sbInfo);
    bMaximizarInfo->setObjectName("bMaximizarInfo");
    bMaximizarInfo->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    bMaximizarInfo->setToolTip("Ampliar");
    memo->addWidget(bMaximizarInfo, 0, Qt::AlignTop);
    info->addLayout(memo, 1);
    // The normal height, kept apart from the current one so that bMaximizarInfoClick can return to
    // it.
    FAlturaInfo = kAlturaInfo;
    sbInfo->setFixedHeight(FAlturaInfo);
    raiz->addWidget(sbInfo);
    connect(bMaximizarInfo, &QToolButton::clicked, this, &TFRejilla::bMaximizarInfoClick);

    // From here on the controller knows this widget. What it already holds is read once: columns,
    // controls, status and the whole information text, which InfoCambiada later extends line by
    // line.
    FControlador.Interfaz(this);
    ColumnasCambiadas();
    ControlesCambiados();
    EstadoCambiado();
    const std::string texto = FControlador.Info();
    mInfo->setPlainText(QString::fromStdString(texto));
}

// Takes this object out of the controller, which would otherwise keep a pointer to a destroyed
// widget.
TFRejilla::~TFRejilla() { FControlador.Interfaz(nullptr); }

// --- controls ----------------------------------------------------------------

void TFRejilla::RestaurarColocacion(QWidget& ventana) {
    // The window's object name is the key of the stored place, here and in GuardarColocacion. With
    // nothing stored the window is left as it is, and a stored size below the window's minimum is
    // raised to it.
    const auto c = FControlador.LeerColocacion(ventana.objectName().toStdString());
    if (!c) return;
    const QRect sitio(c->Izquierda, c->Arriba, std::max(c->Ancho, ventana.minimumWidth()),
                      std::max(c->Alto, ventana.minimumHeight()));
    // A place on a screen no longer there is not taken: the window stays
    // where it opens, with the stored size.
    bool visible = false;
    // Touching the free area of one screen is enough, so a window stored partly off the edge still
    // goes back to its place.
    for (QScreen* pantalla : QGuiApplication::screens()) visible = visible || pantalla->availableGeometry().intersects(sitio);
    ventana.resize(sitio.size());
    if (visible) ventana.move(sitio.topLeft());
    // Maximized last, so that the size and place set before are the ones it returns to when
    // restored.
    if (c->Maximizada) ventana.setWindowState(ventana.windowState() | Qt::WindowMaximized);
}

void TFRejilla::GuardarColocacion(const QWidget& ventana) {
    const bool maximizada = ventana.isMaximized();
    // The frame's place (what move() takes) and the client's size.
    const QRect sitio = maximizada ? ventana.normalGeometry() : QRect(ventana.pos(), ventana.size());
    FControlador.GuardarColocacion(ventana.objectName().toStdString(),
                                   {sitio.x(), sitio.y(), sitio.width(), sitio.height(), maximizada});
}

// Builds the menu anew from the controller's columns at each call, entry i standing for column i.
// The handlers use local variables of this method, some by reference, so the menu must not be used
// after it returns.
void TFRejilla::SelectorColumnas(const QPoint& donde) {
    QMenu menu(this);
    menu.setObjectName("mnSelectorColumnas");
    menu.setTitle(TControladorRejilla::kTituloSelectorColumnas);
    menu.addSection(TControladorRejilla::kTituloSelectorColumnas);
    // The menu takes the width of its entries, which may be short column
    // names: the title (drawn in bold by some styles) must fit whole.
    QFont negrita = menu.font();
    negrita.setBold(true);
    // Room for the title in bold, the style's margin on both sides and 48 pixels more.
    menu.setMinimumWidth(QFontMetrics(negrita).horizontalAdvance(TControladorRejilla::kTituloSelectorColumnas) +
                         2 * menu.style()->pixelMetric(QStyle::PM_MenuHMargin, nullptr, &menu) + 48);
    QAction* nombreReal = menu.addAction("Con el nombre real");
    nombreReal->setCheckable(true);
    nombreReal->setChecked(FNombreReal);
    menu.addSeparator();
    const auto& columnas = FControlador.Columnas();
    auto texto = [this](const TColumnaRejilla& c) {
        // The || binds tighter than the ?: here, so Campo is shown when real names are asked for
        // or when the column has no title.
        return QString::fromStdString(FNombreReal || c.Titulo.empty() ? c.Campo : c.Titulo);
    };
    std::vector<QAction*> entradas;
    // The entries are added after this connection; the list is captured by reference, so the
    // handler sees them all. FNombreReal is a member, and the next menu opens with the same
    // choice.
    connect(nombreReal, &QAction::toggled, this, [this, &entradas, &columnas, texto](bool real) {
        FNombreReal = real;
        for (std::size_t i = 0; i < entradas.size() && i < columnas.size(); ++i) entradas[i]->setText(texto(columnas[i]));
    });
    for (std::size_t i = 0; i < columnas.size(); ++i) {
        QAction* a = menu.addAction(texto(columnas[i]));
        entradas.push_back(a);
        a->setCheckable(true);
        a->setChecked(columnas[i].Visible);
        connect(a, &QAction::triggered, this, [this, i, a](bool visible) {
            // On a refusal Qt has already taken the tick off, so it is put back before the notice.
            // setChecked does not send triggered, so this handler is not entered again.
            if (FControlador.VisibleColumna(i, visible)) return;
            a->setChecked(true);
            QMessageBox::information(this, window()->windowTitle(), TControladorRejilla::kAvisoUnaColumna);
        });
    }
    // When this hook is set it receives the finished menu, and the menu is not opened here. The
    // hook must be done with it before it returns.
    if (PrepararSelectorColumnas) {
        PrepararSelectorColumnas(menu);
        return;
    }
    menu.exec(donde);
}

void TFRejilla::ControlesAlControlador() {
    // Starts from a copy of the controller's values, so what has no widget here, such as
    // TitulosCampos or the check box values when there are no boxes, goes back unchanged.
    TControlesFiltro c = FControlador.Controles();
    c.Buscar = edFiltro->text().toStdString();
    // No choice is recorded as an empty text, which ControlesCambiados turns back into index -1.
    c.CampoFiltro = cbCampoFiltro->currentIndex() >= 0 ? cbCampoFiltro->currentText().toStdString() : std::string();
    c.Desde = edRangoDesde->text().toStdString();
    c.Hasta = edRangoHasta->text().toStdString();
    c.CampoRango = cbCampoRango->currentIndex() >= 0 ? cbCampoRango->currentText().toStdString() : std::string();
    if (cbMostrarEnlazados) c.MostrarEnlazados = cbMostrarEnlazados->isChecked();
    if (cbOcultarSincronizados) c.OcultarSincronizados = cbOcultarSincronizados->isChecked();
    FControlador.Controles(c);
}

void TFRejilla::ControlesCambiados() {
    const TControlesFiltro& c = FControlador.Controles();
    QStringList titulos;
    for (const auto& t : c.TitulosCampos) titulos << QString::fromStdString(t);
    // Without the blockers the first setText would send textChanged, and ControlesAlControlador
    // would write the half-loaded controls over values still to be read.
    const QSignalBlocker b1(edFiltro), b2(edRangoDesde), b3(edRangoHasta), b4(cbCampoFiltro), b5(cbCampoRango);
    edFiltro->setText(QString::fromStdString(c.Buscar));
    edRangoDesde->setText(QString::fromStdString(c.Desde));
    edRangoHasta->setText(QString::fromStdString(c.Hasta));
    for (QComboBox* combo : {cbCampoFiltro, cbCampoRango}) {
        combo->clear();
        combo->addItems(titulos);
    }
    // Filling an empty combo makes its first entry current, so the index is set afterwards even
    // when nothing is chosen. findText gives -1 for a title no longer in the list, which also
    // leaves the combo without a choice.
    cbCampoFiltro->setCurrentIndex(c.CampoFiltro.empty() ? -1 : cbCampoFiltro->findText(QString::fromStdString(c.CampoFiltro)));
    cbCampoRango->setCurrentIndex(c.CampoRango.empty() ? -1 : cbCampoRango->findText(QString::fromStdString(c.CampoRango)));
    if (cbMostrarEnlazados) {
        const QSignalBlocker b6(cbMostrarEnlazados), b7(cbOcultarSincronizados);
        cbMostrarEnlazados->setChecked(c.MostrarEnlazados);
        cbOcultarSincronizados->setChecked(c.OcultarSincronizados);
    }
}

void TFRejilla::FiltrosBloqueados(bool bloqueados) {
    // Covers the text fields and the column combos; the search button and the check boxes keep
    // their state.
    for (QWidget* w : std::initializer_list<QWidget*>{edFiltro, edRangoDesde, edRangoHasta, cbCampoFiltro, cbCampoRango})
        w->setEnabled(!bloqueados);
}

// --- list and columns ----------------------------------------------------------

void TFRejilla::ListaCambiada() {
    // The view is rebuilt with the columns, which a model reset forgets.
    ColumnasCambiadas();
}

void TFRejilla::ColumnasCambiadas() {
    // Up during the whole rebuild: moving and resizing sections sends the signals connected in the
    // constructor, whose handlers would otherwise change the controller's columns in the middle of
    // reading them.
    FAplicandoColumnas = true;
    FModelo->Recargar();
    QHeaderView* titulos = dbgPrestaShop->horizontalHeader();
    const auto& columnas = FControlador.Columnas();
    int ordenada = -1;
    for (std::size_t i = 0; i < columnas.size(); ++i) {
        const int s = static_cast<int>(i);
        // Brings section s to place s, working from the left, so places already settled are not
        // disturbed. With sections 2, 0, 1 on screen, section 0 moves from place 1 to 0, giving 0,
        // 2, 1; then section 1 moves from place 2 to 1, giving 0, 1, 2.
        if (titulos->visualIndex(s) != s) titulos->moveSection(titulos->visualIndex(s), s);
        titulos->setSectionHidden(s, !columnas[i].Visible);
        // A width of 0 or less counts as none stored, and the view keeps its own.
        if (columnas[i].Visible && columnas[i].Ancho > 0) titulos->resizeSection(s, columnas[i].Ancho);
        // Stays -1 when the list is unsorted or sorted by a field that is not among the columns;
        // the header then shows no arrow.
        if (!FControlador.CampoOrden().empty() && columnas[i].Campo == FControlador.CampoOrden()) ordenada = s;
    }
    titulos->setSortIndicator(ordenada, FControlador.OrdenAscendente() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Done with the flag still up, so the resize handler does not record widths changed here as
    // the user's.
    AnchoTitulos::Ajustar(*titulos);
    FAplicandoColumnas = false;
    // The current row stays selected.
    const int actual = FControlador.Lista().Actual();
    // Actual() is the list's own index, and PosicionVisible turns it into the row on screen. A
    // negative value from either leaves the selection alone.
    const int posicion = actual >= 0 ? FControlador.Lista().PosicionVisible(static_cast<std::size_t>(actual)) : -1;
    if (posicion >= 0) dbgPrestaShop->selectRow(posicion);
}

void TFRejilla::EstadoCambiado() { StatusBar1->setText(QString::fromStdString(FControlador.Estado())); }

// --- information panel --------------------------------------------------------

void TFRejilla::InfoCambiada() {
    bMaximizarInfo->setEnabled(false);
    // Takes the newest line only, so a call is needed for each line added.
    const QString linea = QString::fromStdString(FControlador.UltimaLineaInfo());
    // The first line goes in without a break. After "A" and then "B" the text is "B\nA", newest on
    // top and no blank line at the end.
    if (mInfo->document()->isEmpty()) {
        mInfo->setPlainText(linea);
    } else {
        QTextCursor c(mInfo->document());
        c.movePosition(QTextCursor::Start);
        c.insertText(linea + "\n");
    }
    mInfo->moveCursor(QTextCursor::Start);
    bMaximizarInfo->setEnabled(true);
}

// The grid's panel takes whatever height the information panel leaves, so
// restoring always gives back the heights the window had before.
void TFRejilla::bMaximizarInfoClick() {
    FInfoAmpliada = !FInfoAmpliada;
    // Worked out from the normal height, not the current one, so repeated clicks alternate between
    // 110 and 310 and never add up.
    sbInfo->setFixedHeight(FInfoAmpliada ? FAlturaInfo + kAmpliacionInfo : FAlturaInfo);
    bMaximizarInfo->setIcon(
        style()->standardIcon(FInfoAmpliada ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton));
    bMaximizarInfo->setToolTip(FInfoAmpliada ? "Restaurar" : "Ampliar");
}

void TFRejilla::Progreso(int posicion, int total) {
    // A total of 0 or less hides the bar, which is how acExportExecute puts it away. The exporters
    // count rows from 1, so the last report fills the bar.
    pbCarga->setVisible(total > 0);
    if (total <= 0) return;
    pbCarga->setRange(0, total);
    pbCarga->setValue(posicion);
}

// --- export ---------------------------------------------------------------------

bool TFRejilla::DialogoGuardar(QString& fichero, int& tipo) {
    QFileDialog dialogo(this, "Exportar");
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setNameFilters(TiposFichero());
    dialogo.selectNameFilter(TiposFichero().front());
    // The first extension, to agree with the filter selected just before.
    dialogo.selectFile(QString::fromStdString(FControlador.TituloTipo()) + kExtensiones[0]);
    // Another type proposes its extension for the name.
    connect(&dialogo, &QFileDialog::filterSelected, &dialogo, [&dialogo](const QString& filtro) {
        const int i = static_cast<int>(TiposFichero().indexOf(filtro));
        if (i < 0) return;
        const QStringList elegidos = dialogo.selectedFiles();
        if (elegidos.isEmpty()) return;
        const QFileInfo actual(elegidos.front());
        // completeBaseName drops the last extension only: "lista.v2.xlsx" becomes "lista.v2.csv"
        // when CSV is chosen.
        dialogo.selectFile(actual.completeBaseName() + kExtensiones[i]);
    });
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return false;
    fichero = dialogo.selectedFiles().front();
    // Type numbers start at 1. A filter not in the list would give 0, which is none of the five
    // types.
    tipo = static_cast<int>(TiposFichero().indexOf(dialogo.selectedNameFilter())) + 1;
    return true;
}

void TFRejilla::acExportExecute() {
    // The window keeps processing its messages while a file is written.
    if (FControlador.Exportando()) return;
    QString fichero;
    int tipo = 0;
    // FPedirFichero, when set, takes the dialog's place; it fills the same two variables and
    // answers false to cancel.
    const bool elegido = FPedirFichero ? FPedirFichero(fichero, tipo) : DialogoGuardar(fichero, tipo);
    if (!elegido) return;
    FControlador.Exportar(tipo, fichero.toStdString(), [this](int p, int n) { Progreso(p, n); });
    // Hides the bar once Exportar has returned, whether or not a file was written.
    Progreso(0, 0);
}
