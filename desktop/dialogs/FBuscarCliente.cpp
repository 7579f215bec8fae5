/*
 * Joins three customer filters to the common search form. A toggled check box sets its flag in the
 * controller and then calls Refrescar, so the grid is redrawn from the controller. At each showing
 * the flow is reversed: AlMostrar copies the controller's flags into the boxes before the base
 * form fills the grid. Ejecutar seeds the controller with the caller's code, runs the window
 * modally and takes the outcome from the controller.
 */
#include "desktop/dialogs/FBuscarCliente.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/window/TamanoInicial.h"
#include "shopdata/PrestaShopServerData.h"

TFBuscarCliente::TFBuscarCliente(TPrestaShopServerData& dm, QWidget* padre) : TFBusquedaBaseForm(padre) {
    // Busqueda() dereferences this pointer, so nothing that runs before this line, the base
    // constructor included, may use the controller.
    FControlador = std::make_unique<TControladorBuscarCliente>(*this, dm.FRutaDatos, dm.AlmacenDB, dm.TranSIS,
                                                               dm.NDecimales());
    setObjectName("FBuscarCliente");
    SetTitulo("Búsqueda Cliente");
    setWindowTitle("Buscar Cliente...");
    TamanoInicial::Aplicar(*this, QSize(855, 454));
    cbBloqueados = new QCheckBox("Mostrar clientes bloqueados", pnBaseMain);
    cbBloqueados->setObjectName("cbBloqueados");
    cbBloqueados->setToolTip("Se muestran clientes con estado bloqueado");
    // Click focus leaves the box out of the tab order; the two boxes below do the same.
    cbBloqueados->setFocusPolicy(Qt::ClickFocus);
    // Position 2 in FZona falls between the results label (1) and the grid, which moves to 3.
    FZona->insertWidget(2, cbBloqueados);
    auto* pie = new QHBoxLayout;
    cbSoloCon = new QCheckBox("Solo Clientes con Documentos", pnBaseMain);
    cbSoloCon->setObjectName("cbSoloCon");
    cbSoloCon->setFocusPolicy(Qt::ClickFocus);
    cbPosiblesClientes = new QCheckBox("Posibles Clientes", pnBaseMain);
    cbPosiblesClientes->setObjectName("cbPosiblesClientes");
    cbPosiblesClientes->setFocusPolicy(Qt::ClickFocus);
    pie->addWidget(cbSoloCon);
    pie->addWidget(cbPosiblesClientes);
    pie->addStretch(1);
    FZona->addLayout(pie);
    for (QCheckBox* c : {cbSoloCon, cbPosiblesClientes, cbBloqueados}) {
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
    }
    Rejilla()->setAlternatingRowColors(true);
    connect(cbSoloCon, &QCheckBox::toggled, this, [this](bool v) {
        FControlador->SetSoloConDocumentos(v);
        Refrescar();
    });
    connect(cbBloqueados, &QCheckBox::toggled, this, [this](bool v) {
        FControlador->SetBloqueados(v);
        Refrescar();
    });
    connect(cbPosiblesClientes, &QCheckBox::toggled, this, [this](bool v) {
        FControlador->SetPosibles(v);
        cbBloqueados->setVisible(!v);
        setWindowTitle(QString::fromStdString(FControlador->Titulo()));
        // Blocked so that clearing does not run CambioTexto; the Refrescar below is the one
        // update.
        EBusqueda()->blockSignals(true);
        EBusqueda()->clear();
        EBusqueda()->blockSignals(false);
        Refrescar();
        EBusqueda()->setFocus();
    });
}

TFBuscarCliente::~TFBuscarCliente() = default;

void TFBuscarCliente::AlMostrar() {
    // A toggled signal here would call Refrescar, which needs the model that the base AlMostrar
    // creates at the first showing.
    for (QCheckBox* c : {cbSoloCon, cbPosiblesClientes, cbBloqueados}) c->blockSignals(true);
    cbPosiblesClientes->setChecked(FControlador->ModoPosibles());
    cbPosiblesClientes->setVisible(FControlador->FMostrarPosibles);
    cbBloqueados->setChecked(FControlador->Bloqueados());
    cbBloqueados->setVisible(!FControlador->ModoPosibles());
    cbSoloCon->setChecked(FControlador->SoloConDocumentos());
    for (QCheckBox* c : {cbSoloCon, cbPosiblesClientes, cbBloqueados}) c->blockSignals(false);
    setWindowTitle(QString::fromStdString(FControlador->Titulo()));
    Rejilla()->setSelectionMode(FControlador->FMultiSeleccion ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::SingleSelection);
    TFBusquedaBaseForm::AlMostrar();
}

void TFBuscarCliente::acOkExecute() {
    if (FControlador->FMultiSeleccion && Rejilla()->selectionModel()) {
        // The set sorts the rows and drops duplicates: rows 4 and 1 arrive as {1, 4}.
        std::set<int> filas;
        for (const QModelIndex& i : Rejilla()->selectionModel()->selectedRows()) filas.insert(i.row());
        FControlador->SetSeleccion(filas);
    }
    TFBusquedaBaseForm::acOkExecute();
}

void TFBuscarCliente::done(int r) {
    // The base goes first because it still reads the controller's columns to save them. A window
    // still visible afterwards has not closed, so its controller stays open.
    TFBusquedaBaseForm::done(r);
    if (!isVisible()) FControlador->Cerrar();
}

int TFBuscarCliente::Ejecutar(int& codigo) {
    FControlador->FValor = rtl::Variant(codigo);
    const bool multiple = FControlador->FMultiSeleccion;  // the options last one showing
    exec();
    // With multiple selection codigo is left alone; the chosen rows are those given to
    // SetSeleccion.
    if (FControlador->Resultado() == TControladorBaseForm::mrOk && !multiple) codigo = FControlador->Codigo();
    return FControlador->Resultado();
}

namespace FBuscarCliente {

bool BuscarCliente(TPrestaShopServerData& dm, int& codigo, QWidget* padre) {
    TFBuscarCliente dialogo(dm, padre ? padre : QApplication::activeWindow());
    return dialogo.Ejecutar(codigo) == TControladorBaseForm::mrOk;
}

}  // namespace FBuscarCliente
