#include "desktop/prestashop/FPrestaShopImportacion.h"

#include <QAction>
#include <QApplication>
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

#include "desktop/FPrestaShopInterface.h"
#include "desktop/FRejilla.h"
#include "desktop/prestashop/ControladorPrestaShopImportacion.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void TFPrestaShopImportacion::Registrar(TPrestaShopServerData& dm) {
    TFPrestaShopInterface::RegistrarVentana("TFPrestaShopImportacion", [&dm](QWidget* propietario) {
        TFPrestaShopImportacion ventana(dm, propietario);
        ventana.exec();
    });
}

TFPrestaShopImportacion::TFPrestaShopImportacion(TPrestaShopServerData& dm, QWidget* parent)
    : QDialog(parent), FControlador(std::make_unique<TControladorPrestaShopImportacion>(dm)) {
    setObjectName("FPrestaShopImportacion");
    setWindowTitle("PrestaShop - Importación");
    auto* raiz = new QVBoxLayout(this);

    // Header and caption band.
    auto* cabecera = new QHBoxLayout;
    auto* titulo = new QLabel("PrestaShop", this);
    QFont grande = titulo->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    titulo->setFont(grande);
    auto* subtitulo = new QLabel("Importación", this);
    cabecera->addWidget(titulo);
    cabecera->addWidget(subtitulo);
    cabecera->addStretch(1);
    raiz->addLayout(cabecera);

    auto* tipos = new QHBoxLayout;
    cbTipoElemento = new QComboBox(this);
    cbTipoElemento->setObjectName("cbTipoElemento");
    for (const auto& t : TControladorPrestaShopImportacion::Tipos()) cbTipoElemento->addItem(Q(t));
    cbTipoElemento->installEventFilter(this);
    bRefresh = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    bRefresh->setObjectName("bRefresh");
    bRefresh->setToolTip("Refrescar");
    tipos->addWidget(new QLabel("Tipo de elemento:", this));
    tipos->addWidget(cbTipoElemento, 1);
    tipos->addWidget(bRefresh);
    tipos->addStretch(2);
    raiz->addLayout(tipos);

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
    connect(bRefresh, &QPushButton::clicked, this, [this] { FControlador->Refrescar(); });
    connect(bImportar, &QPushButton::clicked, this, [this] { FControlador->ImportarElementos(); });
    connect(FRejilla, &TFRejilla::CeldaPulsada, this, [this](int fila, const QString& campo) {
        if (fila >= 0) FControlador->ClickCelda(static_cast<std::size_t>(fila), campo.toStdString());
    });
    connect(FRejilla, &TFRejilla::TituloMarcaPulsado, this,
            [this](const QString&) { FControlador->ClickTituloMarca(); });
    resize(1000, 640);
}

TFPrestaShopImportacion::~TFPrestaShopImportacion() {
    // The grid widgets go before the controller they show.
    delete FRejilla;
    FRejilla = nullptr;
}

bool TFPrestaShopImportacion::eventFilter(QObject* objeto, QEvent* e) {
    // The arrow keys never change the kind: only a pick or typing does.
    if (objeto == cbTipoElemento && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down) return true;
    }
    return QDialog::eventFilter(objeto, e);
}

void TFPrestaShopImportacion::Informacion(const std::string& texto) { FControlador->Rejilla().MostrarInfo(texto); }

bool TFPrestaShopImportacion::Pregunta(const std::string& texto) {
    return QMessageBox::question(this, QApplication::applicationName(), Q(texto)) == QMessageBox::Yes;
}

void TFPrestaShopImportacion::Error(const std::string& texto) {
    QMessageBox::critical(this, QApplication::applicationName(), Q(texto));
}

void TFPrestaShopImportacion::Mensaje(const std::string& texto) {
    QMessageBox::information(this, QApplication::applicationName(), Q(texto));
}

void TFPrestaShopImportacion::Progreso(int posicion, int total) {
    if (FRejilla) FRejilla->Progreso(posicion, total);
}

void TFPrestaShopImportacion::Habilitar(const std::string& grupo, bool habilitado) {
    using C = TControladorPrestaShopImportacion;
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
