#include "desktop/config/FPrestaShopBusquedaGenerica.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/FRejilla.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TFPrestaShopBusquedaGenerica::TFPrestaShopBusquedaGenerica(TPrestaShopServerData& dm, int tipo, QWidget* parent)
    : QDialog(parent), FControlador(std::make_unique<TControladorBusquedaGenericaPS>(dm, tipo)) {
    Construir();
}

TFPrestaShopBusquedaGenerica::TFPrestaShopBusquedaGenerica(TPrestaShopServerData& dm, int tipo,
                                                           const std::string& idProducto, QWidget* parent)
    : QDialog(parent), FControlador(std::make_unique<TControladorBusquedaGenericaPS>(dm, tipo, idProducto)) {
    Construir();
}

// The grid widgets go first (they are children), then the controller,
// which cancels and joins a running load.
TFPrestaShopBusquedaGenerica::~TFPrestaShopBusquedaGenerica() {
    FControlador->AlCambiarEstado({});
    FControlador->Rejilla().Interfaz(nullptr);
    delete FRejilla;
    FRejilla = nullptr;
    FControlador.reset();
}

void TFPrestaShopBusquedaGenerica::Construir() {
    setObjectName("FPrestaShopBusquedaGenerica");
    setWindowTitle(Q(FControlador->Titulo()));
    setMinimumSize(700, 600);
    resize(700, 600);
    auto* raiz = new QVBoxLayout(this);
    auto* t = new QLabel(Q(FControlador->Titulo()), this);
    t->setStyleSheet("font-size: 16px; font-weight: bold;");
    raiz->addWidget(t);
    bCargarDatos = new QPushButton(this);
    bCargarDatos->setObjectName("bCargarDatos");
    auto* fila = new QHBoxLayout;
    fila->addWidget(bCargarDatos);
    fila->addWidget(new QLabel(QStringLiteral("Resultados de la búsqueda:"), this));
    lAvisoFiltro = new QLabel(this);
    lAvisoFiltro->setStyleSheet("color: red;");
    fila->addStretch(1);
    fila->addWidget(lAvisoFiltro);
    raiz->addLayout(fila);
    FRejilla = new TFRejilla(FControlador->Rejilla(), this);
    raiz->addWidget(FRejilla, 1);
    if (FControlador->UnProducto()) {
        FRejilla->edFiltro->setEnabled(false);
        FRejilla->cbCampoFiltro->setEnabled(false);
        FRejilla->edRangoDesde->setEnabled(false);
        FRejilla->edRangoHasta->setEnabled(false);
    }
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    raiz->addWidget(botones);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(bCargarDatos, &QPushButton::clicked, this, [this] { FControlador->PulsarCargar(); });
    connect(FRejilla->dbgPrestaShop, &QTableView::doubleClicked, this, [this] { accept(); });
    FControlador->AlCambiarEstado([this] { ActualizarEstado(); });
    ActualizarEstado();
}

void TFPrestaShopBusquedaGenerica::ActualizarEstado() {
    bCargarDatos->setText(Q(FControlador->TextoBoton()));
    lAvisoFiltro->setText(Q(FControlador->AvisoFiltro()));
}

void TFPrestaShopBusquedaGenerica::done(int r) {
    // The grid's current row is the one the view shows selected.
    const QModelIndex i = FRejilla->dbgPrestaShop->currentIndex();
    if (i.isValid()) FControlador->Rejilla().Lista().IrA(static_cast<std::size_t>(i.row()));
    FEleccion = FControlador->Cerrar(r == QDialog::Accepted);
    QDialog::done(r);
}
