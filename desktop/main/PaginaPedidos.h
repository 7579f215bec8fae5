#pragma once
// The "Sincronización pedidos" tab: the pending-order list, the time of its
// last refresh, a progress bar and the buttons "Actualizar lista",
// "Recibir Pedidos" and "Cancelar" (the one control that takes the user's
// input while a request waits for the shop). A thin adapter over
// TListaPedidosPendientes.
#include <QWidget>

#include <functional>
#include <memory>

#include "desktop/main/InterfazListaPedidos.h"
#include "desktop/main/ListaPedidosPendientes.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TPrestaShopServerData;

class TPaginaPedidos : public QWidget, public TInterfazListaPedidos {
    Q_OBJECT
public:
    // `alOcupar`: the list became busy or free; `mostrarIncidencias`: brings
    // the log tab to the front.
    TPaginaPedidos(TPrestaShopServerData& dm, std::function<void(bool)> alOcupar,
                   std::function<void()> mostrarIncidencias, QWidget* parent = nullptr);
    ~TPaginaPedidos() override;

    TListaPedidosPendientes& Lista() { return *FLista; }
    QPushButton* BotonActualizar() const { return bActualizarLista; }
    QPushButton* BotonRecibir() const { return bRecibirPedidos; }
    QPushButton* BotonCancelar() const { return bCancelarPedidos; }
    QTableWidget* Tabla() const { return lvPedidos; }

    // TInterfazListaPedidos
    void MostrarFilas(const std::vector<TFilaPedidoPendiente>& filas) override;
    void UltimaActualizacion(const std::string& texto) override;
    void MostrarIncidencias() override;
    void MensajeLista(const std::string& texto) override;
    void ProgresoLista(int posicion, int total) override;
    void HabilitarBoton(const std::string& boton, bool habilitado) override;
    void CursorOcupado(bool ocupado) override;

private:
    QTableWidget* lvPedidos = nullptr;
    QLabel* lbUltimaActualizacion = nullptr;
    QProgressBar* pbPedidos = nullptr;
    QPushButton* bActualizarLista = nullptr;
    QPushButton* bRecibirPedidos = nullptr;
    QPushButton* bCancelarPedidos = nullptr;
    std::function<void()> FMostrarIncidencias;
    bool FCursor = false;
    std::unique_ptr<TListaPedidosPendientes> FLista;
};
