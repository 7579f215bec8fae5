#pragma once
// Runs SQL scripts statement by statement: statements end with the current
// terminator (";" until a "SET TERM" changes it), comments and quoted texts
// are respected, and data-definition statements are committed as they run so
// that later statements can use what they created.
#include <functional>
#include <string>
#include <vector>

#include "platform/db/Database.h"

namespace db {

struct ScriptStatement {
    std::string sql;
    int line = 0;  // line of the script on which the statement starts
};

// Splits a script into its statements ("SET TERM" lines are consumed).
std::vector<ScriptStatement> SplitScript(const std::string& script);

class ScriptError : public Error {
public:
    ScriptError(const std::string& message, long code, std::string statement, int line)
        : Error(message, code), statement_(std::move(statement)), line_(line) {}
    const std::string& FailedStatement() const { return statement_; }
    int Line() const { return line_; }

private:
    std::string statement_;
    int line_;
};

// Executes every statement of the script in the transaction; "COMMIT" and
// "ROLLBACK" in the script commit or roll it back. Data-definition statements are committed at once. The first
// failing statement stops the script with a ScriptError naming it; the caller
// decides whether to roll back what was not yet committed.
void ExecuteScript(Database& database, Transaction& transaction, const std::string& script);

}  // namespace db
