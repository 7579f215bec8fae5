#include "service/PlazoBaseDatos.h"

#include <algorithm>
#include <utility>

#include "platform/db/Error.h"

TPlazoBaseDatos::TPlazoBaseDatos(int segundos, TAlConectar alConectar)
    : FFin(TReloj::now() + std::chrono::seconds(segundos)), FAlConectar(std::move(alConectar)) {}

std::chrono::milliseconds TPlazoBaseDatos::Resta() const {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(FFin - TReloj::now()));
}

std::chrono::milliseconds TPlazoBaseDatos::Hasta(std::chrono::milliseconds espera) const {
    return std::min(espera, Resta());
}

void TPlazoBaseDatos::Abrir(db::Database& bd) const {
    // The engine's connect time counts in whole seconds (0 would mean no
    // limit): the nearest, so that the first attach of a call gets its
    // seconds whole and none ends more than half a second past the deadline.
    const auto segundos = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(Resta() + std::chrono::milliseconds(500)).count());
    if (segundos < 1) throw db::Error(kAgotado);
    if (FAlConectar) FAlConectar(segundos);
    bd.SetConnectTimeout(segundos);
    bd.Open();
}
