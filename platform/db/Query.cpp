#include "platform/db/Query.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/db/Counters.h"
#include "platform/db/StatementWatch.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

namespace db {

using Firebird::ThrowStatusWrapper;

namespace {

constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;
constexpr size_t kMaxVarChar = 32765;  // bytes of the longest VARCHAR
// Bytes of the text a text blob is read into (a quarter of it in characters,
// in UTF8). Most text blobs the system reads are short notes and comments;
// a longer value is read through its blob handle. Not the longest text:
// against a server the client copies every row's message at its full room
// (32 KB per text blob column doubled the service's CPU per order).
constexpr unsigned kTextReadRoom = 1024;
constexpr int kDateOffset = 15018;  // ISC_DATE of 1899-12-30 (days since 1858-11-17)

struct Status {
    Firebird::IStatus* st = detail::Master()->getStatus();
    ThrowStatusWrapper w{st};
    ~Status() { st->dispose(); }
    ThrowStatusWrapper* operator&() { return &w; }
};

// Whether a database name reaches the database through a server
// ("host:path", "host/port:path", "inet://...") rather than the embedded
// engine: a local path starts with its folder or holds no colon (a single
// letter before one is a drive).
bool ThroughServer(const std::string& name) {
    for (const char* protocol : {"inet://", "inet4://", "inet6://", "xnet://", "wnet://"})
        if (name.rfind(protocol, 0) == 0) return true;
    if (name.empty() || name[0] == '/' || name[0] == '.') return false;
    const size_t colon = name.find(':');
    return colon != std::string::npos && colon >= 2;
}

// Whether a read of text blobs as texts failed because a value did not fit
// in a text (the engine's own answers: blob or string truncation, too long;
// or not convertible to one): the blobs are then read through their
// handles, which hold any value. Any other error, a division by zero or an
// overflow among them, is the select's own.
bool TextDidNotHoldValue(const ISC_STATUS* v) {
    for (size_t i = 0; v && v[i] != isc_arg_end; i += v[i] == isc_arg_cstring ? 3 : 2) {
        if (v[i] != isc_arg_gds) continue;
        switch (v[i + 1]) {
            case isc_blob_truncation:
            case isc_string_truncation:
            case isc_transliteration_failed:
            case isc_malformed_string:
                return true;
            default: break;
        }
    }
    return false;
}

// Names of parameters and columns are ASCII: no locale is needed to fold them.
std::string Upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// A character where a quote, a comment or a parameter may start.
bool MayStartToken(char c) {
    return c == '\'' || c == '"' || c == '-' || c == '/' || c == ':' || c == 'q' || c == 'Q';
}

// The room of a text parameter of `len` bytes: rounded up to a power of two,
// so that texts of near lengths share one message description (the message
// carries each text's own length, so the room changes nothing the server sees).
unsigned TextRoom(size_t len) {
    size_t room = 16;
    while (room < len) room *= 2;
    return static_cast<unsigned>(std::min(room, kMaxVarChar));
}

int64_t Pow10(int n) {
    int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// Exact text of a scaled integer: 12345 with scale -2 is "123.45"; trailing
// zeros of the fraction are dropped as the float form would drop them.
std::string ScaledToString(int64_t raw, int scale) {
    if (scale >= 0) return std::to_string(raw);
    bool neg = raw < 0;
    uint64_t mag = neg ? uint64_t(0) - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string digits = std::to_string(mag);
    size_t frac = static_cast<size_t>(-scale);
    if (digits.size() <= frac) digits.insert(0, frac - digits.size() + 1, '0');
    std::string ip = digits.substr(0, digits.size() - frac);
    std::string fp = digits.substr(digits.size() - frac);
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
    std::string out = neg ? "-" + ip : ip;
    if (!fp.empty()) out += "." + fp;
    if (out == "-0") out = "0";
    return out;
}

// A double as a scaled integer with `decimals` decimals, rounded half away
// from zero on its shortest decimal form (so 1.005 stores as 1.01). False
// when it does not fit in 64 bits.
bool ToScaled(double v, int decimals, int64_t& out) {
    if (!std::isfinite(v)) return false;
    std::string t = rtl::FloatToStrF(v, decimals);
    std::string digits;
    for (char c : t)
        if (c != '.') digits += c;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

Error OutOfRange(const std::string& param, const rtl::Variant& v) {
    return Error("El valor " + v.AsString() + " no cabe en el parámetro " + param);
}

struct MetadataReleaser {
    void operator()(Firebird::IMessageMetadata* m) const { m->release(); }
};
struct BuilderReleaser {
    void operator()(Firebird::IMetadataBuilder* b) const { b->release(); }
};

ISC_TIMESTAMP ToTimestamp(rtl::TDateTime v) {
    auto p = rtl::DecodeDateTime(v);
    auto* util = detail::Master()->getUtilInterface();
    ISC_TIMESTAMP ts;
    ts.timestamp_date = util->encodeDate(p.year, p.month, p.day);
    ts.timestamp_time = util->encodeTime(p.hour, p.minute, p.second, p.millisecond * 10);
    return ts;
}

rtl::TDateTime FromDate(ISC_DATE d) { return static_cast<double>(d - kDateOffset); }
rtl::TDateTime FromTime(ISC_TIME t) { return t / 864000000.0; }

// Keeps the first `chars` UTF-8 characters of s.
std::string CutUtf8(const std::string& s, size_t chars) {
    size_t i = 0, n = 0;
    while (i < s.size() && n < chars) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        i += len;
        ++n;
    }
    return s.substr(0, std::min(i, s.size()));
}

// The end (one past the closing quote) of the quoted text that starts at
// text[i]: '...' (a doubled quote inside is two texts in a row, which
// comes to the same), "..." and the q'{...}' form, whose text ends only at
// its closing delimiter followed by a quote, so that it may hold quotes.
// npos when no quoted text starts there. An unclosed one runs to the end.
size_t QuotedEnd(const std::string& text, size_t i) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
        const size_t end = text.find(c, i + 1);
        return end == std::string::npos ? text.size() : end + 1;
    }
    if ((c != 'q' && c != 'Q') || i + 2 >= text.size() || text[i + 1] != '\'') return std::string::npos;
    if (i > 0 && IsIdentChar(text[i - 1])) return std::string::npos;  // the end of a name
    char close = text[i + 2];
    switch (close) {
        case '(': close = ')'; break;
        case '{': close = '}'; break;
        case '[': close = ']'; break;
        case '<': close = '>'; break;
        default: break;
    }
    for (size_t k = i + 3; k + 1 < text.size(); ++k)
        if (text[k] == close && text[k + 1] == '\'') return k + 2;
    return text.size();
}

// The end of the comment (-- to the end of the line, /* ... */) that starts
// at text[i]; npos when none starts there. An unclosed one runs to the end.
size_t CommentEnd(const std::string& text, size_t i) {
    if (i + 1 >= text.size()) return std::string::npos;
    if (text[i] == '-' && text[i + 1] == '-') {
        const size_t end = text.find('\n', i);
        return end == std::string::npos ? text.size() : end;
    }
    if (text[i] == '/' && text[i + 1] == '*') {
        const size_t end = text.find("*/", i + 2);
        return end == std::string::npos ? text.size() : end + 2;
    }
    return std::string::npos;
}

// Walks the names of an SQL text, quoted texts and comments aside, and
// calls `name(word, previous, quoted)` for each: an unquoted name upper
// case, a quoted one ("...") as written; `previous` is the unquoted name
// just before it, with nothing but blanks or comments between them (empty
// otherwise). Stops at the first call that answers true, and answers
// whether one did.
template <class F>
bool AnyName(const std::string& text, F&& name) {
    std::string previous;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            const size_t end = text.find('"', i + 1);
            const size_t stop = end == std::string::npos ? text.size() : end;
            if (name(text.substr(i + 1, stop - i - 1), previous, true)) return true;
            previous.clear();
            i = stop == text.size() ? stop : stop + 1;
        } else if (size_t end = QuotedEnd(text, i); end != std::string::npos) {
            previous.clear();
            i = end;
        } else if (size_t skip = CommentEnd(text, i); skip != std::string::npos) {
            i = skip;
        } else if (IsIdentStart(c)) {
            size_t j = i + 1;
            while (j < text.size() && IsIdentChar(text[j])) ++j;
            std::string word = Upper(text.substr(i, j - i));
            if (name(word, previous, false)) return true;
            previous = std::move(word);
            i = j;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) previous.clear();
            ++i;
        }
    }
    return false;
}

