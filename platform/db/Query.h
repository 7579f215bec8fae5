#pragma once
// Query (reads, buffered rows with navigation) and Statement (writes, rows
// affected, a single RETURNING row) over a Database and a Transaction that
// the caller owns. SQL is added line by line; parameters are written :NAME
// (case-insensitive; a name may repeat) and always bound, never pasted.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/Cell.h"
#include "platform/db/Database.h"
#include "platform/db/StatementLayout.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

namespace Firebird {
class IStatement;
class IMessageMetadata;
}  // namespace Firebird

namespace db {

// Lines added to the text keep the values already set on its parameters;
// Clear and SetText start a new text whose parameters are all NULL.
class SqlText {
public:
    void Clear() {
        lines_.clear();
        ++generation_;
        ++version_;
    }
    void Add(const std::string& line) {
        lines_.push_back(line);
        ++version_;
    }
    SqlText& operator<<(const std::string& line) { Add(line); return *this; }
    void SetText(const std::string& text);
    std::string Text() const;
    bool Empty() const { return lines_.empty(); }
    // Changes when the text is started anew.
    unsigned Generation() const { return generation_; }
    // Changes with every change of the text.
    unsigned Version() const { return version_; }

private:
    std::vector<std::string> lines_;
    unsigned generation_ = 0;
    unsigned version_ = 0;
};

class Param {
public:
    explicit Param(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    void SetString(const std::string& v) { value_ = v; binary_ = false; }
    void SetInteger(int64_t v) { value_ = v; binary_ = false; }
    void SetFloat(double v) { value_ = v; binary_ = false; }
    void SetBoolean(bool v) { value_ = v; binary_ = false; }
    void SetDateTime(rtl::TDateTime v) { value_ = rtl::Variant::FromDate(v); binary_ = false; }
    void SetDate(rtl::TDateTime v);  // the date part only
    void SetBlob(const std::string& bytes) { value_ = bytes; binary_ = true; }
    void SetNull() { value_ = rtl::Variant(); binary_ = false; }
    void SetVariant(const rtl::Variant& v) { value_ = v; binary_ = false; }

    const rtl::Variant& Value() const { return value_; }
    bool IsNull() const { return value_.IsNull(); }
    bool Binary() const { return binary_; }

private:
    std::string name_;
    rtl::Variant value_;
    bool binary_ = false;
};

enum class FieldType {
    Unknown, SmallInt, Integer, BigInt, Numeric, Float, Double, Char, VarChar,
    Date, Time, Timestamp, Boolean, TextBlob, BinaryBlob
};


class Command;

class Field {
public:
    const std::string& FieldName() const { return *name_; }
    FieldType DataType() const { return type_; }
    int Scale() const { return scale_; }

    bool IsNull() const;
    std::string AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    rtl::TDateTime AsDateTime() const;
    bool AsBoolean() const;
    rtl::Variant AsVariant() const;
    // CHAR columns come padded with blanks to their declared width, as they
    // are stored; callers trim where they compare.
    const Cell& Raw() const;

private:
    friend class Command;
    Field(const Command* owner, size_t index, const std::string* name, FieldType type, int scale)
        : owner_(owner), index_(index), name_(name), type_(type), scale_(scale) {}
    const Command* owner_;
    size_t index_;
    const std::string* name_;  // the statement layout's, which outlives the field
    FieldType type_;
    int scale_;
};

// The common ground of Query and Statement. Transactions are ended through
// their Transaction object: COMMIT, ROLLBACK and SET TRANSACTION as SQL text
// are refused (the Transaction would go on holding an ended transaction).
class Command {
public:
    Command(Database& database, Transaction& transaction);
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Throws when the database has been destroyed.
    Database& GetDatabase() const;
    // Throws when the transaction has been destroyed.
    Transaction& GetTransaction() const;

    SqlText& SQL() { return sql_; }
    // Off for scripts whose text holds PSQL variables (":name" is then not a
    // parameter of ours).
    void SetParamCheck(bool on) {
        if (on != paramCheck_) parsed_ = false;
        paramCheck_ = on;
    }

    Param& ParamByName(const std::string& name);
    bool HasParam(const std::string& name);
    std::vector<std::string> ParamNames();

    // Takes a statement of the same text kept by the database, or prepares
    // it; Unprepare hands it back to the database for reuse.
    void Prepare();
    bool Prepared() const;
    void Unprepare();
    // The plan the server chose for the statement (prepared first when it
    // is not), as the server words it ("PLAN (T INDEX (PK_T))", "PLAN (T
    // NATURAL)"), or detailed, one step a line ("Table "T" Full Scan");
    // "" for a statement without one (an insert of values).
    std::string Plan(bool detailed = false);

    void Close();
    bool Active() const { return active_; }

