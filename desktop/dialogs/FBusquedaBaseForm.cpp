/*
 * Lays out the search box and result grid and keeps them in step with the controller of the
 * derived dialog. A text change or a title click goes to the controller first, and Refrescar then
 * redraws the rows, sort arrow, current row and OK state from it. The model needs that controller,
 * which does not exist yet while this constructor runs, so AlMostrar creates it at the first
 * showing. Column widths and visibility are read at each showing and stored in done().
 */
#include "desktop/dialogs/FBusquedaBaseForm.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/dialogs/ControladorBusqueda.h"
#include "desktop/dialogs/ModeloBusqueda.h"
#include "desktop/window/AnchoTitulos.h"

TFBusquedaBaseForm::TFBusquedaBaseForm(QWidget* padre) : TFBaseForm(padre) {
    setObjectName("FBusquedaBaseForm");
    setWindowTitle("FBusquedaBaseForm");
    SetTitulo("Búsqueda <objeto>");
    // The order of the items matters to derived dialogs: criterion panel 0, results label 1, grid
    // 2. TFBuscarCliente inserts a check box by index, so a new item here would shift it.
    FZona = new QVBoxLayout(pnBaseMain);
    auto* pnCriterio = new QWidget(pnBaseMain);
    pnCriterio->setObjectName("pnCriterio");
    auto* criterio = new QVBoxLayout(pnCriterio);
    criterio->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel("Criterio de búsqueda:", pnCriterio);
    FBusqueda = new QLineEdit(pnCriterio);
    FBusqueda->setObjectName("EBusqueda");
    criterio->addWidget(Label1);
    criterio->addWidget(FBusqueda);
    FZona->addWidget(pnCriterio);
    Label2 = new QLabel("Resultados de la búsqueda:", pnBaseMain);
    QFont negrita = Label2->font();
    negrita.setBold(true);
    Label2->setFont(negrita);
    FZona->addWidget(Label2);
    FRejilla = new QTableView(pnBaseMain);
    FRejilla->setObjectName("dbgBusqueda");
    FRejilla->setSelectionBehavior(QAbstractItemView::SelectRows);
    FRejilla->setSelectionMode(QAbstractItemView::SingleSelection);
    FRejilla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FRejilla->verticalHeader()->setDefaultSectionSize(17);
    FRejilla->horizontalHeader()->setSectionsMovable(true);
    FRejilla->horizontalHeader()->setSortIndicatorShown(true);
    AnchoTitulos::Mantener(*FRejilla->horizontalHeader());
    FRejilla->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    FZona->addWidget(FRejilla, 1);
    connect(FBusqueda, &QLineEdit::textChanged, this, &TFBusquedaBaseForm::CambioTexto);
    connect(FRejilla->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFBusquedaBaseForm::ClicTitulo);
    connect(FRejilla->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &TFBusquedaBaseForm::MenuColumnas);
    // The call is virtual, so a double click goes through a derived acOkExecute, such as the one
    // that gathers the selected customers.
    connect(FRejilla, &QTableView::doubleClicked, this, [this] { acOkExecute(); });
}

TFBusquedaBaseForm::~TFBusquedaBaseForm() = default;

TControladorBaseForm& TFBusquedaBaseForm::Controlador() { return Busqueda(); }

void TFBusquedaBaseForm::AlMostrar() {
    TControladorBusqueda& c = Busqueda();
    // Done once, because the selection model exists only after setModel, and setting a model again
    // would replace it and lose the connection below.
    if (!FModelo) {
        FModelo = new TModeloBusqueda(c, this);
        FRejilla->setModel(FModelo);
        // Keeps the controller's row equal to the grid's; with no current cell, row() gives -1.
        connect(FRejilla->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& actual) { Busqueda().SetFilaActual(actual.row()); });
    }
    FModelo->Refrescar();
    for (size_t i = 0; i < c.Columnas().size(); ++i) {
        const TColumnaBusqueda& col = c.Columnas()[i];
        const int k = static_cast<int>(i);
        // The layout kept for the dialog: widths and shown columns by field.
        FRejilla->setColumnHidden(k, !c.LeerLogico("dbgBusqueda." + col.Campo + ".Visible", col.Visible));
        const int ancho = c.LeerEntero("dbgBusqueda." + col.Campo + ".Width", col.Ancho);
        // A width of zero or less leaves the column as the header has it.
        if (ancho > 0) FRejilla->setColumnWidth(k, ancho);
    }
    AnchoTitulos::Ajustar(*FRejilla->horizontalHeader());
    // Without the block, clearing the box would start another search through CambioTexto.
    FBusqueda->blockSignals(true);
    FBusqueda->clear();
    FBusqueda->blockSignals(false);
    Refrescar();
    FBusqueda->setFocus();
}