// Whether the text runs dynamic SQL (EXECUTE STATEMENT, in an EXECUTE
// BLOCK), which may change metadata unseen by the statement's type. Quoted
// texts and comments do not count.
bool RunsDynamicSql(const std::string& text) {
    return AnyName(text, [](const std::string& word, const std::string& previous, bool quoted) {
        return !quoted && word == "STATEMENT" && previous == "EXECUTE";
    });
}

// Whether running a text may have effects that a second run would repeat,
// as far as the text shows: anything but a SELECT (or WITH ... SELECT), and
// a select that takes a sequence value (NEXT VALUE FOR, GEN_ID) or runs
// data changes or dynamic SQL. `words` gets every name the text uses, as
// " NAME1 NAME2 ... " (unquoted ones upper case, quoted ones as written),
// for the database to tell which of them are procedures, functions or
// views, whose effects the text does not show.
bool MayHaveEffects(const std::string& text, std::string& words) {
    words = " ";
    bool first = true;
    const bool effect =
        AnyName(text, [&](const std::string& word, const std::string& previous, bool quoted) {
            if (first) {
                first = false;
                if (quoted || (word != "SELECT" && word != "WITH")) return true;
            }
            if (!quoted && (word == "GEN_ID" || word == "INSERT" || word == "DELETE" || word == "MERGE" ||
                            word == "EXECUTE" || (word == "VALUE" && previous == "NEXT") ||
                            (word == "UPDATE" && previous != "FOR")))
                return true;
            words += word;
            words += ' ';
            return false;
        });
    return effect || first;
}

// Errors with which the server answers a statement prepared before its
// table changed: a value wider than the column was (string truncation,
// numeric overflow), metadata obsolete, a table or column gone. Most of them
// are also plain data errors: only the change stamp tells them apart.
bool FormatChanged(const Firebird::FbException& e) {
    const ISC_STATUS* v = e.getStatus()->getErrors();
    for (size_t i = 0; v && v[i] != isc_arg_end; i += v[i] == isc_arg_cstring ? 3 : 2) {
        if (v[i] != isc_arg_gds) continue;
        switch (v[i + 1]) {
            case isc_string_truncation:
            case isc_trunc_limits:
            case isc_numeric_out_of_range:
            case isc_obsolete_metadata:
            case isc_relnotdef:
            case isc_fldnotdef:
            case isc_fldnotdef2:
                return true;
            default: break;
        }
    }
    return false;
}

// What the scan of a statement text gives, kept for every later command of
// that text: the text the server is given, where it differs from the
// caller's, the parameters' names in order of first use and the slot of
// each "?".
struct ParsedText {
    std::string execSql;
    std::vector<detail::TextShift> shifts;
    std::vector<std::string> names;
    std::vector<size_t> slots;
    std::shared_ptr<const NameIndex> index;  // for texts with many parameters
};

class ParsedTextCache {
public:
    std::shared_ptr<const ParsedText> Find(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = texts_.find(text);
        return it == texts_.end() ? nullptr : it->second;
    }
    void Keep(const std::string& text, std::shared_ptr<const ParsedText> parsed) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A program runs a bounded set of texts; one that builds texts
        // without end starts the cache again instead of growing it.
        if (texts_.size() >= kLimit) texts_.clear();
        texts_.emplace(text, std::move(parsed));
    }

private:
    static constexpr size_t kLimit = 4096;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const ParsedText>> texts_;
};

ParsedTextCache& ParsedTexts() {
    static ParsedTextCache cache;
    return cache;
}

const Cell& NullCell() {
    static const Cell c;
    return c;
}

}  // namespace

// -------------------------------------------------------------------- SqlText

void SqlText::SetText(const std::string& text) {
    lines_.clear();
    ++generation_;
    ++version_;
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines_.push_back(text.substr(start));
            break;
        }
        lines_.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

std::string SqlText::Text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += '\n';
        out += lines_[i];
    }
    return out;
}

void Param::SetDate(rtl::TDateTime v) { SetDateTime(rtl::DateOf(v)); }

// ---------------------------------------------------------------------- Field

const Cell& Field::Raw() const { return owner_->CurrentCell(index_); }

bool Field::IsNull() const { return Raw().null; }

