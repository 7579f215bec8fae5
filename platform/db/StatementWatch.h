#pragma once
// A process-wide watcher of the statements the database layer runs, for
// tests that check what the server does with them: while one is installed,
// every statement run (a select opened, anything else executed) is handed
// to it with the text the server was given and the plan the server chose
// for it (detailed: one step a line, such as `Table "T" Full Scan`), before
// it runs. Off unless installed; it then costs one load per
// run.
#include <functional>
#include <string>

namespace db {

class StatementWatch {
public:
    // sql: the text sent to the server (parameters as "?"); plan: the
    // server's plan ("" when it gives none, as for an insert of values).
    using Watcher = std::function<void(const std::string& sql, const std::string& plan)>;

    // Installs `watcher` (an empty one stops watching); the one before goes.
    // Not while statements run on other threads.
    static void Install(Watcher watcher);
    static bool Installed();
    // Called by the layer for each statement run.
    static void Executed(const std::string& sql, const std::string& plan);
};

}  // namespace db
