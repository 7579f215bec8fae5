/*
 * Keeps a settings file in memory as the lines of its text and answers look-ups from them. Load
 * splits the file into lines_, and Save joins them again, so text that no change touched is
 * written back as it was read. A read goes through RefreshIfChanged, which compares the file's
 * stamp with the one of the last load; a change goes through PrepareWrite (lock and re-read), an
 * edit of lines_, then AfterChange. The private methods expect mutex_ to be held, as the public
 * ones take it. In buffered mode the lock, the re-read and the save are left out until UpdateFile.
 */
#include "platform/rtl/IniFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

// The explicit length 3 puts the NUL into the search set; built from the literal alone, the view
// would end before it.
bool HasLineBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// The folder is needed to flush the rename in Save: "/a/b.ini" gives "/a", "/b.ini" gives "/" and
// a bare "b.ini" gives ".".
std::string Folder(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A write may take fewer bytes than asked, so the loop goes on from where the last one stopped; a
// call interrupted by a signal is repeated. On false, errno still holds the reason for the caller.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A descriptor that is closed (releasing its file lock) at the end of the
// scope.
class Descriptor {
public:
    // Takes ownership of the descriptor; -1 stands for "no lock held" and closes nothing, which is
    // what PrepareWrite returns in buffered mode.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same number twice, perhaps after the system had given it to another
    // file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

private:
    int fd_;
};

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The size test keeps a lone quote character from counting as both ends of a pair.
bool IsQuoted(std::string_view v) { return v.size() >= 2 && IsQuote(v.front()) && v.back() == v.front(); }

// The value as the Windows profile functions give it: without a pair of
// quotes around it.
std::string Unquote(const std::string& v) { return IsQuoted(v) ? v.substr(1, v.size() - 2) : v; }

// A template because FileStamp is private to IniFile: the member functions name the type, this
// free function cannot. Device and inode reveal a file replaced by rename, size and modification
// time one that was rewritten in place.
template <typename Stamp>
Stamp StampOf(const struct stat& st) {
    Stamp s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeSec = st.st_mtim.tv_sec;
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return s;
}

}  // namespace

// A file that cannot be read does not make the constructor throw. The error stays in readError_,
// readers give their defaults, and the first change or UpdateFile reports it if it still stands.
IniFile::IniFile(std::string fileName, Mode mode) : fileName_(std::move(fileName)), mode_(mode) {
    Load();
}

// ---------------------------------------------------------------- file access

void IniFile::Load() const {
    // Everything is reset before the file is opened, so each early return below leaves an empty
    // object whose stamp says "no file", not a mix of old and new content.
    lines_.clear();
    eol_ = "\n";
    bom_ = false;
    stamp_ = FileStamp{};
    readError_ = 0;

    int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is an empty one; any other failure leaves the object
        // empty too, but a write must not then replace a file it never read.
        if (errno != ENOENT) readError_ = errno;
        return;
    }
    struct stat st {};
    std::string raw;
    bool ok = ::fstat(fd, &st) == 0;
    int err = ok ? 0 : errno;
    if (ok) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                err = errno;
                break;
            }
            if (n == 0) break;
            raw.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (!ok) {
        readError_ = err;
        return;
    }
    // The stamp was taken before the content was read. If someone writes to the file during the
    // reading, its new time or size differs from this stamp and the next read loads it again.
    stamp_ = StampOf<FileStamp>(st);

    // The mark is removed before decoding, or it would become part of the first line and hide a
    // section header there. bom_ lets Save put it back.
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        raw.erase(0, 3);
        bom_ = true;
    }
    std::string text = AnyToUtf8(raw);

    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string lineText = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        // The first line alone decides the line break that Save uses for the whole file, so a file
        // with mixed breaks comes out uniform after a save.
        if (!lineText.empty() && lineText.back() == '\r') {
            lineText.pop_back();
            if (first) eol_ = "\r\n";
        }
        first = false;

        Line line;
        std::string t = Trim(lineText);
        if (!t.empty() && t.front() == '[') {
            line.kind = Line::Kind::Section;
            auto close = t.find(']');
            // For "[abc]" close is 4 and the name is the 3 characters from index 1. Without a
            // closing bracket the rest of the line is the name; text after the bracket is ignored
            // here but stays in line.text.
            line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
            auto eq = t.find('=');
            // The split is at the first '=', so "url=a=b" has the value "a=b". A line without '='
            // or with nothing before it stays of kind Other: look-ups pass over it, yet it is
            // saved back unchanged.
            if (eq != std::string::npos) {
                line.name = Trim(t.substr(0, eq));
                line.value = Trim(t.substr(eq + 1));
                if (!line.name.empty()) line.kind = Line::Kind::Key;
            }
        }
        line.text = std::move(lineText);
        lines_.push_back(std::move(line));
    }
}