void TFBusquedaBaseForm::done(int r) {
    TControladorBusqueda& c = Busqueda();
    // A window that was never shown has no model, so there is no layout to store. Otherwise it is
    // stored whatever the result, cancel included.
    for (size_t i = 0; FModelo && i < c.Columnas().size(); ++i) {
        const int k = static_cast<int>(i);
        c.GuardarLogico("dbgBusqueda." + c.Columnas()[i].Campo + ".Visible", !FRejilla->isColumnHidden(k));
        // Qt reports width 0 for a hidden column, so its last stored width is kept instead.
        if (!FRejilla->isColumnHidden(k))
            c.GuardarEntero("dbgBusqueda." + c.Columnas()[i].Campo + ".Width", FRejilla->columnWidth(k));
    }
    TFBaseForm::done(r);
}

void TFBusquedaBaseForm::Refrescar() {
    TControladorBusqueda& c = Busqueda();
    // Read before the model changes, since any move of the current row during the refresh would be
    // written to the controller.
    const int fila = c.FilaActual();
    FModelo->Refrescar();
    // Finds the position of the sort field: with fields A, B, C sorted by B it gives 1. An unknown
    // field gives 0.
    const int columna = [&] {
        for (size_t i = 0; i < c.Columnas().size(); ++i)
            if (c.Columnas()[i].Campo == c.CampoOrden()) return static_cast<int>(i);
        return 0;
    }();
    FRejilla->horizontalHeader()->setSortIndicator(columna, c.Ascendente() ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (fila >= 0) {
        // The current cell has to be in a visible column: with columns 0 and 1 hidden, primera
        // ends at 2.
        int primera = 0;
        while (primera < FModelo->columnCount() && FRejilla->isColumnHidden(primera)) ++primera;
        FRejilla->setCurrentIndex(FModelo->index(fila, primera));
        FRejilla->selectRow(fila);
        // Sets the row again, whatever the selection calls above reported on the way.
        c.SetFilaActual(fila);
    }
    Habilitar("acOk", c.PuedeAceptar());
}

void TFBusquedaBaseForm::CambioTexto(const QString& texto) {
    Busqueda().CambiarTexto(texto.toStdString());
    Refrescar();
}

void TFBusquedaBaseForm::ClicTitulo(int seccion) {
    // The header gives the logical section, which stays the same when the user drags columns, so
    // it still matches the model's column.
    Busqueda().OrdenarPorColumna(FModelo->Campo(seccion));
    Refrescar();
}

void TFBusquedaBaseForm::MenuColumnas(const QPoint& punto) {
    QMenu menu(this);
    menu.setTitle("Seleccione las columnas a mostrar");
    for (int k = 0; k < FModelo->columnCount(); ++k) {
        QAction* a = menu.addAction(FModelo->headerData(k, Qt::Horizontal, Qt::DisplayRole).toString());
        a->setCheckable(true);
        a->setChecked(!FRejilla->isColumnHidden(k));
        connect(a, &QAction::toggled, this, [this, k](bool visible) {
            // Counted before the change. With two columns shown, one may go; with one left,
            // mostradas is 1 and the column stays.
            int mostradas = 0;
            for (int j = 0; j < FModelo->columnCount(); ++j) mostradas += FRejilla->isColumnHidden(j) ? 0 : 1;
            if (!visible && mostradas <= 1) {
                QMessageBox::information(this, windowTitle(), "Debe seleccionar al menos una columna");
                return;
            }
            FRejilla->setColumnHidden(k, !visible);
        });
    }
    menu.exec(FRejilla->horizontalHeader()->mapToGlobal(punto));
}
