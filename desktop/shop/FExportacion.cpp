/*
 * Carries traffic both ways between the export window's widgets and the shop's controller. User
 * actions go out through signal handlers and the event filter; the controller answers through the
 * TInterfazVentana methods, where Habilitar switches controls by group name. The constructor makes
 * the controller first, because labels and grid are built from it, and sets the initial kind last,
 * once the widgets exist. While the controller reports itself busy, neither closeEvent nor done
 * lets the window go.
 */
#include "desktop/shop/FExportacion.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/grid/FRejilla.h"
#include "desktop/grid/ModeloTablaRejilla.h"
#include "desktop/dialogs/CajaMensaje.h"
#include "desktop/window/ProcesoMensajes.h"
#include "desktop/window/TamanoInicial.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QColor Color(const TControladorExportacion::TColor& c) { return QColor(c.r, c.g, c.b); }

// A rounded square of the legend with its text.
QWidget* Leyenda(const TControladorExportacion::TColor& c, const QString& texto, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 12, 0);
    auto* cuadro = new QLabel(w);
    cuadro->setFixedSize(14, 14);
    cuadro->setStyleSheet(QString("background-color: rgb(%1,%2,%3); border: 1px solid #999; border-radius: 3px;")
                              .arg(c.r)
                              .arg(c.g)
                              .arg(c.b));
    l->addWidget(cuadro);
    l->addWidget(new QLabel(texto, w));
    return w;
}

}  // namespace