std::string Field::AsString() const {
    const Cell& c = Raw();
    if (c.null) return "";
    switch (type_) {
        case FieldType::Char:
        case FieldType::VarChar:
        case FieldType::TextBlob:
        case FieldType::BinaryBlob: return c.s;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::BigInt: return std::to_string(c.i);
        case FieldType::Numeric: return ScaledToString(c.i, scale_);
        case FieldType::Float: {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(c.d));
            return std::string(buf, r.ptr);
        }
        case FieldType::Double: return rtl::FloatToStr(c.d);
        case FieldType::Date: return rtl::DateToStr(c.d);
        case FieldType::Time: return rtl::FormatDateTime("hh:nn:ss", c.d);
        case FieldType::Timestamp:
            return c.d == std::floor(c.d) ? rtl::DateToStr(c.d) : rtl::DateTimeToStr(c.d);
        case FieldType::Boolean: return c.i ? "True" : "False";
        case FieldType::Unknown: return c.s;
    }
    return "";
}

int64_t Field::AsLargeInt() const {
    const Cell& c = Raw();
    if (c.null) return 0;
    switch (type_) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::BigInt:
        case FieldType::Boolean: return c.i;
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Double: return std::llround(AsFloat());
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::Timestamp: return static_cast<int64_t>(rtl::DateOf(c.d));
        default: return rtl::StrToInt64(c.s);
    }
}

int32_t Field::AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }

double Field::AsFloat() const {
    const Cell& c = Raw();
    if (c.null) return 0;
    switch (type_) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::BigInt:
        case FieldType::Boolean: return static_cast<double>(c.i);
        case FieldType::Numeric: return static_cast<double>(c.i) / static_cast<double>(Pow10(-scale_));
        case FieldType::Float:
        case FieldType::Double:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::Timestamp: return c.d;
        default: return rtl::StrToFloat(c.s);
    }
}

rtl::TDateTime Field::AsDateTime() const {
    const Cell& c = Raw();
    if (c.null) return 0;
    switch (type_) {
        case FieldType::Char:
        case FieldType::VarChar:
        case FieldType::TextBlob: return rtl::StrToDateTime(c.s);
        default: return AsFloat();
    }
}

bool Field::AsBoolean() const {
    const Cell& c = Raw();
    if (c.null) return false;
    switch (type_) {
        case FieldType::Char:
        case FieldType::VarChar:
        case FieldType::TextBlob: {
            if (c.s.empty()) return false;
            char f = static_cast<char>(std::toupper(static_cast<unsigned char>(c.s[0])));
            if (f == 'T' || f == 'Y' || f == '1') return true;
            if (f == 'F' || f == 'N' || f == '0') return false;
            throw rtl::ConvertError("'" + c.s + "' no es un valor lógico válido");
        }
        default: return AsFloat() != 0;
    }
}

rtl::Variant Field::AsVariant() const {
    const Cell& c = Raw();
    if (c.null) return {};
    switch (type_) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::BigInt: return rtl::Variant(c.i);
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Double: return rtl::Variant(AsFloat());
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::Timestamp: return rtl::Variant::FromDate(c.d);
        case FieldType::Boolean: return rtl::Variant(c.i != 0);
        default: return rtl::Variant(c.s);
    }
}

// -------------------------------------------------------------------- Command

Command::Command(Database& database, Transaction& transaction) : db_(&database), tr_(&transaction) {
    db_->Register(this);
}

Command::~Command() {
    Unprepare();
    if (db_) db_->Unregister(this);
}

Database& Command::GetDatabase() const {
    if (!db_) throw Error("La base de datos de la sentencia ya no existe");
    return *db_;
}

Transaction& Command::GetTransaction() const {
    if (!tr_) throw Error("La transacción de la sentencia ya no existe");
    return *tr_;
}

void Command::ParseSql() {
    if (parsed_ && sql_.Version() == parsedVersion_) return;
    std::string text = sql_.Text();
    const bool sameText = parsed_ && sql_.Generation() == parsedGeneration_;
    parsedVersion_ = sql_.Version();
    if (sameText && text == parsedFrom_) return;
    // Lines added keep the values already set; a text started anew does not.
    if (!sameText) params_.clear();
    paramIndex_.reset();
    slots_.clear();
    parsedGeneration_ = sql_.Generation();
    parsed_ = true;
    shifts_.clear();
    if (!paramCheck_) {
        parsedFrom_ = std::move(text);
        execSql_ = parsedFrom_;
        return;
    }
    // A text seen before (by any command) is not scanned again.
    if (!sameText) {
        if (std::shared_ptr<const ParsedText> seen = ParsedTexts().Find(text)) {
            parsedFrom_ = std::move(text);
            execSql_ = seen->execSql;
            shifts_ = seen->shifts;
            slots_ = seen->slots;
            params_.reserve(seen->names.size());
            for (const std::string& name : seen->names) params_.push_back(std::make_unique<Param>(name));
            paramIndex_ = seen->index;
            return;
        }
    }
    auto index = std::make_shared<NameIndex>();
    auto slotOf = [&](const std::string& name) -> size_t {
        if (params_.size() > kScanParams) {
            auto it = index->find(name);
            return it == index->end() ? params_.size() : it->second;
        }
        for (size_t k = 0; k < params_.size(); ++k)
            if (params_[k]->Name() == name) return k;
        return params_.size();
    };
    if (params_.size() > kScanParams)
        for (size_t k = 0; k < params_.size(); ++k) index->emplace(params_[k]->Name(), k);
    std::string out;
    out.reserve(text.size());
    // line and start of line in `out` where each "?" goes, for error positions
    unsigned line = 1;
    size_t lineStart = 0, scanned = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (size_t end = QuotedEnd(text, i); end != std::string::npos) {
            out.append(text, i, end - i);
            i = end;
        } else if (size_t skip = CommentEnd(text, i); skip != std::string::npos) {
            out.append(text, i, skip - i);
            i = skip;
        } else if (c == ':' && i + 1 < text.size() && IsIdentStart(text[i + 1])) {
            size_t j = i + 1;
            while (j < text.size() && IsIdentChar(text[j])) ++j;
            std::string name = Upper(text.substr(i + 1, j - i - 1));
            size_t slot = slotOf(name);
            if (slot == params_.size()) {
                params_.push_back(std::make_unique<Param>(name));
                if (params_.size() > kScanParams) {
                    if (index->empty())
                        for (size_t k = 0; k < params_.size(); ++k) index->emplace(params_[k]->Name(), k);
                    else
                        index->emplace(name, slot);
                }
            }
            slots_.push_back(slot);
            for (; scanned < out.size(); ++scanned) {
                if (out[scanned] == '\n') {
                    ++line;
                    lineStart = scanned + 1;
                }
            }
            shifts_.push_back({line, static_cast<unsigned>(out.size() - lineStart + 1), static_cast<unsigned>(j - i - 1)});
            out += '?';
            i = j;
        } else {
            // copy up to the next character that may start a quote, a
            // comment or a parameter
            size_t next = i + 1;
            while (next < text.size() && !MayStartToken(text[next])) ++next;
            out.append(text, i, next - i);
            i = next;
        }
    }
    execSql_ = std::move(out);
    if (params_.size() > kScanParams) paramIndex_ = std::move(index);
    if (!sameText) {
        auto seen = std::make_shared<ParsedText>();
        seen->execSql = execSql_;
        seen->shifts = shifts_;
        seen->slots = slots_;
        seen->names.reserve(params_.size());
        for (const auto& p : params_) seen->names.push_back(p->Name());
        seen->index = paramIndex_;
        ParsedTexts().Keep(text, std::move(seen));
    }
    parsedFrom_ = std::move(text);
}

