/*
 * Keeps fields in one vector and finds them by a linear scan with EqualsNoCase, so lookup,
 * replacement and removal agree on which names match.
 */
#include "platform/net/Headers.h"

#include <algorithm>

namespace net {

namespace {
// Independent of the locale: bytes outside A to Z pass unchanged, so accented letters still
// compare by case.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

void Headers::Add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

void Headers::Set(std::string name, std::string value) {
    // Must precede Add, which would otherwise lose its new field too and leave name moved from;
    // the replacement lands at the end.
    Remove(name);
    Add(std::move(name), std::move(value));
}

void Headers::Remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& f) { return EqualsNoCase(f.first, name); });
}

bool Headers::Has(std::string_view name) const {
    return std::any_of(fields_.begin(), fields_.end(),
                       [&](const Field& f) { return EqualsNoCase(f.first, name); });
}

std::string Headers::Get(std::string_view name) const {
    for (const auto& f : fields_)
        if (EqualsNoCase(f.first, name)) return f.second;
    // A field with an empty value gives the same result; Has tells them apart.
    return {};
}

std::vector<std::string> Headers::GetAll(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& f : fields_)
        if (EqualsNoCase(f.first, name)) out.push_back(f.second);
    return out;
}

std::string QuotedString(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        // Bytes are replaced singly, so a CR LF pair leaves two blanks.
        out += c == '\r' || c == '\n' ? ' ' : c;
    }
    return out + "\"";
}

}  // namespace net