// Lets a read see what other writers saved, at the cost of one stat when nothing changed. A file
// still missing compares equal to the empty stamp and is not loaded again, while an earlier read
// error leads to a new attempt each time.
void IniFile::RefreshIfChanged() const {
    if (mode_ != Mode::WriteThrough) return;
    FileStamp now;
    struct stat st {};
    if (::stat(fileName_.c_str(), &st) == 0) {
        now = StampOf<FileStamp>(st);
    } else if (errno != ENOENT) {
        // The file cannot be examined, so the old content is not served any longer: Load fails in
        // its turn or, if the trouble has passed, reads the file.
        Load();
        return;
    }
    if (now != stamp_ || readError_ != 0) Load();
}

int IniFile::LockFile(bool create) const {
    // The file is replaced by each save, so the lock is taken on the file
    // that stands at the name once the lock is held: a writer that waited
    // on a file replaced meanwhile locks the new one. A missing file is
    // created empty (it reads as the missing one did), or, without
    // `create`, gives -1.
    for (;;) {
        // flock needs no particular access mode, so a file that this process may write but not
        // read can still be locked through the second open.
        int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (fd < 0 && errno == EACCES) fd = ::open(fileName_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && !create) return -1;
        if (fd < 0) throw Exception("No se puede escribir en " + fileName_ + ": " + std::strerror(errno));
        // A file system without locks (ENOLCK) still gets the write, as
        // before: refusing every change would be worse.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat locked {}, current {};
        if (::fstat(fd, &locked) != 0) {
            const int err = errno;
            ::close(fd);
            throw Exception("No se puede escribir en " + fileName_ + ": " + std::strerror(err));
        }
        // Between open and flock another writer may have renamed a new file into place. A lock on
        // the old inode would exclude nobody who opens the name now, so the descriptor is dropped
        // and the loop starts again.
        if (::stat(fileName_.c_str(), &current) == 0 && current.st_dev == locked.st_dev &&
            current.st_ino == locked.st_ino)
            return fd;
        ::close(fd);
    }
}

// The caller must keep the returned descriptor open until its save is done, as closing it releases
// the lock. Loading after the lock is taken makes the change apply to the latest content.
int IniFile::PrepareWrite(bool create) const {
    int fd = -1;
    if (mode_ == Mode::WriteThrough) {
        fd = LockFile(create);
        if (fd >= 0) {
            Load();
        } else {
            lines_.clear();  // no file: nothing to remove
            stamp_ = FileStamp{};
            readError_ = 0;
        }
    }
    // Also reached in buffered mode, where the error dates from the last Load. The descriptor is
    // closed by hand because no Descriptor owns it yet when the exception leaves.
    if (readError_ != 0) {
        if (fd >= 0) ::close(fd);
        throw Exception("No se puede leer " + fileName_ + ": " + std::strerror(readError_));
    }
    return fd;
}

// Writes a complete temporary file and renames it over the old one, so a reader finds either the
// old content or the new, never half a file. The temporary file is in the same folder because
// rename does not work across file systems.
void IniFile::Save() const {
    std::string data = bom_ ? "\xEF\xBB\xBF" : "";
    for (const auto& line : lines_) {
        // Each line gets a line break, the last one too, even if the file that was read ended
        // without one.
        data += line.text;
        data += eol_;
    }

    // Shared by all objects of the process; together with the process id it keeps two savers from
    // choosing the same temporary name. O_EXCL below catches a leftover file of that name, and the
    // next number is tried.
    static std::atomic<unsigned> counter{0};
    auto fail = [&](const std::string& tmp, int err) {
        // An empty name means that no temporary file of this call exists, so there is nothing to
        // remove.
        if (!tmp.empty()) ::unlink(tmp.c_str());
        throw Exception("No se puede escribir en " + fileName_ + ": " + std::strerror(err));
    };

    struct stat old {};
    const bool hadFile = ::stat(fileName_.c_str(), &old) == 0;

    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = fileName_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) fail("", errno);
    }
    if (fd < 0) fail("", EEXIST);

    if (hadFile) {
        // The file is shared by the service and the desktop program: keep its
        // owner, group and mode, as far as this process may.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Not allowed; the new file keeps this process's owner and group.
        }
        // The mode is set after the owner, since a change of owner can clear the set-user-ID and
        // set-group-ID bits. It also undoes what the umask took away when the file was created.
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            int err = errno;
            ::close(fd);
            fail(tmp, err);
        }
    }
    struct stat st {};
    // The data must reach the disk before the rename; otherwise a crash could leave the name
    // pointing to an empty or partial file. The stamp is taken after the last write, so its time
    // is final.
    if (!WriteAll(fd, data) || ::fsync(fd) != 0 || ::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        fail(tmp, err);
    }
    if (::close(fd) != 0) fail(tmp, errno);
    if (::rename(tmp.c_str(), fileName_.c_str()) != 0) fail(tmp, errno);

    // Flushing the folder makes the rename itself last through a crash. A failure here is not
    // reported, because the new file already stands in its place.
    int dir = ::open(Folder(fileName_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }

    // Rename keeps inode, size and modification time, so the stamp of the temporary file fits the
    // saved one and the next read does not load our own change again.
    stamp_ = StampOf<FileStamp>(st);
    readError_ = 0;
}