// While parameters are checked, params_ holds exactly the names of the text's parameters.
size_t Command::SlotOf(std::string_view name) const {
    if (paramIndex_) {
        auto it = paramIndex_->find(name);
        return it == paramIndex_->end() ? params_.size() : it->second;
    }
    for (size_t k = 0; k < params_.size(); ++k)
        if (SameName(params_[k]->Name(), name)) return k;
    return params_.size();
}

Param* Command::FindParam(const std::string& name) const {
    if (!paramCheck_) return nullptr;
    const size_t slot = SlotOf(name);
    return slot < params_.size() ? params_[slot].get() : nullptr;
}

Param& Command::ParamByName(const std::string& name) {
    ParseSql();
    Param* p = FindParam(name);
    if (!p) throw Error("Parámetro no encontrado: " + name);
    return *p;
}

bool Command::HasParam(const std::string& name) {
    ParseSql();
    return FindParam(name) != nullptr;
}

std::vector<std::string> Command::ParamNames() {
    ParseSql();
    std::vector<std::string> names;
    for (const auto& p : params_) names.push_back(p->Name());
    return names;
}

bool Command::Prepared() const { return stmt_ != nullptr && preparedSql_ == sql_.Text(); }

void Command::CheckMetadata() {
    // Also with the cache off: a query or statement holds its prepared
    // statement from run to run, and only a stamp read before another
    // program's change tells that change from a plain data error when the
    // held statement then fails (see Run).
    if (!db_ || !tr_ || tr_->MetadataChecked()) return;
    Firebird::ITransaction* tra = tr_->Handle();
    db_->CheckMetadata(tra);
    tr_->SetMetadataChecked();
}

void Command::Prepare() {
    ParseSql();
    CheckMetadata();
    // A statement prepared before the metadata may have changed is not run.
    if (stmt_ && preparedSql_ == parsedFrom_ && db_ && stmtEpoch_ == db_->StatementEpoch()) return;
    Unprepare();
    if (execSql_.find_first_not_of(" \t\r\n") == std::string::npos) throw Error("La sentencia SQL está vacía");
    Database& database = GetDatabase();
    Firebird::IAttachment* attachment = database.Attachment();
    Transaction& transaction = GetTransaction();
    Firebird::ITransaction* tra = transaction.Handle();
    const unsigned generation = database.AttachmentGeneration();
    // read before preparing: a change meanwhile leaves the statement unkept
    const unsigned epoch = database.StatementEpoch();
    StatementCache::Entry kept;
    if (database.TakeStatement(execSql_, kept)) {
        stmt_ = kept.statement;
        outMeta_ = kept.output;
        stmtType_ = kept.type;
        stmtKey_ = std::move(kept.sql);
        layout_ = std::move(kept.layout);
        stmtGeneration_ = generation;
        stmtEpoch_ = kept.epoch;
        stmtChangesMetadata_ = false;  // such statements are never kept
        freshPrepare_ = false;
        keep_ = true;
        preparedSql_ = parsedFrom_;
        try {
            if (!layout_) {
                layout_ = std::make_shared<StatementLayout>();
                DescribeStatement(*layout_);
            }
        } catch (const Firebird::FbException&) {
            detail::RethrowFirebird(&shifts_);
        }
        ResetFields();
        return;
    }
    try {
        Status s;
        Firebird::IStatement* st = attachment->prepare(&s, tra, 0, execSql_.c_str(), SQL_DIALECT_V6,
                                                      Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        detail::CountPrepared();
        StatementCache::Entry fresh{execSql_, st, nullptr, 0, nullptr, epoch};
        try {
            fresh.type = st->getType(&s);
        } catch (...) {
            StatementCache::Free(fresh);
            throw;
        }
        if (fresh.type == isc_info_sql_stmt_commit || fresh.type == isc_info_sql_stmt_rollback ||
            fresh.type == isc_info_sql_stmt_start_trans) {
            StatementCache::Free(fresh);
            throw Error(
                "COMMIT, ROLLBACK y SET TRANSACTION no se ejecutan como sentencias: la transacción se confirma o "
                "se deshace con su propio objeto");
        }
        stmt_ = st;
        stmtType_ = fresh.type;
        stmtKey_ = std::move(fresh.sql);
        stmtGeneration_ = generation;
        stmtEpoch_ = epoch;
        stmtChangesMetadata_ = stmtType_ == isc_info_sql_stmt_ddl || RunsDynamicSql(execSql_);
        freshPrepare_ = true;
        // A metadata change is run once; what a transaction that changes
        // metadata prepares may stand on a change that it then rolls back.
        keep_ = false;
        outMeta_ = stmt_->getOutputMetadata(&s);
        preparedSql_ = parsedFrom_;
        layout_ = std::make_shared<StatementLayout>();
        DescribeStatement(*layout_);
        ResetFields();
        keep_ = !stmtChangesMetadata_ && !transaction.ChangesMetadata();
    } catch (const Firebird::FbException&) {
        detail::RethrowFirebird(&shifts_);
    }
}

std::string Command::Plan(bool detailed) {
    Prepare();
    return PlanOfPrepared(detailed);
}

std::string Command::PlanOfPrepared(bool detailed) {
    if (!stmt_) return "";
    try {
        Status s;
        const char* plan = stmt_->getPlan(&s, detailed);
        return plan ? std::string(plan) : std::string();
    } catch (const Firebird::FbException&) {
        // a statement the server words no plan for
        return "";
    }
}

void Command::Unprepare() {
    Close();
    preparedSql_.clear();
    fields_.clear();
    if (!stmt_) {
        if (outMeta_) outMeta_->release();
        outMeta_ = nullptr;
        layout_.reset();
        return;
    }
    StatementCache::Entry entry{std::move(stmtKey_), stmt_, outMeta_, stmtType_, std::move(layout_), stmtEpoch_};
    stmt_ = nullptr;
    outMeta_ = nullptr;
    stmtKey_.clear();
    if (keep_ && db_)
        db_->KeepStatement(stmtGeneration_, std::move(entry));
    else
        StatementCache::Free(entry);
    keep_ = false;
    freshPrepare_ = false;
}

void Command::ReleaseStatement() {
    if (!stmt_) return;
    StatementCache::Entry entry{std::move(stmtKey_), stmt_, outMeta_, stmtType_, nullptr, stmtEpoch_};
    stmt_ = nullptr;
    outMeta_ = nullptr;
    stmtKey_.clear();
    preparedSql_.clear();
    keep_ = false;
    freshPrepare_ = false;
    // the layout stays with the rows and fields read: they are read by it
    StatementCache::Free(entry);
}

void Command::Close() {
    rows_.clear();
    cur_ = 0;
    eof_ = bof_ = true;
    active_ = false;
}

void Command::DescribeStatement(StatementLayout& layout) {
    Status s;
    layout.columns.clear();
    layout.index.clear();
    layout.params.clear();
    unsigned n = outMeta_->getCount(&s);
    layout.columns.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        unsigned t = outMeta_->getType(&s, i) & ~1u;
        int scale = outMeta_->getScale(&s, i);
        int sub = outMeta_->getSubType(&s, i);
        FieldType ft = FieldType::Unknown;
        switch (t) {
            case SQL_TEXT: ft = FieldType::Char; break;
            case SQL_VARYING: ft = FieldType::VarChar; break;
            case SQL_SHORT: ft = scale < 0 ? FieldType::Numeric : FieldType::SmallInt; break;
            case SQL_LONG: ft = scale < 0 ? FieldType::Numeric : FieldType::Integer; break;
            case SQL_INT64: ft = scale < 0 ? FieldType::Numeric : FieldType::BigInt; break;
            case SQL_FLOAT: ft = FieldType::Float; break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT: ft = FieldType::Double; break;
            case SQL_TYPE_DATE: ft = FieldType::Date; break;
            case SQL_TYPE_TIME: ft = FieldType::Time; break;
            case SQL_TIMESTAMP: ft = FieldType::Timestamp; break;
            case SQL_BOOLEAN: ft = FieldType::Boolean; break;
            case SQL_BLOB: ft = sub == 1 ? FieldType::TextBlob : FieldType::BinaryBlob; break;
            default: ft = FieldType::Unknown;
        }
        std::string name = outMeta_->getAlias(&s, i);
        if (name.empty()) name = outMeta_->getField(&s, i);
        // Later columns of an equal name are reachable as NAME1, NAME2 ...
        std::string unique = name;
        for (int k = 1; layout.index.count(Upper(unique)); ++k) unique = name + std::to_string(k);
        layout.index[Upper(unique)] = layout.columns.size();
        ColumnLayout c{unique, ft, scale, t, outMeta_->getOffset(&s, i), outMeta_->getNullOffset(&s, i),
                       outMeta_->getLength(&s, i), outMeta_->getCharSet(&s, i)};
        layout.columns.push_back(std::move(c));
        if (ft == FieldType::TextBlob) layout.hasTextBlobs = true;
    }
    layout.outLength = outMeta_->getMessageLength(&s);
    std::unique_ptr<Firebird::IMessageMetadata, MetadataReleaser> in(stmt_->getInputMetadata(&s));
    unsigned np = in->getCount(&s);
    layout.params.reserve(np);
    for (unsigned i = 0; i < np; ++i)
        layout.params.push_back({in->getType(&s, i) & ~1u, in->getScale(&s, i), in->getSubType(&s, i)});
}

