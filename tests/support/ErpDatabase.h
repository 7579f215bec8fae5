#pragma once
// Test databases on the embedded engine. The template ERP database is built
// once per test program from tests/fixtures/erp/*.sql (in file-name order);
// each test that writes works on its own copy.
#include <memory>
#include <string>

#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace testsupport {

// A folder under the system's temporary folder, removed with everything in
// it when the process ends.
const std::string& ProcessTempDir();
// A new unique path inside ProcessTempDir() with the given suffix.
std::string NewTempPath(const std::string& suffix);

// Path of the template database; built on first call.
const std::string& ErpTemplatePath();

// An attached database with one read-committed transaction (the parameters
// the system uses) on a copy of the template, or on a new empty database.
class TestDatabase {
public:
    enum class Kind { ErpCopy, Empty };
    explicit TestDatabase(Kind kind = Kind::ErpCopy);
    ~TestDatabase();

    db::Database& Db() { return *db_; }
    db::Transaction& Tr() { return *tr_; }
    const std::string& Path() const { return path_; }

    std::unique_ptr<db::Query> NewQuery() { return std::make_unique<db::Query>(*db_, *tr_); }
    std::unique_ptr<db::Statement> NewStatement() { return std::make_unique<db::Statement>(*db_, *tr_); }

    // Runs a script (statements separated by ";") and commits.
    void Exec(const std::string& script);
    // First column of the first row of a query, as text ("" when no row).
    std::string Scalar(const std::string& sql);
    // Number of rows of a table.
    int Count(const std::string& table);

private:
    std::string path_;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<db::Transaction> tr_;
};

}  // namespace testsupport
