#pragma once
// Firebird access over the OO API. A Database is one attachment; several
// Transactions can run on it; Queries and Statements work on a database and a
// transaction that their creator hands in.
//
// A Database may go before the transactions and queries made on it: it rolls
// back their work when it closes, and from its destruction on they refuse
// every use with a db::Error (their own destruction stays safe).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/db/Error.h"
#include "platform/db/ReferenceReads.h"
#include "platform/db/StatementCache.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IMaster;
class IStatement;
class IMessageMetadata;
}  // namespace Firebird

namespace db {

class Transaction;
class Command;

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // "server/port:path", "server:path" or a local path (the embedded engine).
    void SetDatabaseName(const std::string& name) { name_ = name; }
    const std::string& DatabaseName() const { return name_; }
    void SetUser(const std::string& user) { user_ = user; }
    void SetPassword(const std::string& password) { password_ = password; }
    void SetRole(const std::string& role) { role_ = role; }
    // Connection character set; UTF8 unless told otherwise: the server
    // transliterates to the columns' own character sets.
    void SetCharSet(const std::string& charset) { charset_ = charset; }
    const std::string& User() const { return user_; }
    // Seconds a server has to take the connection before an attach fails
    // with the engine's own error (a server that is frozen or unreachable
    // would else hold the caller for the client's default of minutes);
    // 0: that default. No effect on a local path.
    void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    int ConnectTimeout() const { return connectTimeout_; }

    void Open();
    void Close();
    // Asks the server: after the server has dropped the attachment (shut
    // down, the connection killed or lost) it answers false, having let go of
    // the dead attachment, so that Open attaches again. A database at rest
    // (see Rest) attaches again to answer.
    bool Connected();
    // Lets go of every prepared statement (ReleaseStatements) and, when no
    // transaction of the database is under way, of the attachment too; the
    // next use (a transaction started, a statement prepared, Connected)
    // attaches again. For a program that waits between passes: the engine
    // keeps every procedure and function that a statement of an attachment
    // used in use by it (another program's ALTER PROCEDURE or ALTER FUNCTION
    // that does not wait for locks is refused as "in use") until the
    // attachment ends, whether or not the statement was freed. Rows already
    // read stay readable. On the thread that uses the database.
    void Rest();

    // Creates the database file named by DatabaseName (tests, demo) and stays
    // attached to it.
    void Create(const std::string& defaultCharset = "WIN1252", int pageSize = 8192);
    // Drops the attached database.
    void Drop();

    // The attachment; made again here when the database is at rest.
    Firebird::IAttachment* Attachment();

    // Prepared statements kept for reuse (see StatementCache): a query or
    // statement of a text prepared before on this attachment takes the kept
    // one instead of preparing it again. Off (limit 0) until the owner turns
    // it on for a stretch of work, such as a job pass, and off again after:
    // a kept statement stands on the metadata of the tables it reads as it
    // was when it was prepared. They go when the attachment ends, when a
    // metadata change is run or ended here, when a transaction finds that
    // the metadata changed (see CheckMetadata), on ClearStatementCache and
    // when the limit is set to 0.
    void SetStatementCacheLimit(size_t limit) { statements_.SetLimit(limit); }
    size_t StatementCacheLimit() const { return statements_.Limit(); }
    size_t CachedStatements() const { return statements_.Size(); }
    void ClearStatementCache() { statements_.Clear(); }
    // Lets go of every prepared statement of the attachment: the kept ones,
    // those the queries and statements hold (each prepares again on its next
    // run; rows already read stay readable) and the layer's own. A kept or
    // held statement keeps the procedures and functions it calls, and the
    // tables it reads, in use: another program's ALTER PROCEDURE, ALTER
    // FUNCTION or DROP TABLE on them is refused meanwhile. Called where a
    // program waits between passes; on the thread that uses the database.
    void ReleaseStatements();

