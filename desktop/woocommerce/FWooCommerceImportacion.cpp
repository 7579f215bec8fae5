#include "desktop/woocommerce/FWooCommerceImportacion.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "desktop/FPrestaShopInterface.h"
#include "desktop/FRejilla.h"
#include "desktop/woocommerce/ControladorWooCommerceImportacion.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void TFWooCommerceImportacion::Registrar(TPrestaShopServerData& dm) {
    TFPrestaShopInterface::RegistrarVentana("TFWooCommerceImportacion", [&dm](QWidget* propietario) {
        TFWooCommerceImportacion ventana(dm, propietario);
        ventana.exec();
    });
}

TFWooCommerceImportacion::TFWooCommerceImportacion(TPrestaShopServerData& dm, QWidget* parent)
    : QDialog(parent) {
    setObjectName("FWooCommerceImportacion");
    setWindowTitle("WooCommerce - Importación");
    auto* raiz = new QVBoxLayout(this);

    auto* cabecera = new QHBoxLayout;
    auto* titulo = new QLabel("WooCommerce", this);
    QFont grande = titulo->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    titulo->setFont(grande);
    cabecera->addWidget(titulo);
    cabecera->addWidget(new QLabel("Importación", this));
    cabecera->addStretch(1);
    raiz->addLayout(cabecera);

    auto* tipos = new QHBoxLayout;
    cbTipoElemento = new QComboBox(this);
    cbTipoElemento->setObjectName("cbTipoElemento");
    for (const auto& t : TControladorWooCommerceImportacion::Tipos()) cbTipoElemento->addItem(Q(t));
    cbTipoElemento->installEventFilter(this);
    bRefresh = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    bRefresh->setObjectName("bRefresh");
    bRefresh->setToolTip("Refrescar");
    lbIvaImportacion = new QLabel("IVA importación (%):", this);
    edIvaImportacion = new QLineEdit("21", this);
    edIvaImportacion->setObjectName("edIvaImportacion");
    edIvaImportacion->setValidator(new QIntValidator(0, 999, edIvaImportacion));
    edIvaImportacion->setMaximumWidth(60);
    tipos->addWidget(new QLabel("Tipo de elemento:", this));
    tipos->addWidget(cbTipoElemento, 1);
    tipos->addWidget(bRefresh);
    tipos->addWidget(lbIvaImportacion);
    tipos->addWidget(edIvaImportacion);
    tipos->addStretch(2);
    raiz->addLayout(tipos);
    lbIvaImportacion->setVisible(false);
    edIvaImportacion->setVisible(false);

    // The controller loads the placeholder when built: the widgets it
    // reports to exist by then.
    FControlador = std::make_unique<TControladorWooCommerceImportacion>(dm);
    FRejilla = new TFRejilla(FControlador->Rejilla(), this);
    raiz->addWidget(FRejilla, 1);
    bImportar = new QPushButton("Importar elementos seleccionados", this);
    bImportar->setObjectName("bImportar");
    FRejilla->LayoutPanelGrid()->addWidget(bImportar);
    FControlador->Interfaz(this);

    connect(cbTipoElemento, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice - 1 == FControlador->TipoElemento()) return;
        if (!FControlador->CambiarTipoElemento(indice - 1)) {
            const QSignalBlocker bloqueo(cbTipoElemento);
            cbTipoElemento->setCurrentIndex(FControlador->TipoElemento() + 1);
        }
    });
    connect(edIvaImportacion, &QLineEdit::textChanged, this,
            [this](const QString& texto) { FControlador->IvaImportacion(texto.toStdString()); });
    connect(bRefresh, &QPushButton::clicked, this, [this] { FControlador->Refrescar(); });
    connect(bImportar, &QPushButton::clicked, this, [this] { FControlador->ImportarElementos(); });
    connect(FRejilla, &TFRejilla::CeldaPulsada, this, [this](int fila, const QString& campo) {
        if (fila >= 0) FControlador->ClickCelda(static_cast<std::size_t>(fila), campo.toStdString());
    });
    connect(FRejilla, &TFRejilla::TituloMarcaPulsado, this,
            [this](const QString&) { FControlador->ClickTituloMarca(); });
    setMinimumSize(781, 702);
    resize(804, 702);
}

TFWooCommerceImportacion::~TFWooCommerceImportacion() {
    // The grid widgets go before the controller they show.
    delete FRejilla;
    FRejilla = nullptr;
}

bool TFWooCommerceImportacion::eventFilter(QObject* objeto, QEvent* e) {
    // The arrow keys never change the kind: only a pick does.
    if (objeto == cbTipoElemento && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down) return true;
    }
    return QDialog::eventFilter(objeto, e);
}

void TFWooCommerceImportacion::Informacion(const std::string& texto) { FControlador->Rejilla().MostrarInfo(texto); }

bool TFWooCommerceImportacion::Pregunta(const std::string& texto) {
    return QMessageBox::question(this, QApplication::applicationName(), Q(texto)) == QMessageBox::Yes;
}

void TFWooCommerceImportacion::Error(const std::string& texto) {
    QMessageBox::critical(this, QApplication::applicationName(), Q(texto));
}

void TFWooCommerceImportacion::Mensaje(const std::string& texto) {
    QMessageBox::information(this, QApplication::applicationName(), Q(texto));
}

void TFWooCommerceImportacion::Progreso(int posicion, int total) {
    if (FRejilla) FRejilla->Progreso(posicion, total);
}

void TFWooCommerceImportacion::Habilitar(const std::string& grupo, bool habilitado) {
    using C = TControladorWooCommerceImportacion;
    if (grupo == C::kGrupoIva) {
        // Shown, not enabled: the VAT field belongs to the product kind.
        if (lbIvaImportacion) lbIvaImportacion->setVisible(habilitado);
        if (edIvaImportacion) edIvaImportacion->setVisible(habilitado);
        return;
    }
    if (grupo == C::kGrupoTipo && cbTipoElemento) cbTipoElemento->setEnabled(habilitado);
    if (grupo == C::kGrupoRefrescar && bRefresh) bRefresh->setEnabled(habilitado);
    if (grupo == C::kGrupoImportar && bImportar) bImportar->setEnabled(habilitado);
    if (!FRejilla) return;
    if (grupo == C::kGrupoBuscar) {
        FRejilla->acBuscar->setEnabled(habilitado);
        FRejilla->bBuscar->setEnabled(habilitado);
    }
    if (grupo == C::kGrupoRejilla) FRejilla->dbgPrestaShop->setEnabled(habilitado);
}
