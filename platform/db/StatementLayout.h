#pragma once
// What a prepared statement's messages look like, read once from the server's
// description when the statement is prepared and kept with it in the
// statement cache: a statement taken from the cache needs no new description
// of its result columns or parameters, and rows are read by offsets known in
// advance instead of asking the description for every cell.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Firebird {
class IMessageMetadata;
}  // namespace Firebird

namespace db {

enum class FieldType;

struct ColumnLayout {
    std::string name;  // unique within the result: later equal names get 1, 2 ...
    FieldType type;
    int scale = 0;
    unsigned sqlType = 0;  // without the nullable bit
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned length = 0;
    unsigned charset = 0;
};

struct ParamLayout {
    unsigned sqlType = 0;  // without the nullable bit
    int scale = 0;
    int subType = 0;
};

// Column and parameter names compared as the server does for unquoted
// names: ASCII letters without regard to case (no string is made to fold).
inline char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
        size_t h = 1469598103934665603ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(FoldAscii(c))) * 1099511628211ull;
        return h;
    }
};

struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};

// Slots or columns by name, any case.
using NameIndex = std::unordered_map<std::string, size_t, NameHash, NameEqual>;

class StatementLayout {
public:
    StatementLayout() = default;
    ~StatementLayout();
    StatementLayout(const StatementLayout&) = delete;
    StatementLayout& operator=(const StatementLayout&) = delete;

    std::vector<ColumnLayout> columns;
    NameIndex index;  // name (any case) -> column
    unsigned outLength = 0;                          // bytes of a result row
    std::vector<ParamLayout> params;

    // A result with text blob columns is read with each of them as a text
    // that the engine fills from the blob: this message's description (made
    // when first needed), its length and every column's data and null
    // offsets in it. A value too long for the text is never cut: the engine
    // refuses it and the select is run again with its blobs read through
    // their handles, and so from then on (refused). Only a select shown free
    // of effects may be run again, so any other reads its blobs through
    // their handles from the start (refused when first run).
    bool hasTextBlobs = false;
    bool effectsChecked = false;
    bool textOutRefused = false;
    Firebird::IMessageMetadata* textOut = nullptr;
    unsigned textOutLength = 0;
    std::vector<std::pair<unsigned, unsigned>> textOffsets;

    // Input messages built before for this statement, by the shape of their
    // values (types, lengths, scales, character sets): a statement run again
    // with values of the same shape reuses the message description. A few are
    // kept; the statement is held by one command at a time, so no lock.
    Firebird::IMessageMetadata* FindInput(const std::string& shape) const;
    // Keeps a reference of its own to meta.
    void KeepInput(const std::string& shape, Firebird::IMessageMetadata* meta);

private:
    static constexpr size_t kInputsKept = 4;
    struct Input {
        std::string shape;
        Firebird::IMessageMetadata* meta;
    };
    std::vector<Input> inputs_;
    size_t nextSlot_ = 0;
};

}  // namespace db
