/*
 * Lays out a pick dialog around a grid controller that the derived class owns, and leaves loading
 * to that class through PulsarCargar. Construir creates the widgets that the other methods use, so
 * it comes first. On closing, FijarFilaActual carries the view's selection over to the list, and
 * SoltarRejilla has to run before the derived class frees its controller.
 */
#include "desktop/config/FBusquedaGenerica.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/grid/ControladorRejilla.h"
#include "desktop/grid/FRejilla.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TFBusquedaGenerica::TFBusquedaGenerica(QWidget* parent) : QDialog(parent) {}

void TFBusquedaGenerica::Construir(TControladorRejilla& rejilla, const std::string& titulo, bool unPadre) {
    setWindowTitle(Q(titulo));
    setMinimumSize(700, 600);
    resize(700, 600);
    auto* raiz = new QVBoxLayout(this);
    auto* t = new QLabel(Q(titulo), this);
    t->setStyleSheet("font-size: 16px; font-weight: bold;");
    raiz->addWidget(t);
    bCargarDatos = new QPushButton(this);
    bCargarDatos->setObjectName("bCargarDatos");
    auto* fila = new QHBoxLayout;
    fila->addWidget(bCargarDatos);
    fila->addWidget(new QLabel(QStringLiteral("Resultados de la búsqueda:"), this));
    lAvisoFiltro = new QLabel(this);
    // The warning is shown literally, so characters such as < in it are not read as markup.
    lAvisoFiltro->setTextFormat(Qt::PlainText);
    lAvisoFiltro->setStyleSheet("color: red;");
    fila->addStretch(1);
    fila->addWidget(lAvisoFiltro);
    raiz->addLayout(fila);
    FRejilla = new TFRejilla(rejilla, this);
    raiz->addWidget(FRejilla, 1);
    // With a single parent the text filter, its field and both range limits are locked, so the
    // user cannot change what the list is limited to.
    if (unPadre) {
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
    connect(bCargarDatos, &QPushButton::clicked, this, [this] { PulsarCargar(); });
    // A double click closes by the same path as OK, so the derived done() treats both alike.
    connect(FRejilla->dbgPrestaShop, &QTableView::doubleClicked, this, [this] { accept(); });
}

// Sets the texts of two widgets made in Construir; the load button has no caption until the first
// call.
void TFBusquedaGenerica::ActualizarEstado(const std::string& textoBoton, const std::string& aviso) {
    bCargarDatos->setText(Q(textoBoton));
    lAvisoFiltro->setText(Q(aviso));
}

void TFBusquedaGenerica::FijarFilaActual(TControladorRejilla& rejilla) {
    // The grid is null before Construir and after SoltarRejilla, and then there is no selection to
    // carry over.
    if (!FRejilla) return;
    const QModelIndex i = FRejilla->dbgPrestaShop->currentIndex();
    // Without a current cell the list keeps the position it had.
    if (i.isValid()) rejilla.Lista().IrA(static_cast<std::size_t>(i.row()));
}

void TFBusquedaGenerica::SoltarRejilla(TControladorRejilla& rejilla) {
    // The controller is detached before its widget is deleted, so it holds no pointer to a dead
    // interface. The deletion is explicit because Qt would delete the child only in the QDialog
    // destructor, after the derived class's members are gone.
    rejilla.Interfaz(nullptr);
    delete FRejilla;
    FRejilla = nullptr;
}
