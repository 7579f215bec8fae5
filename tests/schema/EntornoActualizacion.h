/*
 * Builds the callbacks that an update needs and keeps what they receive, so that a test can
 * compare it afterwards. A test creates an Entorno on its database, passes the result of Crear to
 * the updater, runs it, and then reads the records or the queries over them. The records pile up
 * across runs until the test clears them.
 */
#pragma once
// The data module's side of a schema update on a test database, for the
// update's tests: the log is captured, the clock is fixed, the desktop
// program and the pause are played by the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/ActualizacionBD.h"
#include "tests/support/EsquemaPrueba.h"

namespace entornoprueba {

struct Registro {
    int nivel;
    bool alUsuario;
    std::string mensaje;
};

class Entorno {
public:
    using Lineas = std::vector<std::string>;

    explicit Entorno(testsupport::TestDatabase& t) : t_(t) { esquemaprueba::AsegurarTablasERP(t.Db(), t.Tr()); }

    // The callbacks capture this object, so it has to stay in place for as long as an updater made
    // from the result is used. Changes to the clock or to the desktop flag reach updaters already
    // created, because both are read at each call.
    TEntornoActualizacion Crear() {
        TEntornoActualizacion e;
        e.AlmacenDB = &t_.Db();
        e.TranSIS = &t_.Tr();
        e.EscribirLog = [this](uint8_t nivel, bool alUsuario, const std::string& usuario, const std::string& bbdd,
                               const std::string& mensaje) {
            EXPECT_EQ(usuario, "Sistema");
            EXPECT_EQ(bbdd, "-");
            registros.push_back({nivel, alUsuario, mensaje});
        };
        e.Ahora = [this] { return ahora; };
        e.ProgramaEnEjecucion = [this](const std::string& programa) {
            preguntado = programa;
            return escritorio;
        };
        e.Pausa = [this](int ms) { pausas.push_back(ms); };
        // Level -1 sets this marker apart from log lines while keeping its place in their order.
        e.MarcarTodasImagenesSincronizadas = [this] { registros.push_back({-1, false, "<marcar imágenes>"}); };
        return e;
    }
    Lineas Mensajes() const {
        Lineas m;
        for (const auto& r : registros) m.push_back(r.mensaje);
        return m;
    }
    bool Registrado(const std::string& mensaje) const {
        for (const auto& r : registros)
            if (r.mensaje == mensaje) return true;
        return false;
    }
    Lineas ScriptsEjecutados() const {
        Lineas m;
        const std::string prefijo = "Ejecutando script ";
        for (const auto& r : registros)
            if (r.mensaje.rfind(prefijo, 0) == 0) m.push_back(r.mensaje.substr(prefijo.size()));
        return m;
    }
    std::vector<Registro> registros;
    rtl::TDateTime ahora = rtl::EncodeDateTime(2024, 2, 15, 10, 30, 0);
    bool escritorio = false;
    std::string preguntado;
    std::vector<int> pausas;

private:
    testsupport::TestDatabase& t_;
};

// The row of PS_APP_VERSION written with dots.
inline std::string Version(db::Database& d, db::Transaction& tr) {
    auto f = esquemaprueba::Filas(d, tr,
                                  "SELECT V_MAYOR || '.' || V_MENOR || '.' || V_RELEASE || '.' || V_COMPILACION "
                                  "FROM PS_APP_VERSION");
    // An empty table and a table with several rows get texts of their own, so a comparison with a
    // version fails readably.
    return f.empty() ? "(none)" : f.size() == 1 ? f[0] : "(several rows)";
}
inline std::string Version(testsupport::TestDatabase& t) { return Version(t.Db(), t.Tr()); }

}  // namespace entornoprueba
