#include "tests/support/ErpDatabase.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/db/Script.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

struct TempDirHolder {
    std::string path;
    TempDirHolder() {
        std::string base = (fs::temp_directory_path() / "shopbridge-test-XXXXXX").string();
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
        path = buf.data();
    }
    ~TempDirHolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

const std::string& ProcessTempDir() {
    static TempDirHolder holder;
    return holder.path;
}

std::string NewTempPath(const std::string& suffix) {
    static std::atomic<int> counter{0};
    return ProcessTempDir() + "/db" + std::to_string(++counter) + suffix;
}

const std::string& ErpTemplatePath() {
    static std::once_flag once;
    static std::string path;
    std::call_once(once, [] {
        std::string p = ProcessTempDir() + "/erp-template.fdb";
        std::vector<fs::path> files;
        fs::path dir = fs::path(SHOPBRIDGE_FIXTURES_DIR) / "erp";
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().extension() == ".sql") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        db::Database d;
        d.SetDatabaseName(p);
        d.Create("WIN1252");
        {
            db::Transaction tr(d);
            for (const auto& f : files) {
                try {
                    db::ExecuteScript(d, tr, ReadFile(f));
                } catch (const db::ScriptError& e) {
                    throw std::runtime_error(f.filename().string() + " line " + std::to_string(e.Line()) + ": " +
                                             e.Message() + "\n" + e.FailedStatement());
                }
            }
            tr.Commit();
        }
        d.Close();
        path = p;
    });
    return path;
}

TestDatabase::TestDatabase(Kind kind) {
    path_ = NewTempPath(".fdb");
    db_ = std::make_unique<db::Database>();
    db_->SetDatabaseName(path_);
    if (kind == Kind::ErpCopy) {
        fs::copy_file(ErpTemplatePath(), path_);
        db_->Open();
    } else {
        db_->Create("WIN1252");
    }
    tr_ = std::make_unique<db::Transaction>(*db_, std::vector<std::string>{"read_committed", "rec_version", "nowait"});
}

TestDatabase::~TestDatabase() {
    tr_.reset();
    try {
        db_->Close();
    } catch (...) {
    }
    db_.reset();
    std::error_code ec;
    fs::remove(path_, ec);
}

void TestDatabase::Exec(const std::string& script) {
    db::ExecuteScript(*db_, *tr_, script);
    tr_->Commit();
}

std::string TestDatabase::Scalar(const std::string& sql) {
    db::Query q(*db_, *tr_);
    q.SQL().SetText(sql);
    q.Open();
    return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
}

int TestDatabase::Count(const std::string& table) {
    db::Query q(*db_, *tr_);
    q.SQL().Add("SELECT COUNT(*) FROM " + table);
    q.Open();
    return q.Fields(0).AsInteger();
}

}  // namespace testsupport
