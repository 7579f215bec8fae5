#pragma once
// The methods that the service offers to callers outside the process (as a
// rule the shop side): Conectado, update and RecibirPedido. One object per
// call, on the HTTP server's thread that received it. update and
// RecibirPedido take the service's job lock, so they never run beside a job,
// beside each other or beside the notice e-mail.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "platform/rtl/DateTime.h"
#include "sync/Trabajos.h"

class TPrestaShopServerData;
class TShopBridgeSessionData;

// What the calls reach of the service.
struct TContextoServidor {
    TPrestaShopServerData* dm = nullptr;
    std::mutex* bloqueoTrabajos = nullptr;
    TTrabajos* trabajos = nullptr;
    const std::atomic<bool>* parada = nullptr;
    std::function<rtl::TDateTime()> ahora;  // empty: the clock
};

class TPrestaShopServerMethods {
public:
    explicit TPrestaShopServerMethods(const TContextoServidor& contexto);

    // The service answers.
    bool Conectado() { return true; }
    // Backup of the ERP database and the connector schema migrations newer
    // than the stored version. False when the backup or a migration failed
    // (logged by the update); errors of the database reach the caller.
    bool update();
    // Has the PrestaShop order with this id imported now: the id alone is
    // taken from the caller, the order is read from the shop. False, with a
    // log record and nothing imported, when the id is not decimal digits;
    // an error while the call's session is built (TShopBridgeSessionData)
    // reaches the caller; every other failure is logged and the call still
    // answers true.
    bool RecibirPedido(const std::string& idOrder);

    // 1 to 18 decimal digits and nothing else.
    static bool IdValido(const std::string& idOrder);
    // "Pedido 41 importado correctamente a Quilto ERP. (01/0000345)"
    static std::string LineaImportado(const std::string& idPedido, const TPedidoImportado& pedido);

private:
    void ImportarPedido(const std::string& idOrder, TShopBridgeSessionData& sesion);
    void ErrorPedido(const std::string& idOrder, const std::string& mensaje, bool aviso);

    const TContextoServidor& FContexto;
    TPrestaShopServerData& FDm;
};
