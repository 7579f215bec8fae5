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
#include <functional>
#include <string>
#include <vector>

#include "desktop/main/InterfazListaPedidos.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"

class TPrestaShopServerData;

class TListaPedidosPendientes {
public:
    static constexpr const char* kActualizarLista = "bActualizarLista";
    static constexpr const char* kRecibirPedidos = "bRecibirPedidos";

    // `bd`: the ERP database the imports write to (opened by the caller).
    // `alOcupar`: told when the list becomes busy and free again (the main
    // window's status timer leaves the buttons alone meanwhile).
    TListaPedidosPendientes(TPrestaShopServerData& dm, db::Database& bd, TInterfazListaPedidos& ui,
                            std::function<void(bool)> alOcupar = {});

    void ActualizarLista();
    void RecibirPedidos();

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
};
