/*
 * Answers whether an order is in the ERP, first from a set of known ids and then, holding the
 * single turn, from the database. A question on the database also loads the newest ids into the
 * set, which spares later calls their own. The turn guards the connection and FMayorLeido;
 * FMemoria guards the set and is not held while the database is read.
 */
#include "service/PedidosEnERP.h"

#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "service/PlazoBaseDatos.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// The ids of the calls: 1 to 18 digits checked by the caller; anything else
// is no id this memory holds.
std::optional<long long> Numero(const std::string& id) {
    // Eighteen digits fit in a long long, so the sum below cannot overflow.
    if (id.empty() || id.size() > 18) return std::nullopt;
    long long n = 0;
    for (char c : id) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

// The order of the members matters: the transaction and the query are built on the database and
// must be destroyed before it.
struct TPedidosEnERP::TConexion {
    db::Database bd;
    db::Transaction tr{bd, {"read_committed", "rec_version", "nowait", "read"}};
    db::Query query{bd, tr};
};

TPedidosEnERP::TPedidosEnERP(TPrestaShopServerData& dm, int segundosConexion)
    : FDm(dm), FSegundosConexion(segundosConexion), FTurnos(kLimites) {}

// Defined here, where TConexion is complete, as the unique_ptr needs to delete it.
TPedidosEnERP::~TPedidosEnERP() = default;

std::optional<bool> TPedidosEnERP::Existe(const std::string& id, const std::string& direccion,
                                          std::chrono::milliseconds espera, const TPlazoBaseDatos* plazo) {
    if (Conocido(id)) return true;
    const TPlazoBaseDatos propio(FSegundosConexion);
    const TPlazoBaseDatos& p = plazo ? *plazo : propio;
    const TPlazasPorDireccion::TPlaza turno = FTurnos.Tomar(direccion, p.Hasta(espera));
    // Another call may have recorded the order during the wait, so the memory is asked once more,
    // here and again before the database.
    if (!turno) return Conocido(id) ? std::optional<bool>(true) : std::nullopt;
    std::optional<bool> respuesta;
    try {
        respuesta = Conocido(id) || Preguntar(id, p);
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

void TPedidosEnERP::Recordar(const std::string& id) {
    const auto n = Numero(id);
    if (!n) return;
    std::lock_guard<std::mutex> lock(FMemoria);
    Anotar(*n);
}

bool TPedidosEnERP::Conocido(const std::string& id) const {
    const auto n = Numero(id);
    if (!n) return false;
    std::lock_guard<std::mutex> lock(FMemoria);
    return FConocidos.count(*n) > 0;
}

void TPedidosEnERP::Anotar(long long id) {
    FConocidos.insert(id);
    // The set is ordered, so its first element is the lowest id. An id below all those held in a
    // full set is itself the one dropped.
    if (FConocidos.size() > kMaxConocidos) FConocidos.erase(FConocidos.begin());
}

bool TPedidosEnERP::Preguntar(const std::string& id, const TPlazoBaseDatos& plazo) {
    if (!FConexion) {
        auto c = std::make_unique<TConexion>();
        FDm.PrepararConexion(c->bd, FDm.ServidorEmpresa() + ":" + FDm.Ini()->ReadString("PrestaShop", "BD Quilto ERP", ""));
        plazo.Abrir(c->bd);
        // Kept only once open: a failed attach leaves FConexion empty, and the next question
        // starts afresh.
        FConexion = std::move(c);
    }
    LeerNuevos();
    const bool existe = FDm.ExistePedido(FConexion->query, id);
    FConexion->query.Close();
    if (FConexion->tr.InTransaction()) FConexion->tr.Commit();
    if (existe) Recordar(id);
    return existe;
}

void TPedidosEnERP::LeerNuevos() {
    db::Query& q = FConexion->query;
    q.Close();
    q.SQL().Clear();
    // Descending order makes FIRST keep the newest: with ids 1 to 10000 and nothing read yet, it
    // returns 10000 down to 5905. Older ids are left to ExistePedido.
    q.SQL().Add("SELECT FIRST " + std::to_string(kPorLectura) +
                " ID_ORDER FROM PS_PEDIDO WHERE ID_ORDER > :MAYOR ORDER BY ID_ORDER DESC");
    q.ParamByName("MAYOR").SetInteger(FMayorLeido);
    q.Open();
    // Read whole before the memory is taken: the calls that ask it do not
    // wait for the database.
    std::vector<long long> nuevos;
    for (q.First(); !q.Eof(); q.Next()) nuevos.push_back(q.Fields(0).AsLargeInt());
    q.Close();
    std::lock_guard<std::mutex> lock(FMemoria);
    for (const long long n : nuevos) {
        if (n > FMayorLeido) FMayorLeido = n;
        Anotar(n);
    }
}

void TPedidosEnERP::Soltar() {
    if (!FConexion) return;
    // The answer is already obtained, so an error while closing must not replace it; the
    // connection is dropped in either case.
    try {
        FConexion->query.Close();
        if (FConexion->tr.InTransaction()) FConexion->tr.Rollback();
        FConexion->bd.Close();
    } catch (const std::exception&) {
    }
    FConexion.reset();
}