    // Rows of reference look-ups kept for reuse (see ReferenceReads): a
    // query opened with OpenReference gets the rows kept for its text and
    // parameter values instead of running again. Off (limit 0) until the
    // owner turns it on for a stretch of work that writes none of what is
    // read so, and off again after; forgotten, like the kept statements,
    // when the attachment ends and when a metadata change is run or ended.
    void SetReferenceReadLimit(size_t limit) { references_.SetLimit(limit); }
    size_t ReferenceReadLimit() const { return references_.Limit(); }
    size_t KeptReferenceReads() const { return references_.Size(); }
    void ClearReferenceReads() { references_.Clear(); }
    bool FindReferenceRead(const std::string& key, Rows& rows) const { return references_.Find(key, rows); }
    void KeepReferenceRead(const std::string& key, const Rows& rows) { references_.Keep(key, rows); }

    // For Command: a kept statement of this text, and the handing back of
    // one prepared on the attachment of `generation` (freed instead when that
    // attachment has ended since).
    bool TakeStatement(const std::string& sql, StatementCache::Entry& out) { return statements_.Take(sql, out); }
    void KeepStatement(unsigned generation, StatementCache::Entry entry);
    // Changes whenever an attachment ends.
    unsigned AttachmentGeneration() const { return generation_.load(); }
    // Changes whenever the kept statements are dropped: a statement prepared
    // before is prepared again instead of run (see StatementCache::Epoch).
    unsigned StatementEpoch() const { return statements_.Epoch(); }
    // The metadata may have changed (a metadata change run or ended here, or
    // seen by CheckMetadata, or a kept statement answered with an error of a
    // changed format): the kept statements and reference reads go.
    void MetadataChanged();
    // Called once per transaction, before the first statement of the
    // transaction is taken or run, whether statements are kept or not (a
    // query or statement holds its own from run to run): reads in `tra` a
    // stamp of the tables' and sequences' definitions (their number, format
    // versions and record versions in RDB$RELATIONS, and the ids and record
    // versions in RDB$GENERATORS), which every committed change of a
    // table's columns, and every sequence dropped or made, moves, whoever
    // made it; when it differs from the one read last, MetadataChanged.
    void CheckMetadata(Firebird::ITransaction* tra);
    // Whether the metadata has moved since the stamp was read last: reads
    // the stamp again in a read-committed transaction of its own (so that it
    // sees what was committed since, whatever the caller's transaction
    // sees), and on a change takes it as the last one and calls
    // MetadataChanged. False when no stamp has been read on this attachment
    // (nothing to compare with) and when it cannot be read.
    bool MetadataMoved();
    // Whether any word of `words` (" NAME1 NAME2 ... ", names as the
    // server keeps them) names a procedure, a function or a view of the
    // database, read in `tra`: running a statement that uses one may have
    // effects that cannot be seen from its text.
    bool NamesRoutineOrView(const std::string& words, Firebird::ITransaction* tra);

    // Registration of the objects that must let go of their handles before
    // the attachment closes.
    void Register(Transaction* t);
    void Unregister(Transaction* t);
    void Register(Command* c);
    void Unregister(Command* c);
    // Called by a transaction when it is destroyed: the commands that run on
    // it learn that it is gone.
    void ForgetTransaction(const Transaction* t);

private:
    std::vector<unsigned char> BuildDpb(bool create, const std::string& defaultCharset, int pageSize) const;
    void ReleaseDependents();
    // Lets go of the attachment and of every handle hung on it.
    void Detach(bool reportFailure);
    // Frees what is kept for the attachment and detaches it; the caller has
    // dealt with the commands and transactions that use it.
    void DropAttachment(bool reportFailure);
    void Attach(bool create, const std::string& defaultCharset, int pageSize);

