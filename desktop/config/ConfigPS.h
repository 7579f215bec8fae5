#pragma once
// The rows of PS_CONFIG that the settings window edits: the accepted order
// states ("ESTADOSPEDIDOS", the state's id, "*" and its name, at most 50
// characters) and the export warehouses ("ALMACEN_EXP", a warehouse code).
// Every operation runs in a transaction of its own on the window's
// connection and commits it (or rolls it back) before it returns, so that
// nothing the window does waits for the window to close.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Database.h"
#include "schema/VersionEsquema.h"

// An accepted order state: its id and description.
using ConfigPSEstado = std::pair<std::string, std::string>;

class TConfigPS {
public:
    using TEstado = ConfigPSEstado;

    explicit TConfigPS(db::Database& bd) : FBD(bd) {}

    TVersionEsquema::TLectura LeerVersion();
    // The stored states, in the order the database returns them; the value
    // split at its first "*" (without one: the id whole, no description).
    std::vector<TEstado> LeerEstados();
    std::vector<std::string> LeerAlmacenes();

    // Replaces the state rows by `estados` (values made by ValorEstado)
    // and the warehouse rows by `almacenes`, each only when given, all in
    // one transaction: on any error nothing has changed and the error
    // reaches the caller.
    void Guardar(const std::optional<std::vector<std::string>>& estados,
                 const std::optional<std::vector<std::string>>& almacenes);

    // "id*description" cut to 50 characters (UTF-8 characters, not bytes).
    static std::string ValorEstado(const std::string& id, const std::string& descripcion);

private:
    std::vector<std::string> Valores(const char* opcion);
    db::Database& FBD;
};