void IniFile::AfterChange() {
    if (mode_ == Mode::WriteThrough) Save();
}

void IniFile::UpdateFile() {
    std::lock_guard lock(mutex_);
    if (readError_ != 0) throw Exception("No se puede leer " + fileName_ + ": " + std::strerror(readError_));
    // Locks directly and not through PrepareWrite, which takes no lock in buffered mode and in
    // write-through mode would load the file over the unsaved changes. The file's current content
    // is replaced by lines_.
    Descriptor fileLock(LockFile(true));
    Save();
}

void IniFile::Reload() {
    std::lock_guard lock(mutex_);
    Load();
}

// ---------------------------------------------------------------- look-ups

bool IniFile::FindSection(std::string_view section, Range& range) const {
    const std::string name = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Line::Kind::Section || !SameText(lines_[i].name, name)) continue;
        size_t end = i + 1;
        while (end < lines_.size() && lines_[end].kind != Line::Kind::Section) ++end;
        range = {i, end};
        return true;
    }
    return false;
}

// found separates a missing key from one with an empty value, since both give an empty string. The
// indexes in r hold only until lines_ changes, hence the refresh before the search.
std::string IniFile::ReadValue(std::string_view section, std::string_view key, bool& found) const {
    found = false;
    RefreshIfChanged();
    Range r{};
    if (!FindSection(section, r)) return {};
    const std::string name = Trim(key);
    for (size_t i = r.header + 1; i < r.end; ++i) {
        if (lines_[i].kind == Line::Kind::Key && SameText(lines_[i].name, name)) {
            found = true;
            return Unquote(lines_[i].value);
        }
    }
    return {};
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    std::lock_guard lock(mutex_);
    bool found;
    std::string v = ReadValue(section, key, found);
    return found ? v : std::string(def);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    std::lock_guard lock(mutex_);
    bool found;
    std::string v = ReadValue(section, key, found);
    // A number outside 32 bits, such as "3000000000", counts as unreadable and gives the default.
    return found ? TryStrToInt(v).value_or(def) : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    std::lock_guard lock(mutex_);
    bool found;
    std::string v = ReadValue(section, key, found);
    if (!found) return def;
    if (auto n = TryStrToInt64(v)) return *n != 0;
    if (SameText(v, "true")) return true;
    if (SameText(v, "false")) return false;
    return def;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    std::lock_guard lock(mutex_);
    bool found;
    std::string v = ReadValue(section, key, found);
    return found ? TryStrToFloat(v).value_or(def) : def;
}

TDateTime IniFile::ReadDate(std::string_view section, std::string_view key, TDateTime def) const {
    std::lock_guard lock(mutex_);
    bool found;
    std::string v = ReadValue(section, key, found);
    TDateTime d;
    return found && TryStrToDateTime(v, d) ? DateOf(d) : def;
}

TDateTime IniFile::ReadDateTime(std::string_view section, std::string_view key, TDateTime def) const {
    std::lock_guard lock(mutex_);
    bool found;
    std::string v = ReadValue(section, key, found);
    TDateTime d;
    return found && TryStrToDateTime(v, d) ? d : def;
}

// Takes no lock itself: ReadSectionValues does, and locking a std::mutex twice in one thread is
// undefined and usually hangs.
std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> out;
    for (auto& kv : ReadSectionValues(section)) out.push_back(std::move(kv.first));
    return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(std::string_view section) const {
    std::lock_guard lock(mutex_);
    RefreshIfChanged();
    std::vector<std::pair<std::string, std::string>> out;
    Range r{};
    if (!FindSection(section, r)) return out;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        const Line& l = lines_[i];
        if (l.kind != Line::Kind::Key) continue;
        bool seen = false;
        // A repeated key is listed once, with its first value, so the list agrees with what
        // ReadValue finds.
        for (const auto& kv : out) seen = seen || SameText(kv.first, l.name);
        if (!seen) out.emplace_back(l.name, Unquote(l.value));
    }
    return out;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::lock_guard lock(mutex_);
    RefreshIfChanged();
    std::vector<std::string> out;
    for (const auto& l : lines_) {
        if (l.kind != Line::Kind::Section) continue;
        bool seen = false;
        for (const auto& s : out) seen = seen || SameText(s, l.name);
        if (!seen) out.push_back(l.name);
    }
    return out;
}

