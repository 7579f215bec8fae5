/*
 * Builds the order tab's widgets and connects them to the list logic in both directions. A click
 * runs a method of FLista, and FLista reports back through the TInterfazListaPedidos methods,
 * which fill the table, move the progress bar, switch the buttons and set the wait cursor. The
 * page decides nothing about orders itself. Buttons are identified by the name constants of
 * TListaPedidosPendientes, which also serve as their object names.
 */
#include "desktop/main/PaginaPedidos.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shopdata/PrestaShopServerData.h"
#include "desktop/dialogs/CajaMensaje.h"
#include "desktop/window/AnchoTitulos.h"
#include "desktop/window/ProcesoMensajes.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TPaginaPedidos::TPaginaPedidos(TPrestaShopServerData& dm, std::function<void(bool)> alOcupar,
                               std::function<void()> mostrarIncidencias, QWidget* parent)
    : QWidget(parent), FMostrarIncidencias(std::move(mostrarIncidencias)) {
    setObjectName("tsPedidos");
    auto* vl = new QVBoxLayout(this);
    lvPedidos = new QTableWidget(0, 12, this);
    lvPedidos->setObjectName("lvPedidos");
    lvPedidos->setHorizontalHeaderLabels({"Estado", "ID", "Referencia", "ID cliente", "ID Transp.", "ID Dir. Envío",
                                          "Fecha", "Portes s/IVA", "Portes", "Dto. (€)", "Base imponible",
                                          "Importe total"});
    // One width per header label, in the same order; a new column also needs its entry in
    // MostrarFilas and every 12 changed.
    const int anchos[] = {140, 50, 70, 60, 70, 60, 120, 75, 50, 50, 85, 80};
    for (int i = 0; i < 12; ++i) lvPedidos->setColumnWidth(i, anchos[i]);
    AnchoTitulos::Mantener(*lvPedidos->horizontalHeader());
    lvPedidos->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPedidos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvPedidos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPedidos->verticalHeader()->setVisible(false);
    lvPedidos->verticalHeader()->setDefaultSectionSize(20);
    lvPedidos->setShowGrid(false);
    vl->addWidget(lvPedidos, 1);

    auto* hl = new QHBoxLayout();
    hl->addWidget(new QLabel(QStringLiteral("Última actualización lista: "), this));
    lbUltimaActualizacion = new QLabel(this);
    // Keeps QLabel from guessing the format and rendering a text that looks like markup.
    lbUltimaActualizacion->setTextFormat(Qt::PlainText);
    lbUltimaActualizacion->setObjectName("lbUltimaActualizacion");
    hl->addWidget(lbUltimaActualizacion);
    pbPedidos = new QProgressBar(this);
    pbPedidos->setObjectName("pbPedidos");
    pbPedidos->setRange(0, 1);
    pbPedidos->setValue(0);
    pbPedidos->setTextVisible(false);
    hl->addWidget(pbPedidos, 1);
    bActualizarLista = new QPushButton(QStringLiteral("Actualizar lista"), this);
    bActualizarLista->setObjectName(TListaPedidosPendientes::kActualizarLista);
    bRecibirPedidos = new QPushButton(QStringLiteral("Recibir Pedidos"), this);
    bRecibirPedidos->setObjectName(TListaPedidosPendientes::kRecibirPedidos);
    bCancelarPedidos = new QPushButton(QStringLiteral("Cancelar"), this);
    bCancelarPedidos->setObjectName(TListaPedidosPendientes::kCancelar);
    bCancelarPedidos->setEnabled(false);
    ProcesoMensajes::AtenderEnEspera(bCancelarPedidos);
    hl->addWidget(bActualizarLista);
    hl->addWidget(bRecibirPedidos);
    hl->addWidget(bCancelarPedidos);
    vl->addLayout(hl);

    // Created after the widgets because it receives this page as its interface, and those methods
    // use the widget pointers unchecked. It works on the data module's own database object, so dm
    // must outlive the page.
    FLista = std::make_unique<TListaPedidosPendientes>(dm, dm.AlmacenDB, *this, std::move(alOcupar));
    // What the list does not handle itself (the database gone, say) ends the
    // click with a box that says it; nothing leaves a Qt slot.
    auto protegido = [this](void (TListaPedidosPendientes::*accion)()) {
        // The inner lambda captures the method pointer by value, since the connection keeps a copy
        // of it long after the constructor has returned.
        return [this, accion] {
            try {
                (FLista.get()->*accion)();
            } catch (const std::exception& e) {
                TCajaMensaje::Error(this, QStringLiteral("Tendalia"), e.what());
            }
        };
    };
    connect(bActualizarLista, &QPushButton::clicked, this, protegido(&TListaPedidosPendientes::ActualizarLista));
    connect(bRecibirPedidos, &QPushButton::clicked, this, protegido(&TListaPedidosPendientes::RecibirPedidos));
    connect(bCancelarPedidos, &QPushButton::clicked, this, [this] { FLista->Cancelar(); });
}

