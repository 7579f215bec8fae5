#pragma once
// Whether an order is in the ERP already (its link row in PS_PEDIDO),
// asked by the order calls before they take one of the places of those that
// work on the databases: a call for an order the ERP holds is answered
// without waiting behind the look-ups of other calls. One question at a
// time, on an attachment of its own to the ERP database that is kept while
// questions follow one another and let go of as soon as none waits (so
// nothing of the service holds the database between calls). Every call
// gets its turn in order of arrival and one address at most one turn held
// and one waiting; a call that does not get its turn soon, or whose question
// fails, is told that it is not known: it goes on as it would without this
// (its own session asks again).
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "service/PlazasPorDireccion.h"

class TPrestaShopServerData;

class TPedidosEnERP {
public:
    static constexpr TPlazasPorDireccion::TLimites kLimites{1, 1, 3, 1};

    // `segundosConexion`: the time the database server has to take the
    // attachment (as the calls' sessions give it).
    TPedidosEnERP(TPrestaShopServerData& dm, int segundosConexion);
    ~TPedidosEnERP();
    TPedidosEnERP(const TPedidosEnERP&) = delete;
    TPedidosEnERP& operator=(const TPedidosEnERP&) = delete;

    // True: the ERP holds the order; false: it does not; nothing: not known
    // (no turn within `espera`, the database did not open or the question
    // failed). `id`: 1 to 10 decimal digits within the column's range.
    std::optional<bool> Existe(const std::string& id, const std::string& direccion, std::chrono::milliseconds espera);

private:
    struct TConexion;
    bool Preguntar(const std::string& id);
    void Soltar();

    TPrestaShopServerData& FDm;
    const int FSegundosConexion;
    TPlazasPorDireccion FTurnos;
    // Used by the holder of the turn alone.
    std::unique_ptr<TConexion> FConexion;
};