    std::string name_;
    std::string user_ = "SYSDBA";
    std::string password_;
    std::string role_;
    std::string charset_ = "UTF8";
    int connectTimeout_ = 0;
    Firebird::IAttachment* attachment_ = nullptr;
    // Let go of by Rest: attached again on the next use.
    bool resting_ = false;
    std::atomic<unsigned> generation_{0};
    StatementCache statements_;
    ReferenceReads references_;
    // The statement that reads the metadata stamp, and the stamp read last
    // (none after the attachment ends).
    static constexpr unsigned kStampParts = 5;
    void FreeStampStatement();
    // The layer's own statements, freed; the stamp read last is kept.
    void FreeOwnStatements();
    // Reads the stamp in `tra`; called under stampMutex_.
    void ReadStamp(Firebird::ITransaction* tra, int64_t (&now)[kStampParts]);
    std::mutex stampMutex_;
    Firebird::IStatement* stampStatement_ = nullptr;
    Firebird::IMessageMetadata* stampOutput_ = nullptr;
    Firebird::IStatement* namesStatement_ = nullptr;
    bool stampRead_ = false;
    int64_t stamp_[kStampParts] = {};
    // Queries and transactions may be created and freed on several threads
    // (each using the connection in turn), so their registry has its own lock.
    std::mutex registryMutex_;
    std::set<Transaction*> transactions_;
    std::set<Command*> commands_;
};

class Transaction {
public:
    // params as the system gives them: "read_committed", "rec_version",
    // "nowait", "wait", "read", "write", "concurrency", "consistency",
    // "no_rec_version", "lock_timeout=N". Empty means the server's default
    // (concurrency, wait, write).
    explicit Transaction(Database& database, std::vector<std::string> params = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void SetParams(std::vector<std::string> params) { params_ = std::move(params); }
    // Throws when the database has been destroyed.
    Database& GetDatabase() const;

    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const { return handle_ != nullptr; }

    // The running transaction, started on first use.
    Firebird::ITransaction* Handle();
    // Called by the database when it closes: the work is rolled back, and
    // the next Commit says so instead of passing for a commit.
    void Abandon();
    // Called by the database when it is destroyed.
    void Orphan() { db_ = nullptr; }

    // Called by a command that runs a metadata change in this transaction:
    // until it ends, the statements it prepares are not kept, and its end
    // (commit or rollback) empties the database's statement cache, whose
    // statements were prepared on the metadata before.
    void MetadataChanged() { metadataChanged_ = true; }
    bool ChangesMetadata() const { return metadataChanged_; }
    // Whether the database's metadata stamp has been read in this
    // transaction (see Database::CheckMetadata); forgotten when it starts
    // anew, retaining included.
    bool MetadataChecked() const { return handle_ && metadataChecked_; }
    void SetMetadataChecked() { metadataChecked_ = true; }

    // Marks that live as long as the running transaction, for what its work
    // must do once (a document whose stock it has moved): held here, as many
    // as needed, and forgotten with the work they describe. Every end of the
    // transaction forgets them all (commit or rollback, retaining or not,
    // the database closing); a rollback to a savepoint gives back the marks
    // as they stood when the savepoint was set. "" when unset. Setting one
    // starts the transaction when it is not running.
    std::string Mark(const std::string& key) const;
    void SetMark(const std::string& key, const std::string& value);
    // Called by a command that has run a savepoint statement (SAVEPOINT,
    // RELEASE SAVEPOINT, ROLLBACK TO SAVEPOINT) in this transaction.
    void SavepointRan(const std::string& sql);

private:
    void ThrowIfLost();
    void EndMetadataChange();
    void ForgetMarks();

    using Marks = std::map<std::string, std::string>;
    struct Savepoint {
        std::string name;
        Marks marks;  // as they stood when the savepoint was set
    };

    Database* db_;
    std::vector<std::string> params_;
    Firebird::ITransaction* handle_ = nullptr;
    bool lost_ = false;  // rolled back by the database closing, not yet reported
    bool metadataChanged_ = false;
    bool metadataChecked_ = false;
    Marks marks_;
    std::vector<Savepoint> savepoints_;
};

namespace detail {
Firebird::IMaster* Master();

// Where the text that the server was given differs from the caller's: a
// parameter written :NAME is sent as "?", so on its line every later column
// stands `shorter` bytes further left.
struct TextShift {
    unsigned line;    // 1-based
    unsigned column;  // 1-based column of the "?" in the text sent
    unsigned shorter;
};

// Called from a catch block: turns the Firebird failure in flight into
// db::Error, with line and column numbers given back in the caller's text
// when `shifts` describes it.
[[noreturn]] void RethrowFirebird(const std::vector<TextShift>* shifts = nullptr);
}  // namespace detail

}  // namespace db