void Command::ResetFields() {
    fields_.clear();
    fields_.resize(layout_ ? layout_->columns.size() : 0);
}

Field& Command::FieldAt(size_t index) {
    std::unique_ptr<Field>& f = fields_[index];
    if (!f) {
        const ColumnLayout& c = layout_->columns[index];
        f.reset(new Field(this, index, &c.name, c.type, c.scale));
    }
    return *f;
}

void Command::BuildInput(std::vector<unsigned char>& buffer, Firebird::IMessageMetadata*& meta) {
    Status s;
    const std::vector<ParamLayout>& described = layout_->params;
    const unsigned n = static_cast<unsigned>(described.size());
    if (n != slots_.size()) throw Error("El número de parámetros de la sentencia no coincide");
    // The message's description is built once per shape of the values (a
    // text's length rounded up: the message carries each text's own length)
    // and kept with the statement; the values are written into it each run.
    struct Column {
        unsigned type = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charset = 0;
        int subType = 0;
        bool describedOnly = false;  // a NULL: the described column, nullable
    };
    std::vector<Column> columns(n);
    struct Plan {
        enum { Keep, Int16, Int32, Int64, Double, Text, Bool, Stamp, Blob } kind;
        int scale = 0;
        int64_t iv = 0;
    };
    std::vector<Plan> plan(n);
    for (unsigned i = 0; i < n; ++i) {
        const Param& p = *params_[slots_[i]];
        const rtl::Variant& v = p.Value();
        unsigned t = described[i].sqlType;
        int dscale = described[i].scale;
        bool scaledInt = (t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64) && dscale < 0;
        Plan& pl = plan[i];
        auto set = [&](unsigned type, unsigned length, int scale, unsigned charset, int subType) {
            columns[i] = Column{type, length, scale, charset, subType, false};
        };
        using K = rtl::Variant::Kind;
        if (v.IsNull()) {
            pl.kind = Plan::Keep;
            columns[i].type = t == 0 ? SQL_NULL : t;
            columns[i].describedOnly = true;
        } else if (t == SQL_BLOB && v.kind() == K::Text && !p.Binary() && described[i].subType == isc_blob_text &&
                   v.AsString().size() <= kMaxVarChar && ThroughServer(GetDatabase().DatabaseName())) {
            // Against a server a text bound for a text blob goes as a text,
            // and the server makes the blob itself: no blob handle on this
            // side, none of the round trips that writing through one takes.
            // An empty text still makes an empty blob, not NULL. Longer texts
            // than a text parameter holds go through a blob. The embedded
            // engine is left to the handle: making the blob from a text costs
            // it more (some fifty more system calls per blob) than the
            // handle's calls do.
            pl.kind = Plan::Text;
            set(SQL_VARYING, TextRoom(v.AsString().size()), 0, kCharsetUtf8, 0);
        } else if (t == SQL_BLOB && (v.kind() == K::Text)) {
            pl.kind = Plan::Blob;
            set(SQL_BLOB, sizeof(ISC_QUAD), 0, p.Binary() ? kCharsetOctets : kCharsetUtf8, described[i].subType);
        } else {
            switch (v.kind()) {
                case K::Integer:
                    pl.kind = Plan::Int64;
                    if (scaledInt) {
                        pl.scale = dscale;
                        if (__builtin_mul_overflow(v.AsInt64(), Pow10(-dscale), &pl.iv))
                            throw OutOfRange(params_[slots_[i]]->Name(), v);
                    } else {
                        pl.iv = v.AsInt64();
                    }
                    // Some server functions (SUBSTRING's bounds) refuse an
                    // argument of another integer width than they describe.
                    if (t == SQL_LONG && pl.scale == 0 && pl.iv >= INT32_MIN && pl.iv <= INT32_MAX) {
                        pl.kind = Plan::Int32;
                        set(SQL_LONG, 4, 0, 0, 0);
                    } else if (t == SQL_SHORT && pl.scale == 0 && pl.iv >= INT16_MIN && pl.iv <= INT16_MAX) {
                        pl.kind = Plan::Int16;
                        set(SQL_SHORT, 2, 0, 0, 0);
                    } else {
                        set(SQL_INT64, 8, pl.scale, 0, 0);
                    }
                    break;
                case K::Double:
                    // No column of the system holds a NaN or an infinity:
                    // such a value is a fault upstream, never an amount.
                    if (!std::isfinite(v.AsFloat())) throw OutOfRange(params_[slots_[i]]->Name(), v);
                    if (scaledInt) {
                        pl.kind = Plan::Int64;
                        pl.scale = dscale;
                        if (!ToScaled(v.AsFloat(), -dscale, pl.iv)) throw OutOfRange(params_[slots_[i]]->Name(), v);
                        set(SQL_INT64, 8, dscale, 0, 0);
                    } else {
                        pl.kind = Plan::Double;
                        set(SQL_DOUBLE, 8, 0, 0, 0);
                    }
                    break;
                case K::Boolean:
                    pl.kind = Plan::Bool;
                    set(SQL_BOOLEAN, 1, 0, 0, 0);
                    break;
                case K::Date:
                    pl.kind = Plan::Stamp;
                    set(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP), 0, 0, 0);
                    break;
                default: {
                    pl.kind = Plan::Text;
                    size_t len = v.AsString().size();
                    if (len > kMaxVarChar)
                        throw Error("Texto demasiado largo para el parámetro " + params_[slots_[i]]->Name() + ": " +
                                    std::to_string(len) + " bytes; el máximo es " + std::to_string(kMaxVarChar));
                    set(SQL_VARYING, TextRoom(len), 0, p.Binary() ? kCharsetOctets : kCharsetUtf8, 0);
                }
            }
        }
    }
    std::string shape;
    shape.reserve(n * 12);
    for (const Column& c : columns) {
        unsigned parts[5] = {c.type | (c.describedOnly ? 0x10000u : 0u), c.length, static_cast<unsigned>(c.scale),
                             c.charset, static_cast<unsigned>(c.subType)};
        shape.append(reinterpret_cast<const char*>(parts), sizeof parts);
    }
    meta = layout_->FindInput(shape);
    if (meta) {
        meta->addRef();
    } else {
        std::unique_ptr<Firebird::IMessageMetadata, MetadataReleaser> in(stmt_->getInputMetadata(&s));
        if (n > 0) {
            std::unique_ptr<Firebird::IMetadataBuilder, BuilderReleaser> b(in->getBuilder(&s));
            for (unsigned i = 0; i < n; ++i) {
                const Column& c = columns[i];
                b->setType(&s, i, c.type | 1);
                if (c.describedOnly) continue;
                b->setSubType(&s, i, c.subType);
                b->setLength(&s, i, c.length);
                b->setScale(&s, i, c.scale);
                b->setCharSet(&s, i, c.charset);
            }
            meta = b->getMetadata(&s);
        } else {
            meta = in.release();
        }
        layout_->KeepInput(shape, meta);
    }
    buffer.assign(meta->getMessageLength(&s), 0);
    unsigned char* buf = buffer.data();
    for (unsigned i = 0; i < n; ++i) {
        const Param& p = *params_[slots_[i]];
        const rtl::Variant& v = p.Value();
        short* nul = reinterpret_cast<short*>(buf + meta->getNullOffset(&s, i));
        unsigned char* data = buf + meta->getOffset(&s, i);
        if (v.IsNull()) {
            *nul = -1;
            continue;
        }
        *nul = 0;
        switch (plan[i].kind) {
            case Plan::Int64: std::memcpy(data, &plan[i].iv, 8); break;
            case Plan::Int32: {
                int32_t x = static_cast<int32_t>(plan[i].iv);
                std::memcpy(data, &x, 4);
                break;
            }
            case Plan::Int16: {
                int16_t x = static_cast<int16_t>(plan[i].iv);
                std::memcpy(data, &x, 2);
                break;
            }
            case Plan::Double: {
                double d = v.AsFloat();
                std::memcpy(data, &d, 8);
                break;
            }
            case Plan::Bool: *data = v.AsBoolean() ? 1 : 0; break;
            case Plan::Stamp: {
                ISC_TIMESTAMP ts = ToTimestamp(v.AsDateTime());
                std::memcpy(data, &ts, sizeof ts);
                break;
            }
            case Plan::Text: {
                std::string t = v.AsString();
                unsigned short len = static_cast<unsigned short>(t.size());
                std::memcpy(data, &len, 2);
                std::memcpy(data + 2, t.data(), t.size());
                break;
            }
            case Plan::Blob: {
                std::string t = v.AsString();
                ISC_QUAD id{};
                detail::CountBlob();
                Firebird::IBlob* blob = GetDatabase().Attachment()->createBlob(&s, GetTransaction().Handle(), &id, 0, nullptr);
                size_t pos = 0;
                while (pos < t.size()) {
                    unsigned chunk = static_cast<unsigned>(std::min<size_t>(t.size() - pos, 32768));
                    blob->putSegment(&s, chunk, t.data() + pos);
                    pos += chunk;
                }
                blob->close(&s);
                std::memcpy(data, &id, sizeof id);
                break;
            }
            case Plan::Keep: break;
        }
    }
}

