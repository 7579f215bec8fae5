#pragma once
// The methods that the service offers to callers outside the process (as a
// rule the shop side): Conectado, update and RecibirPedido. One object per
// call, on the HTTP server's thread that received it. update and
// RecibirPedido take the service's job lock, so they never run beside a job,
// beside each other or beside the notice e-mail.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "service/PlazasPorDireccion.h"
#include "service/PlazoBaseDatos.h"
#include "sync/Trabajos.h"

class TPedidosEnERP;
class TPrestaShopServerData;
class TRecepcionPedidos;
class TRegistroPorMinuto;
class TShopBridgeSessionData;

// What the calls reach of the service.
struct TContextoServidor {
    TPrestaShopServerData* dm = nullptr;
    std::timed_mutex* bloqueoTrabajos = nullptr;
    // How long RecibirPedido and update wait for the job lock before they
    // answer that the service is busy.
    std::chrono::milliseconds esperaMaxima{10000};
    // The order calls waiting for the job lock now (shared by the server's
    // calls; none: no cap). Only kMaxEsperando wait at a time; the others are
    // told at once that the service is busy, so that the server's threads
    // stay free for Conectado and for calls answered without the lock.
    std::atomic<int>* esperandoPedido = nullptr;
    static constexpr int kMaxEsperando = 2;
    // The places of the calls working on databases (an order call from the
    // opening of its session to its end, update; none: no cap): only
    // kMaxConBaseDatos at a time, two at most for the calls of one address;
    // a call that finds none it may take waits up to `esperaPlaza` (two
    // such at a time, one of an address), else it is told that the service
    // is busy. A database server that hangs holds each such call until its
    // attach gives up: the cap keeps the server's threads free for
    // Conectado and for the answers that need no database meanwhile.
    TPlazasPorDireccion* conBaseDatos = nullptr;
    static constexpr int kMaxConBaseDatos = 4;
    static constexpr TPlazasPorDireccion::TLimites kLimitesBaseDatos{kMaxConBaseDatos, 2, 2, 1};
    std::chrono::milliseconds esperaPlaza{5000};
    // Where the order calls ask first whether the ERP holds the order, each
    // waiting for its turn up to `esperaPlaza` when it is not known there
    // already (none: their sessions alone ask).
    TPedidosEnERP* pedidosEnERP = nullptr;
    // Seconds an order call gives the ERP's databases in all (the session's
    // default): its turn at the check above, its place and the attaches of
    // the check and of its session share them (TPlazoBaseDatos), and an
    // attach that the server does not take within what remains fails with
    // the engine's error.
    static constexpr int kSegundosConexion = 10;
    int segundosConexion = kSegundosConexion;
    // Told the connect time of each attach of an order call's databases
    // before it starts (tests; empty: nobody).
    TPlazoBaseDatos::TAlConectar alConectar;
    // Shared by the order calls (none: each call on its own).
    TRecepcionPedidos* recepcion = nullptr;
    // Where the order calls' sessions report a system database that does
    // not open, once a minute with a count (none: each call writes it).
    TRegistroPorMinuto* sistemaNoAbre = nullptr;
    TTrabajos* trabajos = nullptr;
    const std::atomic<bool>* parada = nullptr;
    std::function<rtl::TDateTime()> ahora;  // empty: the clock
};

class TPrestaShopServerMethods {
public:
    // RecibirPedido found the job lock held longer than it may wait, or the
    // ERP database did not open, or too many calls already work on the
    // databases: the caller is told to try again later (the message says
    // why).
    class TOcupado : public rtl::Exception {
    public:
        using rtl::Exception::Exception;
    };

    // `direccion`: the caller's address, for its share of the places.
    explicit TPrestaShopServerMethods(const TContextoServidor& contexto, std::string direccion = "");

    // The service answers.
    bool Conectado() { return true; }
    // Backup of the ERP database and the connector schema migrations newer
    // than the stored version. False when the backup or a migration failed
    // (logged by the update); errors of the database reach the caller.
    // Without a place among the calls working on the databases, or with
    // the job lock not free within the context's wait, it raises TOcupado.
    bool update();
    // Has the PrestaShop order with this id imported now: the id alone is
    // taken from the caller, the order is read from the shop. False, with a
    // log record (the first of its minute; the others counted, see
    // TRecepcionPedidos) and nothing imported or read, when the id is not
    // one an order can have (MotivoIdNoValido);
    // an error while the call's session is built (TShopBridgeSessionData)
    // reaches the caller; an order already in the ERP answers true at once
    // (asked first of the context's TPedidosEnERP, before a place is taken);
    // the job lock not free within the context's wait, an ERP database that
    // does not open (logged) and a call beyond the cap of those working on
    // the databases raise TOcupado;
    // every other failure is logged and the call still answers true.
    // Calls for one id at the same time share one look-up, and an id the
    // shop does not have is answered from memory for a while (see
    // TRecepcionPedidos); a call that would wait for another longer than the
    // context's wait, or beside too many waiting calls, raises TOcupado.
    bool RecibirPedido(const std::string& idOrder);

    // 1 to 18 decimal digits and nothing else, of a value the ERP's order
    // column holds (at most kMayorId).
    static bool IdValido(const std::string& idOrder);
    // Why the id is not one an order can have; empty when it is.
    static std::string MotivoIdNoValido(const std::string& idOrder);
    static constexpr long long kMayorId = 2147483647;
    // "Pedido 41 importado correctamente a Quilto ERP. (01/0000345)"
    static std::string LineaImportado(const std::string& idPedido, const TPedidoImportado& pedido);

private:
    // A place among the calls working on the databases (none without a
    // cap); raises TOcupado when there is none for the call.
    TPlazasPorDireccion::TPlaza PlazaBaseDatos(std::chrono::milliseconds espera);
    bool Consultar(const std::string& idOrder);
    void ImportarPedido(const std::string& idOrder, TShopBridgeSessionData& sesion);
    // The ERP holds the order: the check remembers it.
    void Conocido(const std::string& idOrder);
    void ErrorPedido(const std::string& idOrder, const std::string& mensaje, bool aviso);

    const TContextoServidor& FContexto;
    TPrestaShopServerData& FDm;
    const std::string FDireccion;
};
