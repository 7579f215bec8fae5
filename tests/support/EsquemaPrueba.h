#pragma once
// Helpers of the connector schema tests: the ERP tables that the connector's
// foreign keys need, the schema applied script by script, a database copy
// that already holds the whole schema, and a listener for the schema's
// database events.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/db/Events.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "schema/FScriptsDB.h"
#include "tests/support/ErpDatabase.h"

namespace esquemaprueba {

inline bool ExisteTabla(db::Database& d, db::Transaction& tr, const std::string& tabla) {
    db::Query q(d, tr);
    q.SQL().Add("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T");
    q.ParamByName("T").SetString(tabla);
    q.Open();
    return !q.IsEmpty();
}

inline void Ejecutar(db::Database& d, db::Transaction& tr, const std::string& script) {
    db::ExecuteScript(d, tr, script);
    tr.Commit();
}

// Stand-ins, with their keys only, for the ERP tables that the connector's
// foreign keys reference and that no fixture file creates (yet).
inline void AsegurarTablasERP(db::Database& d, db::Transaction& tr) {
    const std::pair<const char*, const char*> tablas[] = {
        {"IVA", "CREATE TABLE IVA (IVA_ INTEGER NOT NULL PRIMARY KEY, IVA DOUBLE PRECISION, REC DOUBLE PRECISION)"},
        {"SALIDAALMACEN",
         "CREATE TABLE SALIDAALMACEN (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, NUMEROSALIDA_ INTEGER NOT NULL, "
         "PRIMARY KEY (TIPO_, SERIE_, NUMEROSALIDA_))"},
        {"PROPIEDAD", "CREATE TABLE PROPIEDAD (PROPIEDAD_ VARCHAR(8) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(50))"},
        {"VALOR_PROP",
         "CREATE TABLE VALOR_PROP (PROPIEDAD_ VARCHAR(8) NOT NULL, VALOR VARCHAR(50) NOT NULL, "
         "DESCRIPCION VARCHAR(100), PRIMARY KEY (PROPIEDAD_, VALOR))"},
        {"APP_VERSION",
         "CREATE TABLE APP_VERSION (V_MAYOR SMALLINT, V_MENOR SMALLINT, V_RELEASE SMALLINT, V_COMPILACION SMALLINT)"},
    };
    for (const auto& [tabla, ddl] : tablas)
        if (!ExisteTabla(d, tr, tabla)) Ejecutar(d, tr, std::string(ddl) + ";");
}

// Runs the connector's scripts from the one after `desde` up to `hasta`
// (both names; empty means from the first, or to the last).
inline void AplicarScripts(db::Database& d, db::Transaction& tr, const std::string& desde, const std::string& hasta) {
    TFScriptsDB scripts;
    bool dentro = desde.empty();
    for (const auto& s : scripts.Componentes()) {
        if (dentro) {
            Ejecutar(d, tr, s.Script);
            if (s.Nombre == hasta) return;
        } else if (s.Nombre == desde) {
            dentro = true;
        }
    }
}

// The ERP database with the connector schema up to the named script.
inline void AplicarEsquema(testsupport::TestDatabase& t, const std::string& hasta = "") {
    AsegurarTablasERP(t.Db(), t.Tr());
    if (!ExisteTabla(t.Db(), t.Tr(), "PS_APP_VERSION")) Ejecutar(t.Db(), t.Tr(), FScriptsDB::APP_VERSION_SCRIPT);
    AplicarScripts(t.Db(), t.Tr(), "", hasta);
}

// A copy of the ERP database that holds the whole connector schema; the
// schema is built once per test program.
class BaseConEsquema {
public:
    BaseConEsquema() {
        path_ = testsupport::NewTempPath(".fdb");
        std::filesystem::copy_file(Plantilla(), path_);
        db_ = std::make_unique<db::Database>();
        db_->SetDatabaseName(path_);
        db_->Open();
        tr_ = std::make_unique<db::Transaction>(*db_, std::vector<std::string>{"read_committed", "rec_version", "nowait"});
    }
    ~BaseConEsquema() {
        tr_.reset();
        try {
            db_->Close();
        } catch (...) {
        }
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    db::Database& Db() { return *db_; }
    db::Transaction& Tr() { return *tr_; }
    const std::string& Path() const { return path_; }
    void Exec(const std::string& script) { Ejecutar(*db_, *tr_, script); }

private:
    static const std::string& Plantilla() {
        static const std::string ruta = [] {
            testsupport::TestDatabase t;
            AplicarEsquema(t);
            t.Db().Close();
            std::string destino = testsupport::ProcessTempDir() + "/esquema-conector.fdb";
            std::filesystem::copy_file(t.Path(), destino);
            return destino;
        }();
        return ruta;
    }
    std::string path_;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Transaction> tr_;
};

// The rows of a query, each as its fields joined by "|", trailing blanks of
// CHAR columns cut, NULL written as "~".
inline std::vector<std::string> Filas(db::Database& d, db::Transaction& tr, const std::string& sql) {
    db::Query q(d, tr);
    q.SQL().SetText(sql);
    q.Open();
    std::vector<std::string> out;
    for (; !q.Eof(); q.Next()) {
        std::string fila;
        for (int i = 0; i < q.FieldCount(); ++i) {
            std::string v = q.Fields(i).IsNull() ? "~" : q.Fields(i).AsString();
            while (!v.empty() && v.back() == ' ') v.pop_back();
            fila += (i ? "|" : "") + v;
        }
        out.push_back(fila);
    }
    return out;
}

// Counts the posts of the schema's events as they arrive. Sync() posts a
// marker event and waits for it: every post committed before it has then
// been delivered.
class Escucha {
public:
    explicit Escucha(db::Database& d) : db_(d), ev_(d) {
        ev_.SetEvents({"REFRESH_ART_PS", "REFRESH_COMB_PS", "FIN_PRUEBA"});
        ev_.SetCallback([this](const std::string& nombre, int n) {
            std::lock_guard<std::mutex> lock(m_);
            cuentas_[nombre] += n;
            cv_.notify_all();
        });
        ev_.Register();
    }
    ~Escucha() { ev_.Unregister(); }
    bool Sync() {
        int antes;
        {
            std::lock_guard<std::mutex> lock(m_);
            antes = cuentas_["FIN_PRUEBA"];
        }
        {
            db::Transaction tr(db_);
            db::Statement st(db_, tr);
            st.SQL().Add("EXECUTE BLOCK AS BEGIN POST_EVENT 'FIN_PRUEBA'; END");
            st.ExecQuery();
            st.Unprepare();
            tr.Commit();
        }
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return cuentas_["FIN_PRUEBA"] > antes; });
    }
    int Cuenta(const std::string& nombre) {
        std::lock_guard<std::mutex> lock(m_);
        return cuentas_[nombre];
    }

private:
    db::Database& db_;
    db::Events ev_;
    std::mutex m_;
    std::condition_variable cv_;
    std::map<std::string, int> cuentas_;
};

}  // namespace esquemaprueba