// `tienda.tipos` is dereferenced and `tienda.controlador` is called without a check, so both must
// be set: the first defaults to nullptr, and calling an empty std::function throws
// std::bad_function_call.
TFExportacion::TFExportacion(const TTienda& tienda, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q(tienda.nombre) + QStringLiteral(" - Exportación / Actualización"));
    // 974×707 where the screen has room; on a small one no larger than it.
    TamanoInicial::Aplicar(*this, QSize(974, 707));

    // The factory gets this window as its interface while the widget pointers are still null.
    // Habilitar and Progreso test for that and do nothing, but Informacion goes through
    // FControlador, which is unset until the factory returns, so it must not be called from the
    // controller's construction.
    FControlador = tienda.controlador(*this);
    TControladorExportacion& c = *FControlador;

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    // Header and caption bar.
    auto* cabecera = new QWidget(this);
    auto* lc = new QHBoxLayout(cabecera);
    auto* icono = new QLabel(cabecera);
    icono->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(40, 40));
    lc->addWidget(icono);
    auto* titulos = new QVBoxLayout;
    auto* t1 = new QLabel(Q(tienda.nombre), cabecera);
    t1->setStyleSheet("font-size: 18px; font-weight: bold;");
    titulos->addWidget(t1);
    titulos->addWidget(new QLabel(QStringLiteral("Exportación / Actualización"), cabecera));
    lc->addLayout(titulos);
    lc->addStretch(1);
    raiz->addWidget(cabecera);
    auto* barra = new QLabel(QStringLiteral("  Exportación"), this);
    barra->setStyleSheet(QString("background-color: rgb(%1,%2,%3); color: white; font-weight: bold; padding: 3px;")
                             .arg(tienda.r)
                             .arg(tienda.g)
                             .arg(tienda.b));
    raiz->addWidget(barra);

    // Head: kind, refresh, tariff and stock.
    auto* cab = new QWidget(this);
    // lh and lt are made without a parent; lcab adopts both further down through addLayout.
    auto* lh = new QHBoxLayout;
    lh->addWidget(new QLabel(QStringLiteral("Tipo de elemento:"), cab));
    cbTipoElemento = new QComboBox(cab);
    cbTipoElemento->setObjectName("cbTipoElemento");
    // Box index i stands for the controller's kind i - 1, so the first text in the list belongs to
    // kind -1, the one the window starts with.
    for (const std::string& t : *tienda.tipos) cbTipoElemento->addItem(Q(t));
    cbTipoElemento->installEventFilter(this);
    lh->addWidget(cbTipoElemento);
    bRefresh = new QToolButton(cab);
    bRefresh->setObjectName("bRefresh");
    bRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    lh->addWidget(bRefresh);
    // The way out of a run that waits for the shop: the only control that
    // takes the user's input meanwhile.
    bCancelar = new QPushButton(QStringLiteral("Cancelar"), cab);
    bCancelar->setObjectName("bCancelar");
    bCancelar->setEnabled(false);
    ProcesoMensajes::AtenderEnEspera(bCancelar);
    lh->addWidget(bCancelar);
    lh->addStretch(1);
    // The tariff and the stock rule on a line of their own: beside the kind
    // their long texts would make the window wider than a small screen.
    auto* lt = new QHBoxLayout;
    lTarifa = new QLabel(QStringLiteral("Tarifa de venta:"), cab);
    Label9 = new QLabel(Q(c.TextoTarifa()), cab);
    Label9->setStyleSheet("font-weight: bold;");
    lbStock1 = new QLabel(QStringLiteral("Stock:"), cab);
    lbStock = new QLabel(Q(c.TextoStock()), cab);
    lbStock->setStyleSheet("font-weight: bold;");
    // The four labels start hidden and are shown or hidden together when the controller switches
    // the group kTarifaStock.
    for (QLabel* l : {lTarifa, Label9, lbStock1, lbStock}) {
        lt->addWidget(l);
        l->setVisible(false);
    }
    // Index 2 lies between the tariff's two labels and the stock's two, so the gap can go in only
    // after the loop has added all four.
    lt->insertSpacing(2, 16);
    lt->addStretch(1);
    auto* lcab = new QVBoxLayout(cab);
    lcab->setContentsMargins(0, 0, 0, 0);
    lcab->addLayout(lh);
    lcab->addLayout(lt);
    raiz->addWidget(cab);

    // The grid with its filter row and information panel.
    FRejilla = new TFRejilla(c.Rejilla(), this);
    raiz->addWidget(FRejilla, 1);
    FRejilla->Modelo()->Aspecto([this](std::size_t fila, const std::string& campo, int rol) -> QVariant {
        if (rol == Qt::BackgroundRole) {
            if (auto color = FControlador->ColorFila(fila)) return QBrush(Color(*color));
        } else if (rol == Qt::ForegroundRole) {
            // A coloured row gets black text as well, because a desktop theme with light text
            // would be hard to read on the row's colour.
            if (FControlador->ColorFila(fila)) return QBrush(Qt::black);
        } else if (rol == Qt::CheckStateRole && campo == "EXPORTAR" && FControlador->MarcaInactiva(fila)) {
            // Only the drawing is affected: a row whose mark is inactive shows an empty box
            // whatever its EXPORTAR field holds, and the field itself is not written.
            return Qt::Unchecked;
        }
        return QVariant();
    });
    FRejilla->dbgPrestaShop->installEventFilter(this);

    auto* pie = new QWidget(FRejilla->panelGrid);
    auto* lp = new QHBoxLayout(pie);
    lp->setContentsMargins(4, 2, 4, 2);
    lp->addWidget(Leyenda(TControladorExportacion::kVerde, QStringLiteral("Elemento enlazado y sincronizado"), pie));
    lp->addWidget(
        Leyenda(TControladorExportacion::kNaranja, QStringLiteral("Elemento enlazado y no sincronizado"), pie));
    lp->addWidget(Leyenda({255, 255, 255}, QStringLiteral("Elemento no enlazado"), pie));
    lp->addStretch(1);
    FRejilla->LayoutPanelGrid()->addWidget(pie);
    bExportar = new QPushButton(QStringLiteral("Exportar elementos seleccionados"), FRejilla->panelGrid);
    bExportar->setObjectName("bExportar");
    bExportar->setMinimumHeight(32);
    FRejilla->LayoutPanelGrid()->addWidget(bExportar);

    // QComboBox emits activated only for the user's choice, not for setCurrentIndex, so putting
    // the box back after a refusal does not call the controller again. Choosing the entry already
    // shown does emit it, and passes the same kind once more.
    connect(cbTipoElemento, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (!FControlador->CambiarTipoElemento(i - 1)) {
            // Refused during a load or a run: the box shows the kind shown.
            cbTipoElemento->setCurrentIndex(FControlador->TipoElemento() + 1);
        }
    });
    connect(bRefresh, &QToolButton::clicked, this, [this] { FControlador->Refrescar(); });
    connect(bExportar, &QPushButton::clicked, this, [this] { FControlador->Exportar(); });
    connect(bCancelar, &QPushButton::clicked, this, [this] { FControlador->Cancelar(); });
    connect(FRejilla, &TFRejilla::CeldaPulsada, this,
            [this](int fila, const QString& campo) {
                // A negative row is dropped before the cast, which would turn -1 into a huge
                // index.
                if (fila >= 0) FControlador->PulsarCelda(static_cast<std::size_t>(fila), campo.toStdString());
            });
    connect(FRejilla, &TFRejilla::TituloMarcaPulsado, this,
            [this](const QString& campo) { FControlador->PulsarTituloMarca(campo.toStdString()); });

    // Kind -1 matches box index 0. It is given to the controller directly, since the handler above
    // answers only to the user, and as the last step, so that calls back into Habilitar find their
    // widgets.
    c.CambiarTipoElemento(-1);
}

TFExportacion::~TFExportacion() = default;

