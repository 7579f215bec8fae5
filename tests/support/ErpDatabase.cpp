/*
 * Builds template databases once per process and gives each test its own file copy, which is
 * cheaper than running the scripts again. Everything lives in one temporary folder, removed when
 * the process ends. A template is created, switched to asynchronous writes, filled if it is the
 * ERP one, and closed before its path is handed out, so what gets copied is a file this code no
 * longer holds open. TestDatabase then attaches to the copy and keeps one transaction for its
 * helpers.
 */
#include "tests/support/ErpDatabase.h"

#include <firebird/Interface.h>
#include <ibase.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/db/Script.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

struct TempDirHolder {
    std::string path;
    TempDirHolder() {
        std::string base = (fs::temp_directory_path() / "shopbridge-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own
        // terminating zero.
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
        path = buf.data();
    }
    ~TempDirHolder() {
        std::error_code ec;
        // The error_code form does not throw on a file-system error, which matters in a destructor
        // that runs at process exit.
        fs::remove_all(path, ec);
    }
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Switches a database that nobody has attached to asynchronous writes,
// through the embedded engine's service manager. With forced writes on (the
// engine's default, and what the system's own databases keep), every page
// written waits for the disk: most of the time the database tests did not
// spend computing. A test database is thrown away when the test ends, so it
// has nothing to keep safe from a crash of the machine.
void WithoutForcedWrites(const std::string& path) {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IStatus* status = master->getStatus();
    Firebird::ThrowStatusWrapper s(status);
    Firebird::IXpbBuilder* attach = nullptr;
    Firebird::IXpbBuilder* start = nullptr;
    Firebird::IService* svc = nullptr;
    // The engine's error text is kept here so that the interfaces below are released before the
    // exception leaves the function.
    std::string failure;
    try {
        Firebird::IUtil* util = master->getUtilInterface();
        attach = util->getXpbBuilder(&s, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
        attach->insertString(&s, isc_spb_user_name, "SYSDBA");
        start = util->getXpbBuilder(&s, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
        start->insertTag(&s, isc_action_svc_properties);
        start->insertString(&s, isc_spb_dbname, path.c_str());
        const unsigned char async = isc_spb_prp_wm_async;
        start->insertBytes(&s, isc_spb_prp_write_mode, &async, 1);

        Firebird::IProvider* prov = master->getDispatcher();
        try {
            svc = prov->attachServiceManager(&s, "service_mgr", attach->getBufferLength(&s), attach->getBuffer(&s));
        } catch (...) {
            // The provider is needed only to attach, so it is released on both the failing and the
            // normal path.
            prov->release();
            throw;
        }
        prov->release();
        svc->start(&s, start->getBufferLength(&s), start->getBuffer(&s));
        // The change is made when the service has no more output to give.
        const unsigned char items[] = {isc_info_svc_line};
        unsigned char buf[1024];
        for (bool done = false; !done;) {
            svc->query(&s, 0, nullptr, sizeof items, items, sizeof buf, buf);
            // A reply is the item code, a two-byte length with the low byte first, then the text.
            // Length bytes 5 and 0 mean a five-character line, so the loop asks again; 0 and 0
            // mean the service has finished.
            done = buf[0] != isc_info_svc_line || (buf[1] == 0 && buf[2] == 0);
        }
        svc->detach(&s);
        // A successful detach also gives up the interface, so the pointer is cleared to keep the
        // cleanup below from releasing it a second time.
        svc = nullptr;
    } catch (const Firebird::FbException& e) {
        char text[512];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        failure = text;
    }
    if (svc) svc->release();
    if (start) start->dispose();
    if (attach) attach->dispose();
    status->dispose();
    if (!failure.empty()) throw std::runtime_error("cannot turn forced writes off on " + path + ": " + failure);
}

// A new empty database at `path`, without forced writes, detached.
void CreateTestDatabase(const std::string& path) {
    db::Database d;
    d.SetDatabaseName(path);
    d.Create("WIN1252");
    d.Close();
    WithoutForcedWrites(path);
}

// The empty database that Kind::Empty copies; made on first call.
const std::string& EmptyTemplatePath() {
    static std::once_flag once;
    static std::string path;
    std::call_once(once, [] {
        const std::string p = ProcessTempDir() + "/empty-template.fdb";
        CreateTestDatabase(p);
        // Set only once the database is complete; call_once makes other threads wait until then.
        path = p;
    });
    return path;
}

}  // namespace

const std::string& ProcessTempDir() {
    static TempDirHolder holder;
    return holder.path;
}

std::string NewTempPath(const std::string& suffix) {
    // Atomic, so threads asking at once still get different names: the first path ends in db1 plus
    // the suffix, the next in db2.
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
        // directory_iterator gives no fixed order, and a script may depend on tables made by an
        // earlier one.
        std::sort(files.begin(), files.end());
        CreateTestDatabase(p);
        db::Database d;
        d.SetDatabaseName(p);
        d.Open();
        {
            // All the scripts share this transaction, committed once after the last. The block
            // ends its life before the database is closed.
            db::Transaction tr(d);
            for (const auto& f : files) {
                try {
                    db::ExecuteScript(d, tr, ReadFile(f));
                } catch (const db::ScriptError& e) {
                    // Adds the file name and the failed statement, since a line number alone would
                    // not say which script broke.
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
    // Copies of templates made without forced writes (see WithoutForcedWrites).
    fs::copy_file(kind == Kind::ErpCopy ? ErpTemplatePath() : EmptyTemplatePath(), path_);
    // Attached only after the copy is complete, and before the transaction, which needs an open
    // database.
    db_->Open();
    tr_ = std::make_unique<db::Transaction>(*db_, std::vector<std::string>{"read_committed", "rec_version", "nowait"});
}

TestDatabase::~TestDatabase() {
    // The transaction goes first because it works on the database. Errors from closing are
    // swallowed, as a destructor must not throw, and the file is deleted last, once nothing here
    // is attached.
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
    // Reached only if the whole script ran; an error leaves by exception before the commit.
    tr_->Commit();
}

std::string TestDatabase::Scalar(const std::string& sql) {
    db::Query q(*db_, *tr_);
    q.SQL().SetText(sql);
    q.Open();
    // No row and an empty text value give the same result, so a test that must tell them apart
    // should count rows.
    return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
}

int TestDatabase::Count(const std::string& table) {
    db::Query q(*db_, *tr_);
    // A table name cannot be a query parameter, so it is joined into the text and must be a valid
    // identifier. The count includes this transaction's own uncommitted rows.
    q.SQL().Add("SELECT COUNT(*) FROM " + table);
    q.Open();
    return q.Fields(0).AsInteger();
}

}  // namespace testsupport
