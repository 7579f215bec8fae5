#pragma once
// Runs the connector's migration scripts so that a script that stopped
// halfway (a statement that failed, the process killed, a full disk) can be
// run again and completes: whatever a script commits is recorded, in the
// same transaction, as the number of its statements done, and the next run
// of the same script goes on after them instead of stumbling over the
// objects it already made ("already exists").
//
// A script commits where it says "COMMIT" and after each data-definition
// statement, as db::ExecuteScript does; each of those commits carries the
// record of the advance, so the record never runs ahead of or behind what
// the database holds. The record lives in its own table while an update is
// under way and is dropped when the update has run every script.
#include <functional>
#include <string>

#include "platform/db/Database.h"
#include "schema/FScriptsDB.h"

class TEjecutorScripts {
public:
    // The table of the advance: one row per script that has committed part
    // of its statements, the text's fingerprint and the statements done.
    static constexpr const char* TablaAvance = "PS_APP_VERSION_AVANCE";

    // Called after each statement of a script has run and before anything
    // of it is committed, with the script's name and the statement's number
    // (from 1). Tests use it to stop an update at a chosen point.
    using TTrasSentencia = std::function<void(const std::string& script, int sentencia)>;

    struct TAvance {
        int Hechas = 0;          // statements already committed by an earlier run
        bool OtroTexto = false;  // the record was made by another text of the script
    };

    TEjecutorScripts(db::Database& bd, db::Transaction& tr, TTrasSentencia trasSentencia = {});

    // Creates the table of the advance when it is missing.
    void Preparar();
    // What an earlier run of this script left committed. A record made by
    // another text of the script (a build that changed it) counts for
    // nothing: its numbers do not fit this text.
    TAvance Avance(const TScriptBD& script);
    // Runs the script's statements after the first `hechas`. A failure is
    // thrown as db::ScriptError naming the statement; what it had not
    // committed is left for the caller to roll back.
    void Ejecutar(const TScriptBD& script, int hechas);
    // Drops the table of the advance (every script has run).
    void Terminar();

    // The fingerprint of a script's text (64-bit FNV-1a, 16 hex digits).
    static std::string Huella(const std::string& texto);

private:
    bool ExisteTabla();
    void Registrar(const std::string& script, const std::string& huella, int hechas, bool completo);

    db::Database& FBD;
    db::Transaction& FTr;
    TTrasSentencia FTrasSentencia;
};
