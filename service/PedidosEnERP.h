#pragma once
// Whether an order is in the ERP already (its link row in PS_PEDIDO),
// asked by the order calls before they take one of the places of those that
// work on the databases: a call for an order the ERP holds is answered
// without waiting behind the look-ups of other calls.
//
// Orders known to be in PS_PEDIDO are answered from memory, without a turn
// or a database: those this check found there, those the calls found or
// imported (Recordar), and the newest link rows, read again at each
// question (whoever imported them: the service's passes, the desktop
// program). Calls for fresh ids, however many, cannot keep such an order
// waiting. A link row only goes with its delivery note, which an ERP user
// seldom deletes; then the order stays known as imported to the calls until
// the service starts again, while the pending-order pass asks the database
// as it always did. An id not known is never answered "not imported" from
// memory: it is asked.
//
// One question at a time, on an attachment of its own to the ERP database
// that is kept while questions follow one another and let go of as soon as
// none waits (so nothing of the service holds the database between calls).
// Every call gets its turn in order of arrival and one address at most one
// turn held and one waiting; a call that does not get its turn soon, or
// whose question fails, is told that it is not known: it goes on as it
// would without this (its own session asks again).
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "service/PlazasPorDireccion.h"

class TPlazoBaseDatos;
class TPrestaShopServerData;

class TPedidosEnERP {
public:
    static constexpr TPlazasPorDireccion::TLimites kLimites{1, 1, 3, 1};
    // The ids remembered at most (the lowest are forgotten first: a shop
    // calls for its recent orders), and the newest link rows read at most
    // at a question.
    static constexpr std::size_t kMaxConocidos = 16384;
    static constexpr int kPorLectura = 4096;

    // `segundosConexion`: the time the database server has to take the
    // attachment (as the calls' sessions give it) when the question brings
    // no deadline of its call.
    TPedidosEnERP(TPrestaShopServerData& dm, int segundosConexion);
    ~TPedidosEnERP();
    TPedidosEnERP(const TPedidosEnERP&) = delete;
    TPedidosEnERP& operator=(const TPedidosEnERP&) = delete;

    // True: the ERP holds the order; false: it does not; nothing: not known
    // (no turn within `espera` or the deadline, the database did not open
    // or the question failed). `id`: 1 to 10 decimal digits within the
    // column's range. `plazo`: the call's deadline for the databases, which
    // bounds the wait for the turn and the attach (none: one of its own).
    std::optional<bool> Existe(const std::string& id, const std::string& direccion, std::chrono::milliseconds espera,
                               const TPlazoBaseDatos* plazo = nullptr);
    // The ERP holds the order (a call imported it, or found its link row).
    void Recordar(const std::string& id);
    // Whether the order is known to be in the ERP, without asking.
    bool Conocido(const std::string& id) const;

private:
    struct TConexion;
    bool Preguntar(const std::string& id, const TPlazoBaseDatos& plazo);
    // The link rows newer than those read before; the turn is held.
    void LeerNuevos();
    void Soltar();
    void Anotar(long long id);  // FMemoria is held

    TPrestaShopServerData& FDm;
    const int FSegundosConexion;
    TPlazasPorDireccion FTurnos;
    // Used by the holder of the turn alone.
    std::unique_ptr<TConexion> FConexion;
    long long FMayorLeido = 0;

    mutable std::mutex FMemoria;
    std::set<long long> FConocidos;
};