// Sees the events of the kind box and of the grid's table, both registered in the constructor.
// Returning true swallows a key; whatever is not handled here goes on to QDialog.
bool TFExportacion::eventFilter(QObject* objeto, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The kind changes only by choosing it from the list.
        if (objeto == cbTipoElemento && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) return true;
        // The kind box is registered before the grid exists, so the filter can run while FRejilla
        // is still null.
        if (FRejilla && objeto == FRejilla->dbgPrestaShop && k->key() == Qt::Key_Space) {
            const QModelIndex i = FRejilla->dbgPrestaShop->currentIndex();
            TControladorRejilla& r = FControlador->Rejilla();
            // Without a current cell, or in a column beyond Columnas(), there is no field name to
            // hand over, and the controller is not called.
            if (i.isValid() && static_cast<std::size_t>(i.column()) < r.Columnas().size()) {
                // The table's row number is not passed on as it stands: FilaVisible translates it
                // to the list's row, and that is what PulsarEspacio receives.
                const std::size_t fila = r.Lista().FilaVisible(static_cast<std::size_t>(i.row()));
                FControlador->PulsarEspacio(fila, r.Columnas()[static_cast<std::size_t>(i.column())].Campo);
            }
            // Space is swallowed even when no cell was valid. Otherwise QTableView's own handling,
            // which can toggle a check box or start an edit, would act on top of PulsarEspacio.
            return true;
        }
    }
    return QDialog::eventFilter(objeto, e);
}

// When the window is hidden and shown again, FColocada is already true and the window stays where
// the user last put it.
void TFExportacion::showEvent(QShowEvent* e) {
    if (!FColocada) {
        FColocada = true;
        FRejilla->RestaurarColocacion(*this);
    }
    QDialog::showEvent(e);
}

// The close box arrives here. If the controller is idle, QDialog::closeEvent calls reject(), which
// leads to done(), so the saving is done there and not repeated here.
void TFExportacion::closeEvent(QCloseEvent* e) {
    if (FControlador->Ocupado()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Esc reaches this method without a close event, which is why the busy test is needed here too. A
// refused close returns before anything is saved.
void TFExportacion::done(int resultado) {
    // A load or a run walks the list: the window stays until it ends.
    if (FControlador->Ocupado()) return;
    FControlador->Rejilla().GuardarConfiguracionGrid();
    FRejilla->GuardarColocacion(*this);
    QDialog::done(resultado);
}

void TFExportacion::Informacion(const std::string& texto) { FControlador->Rejilla().MostrarInfo(texto); }

// Only Yes gives true; any other result of the box counts as a refusal.
bool TFExportacion::Pregunta(const std::string& texto) {
    return TCajaMensaje::Pregunta(this, windowTitle(), texto, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TFExportacion::Error(const std::string& texto) {
    TCajaMensaje::Error(this, QApplication::applicationDisplayName(), texto);
}

void TFExportacion::Mensaje(const std::string& texto) {
    TCajaMensaje::Informacion(this, QApplication::applicationDisplayName(), texto);
}

void TFExportacion::Progreso(int posicion, int total) {
    if (FRejilla) FRejilla->Progreso(posicion, total);
}

// The name is compared with the controller's group constants, and one call changes one group. An
// unknown name, or a group whose widgets are not built yet, changes nothing.
void TFExportacion::Habilitar(const std::string& grupo, bool habilitado) {
    using C = TControladorExportacion;
    if (grupo == C::kTipo && cbTipoElemento) {
        cbTipoElemento->setEnabled(habilitado);
    } else if (grupo == C::kRefrescar && bRefresh) {
        bRefresh->setEnabled(habilitado);
    } else if (grupo == C::kExportar && bExportar) {
        bExportar->setEnabled(habilitado);
    } else if (grupo == C::kCancelar && bCancelar) {
        bCancelar->setEnabled(habilitado);
    } else if (grupo == C::kBuscar && FRejilla) {
        // The action and the button both lead to the search, so they are switched together;
        // otherwise one way in would stay open.
        FRejilla->acBuscar->setEnabled(habilitado);
        FRejilla->bBuscar->setEnabled(habilitado);
    } else if (grupo == C::kRejilla && FRejilla) {
        FRejilla->dbgPrestaShop->setEnabled(habilitado);
    } else if (grupo == C::kCasillas && FRejilla) {
        // For this group `habilitado` means visible: false hides the boxes instead of greying
        // them. The tariff and stock labels below follow the same rule.
        if (FRejilla->cbMostrarEnlazados) FRejilla->cbMostrarEnlazados->setVisible(habilitado);
        if (FRejilla->cbOcultarSincronizados) FRejilla->cbOcultarSincronizados->setVisible(habilitado);
    } else if (grupo == C::kTarifaStock && lTarifa) {
        for (QLabel* l : {lTarifa, Label9, lbStock1, lbStock}) l->setVisible(habilitado);
    }
}
