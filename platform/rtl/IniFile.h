#pragma once
// Settings file with Windows INI semantics.
//
// - Section and key names are compared without regard to case ("Woocommerce"
//   and "WooCommerce" are one section); surrounding blanks of names and values
//   are not part of them. When a name occurs twice, the first one counts.
// - A value enclosed in a pair of double or single quotes is read without
//   them, as the Windows profile functions do; a value written that would
//   lose its own quotes that way is stored inside another pair.
// - The file is updated in place: the order of sections and keys, comment
//   lines (';' or '#') and blank lines are kept; a new key goes after the last
//   key of its section, a new section at the end of the file.
// - Read as UTF-8; a file that is not valid UTF-8 is read as Windows-1252.
//   Always written as UTF-8, keeping the file's line breaks (CR LF or LF)
//   and its byte order mark, if it had one.
// - A missing file reads as empty and is created by the first write; its
//   folder must exist.
// - Every public call is guarded by the object's mutex, so one object can be
//   shared by threads.
// - The service and the desktop program write the same file: every save
//   holds an exclusive advisory lock (flock) on the file, and a write-through
//   change re-reads the file under that lock, so writers in other objects or
//   processes never undo each other's changes.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "platform/rtl/DateTime.h"

namespace rtl {

class IniFile {
public:
    enum class Mode {
        // Each change is saved at once (whole file to a temporary file in the
        // same folder, then renamed over the old one; its permissions are
        // kept). Before each read the object re-reads the file if another
        // object or program has replaced or changed it; each change re-reads
        // it under the file lock, so writes do not undo the others'.
        WriteThrough,
        // The file is read once (and by Reload); changes stay in memory until
        // UpdateFile.
        Buffered,
    };

    explicit IniFile(std::string fileName, Mode mode = Mode::WriteThrough);
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    Mode GetMode() const { return mode_; }

    // Each reader gives its default when the key is absent; the number, flag
    // and date readers also when the value cannot be read as one. A key that
    // is present with an empty value reads as "" in ReadString.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // "0" is false and any other integer true; "true"/"false" in any case are
    // read as well.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // "." or "," as decimal separator, never through the locale.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    // Any form that TryStrToDateTime reads; ReadDate drops the time.
    TDateTime ReadDate(std::string_view section, std::string_view key, TDateTime def) const;
    TDateTime ReadDateTime(std::string_view section, std::string_view key, TDateTime def) const;

    // Writers throw rtl::Exception when the file cannot be written (the value
    // stays in memory and is saved by the next successful write or
    // UpdateFile), and when a name or value would break the file's lines: a
    // line break or NUL anywhere, a section name with ']', a key name with
    // '=' or starting with '[', ';' or '#', an empty name.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
    void WriteFloat(std::string_view section, std::string_view key, double value);  // FloatToStr, "."
    void WriteDate(std::string_view section, std::string_view key, TDateTime value);  // dd/mm/yyyy
    void WriteDateTime(std::string_view section, std::string_view key, TDateTime value);  // dd/mm/yyyy hh:nn:ss

    // Key names of a section, in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Key names and values of a section, in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;
    // Section names in file order.
    std::vector<std::string> ReadSections() const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Remove a section with all its lines (every section of that name) or a
    // key (every line of it in the section). Nothing is written when there
    // was nothing to remove.
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // Saves what the object holds in memory. Throws rtl::Exception on failure.
    void UpdateFile();
    // Re-reads the file, dropping changes that were not saved.
    void Reload();

private:
    struct Line {
        enum class Kind { Other, Section, Key };
        Kind kind = Kind::Other;
        std::string text;   // the line as it stands in the file, without its line break
        std::string name;   // section or key name, trimmed
        std::string value;  // key value, trimmed
    };
    struct FileStamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        int64_t mtimeSec = 0;
        int64_t mtimeNsec = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Range {
        size_t header;  // index of the section's header line
        size_t end;     // one past its last line
    };

    void Load() const;
    void RefreshIfChanged() const;
    // Before a change: in write-through mode takes the file lock and re-reads
    // the file, returning the lock's descriptor (-1 in buffered mode, or
    // when the file is missing and not to be created). Throws when the file
    // cannot be read or locked.
    int PrepareWrite(bool create) const;
    int LockFile(bool create) const;
    void Save() const;
    void AfterChange();
    std::string ReadValue(std::string_view section, std::string_view key, bool& found) const;
    bool FindSection(std::string_view section, Range& range) const;
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    const std::string fileName_;
    const Mode mode_;
    mutable std::mutex mutex_;
    mutable std::vector<Line> lines_;
    mutable std::string eol_ = "\n";
    mutable bool bom_ = false;  // the file starts with a UTF-8 byte order mark
    mutable FileStamp stamp_;
    mutable int readError_ = 0;  // errno of a failed read other than a missing file
};

}  // namespace rtl
