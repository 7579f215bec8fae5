#pragma once
// Windows paths stored by the ERP (database folders, document and picture
// folders) turned into paths of this machine. Each entry maps a Windows
// prefix to a Linux one; the entries come from the settings file
// (docs/platform-mapping.md).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

class PathMap {
public:
    // from: the Windows prefix ("C:\QuiltoERP\Datos"); to: what replaces it
    // ("/srv/quilto/datos"). Empty prefixes are ignored.
    void Add(std::string from, std::string to);
    bool Empty() const { return entries_.empty(); }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

    // The longest entry that is a prefix of the path (letters compared
    // without regard to case, "\" and "/" alike, ending at a folder
    // boundary) is replaced, and the rest of the path gets "/" for "\".
    // A path that no entry matches comes back unchanged.
    std::string Map(std::string_view path) const;
    bool Matches(std::string_view path) const;

    // A database address "server/port:path", "server:path" or a local path.
    // The whole address is mapped first, so that an entry
    // "127.0.0.1/3050:C:\Datos" -> "/tmp/datos" turns it into a local path
    // for the embedded engine; otherwise only its path part is mapped and the
    // server part is kept.
    std::string MapDatabaseAddress(std::string_view address) const;

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace os