void Command::DescribeTextOutput(StatementLayout& layout) {
    Status s;
    std::unique_ptr<Firebird::IMetadataBuilder, BuilderReleaser> b(outMeta_->getBuilder(&s));
    for (unsigned i = 0; i < layout.columns.size(); ++i) {
        if (layout.columns[i].type != FieldType::TextBlob) continue;
        b->setType(&s, i, SQL_VARYING | 1);
        b->setSubType(&s, i, 0);
        b->setScale(&s, i, 0);
        b->setLength(&s, i, kTextReadRoom);
        b->setCharSet(&s, i, kCharsetUtf8);
    }
    std::unique_ptr<Firebird::IMessageMetadata, MetadataReleaser> meta(b->getMetadata(&s));
    layout.textOffsets.clear();
    for (unsigned i = 0; i < layout.columns.size(); ++i)
        layout.textOffsets.push_back({meta->getOffset(&s, i), meta->getNullOffset(&s, i)});
    layout.textOutLength = meta->getMessageLength(&s);
    layout.textOut = meta.release();
}

void Command::ReadRow(const unsigned char* buf, std::vector<Cell>& row, bool blobsAsText) {
    auto* util = detail::Master()->getUtilInterface();
    const std::vector<ColumnLayout>& columns = layout_->columns;
    const size_t n = columns.size();
    row.assign(n, Cell{});
    for (size_t i = 0; i < n; ++i) {
        const ColumnLayout& col = columns[i];
        Cell& c = row[i];
        const unsigned offset = blobsAsText ? layout_->textOffsets[i].first : col.offset;
        const unsigned nullOffset = blobsAsText ? layout_->textOffsets[i].second : col.nullOffset;
        const short* nul = reinterpret_cast<const short*>(buf + nullOffset);
        if (*nul) continue;
        c.null = false;
        const unsigned char* data = buf + offset;
        const unsigned sqlType = blobsAsText && col.type == FieldType::TextBlob ? SQL_VARYING : col.sqlType;
        switch (sqlType) {
            case SQL_TEXT: {
                unsigned len = col.length;
                c.s.assign(reinterpret_cast<const char*>(data), len);
                unsigned cs = col.charset;
                if (cs == kCharsetUtf8) c.s = CutUtf8(c.s, len / 4);
                else if (cs == kCharsetUnicodeFss) c.s = CutUtf8(c.s, len / 3);
                break;
            }
            case SQL_VARYING: {
                unsigned short len;
                std::memcpy(&len, data, 2);
                c.s.assign(reinterpret_cast<const char*>(data + 2), len);
                break;
            }
            case SQL_SHORT: { int16_t v; std::memcpy(&v, data, 2); c.i = v; break; }
            case SQL_LONG: { int32_t v; std::memcpy(&v, data, 4); c.i = v; break; }
            case SQL_INT64: { int64_t v; std::memcpy(&v, data, 8); c.i = v; break; }
            case SQL_FLOAT: { float v; std::memcpy(&v, data, 4); c.d = v; break; }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: { double v; std::memcpy(&v, data, 8); c.d = v; break; }
            case SQL_BOOLEAN: c.i = *data ? 1 : 0; break;
            case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, data, sizeof d); c.d = FromDate(d); break; }
            case SQL_TYPE_TIME: { ISC_TIME tm; std::memcpy(&tm, data, sizeof tm); c.d = FromTime(tm); break; }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, data, sizeof ts);
                unsigned y, m, d, h, mi, se, fr;
                util->decodeDate(ts.timestamp_date, &y, &m, &d);
                util->decodeTime(ts.timestamp_time, &h, &mi, &se, &fr);
                c.d = rtl::EncodeDateTime(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d),
                                          static_cast<int>(h), static_cast<int>(mi), static_cast<int>(se),
                                          static_cast<int>(fr / 10));
                break;
            }
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, data, sizeof id);
                Status s;
                detail::CountBlob();
                Firebird::IBlob* blob = GetDatabase().Attachment()->openBlob(&s, GetTransaction().Handle(), &id, 0, nullptr);
                char chunk[32768];
                for (;;) {
                    unsigned got = 0;
                    int r = blob->getSegment(&s, sizeof chunk, chunk, &got);
                    if (r == Firebird::IStatus::RESULT_OK || r == Firebird::IStatus::RESULT_SEGMENT)
                        c.s.append(chunk, got);
                    else
                        break;
                }
                blob->close(&s);
                break;
            }
            default: c.null = true;
        }
    }
}

