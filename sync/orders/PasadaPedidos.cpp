/*
 * Reads the settings of a pass, walks the listed orders on the transaction TranPed and decides
 * whether "Pedido minimo" moves. Recorrer may run once per page: FMayorId and FTodosImportados
 * gather over all its calls, and ActualizarMinimo, called after the last one, judges by them.
 * Registrado wraps a whole pass from outside the object, to log what ends it.
 */
#include "sync/orders/PasadaPedidos.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "business/core/Ustringsutils.h"
#include "sync/catalogue/RecorridoElementos.h"
#include "shopdata/TextoLog.h"
#include "shopdata/CorreoAviso.h"
#include "shopdata/PrestaShopServerData.h"

TPasadaPedidos::TPasadaPedidos(TPrestaShopServerData& dm) : FDm(dm) {
    auto ini = FDm.Ini();
    FPedidoMinimo = ini->ReadInteger("PrestaShop", "Pedido minimo", 1);
    FConEstado = ini->ReadInteger("PrestaShop", "Pedidos estado", 0) != 0;
    FActualizarMinimo = ini->ReadInteger("PrestaShop", "Actualizar Pedido Min", 1) != 0;
    FSoloErrores = ini->ReadBool("Email avisos", "NotificarSoloErrores", false);
    FDm.AlmacenDB.SetStatementCacheLimit(db::StatementCache::kDefaultLimit);
    FDm.AlmacenDB.SetReferenceReadLimit(db::ReferenceReads::kDefaultLimit);
}

TPasadaPedidos::~TPasadaPedidos() {
    // Both limits go to 0, not to earlier values, so two passes must not overlap on one
    // connection.
    FDm.AlmacenDB.SetReferenceReadLimit(0);
    FDm.AlmacenDB.SetStatementCacheLimit(0);
}

long TPasadaPedidos::MinutosDesde(rtl::TDateTime alta, rtl::TDateTime ahora) {
    const double minutos = (ahora - alta) * 24.0 * 60.0;
    if (minutos <= 0) return 0;
    // A difference of dates can fall just short of a whole minute: 1.99999999 would be floored to
    // 1, with the margin it gives 2, while 1.98 stays 1.
    return static_cast<long>(std::floor(minutos + 1e-7));
}

void TPasadaPedidos::Recorrer(size_t pedidos, const TAdmitir& admitir, const TImportar& importar, int anchoSerie,
                              const std::atomic<bool>& parada) {
    std::vector<std::string> ids(pedidos);
    std::vector<TPedidoImportado> creados(pedidos);
    TRecorridoElementos recorrido(FDm.TranPed, parada);
    recorrido.Recorrer(
        pedidos,
        [&](size_t i) {
            std::string& id = ids[i];
            const TAdmision admision = admitir(i, id);
            long long numero = 0;
            const auto [fin, ec] = std::from_chars(id.data(), id.data() + id.size(), numero);
            // Already imported orders raise the highest id too. The whole text must be a number:
            // "12a" stops at the letter and is left out.
            if (ec == std::errc() && fin == id.data() + id.size() && numero > FMayorId) FMayorId = numero;
            if (admision != TAdmision::Admitido) return false;
            // Cleared before the import, so an order held back or failing keeps the minimum where
            // it is. A successful one does too; a later pass that finds it linked can move the
            // minimum.
            FTodosImportados = false;
            return importar(i, id, creados[i]);
        },
        [&](size_t, const std::string& mensaje) {
            const std::string limpio = TextoLog::Limpio(mensaje);
            FDm.EscribirLog(0, true, kCategoria, "-", limpio);
            CorreoAviso::AgregarLineaCorreoAviso(FDm, limpio);
        },
        [&](size_t i) {
            const std::string linea = "Pedido " + TextoLog::Limpio(ids[i]) + " importado correctamente a Quilto ERP. (" +
                                      Ustringsutils::RellenarCeros(std::to_string(creados[i].serie), anchoSerie) +
                                      "/" + Ustringsutils::RellenarCeros(std::to_string(creados[i].numero), 7) + ")";
            FDm.EscribirLog(3, true, "Sistema", "-", linea);
            if (!FSoloErrores) CorreoAviso::AgregarLineaCorreoAviso(FDm, linea);
        });
}

void TPasadaPedidos::Registrado(TPrestaShopServerData& dm, const std::function<void()>& pasada) {
    try {
        pasada();
    } catch (const std::exception& e) {
        const std::string linea =
            TextoLog::Limpio(std::string("Error al recibir los pedidos pendientes de la tienda: ") + e.what());
        dm.EscribirLog(0, true, kCategoria, "-", linea);
        CorreoAviso::AgregarLineaCorreoAviso(dm, linea);
        throw;
    }
}

void TPasadaPedidos::ActualizarMinimo() {
    // Orders in a state not accepted do not clear FTodosImportados, so with FConEstado on the
    // minimum must stay. Otherwise, with a minimum of 500 and 730 as the highest id, 730 is
    // written.
    if (FConEstado || !FActualizarMinimo || !FTodosImportados || FMayorId <= FPedidoMinimo || FMayorId > INT32_MAX)
        return;
    FDm.Ini()->WriteInteger("PrestaShop", "Pedido minimo", static_cast<int32_t>(FMayorId));
    FDm.EscribirLog(2, true, kCategoria, "-",
                    "Se ha actualizado el ID del pedido mínimo a importar al valor " + std::to_string(FMayorId));
}
