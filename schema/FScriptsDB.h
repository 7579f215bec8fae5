#pragma once
// The connector's schema inside the ERP database, as the migration scripts
// that build and evolve it. Each script is named after the version it
// records in PS_APP_VERSION: "V_" + major + "_" + two-digit minor + "_" +
// two-digit release + "_" + three-digit build ("v_2_02_00_000" is written
// with a lower-case "v"). Statements end with ";", trigger and procedure
// bodies are enclosed by a SET TERM change, and "COMMIT" commits the work so
// far.
#include <string>
#include <vector>

struct TScriptBD {
    std::string Nombre;
    std::string Script;
};

class TFScriptsDB {
public:
    // The migrations of the connector schema, oldest first.
    TFScriptsDB();
    // Another set of components (tests).
    explicit TFScriptsDB(std::vector<TScriptBD> componentes) : componentes_(std::move(componentes)) {}

    const std::vector<TScriptBD>& Componentes() const { return componentes_; }

private:
    std::vector<TScriptBD> componentes_;
};

namespace FScriptsDB {
// The newest script's version: the schema version that this build requires.
inline constexpr const char* VersionEsquema = "2.4.2.0";
// Creates the empty version table (the data module runs it when the table
// is missing).
extern const char* const APP_VERSION_SCRIPT;
}  // namespace FScriptsDB
