#include "platform/db/Database.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>

#include "platform/db/Query.h"

namespace db {

namespace detail {

Firebird::IMaster* Master() {
    static Firebird::IMaster* master = Firebird::fb_get_master_interface();
    return master;
}

[[noreturn]] void RethrowFirebird() {
    try {
        throw;
    } catch (const Firebird::FbException& e) {
        char buf[2048];
        Master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        const ISC_STATUS* v = e.getStatus()->getErrors();
        long code = (v && v[0] == isc_arg_gds) ? static_cast<long>(v[1]) : 0;
        int sqlCode = v ? static_cast<int>(isc_sqlcode(v)) : 0;
        throw Error(buf, code, sqlCode);
    }
}

}  // namespace detail

using Firebird::ThrowStatusWrapper;

namespace {

struct Status {
    Firebird::IStatus* st = detail::Master()->getStatus();
    ThrowStatusWrapper w{st};
    ~Status() { st->dispose(); }
    ThrowStatusWrapper* operator&() { return &w; }
};

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

Database::Database() = default;

Database::~Database() {
    try {
        Close();
    } catch (...) {
        // a failure to detach cleanly at destruction cannot be reported
    }
}

std::vector<unsigned char> Database::BuildDpb(bool create, const std::string& defaultCharset, int pageSize) const {
    Status s;
    auto* util = detail::Master()->getUtilInterface();
    Firebird::IXpbBuilder* b = util->getXpbBuilder(&s, Firebird::IXpbBuilder::DPB, nullptr, 0);
    if (!user_.empty()) b->insertString(&s, isc_dpb_user_name, user_.c_str());
    if (!password_.empty()) b->insertString(&s, isc_dpb_password, password_.c_str());
    if (!role_.empty()) b->insertString(&s, isc_dpb_sql_role_name, role_.c_str());
    if (!charset_.empty()) b->insertString(&s, isc_dpb_lc_ctype, charset_.c_str());
    if (create) {
        b->insertInt(&s, isc_dpb_page_size, pageSize);
        b->insertInt(&s, isc_dpb_sql_dialect, 3);
        if (!defaultCharset.empty()) b->insertString(&s, isc_dpb_set_db_charset, defaultCharset.c_str());
    }
    std::vector<unsigned char> dpb(b->getBuffer(&s), b->getBuffer(&s) + b->getBufferLength(&s));
    b->dispose();
    return dpb;
}

void Database::Open() {
    if (attachment_) return;
    if (name_.empty()) throw Error("No se ha indicado la base de datos");
    try {
        Status s;
        auto dpb = BuildDpb(false, "", 0);
        Firebird::IProvider* prov = detail::Master()->getDispatcher();
        try {
            attachment_ = prov->attachDatabase(&s, name_.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
}

void Database::Create(const std::string& defaultCharset, int pageSize) {
    if (attachment_) throw Error("La base de datos ya está abierta");
    try {
        Status s;
        auto dpb = BuildDpb(true, defaultCharset, pageSize);
        Firebird::IProvider* prov = detail::Master()->getDispatcher();
        try {
            attachment_ = prov->createDatabase(&s, name_.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
}

void Database::ReleaseDependents() {
    std::vector<Command*> commands;
    std::vector<Transaction*> transactions;
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        commands.assign(commands_.begin(), commands_.end());
        transactions.assign(transactions_.begin(), transactions_.end());
    }
    for (Command* c : commands) c->Unprepare();
    for (Transaction* t : transactions) t->Abandon();
}

void Database::Close() {
    if (!attachment_) return;
    ReleaseDependents();
    Firebird::IAttachment* a = attachment_;
    attachment_ = nullptr;
    try {
        Status s;
        a->detach(&s);
    } catch (const Firebird::FbException&) {
        a->release();
        detail::RethrowFirebird();
    }
}

void Database::Drop() {
    if (!attachment_) Open();
    ReleaseDependents();
    Firebird::IAttachment* a = attachment_;
    attachment_ = nullptr;
    try {
        Status s;
        a->dropDatabase(&s);
    } catch (const Firebird::FbException&) {
        a->release();
        detail::RethrowFirebird();
    }
}

Firebird::IAttachment* Database::Attachment() const {
    if (!attachment_) throw Error("La base de datos no está abierta: " + name_);
    return attachment_;
}

void Database::Register(Transaction* t) {
    std::lock_guard<std::mutex> lock(registryMutex_);
    transactions_.insert(t);
}
void Database::Unregister(Transaction* t) {
    std::lock_guard<std::mutex> lock(registryMutex_);
    transactions_.erase(t);
}
void Database::Register(Command* c) {
    std::lock_guard<std::mutex> lock(registryMutex_);
    commands_.insert(c);
}
void Database::Unregister(Command* c) {
    std::lock_guard<std::mutex> lock(registryMutex_);
    commands_.erase(c);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& database, std::vector<std::string> params)
    : db_(database), params_(std::move(params)) {
    db_.Register(this);
}

Transaction::~Transaction() {
    if (handle_) {
        try {
            Rollback();
        } catch (...) {
            // the attachment may already be gone; nothing more can be done
        }
    }
    db_.Unregister(this);
}

void Transaction::StartTransaction() {
    if (handle_) throw Error("La transacción ya está activa");
    try {
        Status s;
        auto* util = detail::Master()->getUtilInterface();
        Firebird::IXpbBuilder* b = util->getXpbBuilder(&s, Firebird::IXpbBuilder::TPB, nullptr, 0);
        for (const auto& raw : params_) {
            std::string p = Lower(raw);
            std::string value;
            if (auto eq = p.find('='); eq != std::string::npos) {
                value = p.substr(eq + 1);
                p = p.substr(0, eq);
            }
            if (p.rfind("isc_tpb_", 0) == 0) p = p.substr(8);
            if (p == "read_committed") b->insertTag(&s, isc_tpb_read_committed);
            else if (p == "rec_version") b->insertTag(&s, isc_tpb_rec_version);
            else if (p == "no_rec_version") b->insertTag(&s, isc_tpb_no_rec_version);
            else if (p == "nowait") b->insertTag(&s, isc_tpb_nowait);
            else if (p == "wait") b->insertTag(&s, isc_tpb_wait);
            else if (p == "read") b->insertTag(&s, isc_tpb_read);
            else if (p == "write") b->insertTag(&s, isc_tpb_write);
            else if (p == "concurrency") b->insertTag(&s, isc_tpb_concurrency);
            else if (p == "consistency") b->insertTag(&s, isc_tpb_consistency);
            else if (p == "lock_timeout") b->insertInt(&s, isc_tpb_lock_timeout, std::stoi(value.empty() ? "0" : value));
            else {
                b->dispose();
                throw Error("Parámetro de transacción desconocido: " + raw);
            }
        }
        Firebird::IAttachment* a = db_.Attachment();
        handle_ = a->startTransaction(&s, b->getBufferLength(&s), b->getBuffer(&s));
        b->dispose();
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
}

Firebird::ITransaction* Transaction::Handle() {
    if (!handle_) StartTransaction();
    return handle_;
}

void Transaction::Commit() {
    if (!handle_) return;
    try {
        Status s;
        handle_->commit(&s);
        handle_ = nullptr;
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
}

void Transaction::CommitRetaining() {
    if (!handle_) return;
    try {
        Status s;
        handle_->commitRetaining(&s);
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
}

void Transaction::Rollback() {
    if (!handle_) return;
    Firebird::ITransaction* h = handle_;
    handle_ = nullptr;
    try {
        Status s;
        h->rollback(&s);
    } catch (const Firebird::FbException&) {
        h->release();
        detail::RethrowFirebird();
    }
}

void Transaction::RollbackRetaining() {
    if (!handle_) return;
    try {
        Status s;
        handle_->rollbackRetaining(&s);
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
}

void Transaction::Abandon() {
    if (!handle_) return;
    Firebird::ITransaction* h = handle_;
    handle_ = nullptr;
    try {
        Status s;
        h->rollback(&s);
    } catch (const Firebird::FbException&) {
        h->release();
    }
}

}  // namespace db
