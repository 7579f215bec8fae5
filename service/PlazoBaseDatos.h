#pragma once
// The time one order call gives the ERP's databases in all: its wait for a
// turn at the "already imported?" check and for a place, and the attaches
// of the check and of its session, share one deadline, so that a database
// server that hangs keeps the call waiting once, not once per attach. Each
// attach gives the server what remains, to the nearest second, as its
// connect time; with less than half a second left it is not tried and
// fails at once, as an attach that timed out does.
#include <chrono>
#include <functional>

#include "platform/db/Database.h"

class TPlazoBaseDatos {
public:
    using TReloj = std::chrono::steady_clock;
    // Told the seconds each attach is given, before it starts (tests).
    using TAlConectar = std::function<void(int segundos)>;

    static constexpr const char* kAgotado =
        "El servidor de la base de datos no ha respondido en el tiempo de espera de la llamada";

    // `segundos` from now; `alConectar` may be empty.
    TPlazoBaseDatos(int segundos, TAlConectar alConectar = {});

    // What remains, for a wait (zero once it has passed).
    std::chrono::milliseconds Resta() const;
    // `espera`, or what remains when that is less.
    std::chrono::milliseconds Hasta(std::chrono::milliseconds espera) const;
    // Opens `bd` with the seconds that remain as its connect time; raises
    // db::Error (kAgotado) without trying when they round to none, and
    // whatever the attach raises.
    void Abrir(db::Database& bd) const;

private:
    const TReloj::time_point FFin;
    TAlConectar FAlConectar;
};
