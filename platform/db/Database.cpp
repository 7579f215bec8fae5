/*
 * Opens, rests, closes and drops a Firebird attachment and runs transactions on it, turning the
 * client library's exceptions into db::Error. Commands and transactions stand in the database's
 * registry, so that a closing attachment can first take back statements and roll back work. A
 * rested database has no attachment, but Attachment makes a new one on the next use, for instance
 * through Transaction::Handle. Statements handed back are kept only if their generation is still
 * current. registryMutex_ guards the registry, stampMutex_ the layer's own look-ups and the
 * metadata stamp; a thread must not lock either twice.
 */
#include "platform/db/Database.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <string_view>

#include "platform/db/Counters.h"
#include "platform/db/Query.h"

namespace db {

namespace detail {

Firebird::IMaster* Master() {
    static Firebird::IMaster* master = Firebird::fb_get_master_interface();
    return master;
}

namespace {

bool HasPosition(ISC_STATUS code) {
    return code == isc_dsql_token_unk_err || code == isc_command_end_err2 || code == isc_dsql_line_col_error;
}

// Codes that only say that SQL failed, before the code that says why.
bool IsGeneric(ISC_STATUS code) { return code == isc_dsql_error || code == isc_sqlerr; }

unsigned CallerColumn(unsigned line, unsigned column, const std::vector<TextShift>& shifts) {
    unsigned moved = 0;
    for (const auto& sh : shifts)
        if (sh.line == line && sh.column < column) moved += sh.shorter;
    return column + moved;
}

// The call stack of a failing PSQL statement: its "At block line: L, col: C"
// entries are positions in the EXECUTE BLOCK text that the caller wrote
// (those of procedures and triggers are in their own source).
std::string RelocatedTrace(std::string trace, const std::vector<TextShift>& shifts) {
    static const std::string kBlock = "At block line: ", kCol = ", col: ";
    for (size_t at = trace.find(kBlock); at != std::string::npos; at = trace.find(kBlock, at + 1)) {
        size_t p = at + kBlock.size();
        const size_t lineEnd = trace.find_first_not_of("0123456789", p);
        if (lineEnd == p || lineEnd == std::string::npos || trace.compare(lineEnd, kCol.size(), kCol) != 0) continue;
        const size_t colStart = lineEnd + kCol.size();
        size_t colEnd = trace.find_first_not_of("0123456789", colStart);
        if (colEnd == std::string::npos) colEnd = trace.size();
        if (colEnd == colStart) continue;
        const auto line = static_cast<unsigned>(std::stoul(trace.substr(p, lineEnd - p)));
        const auto column = static_cast<unsigned>(std::stoul(trace.substr(colStart, colEnd - colStart)));
        trace.replace(colStart, colEnd - colStart, std::to_string(CallerColumn(line, column, shifts)));
    }
    return trace;
}

// A copy of the status vector with the line and column numbers moved back
// to the caller's text; `texts` keeps the rewritten strings it points to.
std::vector<ISC_STATUS> Relocated(const ISC_STATUS* v, const std::vector<TextShift>& shifts,
                                  std::deque<std::string>& texts) {
    std::vector<ISC_STATUS> out;
    size_t i = 0;
    while (v[i] != isc_arg_end) {
        const ISC_STATUS type = v[i];
        // An isc_arg_cstring entry takes three words (type, length, pointer), the others two. A
        // wrong step would read an argument as a type and could miss isc_arg_end.
        const size_t words = type == isc_arg_cstring ? 3 : 2;
        out.insert(out.end(), v + i, v + i + words);
        // The tests stop at the first that fails, so a vector ending right after the code is not
        // read past its end. When they hold, the code and its two numbers are six words, and i
        // moves on by 2 + 4.
        if (type == isc_arg_gds && HasPosition(v[i + 1]) && v[i + 2] == isc_arg_number &&
            v[i + 4] == isc_arg_number) {
            const auto line = static_cast<unsigned>(v[i + 3]);
            const unsigned column = CallerColumn(line, static_cast<unsigned>(v[i + 5]), shifts);
            out.insert(out.end(), {isc_arg_number, v[i + 3], isc_arg_number, static_cast<ISC_STATUS>(column)});
            i += words + 4;
            continue;
        }
        if (type == isc_arg_gds && v[i + 1] == isc_stack_trace && v[i + 2] == isc_arg_string) {
            // The new vector holds bare pointers into texts. A deque does not move its elements
            // when it grows at the end, so earlier pointers stay good; the caller must keep texts
            // alive as long as the result.
            texts.push_back(RelocatedTrace(reinterpret_cast<const char*>(v[i + 3]), shifts));
            out.insert(out.end(), {isc_arg_string, reinterpret_cast<ISC_STATUS>(texts.back().c_str())});
            i += words + 2;
            continue;
        }
        i += words;
    }
    out.push_back(isc_arg_end);
    return out;
}

std::string FormatStatus(Firebird::IStatus* status) {
    std::vector<char> buf(8192);
    // A text that fills the buffer is taken as cut off and asked for again with four times the
    // room, from 8192 up to 2097152 bytes. That size is past the limit, so its text is returned
    // even if cut.
    for (;;) {
        unsigned n = Master()->getUtilInterface()->formatStatus(buf.data(), static_cast<unsigned>(buf.size()), status);
        if (n + 1 < buf.size() || buf.size() >= (1u << 20)) return std::string(buf.data(), std::min<size_t>(n, buf.size()));
        buf.resize(buf.size() * 4);
    }
}

}  // namespace

// Call it only while an exception is being handled: the bare throw picks that one up, and without
// one the program ends in std::terminate. Firebird's exceptions leave as db::Error, those of other
// types unchanged. With shifts, the positions are moved back to the caller's text before the
// message is made.
[[noreturn]] void RethrowFirebird(const std::vector<TextShift>* shifts) {
    try {
        throw;
    } catch (const Firebird::FbException& e) {
        const ISC_STATUS* v = e.getStatus()->getErrors();
        std::vector<ISC_STATUS> moved;
        std::deque<std::string> texts;
        if (v && shifts && !shifts->empty()) {
            moved = Relocated(v, *shifts, texts);
            v = moved.data();
        }
        Firebird::IStatus* st = Master()->getStatus();
        if (v) st->setErrors(v);
        std::string text = FormatStatus(st);
        st->dispose();
        // The most specific code: the first one past the generic "SQL error".
        long code = 0;
        // For isc_dsql_error, isc_sqlerr, isc_dsql_token_unk_err the result is the third code.
        // With generic codes alone the first of them stays, and with no gds entry the result is 0.
        for (size_t i = 0; v && v[i] != isc_arg_end; i += v[i] == isc_arg_cstring ? 3 : 2) {
            if (v[i] != isc_arg_gds) continue;
            if (!code) code = static_cast<long>(v[i + 1]);
            if (!IsGeneric(v[i + 1])) {
                code = static_cast<long>(v[i + 1]);
                break;
            }
        }
        int sqlCode = v ? static_cast<int>(isc_sqlcode(v)) : 0;
        int systemCode = 0;
        for (size_t i = 0; v && v[i] != isc_arg_end && !systemCode; i += v[i] == isc_arg_cstring ? 3 : 2) {
            if (v[i] == isc_arg_unix) systemCode = static_cast<int>(v[i + 1]);
            // A server sends the system's error as its text, not its number:
            // the one error told apart by it is a file that is not there.
            if (v[i] == isc_arg_interpreted && v[i + 1] &&
                std::string_view(reinterpret_cast<const char*>(v[i + 1])) == "No such file or directory")
                systemCode = ENOENT;
        }
        throw Error(text, code, sqlCode, systemCode);
    }
}

}  // namespace detail

using Firebird::ThrowStatusWrapper;

namespace {

// The status that client calls report into. &s gives the wrapper, not the struct's address, and
// the wrapper turns a failed call into an FbException. st must be declared before w, which is
// built from it. Do not copy one: both copies would dispose of the same st.
struct Status {
    Firebird::IStatus* st = detail::Master()->getStatus();
    ThrowStatusWrapper w{st};
    ~Status() { st->dispose(); }
    ThrowStatusWrapper* operator&() { return &w; }
};

struct XpbDisposer {
    void operator()(Firebird::IXpbBuilder* b) const { b->dispose(); }
};
using XpbBuilder = std::unique_ptr<Firebird::IXpbBuilder, XpbDisposer>;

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
    // Whatever still refers to this database learns that it is gone.
    std::lock_guard<std::mutex> lock(registryMutex_);
    // Orphan runs with registryMutex_ held, so it must not call Unregister, which would lock the
    // same mutex again.
    for (Command* c : commands_) c->Orphan();
    for (Transaction* t : transactions_) t->Orphan();
}

// Empty settings and a timeout of 0 or less are left out of the block. Page size, dialect and
// database character set go in only when creating. The bytes are copied because the builder's
// buffer goes with b.
std::vector<unsigned char> Database::BuildDpb(bool create, const std::string& defaultCharset, int pageSize) const {
    Status s;
    auto* util = detail::Master()->getUtilInterface();
    XpbBuilder b(util->getXpbBuilder(&s, Firebird::IXpbBuilder::DPB, nullptr, 0));
    if (!user_.empty()) b->insertString(&s, isc_dpb_user_name, user_.c_str());
    if (!password_.empty()) b->insertString(&s, isc_dpb_password, password_.c_str());
    if (!role_.empty()) b->insertString(&s, isc_dpb_sql_role_name, role_.c_str());
    if (!charset_.empty()) b->insertString(&s, isc_dpb_lc_ctype, charset_.c_str());
    if (connectTimeout_ > 0) b->insertInt(&s, isc_dpb_connect_timeout, connectTimeout_);
    if (create) {
        b->insertInt(&s, isc_dpb_page_size, pageSize);
        b->insertInt(&s, isc_dpb_sql_dialect, 3);
        if (!defaultCharset.empty()) b->insertString(&s, isc_dpb_set_db_charset, defaultCharset.c_str());
    }
    return std::vector<unsigned char>(b->getBuffer(&s), b->getBuffer(&s) + b->getBufferLength(&s));
}

void Database::Open() {
    if (attachment_) return;
    if (name_.empty()) throw Error("No se ha indicado la base de datos");
    Attach(false, "", 0);
    // Reached only when Attach has not thrown, so a rested database that cannot be attached goes
    // on resting.
    resting_ = false;
}

void Database::Create(const std::string& defaultCharset, int pageSize) {
    if (attachment_) throw Error("La base de datos ya está abierta");
    Attach(true, defaultCharset, pageSize);
    resting_ = false;
}

// attachment_ is assigned only once the provider's call returns, so a failure leaves it as it was.
// The provider is released on both paths.
void Database::Attach(bool create, const std::string& defaultCharset, int pageSize) {
    try {
        Status s;
        auto dpb = BuildDpb(create, defaultCharset, pageSize);
        Firebird::IProvider* prov = detail::Master()->getDispatcher();
        try {
            const auto length = static_cast<unsigned>(dpb.size());
            attachment_ = create ? prov->createDatabase(&s, name_.c_str(), length, dpb.data())
                                 : prov->attachDatabase(&s, name_.c_str(), length, dpb.data());
        } catch (...) {
            prov->release();
            throw;
        }
        prov->release();
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
}

// The sets are copied so that registryMutex_ is free while Unprepare and Abandon run. Commands let
// go of their statements before the transactions are rolled back. The copied pointers must stay
// valid until both loops end.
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
    resting_ = false;
    if (!attachment_) return;
    Detach(true);
}

void Database::Detach(bool reportFailure) {
    // What the commands let go of from here on is freed, not kept.
    ++generation_;
    ReleaseDependents();
    DropAttachment(reportFailure);
}

// Needs a live attachment_, which its callers test. Statements go before the attachment they
// belong to. The member is nulled before detach is called, so the database counts as closed even
// if that fails; a failed detach does not release the interface, hence the release in the handler.
void Database::DropAttachment(bool reportFailure) {
    statements_.Clear();
    references_.Clear();
    FreeStampStatement();
    Firebird::IAttachment* a = attachment_;
    attachment_ = nullptr;
    try {
        Status s;
        a->detach(&s);
    } catch (const Firebird::FbException&) {
        a->release();  // the server had dropped it already
        if (reportFailure) detail::RethrowFirebird();
    }
}

// Dropping works on a live attachment, so one is opened if need be. If dropDatabase fails, the
// error is thrown and this object is closed all the same.
void Database::Drop() {
    if (!attachment_) Open();
    ++generation_;
    ReleaseDependents();
    statements_.Clear();
    references_.Clear();
    FreeStampStatement();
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

// Asks the server with a ping instead of relying on the pointer. A rested database is attached
// first, so the call can take as long as connecting; if that fails, it goes on resting and the
// answer is false.
bool Database::Connected() {
    if (!attachment_ && resting_) {
        try {
            Attachment();
        } catch (const Error&) {
            return false;
        }
    }
    if (!attachment_) return false;
    try {
        Status s;
        attachment_->ping(&s);
        return true;
    } catch (const Firebird::FbException&) {
        // The attachment is dead: what hangs on it goes, and so does it.
    }
    // This abandons running transactions, so a later Commit on one of them throws through
    // ThrowIfLost. resting_ stays false: a database found dead does not reattach by itself, and
    // Attachment throws until it is opened again.
    Detach(false);
    return false;
}

Firebird::IAttachment* Database::Attachment() {
    if (!attachment_ && resting_) {
        Attach(false, "", 0);  // resting still when it fails: the next use tries again
        resting_ = false;
    }
    if (!attachment_) throw Error("La base de datos no está abierta: " + name_);
    return attachment_;
}

// Gives up the attachment but keeps the object usable. The statements are freed first, even when a
// running transaction then keeps the attachment up, as detaching would lose its work. A closed
// database returns before resting_ is set, so no later use opens it unasked.
void Database::Rest() {
    ReleaseStatements();
    if (!attachment_) return;
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        for (Transaction* t : transactions_)
            if (t->InTransaction()) return;
    }
    // Nothing hangs on the attachment now but statements already freed:
    // the queries keep their rows, and prepare anew on their next run.
    ++generation_;
    resting_ = true;
    DropAttachment(false);
}

// Only statements of the present attachment may be kept. One handed back with generation 3 after
// Detach or Rest has raised the count to 4 is freed. The entry is taken over either way, so the
// caller must not free it.
void Database::KeepStatement(unsigned generation, StatementCache::Entry entry) {
    if (generation != generation_.load() || !attachment_) {
        StatementCache::Free(entry);
        return;
    }
    statements_.Keep(std::move(entry));
}

void Database::MetadataChanged() {
    statements_.Clear();
    references_.Clear();
}

namespace {

// Every committed change of a table's columns gives the table a new format
// (RDB$FORMAT) and so a new record version of its RDB$RELATIONS row; the
// count sees tables made or dropped. A sequence dropped and made again under
// the same name is a new row of RDB$GENERATORS (a new id, a new record
// version), which a statement prepared on the old one does not see; taking
// values and RESTART change no row there, so the orders' sequences move
// nothing. One statement, one row: no more per transaction than the tables
// alone. The sums are cast so that every server version answers BIGINTs.
const char* const kStampSql =
    "SELECT R.N, R.F, R.V, G.N, G.V FROM "
    "(SELECT CAST(COUNT(*) AS BIGINT) AS N, CAST(COALESCE(SUM(RDB$FORMAT), 0) AS BIGINT) AS F, "
    "CAST(COALESCE(SUM(RDB$RECORD_VERSION), 0) AS BIGINT) AS V FROM RDB$RELATIONS) R CROSS JOIN "
    "(SELECT CAST(COUNT(*) AS BIGINT) AS N, "
    "CAST(COALESCE(SUM(RDB$GENERATOR_ID), 0) + COALESCE(SUM(RDB$RECORD_VERSION), 0) AS BIGINT) AS V "
    "FROM RDB$GENERATORS) G";

// The procedures, functions (of the database, not the engine's) and views
// whose names are among the words given, counted.
const char* const kNamesSql =
    "SELECT "
    "(SELECT COUNT(*) FROM RDB$PROCEDURES WHERE POSITION(' ' || TRIM(RDB$PROCEDURE_NAME) || ' ' IN CAST(? AS "
    "VARCHAR(8191) CHARACTER SET UTF8)) > 0) + "
    "(SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
    "POSITION(' ' || TRIM(RDB$FUNCTION_NAME) || ' ' IN CAST(? AS VARCHAR(8191) CHARACTER SET UTF8)) > 0) + "
    "(SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL AND "
    "POSITION(' ' || TRIM(RDB$RELATION_NAME) || ' ' IN CAST(? AS VARCHAR(8191) CHARACTER SET UTF8)) > 0) "
    "FROM RDB$DATABASE";
// The same 8191 as in the casts of kNamesSql. There it counts characters, here bytes; a UTF-8
// character takes at least one byte, so what passes the byte limit fits the cast too.
constexpr size_t kNamesRoom = 8191;

// Nulls the caller's pointers so that the next use prepares again. FreeOwnStatements passes
// look-ups that may not have been prepared yet, so StatementCache::Free has to accept null
// pointers.
void FreeStatement(Firebird::IStatement*& st, Firebird::IMessageMetadata*& out) {
    StatementCache::Entry e{"", st, out, 0, nullptr, 0};
    StatementCache::Free(e);
    st = nullptr;
    out = nullptr;
}

// Runs one of the layer's own look-ups and reads its first row into `row`
// (sized for the output message); whether there was one. The cursor is
// closed, or released when reading fails.
bool FirstRow(Firebird::IStatement* statement, Firebird::ITransaction* tra, Firebird::IMessageMetadata* inMeta,
              void* in, Firebird::IMessageMetadata* outMeta, std::vector<unsigned char>& row) {
    Status s;
    Firebird::IResultSet* rs = statement->openCursor(&s, tra, inMeta, in, outMeta, 0);
    try {
        const bool found = rs->fetchNext(&s, row.data()) == Firebird::IStatus::RESULT_OK;
        // A successful close also releases the cursor, so release belongs to the failing path
        // alone.
        rs->close(&s);
        return found;
    } catch (...) {
        rs->release();
        throw;
    }
}

}  // namespace

// Call with stampMutex_ held, since the prepared look-up is shared. now must arrive zeroed: a null
// column or a missing row leaves its element untouched. kStampParts has to match the five columns
// of kStampSql, each copied as an eight-byte BIGINT.
void Database::ReadStamp(Firebird::ITransaction* tra, int64_t (&now)[kStampParts]) {
    try {
        Status s;
        if (!stampStatement_) {
            // The layer's own look-up: not counted among the callers' statements.
            stampStatement_ = Attachment()->prepare(&s, tra, 0, kStampSql, SQL_DIALECT_V6, 0);
            stampOutput_ = stampStatement_->getOutputMetadata(&s);
        }
        std::vector<unsigned char> buf(stampOutput_->getMessageLength(&s));
        if (FirstRow(stampStatement_, tra, nullptr, nullptr, stampOutput_, buf))
            for (unsigned i = 0; i < kStampParts; ++i) {
                const auto* nul = reinterpret_cast<const short*>(buf.data() + stampOutput_->getNullOffset(&s, i));
                if (!*nul) std::memcpy(&now[i], buf.data() + stampOutput_->getOffset(&s, i), sizeof now[i]);
            }
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
}

// Compares the stamp as tra sees it with the last one read; one differing part is enough. If a new
// column raises the format sum from 12 to 13, the new stamp is stored and the kept statements go.
void Database::CheckMetadata(Firebird::ITransaction* tra) {
    int64_t now[kStampParts] = {};
    std::lock_guard<std::mutex> lock(stampMutex_);
    ReadStamp(tra, now);
    // The first stamp of an attachment is a change too: statements held
    // since before keeping was turned on were never checked.
    if (stampRead_ && std::equal(std::begin(now), std::end(now), std::begin(stamp_))) return;
    std::copy(std::begin(now), std::end(now), std::begin(stamp_));
    stampRead_ = true;
    MetadataChanged();
}

// Tells whether definitions have changed since the last stamp, and empties the kept statements if
// so. With no earlier stamp or no attachment it answers false, so a rested database is not woken.
// Firebird's failures give false too instead of an error.
bool Database::MetadataMoved() {
    int64_t now[kStampParts] = {};
    {
        std::lock_guard<std::mutex> lock(stampMutex_);
        if (!stampRead_ || !attachment_) return false;
        Firebird::ITransaction* tra = nullptr;
        try {
            Status s;
            // A read-committed transaction of its own sees what is committed now, where a caller's
            // snapshot would still show the old definitions.
            static const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                                 isc_tpb_rec_version, isc_tpb_nowait};
            tra = attachment_->startTransaction(&s, sizeof kTpb, kTpb);
            // The inner handler lets a failed read still end the transaction, by rollback. If the
            // commit or rollback itself throws, tra is not yet null and the outer handler releases
            // it.
            bool read = true;
            try {
                ReadStamp(tra, now);
            } catch (...) {
                read = false;
            }
            if (read) tra->commit(&s);
            else tra->rollback(&s);
            tra = nullptr;  // released by its end
            if (!read) return false;
        } catch (...) {
            if (tra) tra->release();
            return false;
        }
        if (std::equal(std::begin(now), std::end(now), std::begin(stamp_))) return false;
        std::copy(std::begin(now), std::end(now), std::begin(stamp_));
    }
    MetadataChanged();
    return true;
}

// The query looks for each name with a blank on both sides, so words must begin and end with a
// blank and hold names as the system tables write them. " FOO BAR " finds a view FOO; "FOO BAR"
// would not.
bool Database::NamesRoutineOrView(const std::string& words, Firebird::ITransaction* tra) {
    if (words.size() > kNamesRoom) return true;  // too many to ask about: taken as naming one
    std::lock_guard<std::mutex> lock(stampMutex_);
    int64_t count = 0;
    try {
        Status s;
        if (!namesStatement_) namesStatement_ = Attachment()->prepare(&s, tra, 0, kNamesSql, SQL_DIALECT_V6, 0);
        // Three texts of the words, each a VARCHAR of UTF8; the count a BIGINT.
        struct BuilderReleaser {
            void operator()(Firebird::IMetadataBuilder* b) const { b->release(); }
        };
        struct MetaReleaser {
            void operator()(Firebird::IMessageMetadata* m) const { m->release(); }
        };
        std::unique_ptr<Firebird::IMetadataBuilder, BuilderReleaser> in(
            detail::Master()->getMetadataBuilder(&s, 3));
        for (unsigned i = 0; i < 3; ++i) {
            in->setType(&s, i, SQL_VARYING);
            in->setLength(&s, i, static_cast<unsigned>(kNamesRoom));
            in->setCharSet(&s, i, 4);  // UTF8
        }
        std::unique_ptr<Firebird::IMessageMetadata, MetaReleaser> inMeta(in->getMetadata(&s));
        std::vector<unsigned char> inBuf(inMeta->getMessageLength(&s), 0);
        for (unsigned i = 0; i < 3; ++i) {
            unsigned char* data = inBuf.data() + inMeta->getOffset(&s, i);
            // A VARCHAR in a message is a two-byte length and then the text: " FOO " goes in as 5
            // and five bytes. The size test at the top keeps it within the field. The text is
            // written three times because each ? is a parameter of its own.
            const auto len = static_cast<unsigned short>(words.size());
            std::memcpy(data, &len, 2);
            std::memcpy(data + 2, words.data(), words.size());
            *reinterpret_cast<short*>(inBuf.data() + inMeta->getNullOffset(&s, i)) = 0;
        }
        std::unique_ptr<Firebird::IMetadataBuilder, BuilderReleaser> out(
            detail::Master()->getMetadataBuilder(&s, 1));
        // The low bit marks the column as nullable, so that its null indicator can be tested.
        // Asking for a BIGINT makes the result fit count, whatever integer type the sum has.
        out->setType(&s, 0, SQL_INT64 | 1);
        out->setLength(&s, 0, 8);
        out->setScale(&s, 0, 0);
        std::unique_ptr<Firebird::IMessageMetadata, MetaReleaser> outMeta(out->getMetadata(&s));
        std::vector<unsigned char> outBuf(outMeta->getMessageLength(&s), 0);
        if (FirstRow(namesStatement_, tra, inMeta.get(), inBuf.data(), outMeta.get(), outBuf) &&
            !*reinterpret_cast<const short*>(outBuf.data() + outMeta->getNullOffset(&s, 0)))
            std::memcpy(&count, outBuf.data() + outMeta->getOffset(&s, 0), sizeof count);
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
    return count > 0;
}

// Leaves stamp_ and stampRead_ alone, so that after ReleaseStatements the next check still has a
// stamp to compare with.
void Database::FreeOwnStatements() {
    std::lock_guard<std::mutex> lock(stampMutex_);
    FreeStatement(stampStatement_, stampOutput_);
    Firebird::IMessageMetadata* none = nullptr;
    FreeStatement(namesStatement_, none);
}

// Used when the attachment goes: the stamp is forgotten too, so the first check on the next
// attachment counts as a change. The lock is taken only after FreeOwnStatements has let go of it,
// because it cannot be held twice.
void Database::FreeStampStatement() {
    FreeOwnStatements();
    std::lock_guard<std::mutex> lock(stampMutex_);
    stampRead_ = false;
}

// Frees statements but leaves the attachment up. Command::ReleaseStatement runs with
// registryMutex_ held, so it must not register or unregister anything.
void Database::ReleaseStatements() {
    statements_.Clear();
    {
        std::lock_guard<std::mutex> lock(registryMutex_);
        for (Command* c : commands_) c->ReleaseStatement();
    }
    FreeOwnStatements();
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
void Database::ForgetTransaction(const Transaction* t) {
    std::lock_guard<std::mutex> lock(registryMutex_);
    for (Command* c : commands_) c->TransactionGone(t);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& database, std::vector<std::string> params)
    : db_(&database), params_(std::move(params)) {
    db_->Register(this);
}

Database& Transaction::GetDatabase() const {
    if (!db_) throw Error("La base de datos de la transacción ya no existe");
    return *db_;
}

// Uncommitted work is rolled back first, while the database is still known. Then the commands are
// told, and last the registry entry goes, so that no pointer to this object stays there.
Transaction::~Transaction() {
    if (handle_) {
        try {
            Rollback();
        } catch (...) {
            // the attachment may already be gone; nothing more can be done
        }
    }
    if (db_) {
        db_->ForgetTransaction(this);
        db_->Unregister(this);
    }
}

// Parameters go into the block in the order given. "ISC_TPB_LOCK_TIMEOUT=5" is lowered, split at
// the = and stripped of its prefix, and goes in as lock_timeout with 5; without a value it counts
// as 0. Blanks are not trimmed, and an unknown name throws before the transaction is started.
void Transaction::StartTransaction() {
    if (handle_) throw Error("La transacción ya está activa");
    Firebird::IAttachment* a = GetDatabase().Attachment();
    lost_ = false;
    try {
        Status s;
        auto* util = detail::Master()->getUtilInterface();
        XpbBuilder b(util->getXpbBuilder(&s, Firebird::IXpbBuilder::TPB, nullptr, 0));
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
            else throw Error("Parámetro de transacción desconocido: " + raw);
        }
        handle_ = a->startTransaction(&s, b->getBufferLength(&s), b->getBuffer(&s));
        metadataChecked_ = false;
        ForgetMarks();
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
}

Firebird::ITransaction* Transaction::Handle() {
    if (!handle_) StartTransaction();
    return handle_;
}

// A commit without a handle comes here. If nothing was lost it is a quiet no-op; after Abandon the
// caller must learn that the work is gone. The flag is cleared before the throw, so the loss is
// reported once.
void Transaction::ThrowIfLost() {
    if (!lost_) return;
    lost_ = false;
    throw Error("La transacción se deshizo al cerrarse la conexión con la base de datos: no se ha confirmado nada");
}

// Runs after commits and rollbacks alike, but acts only if a metadata change was noted. The flag
// is cleared first, so one change empties the kept statements once.
void Transaction::EndMetadataChange() {
    if (!metadataChanged_) return;
    metadataChanged_ = false;
    if (db_) db_->MetadataChanged();
}

void Transaction::Commit() {
    if (!handle_) return ThrowIfLost();
    try {
        Status s;
        handle_->commit(&s);
        // A successful commit releases the interface, so the pointer is dropped at once. If commit
        // throws, handle_, marks and savepoints stay, and the caller can still roll back.
        handle_ = nullptr;
        detail::CountCommit();
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
    ForgetMarks();
    EndMetadataChange();
}

void Transaction::CommitRetaining() {
    if (!handle_) return ThrowIfLost();
    try {
        Status s;
        handle_->commitRetaining(&s);
        detail::CountCommit();
        metadataChecked_ = false;
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird();
    }
    ForgetMarks();
    EndMetadataChange();
}

// Clears the state before calling the server, so the object is idle even if the rollback throws.
// Clearing lost_ means that rolling back accepts a loss: a later Commit does not report it.
void Transaction::Rollback() {
    lost_ = false;
    ForgetMarks();
    if (!handle_) return;
    Firebird::ITransaction* h = handle_;
    handle_ = nullptr;
    try {
        Status s;
        h->rollback(&s);
    } catch (const Firebird::FbException&) {
        h->release();
        EndMetadataChange();
        detail::RethrowFirebird();
    }
    EndMetadataChange();
}

// Unlike Rollback it keeps handle_, even when the server call fails, and leaves lost_ as it is, so
// the next Commit still reports a loss.
void Transaction::RollbackRetaining() {
    ForgetMarks();
    if (!handle_) return;
    try {
        Status s;
        handle_->rollbackRetaining(&s);
        metadataChecked_ = false;
    } catch (const Firebird::FbException&) {
        EndMetadataChange();
        detail::RethrowFirebird();
    }
    EndMetadataChange();
}

void Transaction::ForgetMarks() {
    marks_.clear();
    savepoints_.clear();
}

// A key without a mark and one marked with an empty text both give an empty string.
std::string Transaction::Mark(const std::string& key) const {
    auto it = marks_.find(key);
    return it == marks_.end() ? std::string() : it->second;
}

void Transaction::SetMark(const std::string& key, const std::string& value) {
    // Must come before the assignment: if it starts the transaction, StartTransaction empties the
    // marks, and one set earlier would be lost.
    Handle();  // a mark belongs to a running transaction
    marks_[key] = value;
}

namespace {

// The words of a savepoint statement: unquoted ones in capitals, quoted
// ones as written (doubled quotes made single).
std::vector<std::string> SavepointWords(const std::string& sql) {
    std::vector<std::string> words;
    size_t i = 0;
    // From savepoint "a""b"; come the words SAVEPOINT and a"b. A quoted word without its closing
    // quote runs to the end of the text.
    while (i < sql.size()) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c) || c == ';') {
            ++i;
        } else if (c == '"') {
            std::string w;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] == '"') {
                    if (i + 1 < sql.size() && sql[i + 1] == '"') {
                        w += '"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    w += sql[i];
                }
            }
            words.push_back(w);
        } else {
            std::string w;
            for (; i < sql.size() && !std::isspace(static_cast<unsigned char>(sql[i])) && sql[i] != ';' &&
                   sql[i] != '"';
                 ++i)
                w += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
            words.push_back(w);
        }
    }
    return words;
}

}  // namespace

