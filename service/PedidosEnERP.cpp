#include "service/PedidosEnERP.h"

#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "shopdata/PrestaShopServerData.h"

struct TPedidosEnERP::TConexion {
    db::Database bd;
    db::Transaction tr{bd, {"read_committed", "rec_version", "nowait", "read"}};
    db::Query query{bd, tr};
};

TPedidosEnERP::TPedidosEnERP(TPrestaShopServerData& dm, int segundosConexion)
    : FDm(dm), FSegundosConexion(segundosConexion), FTurnos(kLimites) {}

TPedidosEnERP::~TPedidosEnERP() = default;

std::optional<bool> TPedidosEnERP::Existe(const std::string& id, const std::string& direccion,
                                          std::chrono::milliseconds espera) {
    const TPlazasPorDireccion::TPlaza turno = FTurnos.Tomar(direccion, espera);
    if (!turno) return std::nullopt;
    std::optional<bool> respuesta;
    try {
        respuesta = Preguntar(id);
    } catch (const std::exception&) {
        // A database down or lost: the call's own session says so.
        FConexion.reset();
        return std::nullopt;
    }
    // Nothing held on the ERP between calls; a question that follows at
    // once finds the attachment made.
    if (FTurnos.Esperando() == 0) Soltar();
    return respuesta;
}

bool TPedidosEnERP::Preguntar(const std::string& id) {
    if (!FConexion) {
        auto c = std::make_unique<TConexion>();
        c->bd.SetConnectTimeout(FSegundosConexion);
        FDm.PrepararConexion(c->bd, FDm.ServidorEmpresa() + ":" + FDm.Ini()->ReadString("PrestaShop", "BD Quilto ERP", ""));
        c->bd.Open();
        FConexion = std::move(c);
    }
    const bool existe = FDm.ExistePedido(FConexion->query, id);
    FConexion->query.Close();
    if (FConexion->tr.InTransaction()) FConexion->tr.Commit();
    return existe;
}

void TPedidosEnERP::Soltar() {
    if (!FConexion) return;
    try {
        FConexion->query.Close();
        if (FConexion->tr.InTransaction()) FConexion->tr.Rollback();
        FConexion->bd.Close();
    } catch (const std::exception&) {
    }
    FConexion.reset();
}
