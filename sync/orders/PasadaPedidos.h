#pragma once
// What both shops' pending-order jobs share: the settings of a pass, the
// walk over the listed orders (each import commits its order and its link
// row together; a failed one is rolled back and the pass goes on), the
// outcome lines and the write-back of "Pedido minimo", which only grows and
// only moves when every listed order is already in the ERP.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/rtl/DateTime.h"
#include "sync/Trabajos.h"

class TPrestaShopServerData;

class TPasadaPedidos {
public:
    // What one listed order turned out to be.
    enum class TAdmision { YaImportado, EstadoNoAceptado, Admitido };

    // For the length of the pass the ERP connection keeps its prepared
    // statements, so that the look-ups and writes that every order repeats
    // are prepared once, and the rows of its reference look-ups (VAT types,
    // countries, properties, payment and shipping methods, accepted states,
    // settings: what the pass never writes), so that each is read once per
    // pass; both are let go of when the pass ends, and the next pass reads
    // what another program changed meanwhile.
    explicit TPasadaPedidos(TPrestaShopServerData& dm);
    ~TPasadaPedidos();
    TPasadaPedidos(const TPasadaPedidos&) = delete;
    TPasadaPedidos& operator=(const TPasadaPedidos&) = delete;

    // Reads the order's id; answers whether it is new and accepted.
    using TAdmitir = std::function<TAdmision(size_t pedido, std::string& id)>;
    // Imports an admitted order; false when it was held back (having logged why).
    using TImportar = std::function<bool(size_t pedido, const std::string& id, TPedidoImportado& creado)>;

    // Walks `pedidos` orders; `anchoSerie` is the width of the series in the success line.
    void Recorrer(size_t pedidos, const TAdmitir& admitir, const TImportar& importar, int anchoSerie,
                  const std::atomic<bool>& parada);

    // Writes the highest id seen back to "Pedido minimo" when the pass may move it.
    void ActualizarMinimo();

    // Whole minutes since `alta`, the order's creation; an order dated after
    // `ahora` is 0 minutes old, so the shop's clock running ahead never lets
    // an order in early.
    // Runs a whole pass; what ends it early (the shop failing on a list, a
    // maintenance page answered with 200 instead of the orders) is logged at
    // level 0 and added to the notice before it reaches the job's caller,
    // which logs nothing of it.
    static void Registrado(TPrestaShopServerData& dm, const std::function<void()>& pasada);

    static long MinutosDesde(rtl::TDateTime alta, rtl::TDateTime ahora);

    int PedidoMinimo() const { return FPedidoMinimo; }
    bool ConEstado() const { return FConEstado; }

    static constexpr const char* kCategoria = "RecibirPedidosPendientes";

private:
    TPrestaShopServerData& FDm;
    int FPedidoMinimo = 1;
    bool FConEstado = false;
    bool FActualizarMinimo = true;
    bool FSoloErrores = false;
    bool FTodosImportados = true;
    long long FMayorId = 0;
};
