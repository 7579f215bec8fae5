/*
 * Reads and rewrites the order states and export warehouses kept as rows of PS_CONFIG. The reads
 * and Guardar run inside EnTransaccion, so no transaction stays open between calls. ValoresLista
 * and ValoresMarcados touch no database: they merge the values read earlier with the window's
 * choices into a list that Guardar can store.
 */
#include "desktop/config/ConfigPS.h"

#include "platform/db/Query.h"

namespace {

const std::vector<std::string> kParametros{"read_committed", "rec_version", "nowait"};

// Runs `trabajo` in a transaction of its own: committed when it returns,
// rolled back when it raises.
template <typename F>
auto EnTransaccion(db::Database& bd, F&& trabajo) {
    db::Transaction tr(bd, kParametros);
    try {
        // A void job has no result to hold, so the cases split at compile time. A result reaches
        // the caller only after the commit has succeeded.
        if constexpr (std::is_void_v<decltype(trabajo(tr))>) {
            trabajo(tr);
            tr.Commit();
        } else {
            auto r = trabajo(tr);
            tr.Commit();
            return r;
        }
    } catch (...) {
        // An error from the rollback is swallowed so that the caller receives the one that caused
        // it.
        try {
            if (tr.InTransaction()) tr.Rollback();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace

TVersionEsquema::TLectura TConfigPS::LeerVersion() {
    return EnTransaccion(FBD, [&](db::Transaction& tr) { return TVersionEsquema::Leer(FBD, tr); });
}

std::vector<std::string> TConfigPS::Valores(const char* opcion) {
    return EnTransaccion(FBD, [&](db::Transaction& tr) {
        db::Query q(FBD, tr);
        q.SQL().Add("SELECT * FROM PS_CONFIG WHERE OPTION_NAME = :OPCION");
        q.ParamByName("OPCION").SetString(opcion);
        q.Open();
        std::vector<std::string> v;
        for (q.First(); !q.Eof(); q.Next()) v.push_back(q.FieldByName("OPTION_VALUE").AsString());
        return v;
    });
}

std::vector<std::string> TConfigPS::LeerEstados() { return Valores("ESTADOSPEDIDOS"); }

TConfigPS::TEstado TConfigPS::Separar(const std::string& valor) {
    const auto p = valor.find('*');
    // Only the first "*" separates: "5*En*curso" gives the id "5" and the description "En*curso".
    if (p == std::string::npos) return {valor, ""};
    return {valor.substr(0, p), valor.substr(p + 1)};
}

std::vector<std::string> TConfigPS::LeerAlmacenes() { return Valores("ALMACEN_EXP"); }

std::string TConfigPS::ValorEstado(const std::string& id, const std::string& descripcion) {
    const std::string v = id + "*" + descripcion;
    size_t caracteres = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character; any other starts one. The cut
        // falls where the 51st character starts, so fifty two-byte letters keep all 100 bytes and
        // none is split.
        if ((static_cast<unsigned char>(v[i]) & 0xC0) != 0x80) {
            if (caracteres == 50) return v.substr(0, i);
            ++caracteres;
        }
    }
    return v;
}

std::vector<std::string> TConfigPS::ValoresLista(const std::vector<std::string>& guardados,
                                                 const std::vector<TEstado>& lista) {
    // Each stored value serves one entry only, so two equal entries use up two stored rows. Stored
    // values that match no entry drop out, and the result follows the order of the list.
    std::vector<bool> usado(guardados.size(), false);
    std::vector<std::string> r;
    for (const TEstado& e : lista) {
        std::string valor = ValorEstado(e.first, e.second);
        for (size_t i = 0; i < guardados.size(); ++i)
            if (!usado[i] && Separar(guardados[i]) == e) {
                usado[i] = true;
                valor = guardados[i];
                break;
            }
        r.push_back(valor);
    }
    return r;
}

std::vector<std::string> TConfigPS::ValoresMarcados(const std::vector<std::string>& guardados,
                                                    const std::vector<std::string>& claves,
                                                    const std::vector<bool>& marcados) {
    // A key beyond the end of the ticks counts as unticked.
    auto marcado = [&](size_t i) { return i < marcados.size() && marcados[i]; };
    std::vector<bool> guardado(claves.size(), false);
    std::vector<std::string> r;
    for (const auto& v : guardados) {
        const std::string id = Separar(v).first;
        size_t i = 0;
        while (i < claves.size() && claves[i] != id) ++i;
        // With a*A, b*B and x*X stored, keys a, b, c and ticks on a and c, b*B is dropped, x*X
        // stays because no key names it, and c*c is added at the end.
        if (i < claves.size()) {
            if (!marcado(i)) continue;
            guardado[i] = true;
        }
        r.push_back(v);
    }
    for (size_t i = 0; i < claves.size(); ++i)
        if (marcado(i) && !guardado[i]) r.push_back(ValorEstado(claves[i], claves[i]));
    return r;
}

void TConfigPS::Guardar(const std::optional<std::vector<std::string>>& estados,
                        const std::optional<std::vector<std::string>>& almacenes) {
    EnTransaccion(FBD, [&](db::Transaction& tr) {
        auto ejecutar = [&](const std::string& sql, const char* opcion, const std::string* valor) {
            db::Query q(FBD, tr);
            q.SQL().Add(sql);
            q.ParamByName("OPCION").SetString(opcion);
            if (valor) q.ParamByName("VALOR").SetString(*valor);
            q.ExecSQL();
        };
        // The old rows go before the new ones are inserted, or they would be deleted too. An empty
        // list that is given clears its option; one not given leaves its rows alone.
        if (estados) ejecutar("DELETE FROM PS_CONFIG WHERE OPTION_NAME = :OPCION", "ESTADOSPEDIDOS", nullptr);
        if (almacenes) ejecutar("DELETE FROM PS_CONFIG WHERE OPTION_NAME = :OPCION", "ALMACEN_EXP", nullptr);
        const std::string insertar = "INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES (:OPCION, :VALOR)";
        if (estados)
            for (const auto& e : *estados) ejecutar(insertar, "ESTADOSPEDIDOS", &e);
        if (almacenes)
            for (const auto& a : *almacenes) ejecutar(insertar, "ALMACEN_EXP", &a);
    });
}