void Command::Run() {
    // A statement kept or held from an earlier run that the server answers
    // with an error of a changed table (a value now wider than the column
    // as it was prepared, a column or table gone) is prepared again and run
    // once more, but only when the change stamp read again shows that a
    // table or sequence really changed: the same errors come from plain
    // data (a text too long for its column), and a statement that wrote
    // through an autonomous transaction or took a sequence value before
    // failing would do it twice. Otherwise the error is reported as the
    // server gave it, after one run, and the statement stays kept.
    for (bool again = true;; again = false) {
        Prepare();
        const bool reused = !freshPrepare_;
        freshPrepare_ = false;
        Close();
        rowsAffected_ = 0;
        try {
            Execute();
            break;
        } catch (const Firebird::FbException& e) {
            rows_.clear();
            if (again && reused && FormatChanged(e) && GetDatabase().MetadataMoved()) {
                // the kept ones went with the change; this one is not kept
                keep_ = false;
                Unprepare();
                continue;
            }
            detail::RethrowFirebird(&shifts_);
        }
    }
    active_ = true;
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
}

void Command::Execute() {
    Status s;
    std::vector<unsigned char> inBuf;
    Firebird::IMessageMetadata* inMeta = nullptr;
    // in place before BuildInput: it can fail after making the metadata
    struct Releaser {
        Firebird::IMessageMetadata*& m;
        ~Releaser() {
            if (m) m->release();
        }
    } rel{inMeta};
    BuildInput(inBuf, inMeta);
    const unsigned type = stmtType_;
    if (stmtChangesMetadata_) {
        // The kept statements may hold what the change alters or drops
        // (the server refuses to drop a table a prepared statement uses),
        // and they stand on the metadata as it was.
        GetDatabase().MetadataChanged();
        GetTransaction().MetadataChanged();
    }
    detail::CountExecuted();
    if (StatementWatch::Installed()) StatementWatch::Executed(execSql_, PlanOfPrepared(true));
    Firebird::ITransaction* tra = GetTransaction().Handle();
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
        auto fetchAll = [&](bool blobsAsText) {
            Firebird::IMessageMetadata* out = blobsAsText ? layout_->textOut : outMeta_;
            Firebird::IResultSet* rs = stmt_->openCursor(&s, tra, inMeta, inBuf.data(), out, 0);
            std::vector<unsigned char> outBuf(blobsAsText ? layout_->textOutLength : layout_->outLength);
            try {
                while (rs->fetchNext(&s, outBuf.data()) == Firebird::IStatus::RESULT_OK) {
                    rows_.emplace_back();
                    ReadRow(outBuf.data(), rows_.back(), blobsAsText);
                }
                rs->close(&s);
            } catch (...) {
                rs->release();
                throw;
            }
        };
        // Text blobs come as texts that the engine reads from the blobs
        // itself: no blob handle and none of its calls per value. A value
        // longer than a text holds is never cut: the engine refuses it,
        // and the statement is read again, and from then on, with its
        // blobs read through their handles. Only a select shown free of
        // effects may be read again; any other (one that takes sequence
        // values, or uses a procedure, a function or a view, which may
        // write) reads its blobs through their handles from the start.
        if (layout_->hasTextBlobs && !layout_->effectsChecked) {
            std::string words;
            if (MayHaveEffects(execSql_, words) || GetDatabase().NamesRoutineOrView(words, tra))
                layout_->textOutRefused = true;
            layout_->effectsChecked = true;
        }
        if (layout_->hasTextBlobs && !layout_->textOutRefused) {
            if (!layout_->textOut) DescribeTextOutput(*layout_);
            try {
                fetchAll(true);
            } catch (const Firebird::FbException& e) {
                if (!TextDidNotHoldValue(e.getStatus()->getErrors())) throw;
                rows_.clear();
                // the values again: a parameter's blob may not outlive its run
                inMeta->release();
                inMeta = nullptr;
                BuildInput(inBuf, inMeta);
                detail::CountExecuted();
                fetchAll(false);
                layout_->textOutRefused = true;
            }
        } else {
            fetchAll(false);
        }
        rowsAffected_ = static_cast<int64_t>(rows_.size());
    } else {
        bool hasOut = !layout_->columns.empty();
        std::vector<unsigned char> outBuf(hasOut ? layout_->outLength : 0);
        stmt_->execute(&s, tra, inMeta, inBuf.data(), hasOut ? outMeta_ : nullptr,
                       hasOut ? outBuf.data() : nullptr);
        rowsAffected_ = static_cast<int64_t>(stmt_->getAffectedRecords(&s));
        if (hasOut) {
            rows_.emplace_back();
            ReadRow(outBuf.data(), rows_.back(), false);
        }
        // The transaction's marks follow its savepoints.
        if (type == isc_info_sql_stmt_savepoint) GetTransaction().SavepointRan(execSql_);
    }
}