bool IniFile::SectionExists(std::string_view section) const {
    std::lock_guard lock(mutex_);
    RefreshIfChanged();
    Range r{};
    return FindSection(section, r);
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    std::lock_guard lock(mutex_);
    bool found;
    ReadValue(section, key, found);
    return found;
}

// ---------------------------------------------------------------- changes

void IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sec = Trim(section);
    const std::string name = Trim(key);
    std::string val = Trim(value);
    // Reading strips one pair of quotes, so a value that has its own gets a second: "abc" in
    // quotes is stored as ""abc"" and comes back with one pair.
    if (IsQuoted(val)) val = '"' + val + '"';
    if (sec.empty() || HasLineBreak(sec) || sec.find(']') != std::string::npos)
        throw Exception("Nombre de sección no válido en " + fileName_ + ": '" + std::string(section) + "'");
    if (name.empty() || HasLineBreak(name) || name.find('=') != std::string::npos || name.front() == '[' ||
        name.front() == ';' || name.front() == '#')
        throw Exception("Nombre de clave no válido en " + fileName_ + ": '" + std::string(key) + "'");
    // Tests the value as it was passed, before trimming, so a line break at its end is refused as
    // well. These checks come before PrepareWrite, so a refused call neither locks nor creates the
    // file.
    if (HasLineBreak(value))
        throw Exception("Valor no válido en " + fileName_ + " para la clave '" + name + "': contiene saltos de línea");

    Descriptor fileLock(PrepareWrite(true));
    Range r{};
    if (!FindSection(sec, r)) {
        // Puts one blank line before the new section unless the file is empty or already ends with
        // one.
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{});
        lines_.push_back(Line{Line::Kind::Section, "[" + sec + "]", sec, {}});
        lines_.push_back(Line{Line::Kind::Key, name + "=" + val, name, val});
        AfterChange();
        return;
    }
    // Zero can mean "no key yet" because a key's index is at least 1, the header being before it.
    // With the header at 0, a key at 1, a comment at 2 and a blank at 3, the new key goes to 2;
    // without keys it goes after the last line that is not blank.
    size_t lastKey = 0, lastFilled = r.header;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        Line& l = lines_[i];
        if (l.kind == Line::Kind::Key && SameText(l.name, name)) {
            l.value = val;
            // The key keeps the spelling it has in the file; blanks around the '=' are lost.
            l.text = l.name + "=" + val;
            AfterChange();
            return;
        }
        if (l.kind == Line::Kind::Key) lastKey = i;
        if (!Trim(l.text).empty()) lastFilled = i;
    }
    const size_t at = (lastKey ? lastKey : lastFilled) + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{Line::Kind::Key, name + "=" + val, name, val});
    AfterChange();
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    SetValue(section, key, value);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    std::lock_guard lock(mutex_);
    SetValue(section, key, IntToStr(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    std::lock_guard lock(mutex_);
    SetValue(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    std::lock_guard lock(mutex_);
    SetValue(section, key, FloatToStr(value));
}

void IniFile::WriteDate(std::string_view section, std::string_view key, TDateTime value) {
    std::lock_guard lock(mutex_);
    SetValue(section, key, FormatDateTime("dd/mm/yyyy", value));
}

void IniFile::WriteDateTime(std::string_view section, std::string_view key, TDateTime value) {
    std::lock_guard lock(mutex_);
    SetValue(section, key, FormatDateTime("dd/mm/yyyy hh:nn:ss", value));
}

void IniFile::EraseSection(std::string_view section) {
    std::lock_guard lock(mutex_);
    Descriptor fileLock(PrepareWrite(false));
    bool changed = false;
    Range r{};
    // The search starts afresh after each erase, because the erase shifts the indexes and a
    // further section of the same name may follow.
    while (FindSection(section, r)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(r.header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(r.end));
        changed = true;
    }
    if (changed) AfterChange();
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    std::lock_guard lock(mutex_);
    Descriptor fileLock(PrepareWrite(false));
    Range r{};
    if (!FindSection(section, r)) return;
    const std::string name = Trim(key);
    bool changed = false;
    // Runs backwards so that an erase moves only lines already checked. With the header at 2 and
    // the end at 5 it visits 4 and 3 and stops before the header.
    for (size_t i = r.end; i-- > r.header + 1;) {
        if (lines_[i].kind == Line::Kind::Key && SameText(lines_[i].name, name)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    if (changed) AfterChange();
}

}  // namespace rtl
