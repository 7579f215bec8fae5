#pragma once
// The order tab's logic, without widgets: "Actualizar lista" asks the active
// shop ("CMS" of "Ecommerce": 0 PrestaShop, any other WooCommerce) for its
// orders from "Pedido minimo" on and lists those not yet in the ERP (and, with
// "Pedidos estado", in an accepted state); "Recibir Pedidos" refreshes the
// list and imports every listed order through the same order imports and the
// same walk as the service's pending-order job: each order, its customer,
// advance, delivery note and link row commit together, a failed one rolls
// back whole. The service imports orders in another process at the same
// time; the link row's key keeps the two from importing one order twice
// (the loser rolls back and logs that the order is already imported).
//
// It owns its HTTP client and its transaction and query on the ERP database
// it is given (the window's own, beside the service's); it borrows the data
// module and the tab.
//
// While a request of the client waits for the shop, the program's messages
// are processed inside an rtl::AnswerWait (the window paints, its input is
// refused, nothing that sends a request starts); "Cancelar" ends the wait
// at the next of those turns and the work stops there.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "desktop/main/InterfazListaPedidos.h"
#include "desktop/window/EsperaCancelable.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"

class TPrestaShopServerData;

class TListaPedidosPendientes {
public:
    static constexpr const char* kActualizarLista = "bActualizarLista";
    static constexpr const char* kRecibirPedidos = "bRecibirPedidos";
    static constexpr const char* kCancelar = "bCancelarPedidos";
    // What the log says when the user ended the work.
    static constexpr const char* kCancelado = TEsperaCancelable::kCancelado;

    // `bd`: the ERP database the imports write to (opened by the caller).
    // `alOcupar`: told when the list becomes busy and free again (the main
    // window's status timer leaves the buttons alone meanwhile).
    TListaPedidosPendientes(TPrestaShopServerData& dm, db::Database& bd, TInterfazListaPedidos& ui,
                            std::function<void(bool)> alOcupar = {});

    void ActualizarLista();
    void RecibirPedidos();
    // "Cancelar": the request under way ends, and the refresh or import with
    // it (an order already imported stays). Nothing when the list is free.
    void Cancelar();

    const std::vector<TFilaPedidoPendiente>& Filas() const { return FFilas; }
    bool Ocupada() const { return FOcupada; }

    // The notice of a WooCommerce list started from the fixed date because
    // the order "Pedido minimo" could not be read; the date is the one the
    // service's order job starts from.
    static std::string AvisoSinPedidoMinimo(const std::string& minimo);
    // "Pedido minimo" as written in an address: blanks removed at both ends,
    // percent-encoded.
    static std::string MinimoEnDireccion(const std::string& minimo);

private:
    // False when the shop's list could not be read (the list shown stays).
    bool Refrescar();
    bool RefrescarPS();
    bool RefrescarWC();
    void Importar();
    void Ocupar(bool ocupada);
    // Why a request failed, in the user's words: a time-out or the user's
    // cancel named as such, anything else as it came.
    std::string Motivo(const std::exception& e) const;
    void Log(uint8_t nivel, const std::string& bbdd, const std::string& texto) noexcept;

    TPrestaShopServerData& FDM;
    db::Database& FBD;
    TInterfazListaPedidos& FUI;
    std::function<void(bool)> FAlOcupar;
    db::Transaction FTran;
    db::Query FQuery;
    net::HttpClient FCliente;
    std::vector<TFilaPedidoPendiente> FFilas;
    bool FOcupada = false;
    TEsperaCancelable FEspera;
};