// Keeps marks_ in step with savepoints run as SQL. With k marked 1, SAVEPOINT A, k marked 2,
// SAVEPOINT B and ROLLBACK TO A, k is 1 again and only A is left. Call it after the statement has
// succeeded, since nothing here asks the server. Unknown names change nothing.
void Transaction::SavepointRan(const std::string& sql) {
    const std::vector<std::string> w = SavepointWords(sql);
    auto find = [&](const std::string& name) {
        for (size_t i = savepoints_.size(); i-- > 0;)
            if (savepoints_[i].name == name) return i;
        return savepoints_.size();
    };
    if (w.size() == 2 && w[0] == "SAVEPOINT") {
        // A savepoint set again under a name in use replaces the old one.
        const size_t old = find(w[1]);
        if (old < savepoints_.size()) savepoints_.erase(savepoints_.begin() + static_cast<std::ptrdiff_t>(old));
        // Stores a copy of the marks, so later SetMark calls do not alter what a rollback brings
        // back.
        savepoints_.push_back({w[1], marks_});
    } else if (w.size() >= 3 && w[0] == "RELEASE" && w[1] == "SAVEPOINT") {
        const size_t at = find(w[2]);
        if (at == savepoints_.size()) return;
        // ONLY releases that one; otherwise the later ones go with it.
        if (w.size() > 3 && w[3] == "ONLY") savepoints_.erase(savepoints_.begin() + static_cast<std::ptrdiff_t>(at));
        else savepoints_.resize(at);
    } else if (!w.empty() && w[0] == "ROLLBACK") {
        // WORK and SAVEPOINT are optional words and are skipped if there. A plain ROLLBACK runs
        // out of words and returns.
        size_t k = 1;
        if (k < w.size() && w[k] == "WORK") ++k;
        if (k < w.size() && w[k] == "TO") ++k;
        if (k < w.size() && w[k] == "SAVEPOINT") ++k;
        if (k >= w.size()) return;
        const size_t at = find(w[k]);
        if (at == savepoints_.size()) return;
        // The savepoint itself stays; those set after it are gone.
        marks_ = savepoints_[at].marks;
        savepoints_.resize(at + 1);
    }
}

// The rollback for a closing attachment. It swallows Firebird's errors, so that ReleaseDependents
// reaches the other transactions, and sets lost_ only if a transaction was running, for the next
// Commit to report.
void Transaction::Abandon() {
    metadataChanged_ = false;  // the closing attachment takes its statements with it
    ForgetMarks();
    if (!handle_) return;
    Firebird::ITransaction* h = handle_;
    handle_ = nullptr;
    lost_ = true;
    try {
        Status s;
        h->rollback(&s);
    } catch (const Firebird::FbException&) {
        h->release();
    }
}

}  // namespace db