    int FieldCount() const { return static_cast<int>(fields_.size()); }  // of the prepared statement
    Field& Fields(int index);
    Field& FieldByName(const std::string& name);
    // nullptr when the result has no such column.
    Field* FindField(const std::string& name);

    int64_t RowsAffected() const { return rowsAffected_; }

    // Called by the database when it lets go of every prepared statement:
    // the statement is freed (the next run prepares it again), the rows read
    // stay readable.
    void ReleaseStatement();
    // Called by the database when it is destroyed.
    void Orphan() { db_ = nullptr; }
    // Called by the database when the transaction t is destroyed.
    void TransactionGone(const Transaction* t) {
        if (tr_ == t) tr_ = nullptr;
    }

protected:
    // Runs the statement: a select fills the row buffer, anything else
    // executes (with its RETURNING row, if any).
    void Run();
    // Run, taking and keeping the rows among the database's reference reads.
    void RunReference();
    std::vector<std::vector<Cell>> rows_;
    size_t cur_ = 0;
    bool eof_ = true, bof_ = true;
    bool active_ = false;

private:
    friend class Field;
    // The plan of the statement held, without preparing; "" when the
    // server gives none.
    std::string PlanOfPrepared(bool detailed);
    // One run of the prepared statement (Run's body).
    void Execute();
    void ParseSql();
    // The text sent to the server and the parameters' values, as the key of
    // a reference read.
    std::string ReferenceKey() const;
    void BuildInput(std::vector<unsigned char>& buffer, Firebird::IMessageMetadata*& meta);
    // The layout of a statement just prepared, from the server's description.
    void DescribeStatement(StatementLayout& layout);
    // The field objects of the result (made when first asked for).
    void ResetFields();
    Field& FieldAt(size_t index);
    // The result message with the text blob columns as texts.
    void DescribeTextOutput(StatementLayout& layout);
    void ReadRow(const unsigned char* buffer, std::vector<Cell>& row, bool blobsAsText);
    const Cell& CurrentCell(size_t index) const;

    Database* db_;
    Transaction* tr_;
    SqlText sql_;
    bool paramCheck_ = true;
    std::string parsedFrom_;
    unsigned parsedGeneration_ = 0;
    unsigned parsedVersion_ = 0;
    bool parsed_ = false;
    std::string execSql_;
    std::vector<detail::TextShift> shifts_;  // where execSql_ differs from the caller's text
    std::vector<std::unique_ptr<Param>> params_;  // one per upper-case name, in order of first use
    std::vector<size_t> slots_;                   // index in params_ per "?"
    // Slots by name once a text has many parameters (a wide insert binds
    // each of them by name: a scan per name would be quadratic).
    std::shared_ptr<const NameIndex> paramIndex_;
    static constexpr size_t kScanParams = 8;  // up to this many, a scan is cheaper
    // The slot of an upper-case or any-case name; params_.size() when none.
    size_t SlotOf(std::string_view name) const;
    // The parameter of this name (any case); nullptr when there is none.
    Param* FindParam(const std::string& name) const;
    Firebird::IStatement* stmt_ = nullptr;
    std::string preparedSql_;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    // Of the prepared statement: its type, the text it was prepared from (its
    // key in the database's statement cache), the attachment it belongs to,
    // and whether it may be kept for reuse when this object lets go of it.
    unsigned stmtType_ = 0;
    std::string stmtKey_;
    unsigned stmtGeneration_ = 0;
    bool keep_ = false;
    // The database's statement epoch when the statement was prepared: in a
    // later one the metadata may have changed under it.
    unsigned stmtEpoch_ = 0;
    // The statement changes metadata: data definition, or dynamic SQL
    // (EXECUTE STATEMENT), which may be data definition.
    bool stmtChangesMetadata_ = false;
    // Prepared for the run about to be made, not taken or run before.
    bool freshPrepare_ = false;
    // Reads the metadata stamp when the transaction has not yet, while the
    // database keeps statements.
    void CheckMetadata();
    std::shared_ptr<StatementLayout> layout_;  // of the prepared statement
    std::vector<std::unique_ptr<Field>> fields_;  // one per result column, made when asked for
    int64_t rowsAffected_ = 0;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

class Query : public Command {
public:
    using Command::Command;

    void Open();
    // Opens a look-up of reference data (VAT types, countries, properties,
    // payment methods...): while the database keeps reference reads
    // (Database::SetReferenceReadLimit) the rows kept for the same text and
    // parameter values are taken instead of running it again, and its rows
    // are kept for the next one. Otherwise the same as Open.
    void OpenReference();
    // Runs a statement that returns no rows through a query object.
    void ExecSQL();

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return rows_.empty(); }
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    int RecNo() const { return rows_.empty() ? 0 : static_cast<int>(cur_) + 1; }
    bool Locate(const std::string& fieldName, const rtl::Variant& value, LocateOptions options = {});
};

class Statement : public Command {
public:
    using Command::Command;
    void ExecQuery();
};

}  // namespace db