const Cell& Command::CurrentCell(size_t index) const {
    if (rows_.empty() || cur_ >= rows_.size()) return NullCell();
    return rows_[cur_][index];
}

Field& Command::Fields(int index) {
    if (index < 0 || index >= static_cast<int>(fields_.size())) throw Error("Índice de campo fuera de rango");
    return FieldAt(static_cast<size_t>(index));
}

Field* Command::FindField(const std::string& name) {
    if (!active_) return nullptr;
    auto it = layout_->index.find(std::string_view(name));
    return it == layout_->index.end() ? nullptr : &FieldAt(it->second);
}

Field& Command::FieldByName(const std::string& name) {
    if (!active_) throw Error("El conjunto de datos está cerrado: no se puede leer el campo " + name);
    Field* f = FindField(name);
    if (!f) throw Error("Campo no encontrado: " + name);
    return *f;
}

// ---------------------------------------------------------------------- Query

void Query::Open() { Run(); }

void Query::OpenReference() { RunReference(); }

void Command::RunReference() {
    Database& database = GetDatabase();
    if (database.ReferenceReadLimit() == 0) return Run();
    Prepare();
    const std::string key = ReferenceKey();
    Close();
    if (database.FindReferenceRead(key, rows_)) {
        rowsAffected_ = static_cast<int64_t>(rows_.size());
        active_ = true;
        cur_ = 0;
        bof_ = true;
        eof_ = rows_.empty();
        return;
    }
    Run();
    if (stmtType_ == isc_info_sql_stmt_select) database.KeepReferenceRead(key, rows_);
}

std::string Command::ReferenceKey() const {
    std::string key = execSql_;
    for (size_t slot : slots_) {
        const Param& p = *params_[slot];
        const rtl::Variant& v = p.Value();
        std::string valor;
        switch (v.kind()) {
            case rtl::Variant::Kind::Null: break;
            case rtl::Variant::Kind::Double:
            case rtl::Variant::Kind::Date: {
                // every bit of the value: two doubles that print alike differ
                const double d = v.kind() == rtl::Variant::Kind::Double ? v.AsFloat() : v.AsDateTime();
                valor.assign(reinterpret_cast<const char*>(&d), sizeof d);
                break;
            }
            default: valor = v.AsString(); break;
        }
        // kind, length and bytes: no two lists of values give one key
        key += '\0';
        key += static_cast<char>('0' + static_cast<int>(v.kind()));
        key += p.Binary() ? 'b' : 't';
        key += std::to_string(valor.size());
        key += ':';
        key += valor;
    }
    return key;
}

void Query::ExecSQL() { Run(); }

void Query::First() {
    cur_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
}

void Query::Next() {
    if (rows_.empty()) {
        eof_ = true;
        return;
    }
    if (cur_ + 1 < rows_.size()) {
        ++cur_;
        bof_ = false;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void Query::Prior() {
    if (rows_.empty()) {
        bof_ = true;
        return;
    }
    if (cur_ > 0) {
        --cur_;
        eof_ = false;
        bof_ = false;
    } else {
        bof_ = true;
    }
}

void Query::Last() {
    if (rows_.empty()) {
        eof_ = bof_ = true;
        return;
    }
    cur_ = rows_.size() - 1;
    eof_ = true;
    bof_ = false;
}

bool Query::Locate(const std::string& fieldName, const rtl::Variant& value, LocateOptions options) {
    Field& f = FieldByName(fieldName);
    std::string wanted = value.AsString();
    if (options.caseInsensitive) wanted = rtl::UpperCase(wanted);
    size_t keep = cur_;
    for (size_t r = 0; r < rows_.size(); ++r) {
        cur_ = r;
        if (f.IsNull() != value.IsNull()) continue;
        std::string have = f.AsString();
        if (options.caseInsensitive) have = rtl::UpperCase(have);
        bool match = options.partialKey ? have.compare(0, wanted.size(), wanted) == 0 : have == wanted;
        if (match) {
            eof_ = bof_ = false;
            return true;
        }
    }
    cur_ = keep;
    return false;
}

// ------------------------------------------------------------------ Statement

void Statement::ExecQuery() { Run(); }

}  // namespace db
