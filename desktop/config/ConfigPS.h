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
    // The stored state values as they stand, in the order the database
    // returns them.
    std::vector<std::string> LeerEstados();
    std::vector<std::string> LeerAlmacenes();
    // A state value split at its first "*" (without one: the id whole, no
    // description).
    static TEstado Separar(const std::string& valor);

    // Replaces the state rows by `estados` (values made by ValorEstado)
    // and the warehouse rows by `almacenes`, each only when given, all in
    // one transaction: on any error nothing has changed and the error
    // reaches the caller.
    void Guardar(const std::optional<std::vector<std::string>>& estados,
                 const std::optional<std::vector<std::string>>& almacenes);

    // "id*description" cut to 50 characters (UTF-8 characters, not bytes).
    static std::string ValorEstado(const std::string& id, const std::string& descripcion);

    // The values that store the PrestaShop list `lista` when the stored
    // values were `guardados`: an entry that was stored keeps its stored
    // value as it stood (a value without "*" stays without one), a new one
    // is made by ValorEstado.
    static std::vector<std::string> ValoresLista(const std::vector<std::string>& guardados,
                                                 const std::vector<TEstado>& lista);
    // The values that store the ticks `marcados` of the status keys `claves`:
    // the stored values in their order, less those of a key now unticked (a
    // state none of the keys names stays, with its stored name), then a
    // "key*key" for each key ticked that no stored value names.
    static std::vector<std::string> ValoresMarcados(const std::vector<std::string>& guardados,
                                                    const std::vector<std::string>& claves,
                                                    const std::vector<bool>& marcados);

private:
    std::vector<std::string> Valores(const char* opcion);
    db::Database& FBD;
};
