/*
 * Runs a migration script one statement at a time and keeps its progress as a count in a table
 * row, written by the transaction that commits the work. Preparar has to come first, because
 * Avance and Ejecutar use that table; the Hechas that Avance returns is the index at which
 * Ejecutar starts, and Terminar comes last. The counts are positions in what db::SplitScript
 * returns, COMMIT and ROLLBACK included, so a change in how scripts are split would shift the
 * records already stored.
 */
#include "schema/EjecutorScripts.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "platform/db/Query.h"
#include "platform/db/Script.h"

namespace {

// The statement's first word, in upper case.
std::string PrimeraPalabra(const std::string& sql) {
    std::string w;
    size_t i = sql.find_first_not_of(" \t\r\n");
    while (i != std::string::npos && i < sql.size() &&
           (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
        w += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    return w;
}

// Data-definition statements are committed as soon as they have run, so
// that the statements after them can use what they made.
bool DefineDatos(const std::string& palabra) {
    for (const char* ddl : {"CREATE", "ALTER", "DROP", "RECREATE", "DECLARE", "COMMENT", "GRANT", "REVOKE"})
        if (palabra == ddl) return true;
    return false;
}

}  // namespace

TEjecutorScripts::TEjecutorScripts(db::Database& bd, db::Transaction& tr, TTrasSentencia trasSentencia)
    : FBD(bd), FTr(tr), FTrasSentencia(std::move(trasSentencia)) {}

std::string TEjecutorScripts::Huella(const std::string& texto) {
    // Unsigned overflow wraps modulo 2^64, which the hash relies on. A change here makes the
    // records already stored count as another text.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : texto) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen digits and the terminator; the zero padding fills the CHAR(16) column, so no
    // trailing blanks upset the comparison in Avance.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

bool TEjecutorScripts::ExisteTabla() {
    db::Query q(FBD, FTr);
    q.SQL().Add("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :TABLA");
    // Firebird keeps unquoted names in upper case, so TablaAvance has to be written that way to be
    // found.
    q.ParamByName("TABLA").SetString(TablaAvance);
    q.Open();
    return !q.IsEmpty();
}

void TEjecutorScripts::Preparar() {
    if (ExisteTabla()) return;
    db::Statement st(FBD, FTr);
    st.SQL().Add(std::string("CREATE TABLE ") + TablaAvance +
                 " (SCRIPT VARCHAR(31) NOT NULL PRIMARY KEY, HUELLA CHAR(16) NOT NULL, SENTENCIAS INTEGER NOT NULL)");
    st.ExecQuery();
    st.Unprepare();
    FTr.Commit();
}

void TEjecutorScripts::Terminar() {
    if (!ExisteTabla()) return;
    // Ends the caller's transaction, with whatever it has pending, before another one drops the
    // table it has just looked up.
    FTr.Commit();
    db::Transaction tr(FBD, {"wait", "lock_timeout=30"});
    db::Statement st(FBD, tr);
    st.SQL().Add(std::string("DROP TABLE ") + TablaAvance);
    st.ExecQuery();
    st.Unprepare();
    tr.Commit();
}

TEjecutorScripts::TAvance TEjecutorScripts::Avance(const TScriptBD& script) {
    db::Query q(FBD, FTr);
    q.SQL().Add(std::string("SELECT HUELLA, SENTENCIAS FROM ") + TablaAvance + " WHERE SCRIPT = :SCRIPT");
    q.ParamByName("SCRIPT").SetString(script.Nombre);
    q.Open();
    TAvance a;
    // No row: the script has committed nothing yet, or it has finished and Registrar deleted its
    // row.
    if (q.IsEmpty()) return a;
    const int hechas = q.FieldByName("SENTENCIAS").AsInteger();
    const int total = static_cast<int>(db::SplitScript(script.Script).size());
    // With 5 statements, counts 0 to 5 pass; -1 or 6 sets OtroTexto and leaves Hechas at 0.
    if (q.FieldByName("HUELLA").AsString() != Huella(script.Script) || hechas < 0 || hechas > total) {
        a.OtroTexto = true;
        return a;
    }
    a.Hechas = hechas;
    return a;
}

// The record goes into the transaction that commits the statements it
// counts; a complete script leaves no record.
void TEjecutorScripts::Registrar(const std::string& script, const std::string& huella, int hechas, bool completo) {
    db::Statement st(FBD, FTr);
    if (completo) {
        st.SQL().Add(std::string("DELETE FROM ") + TablaAvance + " WHERE SCRIPT = :SCRIPT");
    } else {
        st.SQL().Add(std::string("UPDATE OR INSERT INTO ") + TablaAvance +
                     " (SCRIPT, HUELLA, SENTENCIAS) VALUES (:SCRIPT, :HUELLA, :SENTENCIAS) MATCHING (SCRIPT)");
        st.ParamByName("HUELLA").SetString(huella);
        st.ParamByName("SENTENCIAS").SetInteger(hechas);
    }
    st.ParamByName("SCRIPT").SetString(script);
    st.ExecQuery();
    st.Unprepare();
}

void TEjecutorScripts::Ejecutar(const TScriptBD& script, int hechas) {
    const std::vector<db::ScriptStatement> sentencias = db::SplitScript(script.Script);
    const int total = static_cast<int>(sentencias.size());
    const std::string huella = Huella(script.Script);
    int confirmadas = hechas;

    // Commits what ran since the last commit together with its record. An
    // error of the commit itself (a foreign key that existing rows break is
    // checked there) belongs to the statement that led to it.
    auto confirmar = [&](int n, const db::ScriptStatement& causa) {
        try {
            Registrar(script.Nombre, huella, n, n == total);
            FTr.Commit();
        } catch (const db::Error& e) {
            throw db::ScriptError(e.Message(), e.Code(), causa.sql, causa.line);
        }
        confirmadas = n;
    };

    for (int i = hechas; i < total; ++i) {
        const db::ScriptStatement& s = sentencias[static_cast<size_t>(i)];
        const std::string palabra = PrimeraPalabra(s.sql);
        // COMMIT is not sent as SQL: confirmar commits, so that the record goes along. i + 1
        // counts the COMMIT itself, and a later run starts after it.
        if (palabra == "COMMIT") {
            if (FTrasSentencia) FTrasSentencia(script.Nombre, i + 1);
            confirmar(i + 1, s);
            continue;
        }
        // confirmadas stays put: with the last commit at 2 and a ROLLBACK as statement 4, a run
        // that stops here resumes at statement 3.
        if (palabra == "ROLLBACK") {
            // back to the last commit, whose record still holds
            FTr.Rollback();
            if (FTrasSentencia) FTrasSentencia(script.Nombre, i + 1);
            continue;
        }
        try {
            db::Statement st(FBD, FTr);
            // Colons in trigger and procedure bodies mark variables, not parameters to bind.
            st.SetParamCheck(false);
            st.SQL().SetText(s.sql);
            st.ExecQuery();
            st.Unprepare();
        } catch (const db::Error& e) {
            throw db::ScriptError(e.Message(), e.Code(), s.sql, s.line);
        }
        if (FTrasSentencia) FTrasSentencia(script.Nombre, i + 1);
        if (DefineDatos(palabra)) confirmar(i + 1, s);
    }
    // Of 6 statements with the last commit at 5, a closing INSERT is committed here and the row
    // deleted; a script that ends in COMMIT or a data definition skips this.
    if (confirmadas != total) {
        // the statements after the script's last commit, if any
        confirmar(total, total > 0 ? sentencias.back() : db::ScriptStatement{});
    }
}
