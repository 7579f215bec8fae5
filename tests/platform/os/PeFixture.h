#pragma once
// Builds small Windows executables with a version resource, as the ERP's
// executable carries one, for the tests of the version reader and of the
// data module.
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pefixture {

inline void Put16(std::string& b, uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
inline void Put32(std::string& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v & 0xFFFF));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
inline void Set16(std::string& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
inline void Set32(std::string& b, size_t at, uint32_t v) {
    Set16(b, at, static_cast<uint16_t>(v & 0xFFFF));
    Set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
inline void Pad4(std::string& b) {
    while (b.size() % 4) b += '\0';
}

// UTF-16LE of an ASCII or Latin-1 text given in UTF-8, with its NUL.
inline std::string Utf16(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0 && i + 1 < utf8.size()) c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        Put16(out, static_cast<uint16_t>(c));
    }
    Put16(out, 0);
    return out;
}

// One node of a version block.
inline std::string Node(const std::string& key, uint16_t type, const std::string& value, uint16_t valueLength,
                        const std::vector<std::string>& children) {
    std::string n;
    Put16(n, 0);
    Put16(n, valueLength);
    Put16(n, type);
    n += Utf16(key);
    Pad4(n);
    n += value;
    for (const auto& c : children) {
        Pad4(n);
        n += c;
    }
    Set16(n, 0, static_cast<uint16_t>(n.size()));
    return n;
}

struct Version {
    std::optional<std::array<uint16_t, 4>> fileVersion = std::array<uint16_t, 4>{1, 2, 3, 4};
    std::array<uint16_t, 4> productVersion{1, 2, 3, 4};
    // string tables: key ("040904E4") and its strings
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> tables;
    std::optional<std::pair<uint16_t, uint16_t>> translation;
    // Further translations listed after the first.
    std::vector<std::pair<uint16_t, uint16_t>> moreTranslations;
    uint32_t flags = 0;
    uint32_t fileType = 1;  // an application
    uint64_t fileDate = 0;  // a file time
};

inline std::string VersionBlock(const Version& v) {
    std::string fixed;
    if (v.fileVersion) {
        const auto& f = *v.fileVersion;
        const auto& p = v.productVersion;
        Put32(fixed, 0xFEEF04BDu);
        Put32(fixed, 0x00010000u);
        Put32(fixed, (uint32_t(f[0]) << 16) | f[1]);
        Put32(fixed, (uint32_t(f[2]) << 16) | f[3]);
        Put32(fixed, (uint32_t(p[0]) << 16) | p[1]);
        Put32(fixed, (uint32_t(p[2]) << 16) | p[3]);
        Put32(fixed, 0x3Fu);  // flags mask
        Put32(fixed, v.flags);
        Put32(fixed, 0x00040004u);  // Windows NT, 32-bit
        Put32(fixed, v.fileType);
        Put32(fixed, 0);  // subtype
        Put32(fixed, static_cast<uint32_t>(v.fileDate >> 32));
        Put32(fixed, static_cast<uint32_t>(v.fileDate & 0xFFFFFFFFu));
    }
    std::vector<std::string> children;
    if (!v.tables.empty()) {
        std::vector<std::string> tables;
        for (const auto& [key, strings] : v.tables) {
            std::vector<std::string> entries;
            for (const auto& [name, value] : strings) {
                const std::string text = Utf16(value);
                entries.push_back(Node(name, 1, text, static_cast<uint16_t>(text.size() / 2), {}));
            }
            tables.push_back(Node(key, 1, "", 0, entries));
        }
        children.push_back(Node("StringFileInfo", 1, "", 0, tables));
    }
    if (v.translation) {
        std::string t;
        Put16(t, v.translation->first);
        Put16(t, v.translation->second);
        for (const auto& [idioma, pagina] : v.moreTranslations) {
            Put16(t, idioma);
            Put16(t, pagina);
        }
        children.push_back(
            Node("VarFileInfo", 1, "", 0, {Node("Translation", 0, t, static_cast<uint16_t>(t.size()), {})}));
    }
    return Node("VS_VERSION_INFO", 0, fixed, static_cast<uint16_t>(fixed.size()), children);
}

// A PE file (PE32, or PE32+ when wide) whose only section is ".rsrc" with the
// version block; without a block the file has no resources at all.
inline std::string Executable(const std::optional<std::string>& versionBlock, bool wide = false) {
    const uint32_t rva = 0x1000, raw = 0x200;
    std::string rsrc;
    if (versionBlock) {
        auto dir = [&](uint16_t id, uint32_t target) {
            for (int i = 0; i < 3; ++i) Put32(rsrc, 0);
            Put16(rsrc, 0);  // named entries
            Put16(rsrc, 1);  // id entries
            Put32(rsrc, id);
            Put32(rsrc, target);
        };
        dir(16, 0x80000000u | 0x18);     // RT_VERSION
        dir(1, 0x80000000u | 0x30);      // name 1
        dir(0x409, 0x48);                // language -> data entry
        Put32(rsrc, rva + 0x58);
        Put32(rsrc, static_cast<uint32_t>(versionBlock->size()));
        Put32(rsrc, 0);
        Put32(rsrc, 0);
        rsrc += *versionBlock;
    } else {
        rsrc.assign(16, '\0');
    }
    const uint16_t optSize = wide ? 240 : 224;
    std::string f(0x40, '\0');
    f[0] = 'M';
    f[1] = 'Z';
    Set32(f, 0x3C, 0x40);
    f += std::string("PE\0\0", 4);
    Put16(f, wide ? 0x8664 : 0x14C);
    Put16(f, 1);
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, 0);
    Put16(f, optSize);
    Put16(f, 0x0102);
    const size_t opt = f.size();
    f.append(optSize, '\0');
    Set16(f, opt, wide ? 0x20B : 0x10B);
    const size_t count = opt + (wide ? 108 : 92);
    const size_t dirs = opt + (wide ? 112 : 96);
    Set32(f, count, 16);
    if (versionBlock) {
        Set32(f, dirs + 16, rva);
        Set32(f, dirs + 20, static_cast<uint32_t>(rsrc.size()));
    }
    std::string section(".rsrc\0\0\0", 8);
    Put32(section, static_cast<uint32_t>(rsrc.size()));
    Put32(section, rva);
    Put32(section, static_cast<uint32_t>((rsrc.size() + 0x1FF) & ~0x1FFu));
    Put32(section, raw);
    section.append(16, '\0');
    f += section;
    f.resize(raw, '\0');
    f += rsrc;
    f.resize(raw + ((rsrc.size() + 0x1FF) & ~size_t(0x1FF)), '\0');
    return f;
}

// The executable of an ERP with the given product name, file description and
// product version, as "Quilto_ERP.exe" carries them.
inline std::string ErpExecutable(const std::string& productName, const std::string& description,
                                 std::array<uint16_t, 4> productVersion) {
    Version v;
    v.productVersion = productVersion;
    v.tables = {{"0C0A04E4", {{"CompanyName", "Varnelia"}, {"FileDescription", description},
                              {"ProductName", productName}}}};
    v.translation = std::make_pair(uint16_t(0x0C0A), uint16_t(0x04E4));
    return Executable(VersionBlock(v));
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace pefixture
