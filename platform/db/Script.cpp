/*
 * Cuts a script into statements in one pass over its characters, then runs them in order on the
 * caller's transaction. The whole script is split before the first statement runs. ExecuteScript
 * offers each piece to EndsTransaction, and only what that declines reaches the server as a
 * Statement. A db::Error from either route is rethrown with the statement's text and starting
 * line.
 */
#include "platform/db/Script.h"

#include <cctype>

#include "platform/db/Query.h"

namespace db {

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Reads one word, upper-cased, from the first non-blank at or after `from`. `end` gets the
// position behind it, or npos when only blanks remain; npos as `from` yields "", so calls can be
// chained.
std::string UpperWord(const std::string& s, size_t from, size_t* end = nullptr) {
    size_t i = s.find_first_not_of(" \t\r\n", from);
    std::string w;
    while (i != std::string::npos && i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
        w += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
    if (end) *end = i;
    return w;
}

bool IsDdl(const std::string& sql) {
    std::string w = UpperWord(sql, 0);
    return w == "CREATE" || w == "ALTER" || w == "DROP" || w == "RECREATE" || w == "DECLARE" || w == "COMMENT" ||
           w == "GRANT" || w == "REVOKE";
}

// COMMIT and ROLLBACK ([WORK] [RETAIN]) of a script end the transaction
// through its Transaction object, which then knows it has ended. False for
// anything else (ROLLBACK TO SAVEPOINT is the server's own).
bool EndsTransaction(Transaction& transaction, const std::string& sql) {
    size_t at = 0;
    const std::string verb = UpperWord(sql, 0, &at);
    if (verb != "COMMIT" && verb != "ROLLBACK") return false;
    std::string word = UpperWord(sql, at, &at);
    if (word == "WORK") word = UpperWord(sql, at, &at);
    const bool retain = word == "RETAIN";
    if (retain) word = UpperWord(sql, at, &at);
    // Anything left over makes it some other statement: ROLLBACK TO SAVEPOINT leaves TO here and
    // goes to the server.
    if (!word.empty() || (at != std::string::npos && sql.find_first_not_of(" \t\r\n", at) != std::string::npos))
        return false;
    if (verb == "COMMIT") retain ? transaction.CommitRetaining() : transaction.Commit();
    else retain ? transaction.RollbackRetaining() : transaction.Rollback();
    return true;
}

}  // namespace

std::vector<ScriptStatement> SplitScript(const std::string& script) {
    std::vector<ScriptStatement> out;
    std::string term = ";";
    std::string cur;
    int line = 1, startLine = 1;
    size_t i = 0;
    auto flush = [&] {
        std::string t = Trim(cur);
        cur.clear();
        if (t.empty()) return;
        size_t after;
        std::string w1 = UpperWord(t, 0, &after);
        // With ";" in force, SET TERM ^ ; arrives here as SET TERM ^ and makes "^" the terminator.
        if (w1 == "SET" && UpperWord(t, after) == "TERM") {
            size_t termPos = t.find_first_not_of(" \t\r\n", t.find_first_of("Tt", after) + 4);
            term = termPos == std::string::npos ? ";" : Trim(t.substr(termPos));
            return;
        }
        out.push_back({t, startLine});
    };
    while (i < script.size()) {
        char c = script[i];
        // Follows the current line while only blanks are collected, so leading blank lines and
        // comments are not taken for the start.
        if (Trim(cur).empty()) startLine = line;
        // Terminators and comment marks inside quotes are copied as text. A doubled quote, as in
        // 'it''s', reads as two quoted runs side by side.
        if (c == '\'' || c == '"') {
            size_t end = script.find(c, i + 1);
            if (end == std::string::npos) end = script.size() - 1;
            for (size_t k = i; k <= end; ++k)
                if (script[k] == '\n') ++line;
            cur.append(script, i, end - i + 1);
            i = end + 1;
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            size_t end = script.find('\n', i);
            // Stops on the newline itself, which the last branch then counts and copies.
            i = end == std::string::npos ? script.size() : end;
        } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
            size_t end = script.find("*/", i + 2);
            end = end == std::string::npos ? script.size() : end + 2;
            for (size_t k = i; k < end; ++k)
                if (script[k] == '\n') ++line;
            cur += ' ';
            i = end;
        } else if (script.compare(i, term.size(), term) == 0) {
            flush();
            i += term.size();
        } else {
            if (c == '\n') ++line;
            cur += c;
            ++i;
        }
    }
    flush();
    return out;
}

void ExecuteScript(Database& database, Transaction& transaction, const std::string& script) {
    for (const auto& st : SplitScript(script)) {
        try {
            if (EndsTransaction(transaction, st.sql)) continue;
            Statement s(database, transaction);
            s.SetParamCheck(false);
            s.SQL().SetText(st.sql);
            s.ExecQuery();
            s.Unprepare();
            // This also commits what earlier statements left pending: an INSERT before a CREATE
            // can no longer be rolled back.
            if (IsDdl(st.sql)) transaction.Commit();
        } catch (const Error& e) {
            throw ScriptError(e.Message(), e.Code(), st.sql, st.line);
        }
    }
}

}  // namespace db
