#pragma once
// The data module as the service builds it: besides the common creation,
// the connector's version table is made sure of when the ERP database opens,
// and then the ERP database's version is checked and the connector schema
// brought up to date. A version check that fails ends the service: the
// creation returns normally and reports it through Terminar().
#include <functional>
#include <memory>

#include "schema/ActualizacionBD.h"

#include "shopdata/PrestaShopServerData.h"

class TArranqueServicio {
public:
    // What the program adds to the schema update's environment (the daemon:
    // the marking of the pictures already in the shop).
    using TCompletarEntorno = std::function<void(TEntornoActualizacion&, TPrestaShopServerData&)>;

    explicit TArranqueServicio(TCompletarEntorno completar = {}) : FCompletar(std::move(completar)) {}

    // A new data module for the service (each start-up retry makes one).
    std::unique_ptr<TPrestaShopServerData> CrearServerData();
    // True after a creation whose ERP database check failed: the service
    // must end, with a non-zero exit code.
    bool Terminar() const { return FTerminar; }

    TAmpliacionesServerData Ampliaciones();
    // False while the ERP database is configured but not open: locked by
    // another program or unreachable. That is a transient state, which the
    // service waits out; only a version it cannot work with ends it.
    static bool ERPDisponible(TPrestaShopServerData& dm);

    // Attaches the data module's ERP database again when the database
    // server has dropped it (the server restarted, the attachment killed);
    // raises while the server is still away. Nothing when no ERP database
    // is configured. Called before every pass: a service left running would
    // otherwise fail each one until it is restarted.
    static void ReabrirERPPerdida(TPrestaShopServerData& dm);

private:
    bool FTerminar = false;
    TCompletarEntorno FCompletar;
};
