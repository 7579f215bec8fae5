#include "platform/os/PathMap.h"

#include "platform/rtl/Strings.h"

namespace os {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Compare form: lower case, every separator as "/".
std::string Normal(std::string_view s) {
    std::string out = rtl::LowerCase(s);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Length of the prefix of `path` that `from` matches, or npos.
size_t MatchLength(std::string_view path, std::string_view from) {
    const std::string p = Normal(path);
    std::string f = Normal(from);
    // A prefix given with its final separator matches the folder itself too.
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    if (p.compare(0, f.size(), f) != 0) return std::string_view::npos;
    if (p.size() > f.size() && p[f.size()] != '/' && f.back() != '/') return std::string_view::npos;
    // The case mapping keeps the byte length of every letter it maps, so the
    // prefix is as long in the original path.
    return f.size();
}

}  // namespace

void PathMap::Add(std::string from, std::string to) {
    if (from.empty()) return;
    entries_.emplace_back(std::move(from), std::move(to));
}

bool PathMap::Matches(std::string_view path) const {
    for (const auto& [from, to] : entries_)
        if (MatchLength(path, from) != std::string_view::npos) return true;
    return false;
}

std::string PathMap::Map(std::string_view path) const {
    size_t best = std::string_view::npos;
    const std::string* target = nullptr;
    for (const auto& [from, to] : entries_) {
        const size_t n = MatchLength(path, from);
        if (n != std::string_view::npos && (best == std::string_view::npos || n > best)) {
            best = n;
            target = &to;
        }
    }
    if (!target) return std::string(path);
    std::string rest(path.substr(best));
    for (char& c : rest)
        if (c == '\\') c = '/';
    std::string out = *target;
    while (!out.empty() && !rest.empty() && IsSeparator(out.back()) && rest.front() == '/') rest.erase(0, 1);
    if (!out.empty() && !rest.empty() && !IsSeparator(out.back()) && rest.front() != '/') out += '/';
    return out + rest;
}

std::string PathMap::MapDatabaseAddress(std::string_view address) const {
    if (entries_.empty()) return std::string(address);
    if (Matches(address)) return Map(address);
    // "server/port:path" or "server:path"; a single letter before the colon
    // is a drive, not a server.
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon < 2) return std::string(address);
    const std::string_view path = address.substr(colon + 1);
    if (!Matches(path)) return std::string(address);
    return std::string(address.substr(0, colon + 1)) + Map(path);
}

}  // namespace os