// The override cursor belongs to the whole application, so a page destroyed while busy would
// otherwise leave the wait cursor on every window.
TPaginaPedidos::~TPaginaPedidos() { CursorOcupado(false); }

void TPaginaPedidos::MostrarFilas(const std::vector<TFilaPedidoPendiente>& filas) {
    // Surplus rows go together with their items, and an empty list leaves no rows. In the rows
    // that stay, setItem takes ownership of the new item and deletes the one it replaces.
    lvPedidos->setRowCount(static_cast<int>(filas.size()));
    for (int r = 0; r < static_cast<int>(filas.size()); ++r) {
        const TFilaPedidoPendiente& f = filas[static_cast<size_t>(r)];
        // Same order as the header labels set in the constructor; the pointers avoid copying the
        // strings and are valid while filas is.
        const std::string* columnas[] = {&f.estado,  &f.id,        &f.referencia, &f.idCliente,
                                         &f.idTransportista, &f.idDireccionEnvio, &f.fecha, &f.portesSinIva,
                                         &f.portes,  &f.descuento, &f.baseImponible, &f.importeTotal};
        for (int c = 0; c < 12; ++c) lvPedidos->setItem(r, c, new QTableWidgetItem(Q(*columnas[c])));
    }
}

void TPaginaPedidos::UltimaActualizacion(const std::string& texto) { lbUltimaActualizacion->setText(Q(texto)); }

void TPaginaPedidos::MostrarIncidencias() {
    if (FMostrarIncidencias) FMostrarIncidencias();
}

void TPaginaPedidos::MensajeLista(const std::string& texto) {
    TCajaMensaje::Error(this, QStringLiteral("Tendalia"), texto);
}

void TPaginaPedidos::ProgresoLista(int posicion, int total) {
    // The range comes first because QProgressBar ignores a value outside it. A total of 0 becomes
    // the range 0 to 1, as 0 to 0 would show Qt's moving busy indicator; position 3 of 8 gives a
    // range of 0 to 8 with value 3.
    pbPedidos->setRange(0, total > 0 ? total : 1);
    pbPedidos->setValue(posicion);
}

void TPaginaPedidos::HabilitarBoton(const std::string& boton, bool habilitado) {
    if (boton == TListaPedidosPendientes::kActualizarLista) bActualizarLista->setEnabled(habilitado);
    if (boton == TListaPedidosPendientes::kRecibirPedidos) bRecibirPedidos->setEnabled(habilitado);
    if (boton == TListaPedidosPendientes::kCancelar) bCancelarPedidos->setEnabled(habilitado);
}

void TPaginaPedidos::CursorOcupado(bool ocupado) {
    // Qt stacks override cursors, so two pushes would need two restores. The flag limits this page
    // to one push and makes a repeated call, or the destructor's call on a free page, do nothing.
    if (ocupado == FCursor) return;
    FCursor = ocupado;
    if (ocupado)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
