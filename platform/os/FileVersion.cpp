/*
 * Reads version information from an executable, choosing the parser by the file's first bytes: a
 * PE file is searched through its resource tree, an ELF file through its section names. Both paths
 * read through FileReader, whose bounds check turns a wrong offset into an empty result. The PE
 * path then copies the version resource into memory and walks it as nested nodes, each confined to
 * its parent. The ELF path checks a fixed-size stamp and converts it with StampToInfo.
 */
#include "platform/os/FileVersion.h"

#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"

namespace os {

// Also used by VersionStamp.cpp for the running program's own stamp.
FileVersionInfo StampToInfo(const VersionStamp& s);

namespace {

// Marks both the fixed part of a Windows version block and the ELF stamp.
constexpr uint32_t kFixedSignature = 0xFEEF04BDu;
// 1 MiB: limits what a size field in the file can make ReadPeVersion allocate.
constexpr size_t kMaxVersionBlock = 1 << 20;

// Bounded reads at offsets of a file; every read past its end fails.
class FileReader {
public:
    // The size is taken once, here, and bounds the later reads. A file that does not open leaves
    // ok_ false and the size 0.
    explicit FileReader(const std::string& path) : in_(path, std::ios::binary) {
        if (in_) {
            in_.seekg(0, std::ios::end);
            const auto end = in_.tellg();
            ok_ = end >= 0;
            size_ = ok_ ? static_cast<uint64_t>(end) : 0;
        }
    }
    bool Ok() const { return ok_; }
    uint64_t Size() const { return size_; }

    bool Read(uint64_t offset, void* out, size_t n) {
        // Subtracting instead of adding avoids a wrap with huge offsets, and the first test keeps
        // the subtraction from going below zero. With size 100 and offset 98, a read of 4 fails
        // because only 2 bytes remain.
        if (offset > size_ || n > size_ - offset) return false;
        // A short read leaves the stream in a failed state, in which seekg would do nothing.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        return static_cast<size_t>(in_.gcount()) == n;
    }
    bool ReadString(uint64_t offset, size_t n, std::string& out) {
        // The memory is allocated before Read checks the range, so callers must limit n first.
        out.assign(n, '\0');
        return Read(offset, out.data(), n);
    }
    bool U16(uint64_t offset, uint16_t& v) {
        unsigned char b[2];
        if (!Read(offset, b, 2)) return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint64_t offset, uint32_t& v) {
        unsigned char b[4];
        if (!Read(offset, b, 4)) return false;
        // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be
        // shifted into the sign bit.
        v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
            (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }

private:
    std::ifstream in_;
    bool ok_ = false;
    uint64_t size_ = 0;
};

// No bounds check here or in Le32: the caller makes sure that the bytes at off lie inside the
// block.
uint16_t Le16(const std::string& b, size_t off) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[off]) | (static_cast<unsigned char>(b[off + 1]) << 8));
}
uint32_t Le32(const std::string& b, size_t off) {
    return static_cast<uint32_t>(Le16(b, off)) | (static_cast<uint32_t>(Le16(b, off + 2)) << 16);
}

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
size_t Align4(size_t v) { return (v + 3) & ~size_t(3); }

// UTF-16LE code units from `off` up to a NUL or `end`, as UTF-8; `next` is
// the offset after the NUL (or `end`).
std::string Utf16At(const std::string& b, size_t off, size_t end, size_t& next) {
    std::string out;
    size_t p = off;
    // A code unit needs two bytes, so an odd last byte is ignored.
    while (p + 1 < end) {
        char32_t u = Le16(b, p);
        p += 2;
        if (u == 0) {
            next = p;
            return out;
        }
        if (u >= 0xD800 && u <= 0xDBFF && p + 1 < end) {
            const char32_t lo = Le16(b, p);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                p += 2;
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. A high surrogate without its partner is passed on alone, and the unit
                // after it is read normally.
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            }
        }
        rtl::AppendUtf8(out, u);
    }
    next = end;
    return out;
}

// One node of a version block: wLength, wValueLength, wType, szKey, padding,
// value, padding, children.
struct Node {
    // Offsets count from the start of the block, not of the node. After ParseNode succeeds, start
    // <= valueOff <= valueEnd <= childrenOff <= end holds, so subtracting neighbours cannot wrap.
    size_t start = 0, end = 0;
    std::string key;
    uint16_t type = 0;
    size_t valueOff = 0, valueEnd = 0;
    size_t childrenOff = 0;
};

bool ParseNode(const std::string& b, size_t off, size_t limit, Node& n) {
    if (off + 6 > limit) return false;
    const uint16_t len = Le16(b, off);
    // A length below the 6-byte header is refused, which also guarantees that ForEachChild moves
    // forward. Up to here n is untouched, so a failed parse leaves it as it was.
    if (len < 6 || off + len > limit) return false;
    const uint16_t valueLen = Le16(b, off + 2);
    n.start = off;
    n.end = off + len;
    n.type = Le16(b, off + 4);
    size_t afterKey = n.end;
    n.key = Utf16At(b, off + 6, n.end, afterKey);
    // Aligning the absolute offset is enough because nodes themselves start on multiples of 4. The
    // cut at n.end covers a last node stored without its padding.
    n.valueOff = std::min(Align4(afterKey), n.end);
    // Type 1 is text, whose length counts UTF-16 units; other values count bytes. "1.0" with its
    // NUL has length 4 and takes 8 bytes.
    const size_t valueBytes = n.type == 1 ? size_t(valueLen) * 2 : size_t(valueLen);
    n.valueEnd = std::min(n.valueOff + valueBytes, n.end);
    n.childrenOff = std::min(Align4(n.valueEnd), n.end);
    return true;
}

template <typename F>
void ForEachChild(const std::string& b, const Node& parent, F f) {
    size_t off = parent.childrenOff;
    Node child;
    // The walk ends quietly at the first child that does not parse; those before it have already
    // been handed to f. The same Node is reused, so f must not keep a reference to it.
    while (off < parent.end && ParseNode(b, off, parent.end, child)) {
        f(child);
        off = Align4(child.end);
    }
}

std::optional<FileVersionInfo> ParseVersionBlock(const std::string& b) {
    Node root;
    if (!ParseNode(b, 0, b.size(), root) || root.key != "VS_VERSION_INFO") return std::nullopt;
    FileVersionInfo info;
    // The fixed part is 13 fields of 4 bytes. A block without it still yields its strings and
    // translations.
    if (root.valueEnd - root.valueOff >= 52 && Le32(b, root.valueOff) == kFixedSignature) {
        const size_t v = root.valueOff;
        info.hasFixedInfo = true;
        const uint32_t fileMS = Le32(b, v + 8), fileLS = Le32(b, v + 12);
        const uint32_t prodMS = Le32(b, v + 16), prodLS = Le32(b, v + 20);
        // Each 32-bit half holds two numbers, the more significant one on top: fileMS 0x00020005
        // is major 2, minor 5.
        info.fileVersion = {uint16_t(fileMS >> 16), uint16_t(fileMS & 0xFFFF), uint16_t(fileLS >> 16),
                            uint16_t(fileLS & 0xFFFF)};
        info.productVersion = {uint16_t(prodMS >> 16), uint16_t(prodMS & 0xFFFF), uint16_t(prodLS >> 16),
                               uint16_t(prodLS & 0xFFFF)};
        info.fileFlags = Le32(b, v + 28);
        info.fileType = Le32(b, v + 36);
        info.fileDate = (uint64_t(Le32(b, v + 44)) << 32) | Le32(b, v + 48);
    }
    // Keeps the tables in block order, which the sorted map in info loses; the fallback below
    // needs to know the first one.
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> tables;
    std::string translation;
    ForEachChild(b, root, [&](const Node& n) {
        if (n.key == "StringFileInfo") {
            ForEachChild(b, n, [&](const Node& table) {
                std::map<std::string, std::string> strings;
                ForEachChild(b, table, [&](const Node& s) {
                    size_t next = 0;
                    // The text ends at a NUL or at the end of the value, so a missing terminator
                    // does no harm. A repeated key keeps its last value.
                    strings[s.key] = Utf16At(b, s.valueOff, s.valueEnd, next);
                });
                // Upper-cased to match the translations, which are formatted with upper-case hex
                // digits below.
                tables.emplace_back(rtl::UpperCase(table.key), std::move(strings));
            });
        } else if (n.key == "VarFileInfo") {
            ForEachChild(b, n, [&](const Node& var) {
                if (var.key != "Translation") return;
                // Each translation is a language and a code page of 16 bits: 0x0C0A and 0x04E4
                // become "0C0A04E4", 8 digits and a NUL in buf. Leftover bytes short of a pair are
                // skipped.
                for (size_t p = var.valueOff; p + 4 <= var.valueEnd; p += 4) {
                    char buf[9];
                    std::snprintf(buf, sizeof buf, "%04X%04X", Le16(b, p), Le16(b, p + 2));
                    info.translations.emplace_back(buf);
                    if (translation.empty()) translation = buf;
                }
            });
        }
    });
    // emplace keeps the first of two tables with the same key, the same one that find_if picks
    // below.
    for (const auto& [clave, valores] : tables) info.tables.emplace(clave, valores);
    if (!tables.empty()) {
        auto it = std::find_if(tables.begin(), tables.end(), [&](const auto& t) { return t.first == translation; });
        info.strings = (it != tables.end() ? it : tables.begin())->second;
    }
    return info;
}

// Resource tree of a PE file: type RT_VERSION (16), first name, first language.
std::optional<FileVersionInfo> ReadPeVersion(FileReader& r) {
    uint32_t lfanew = 0, peSig = 0;
    // The field at 0x3C locates the PE header, which begins with "PE" and two zero bytes, read
    // here as a little-endian number.
    if (!r.U32(0x3C, lfanew) || !r.U32(lfanew, peSig) || peSig != 0x00004550u) return std::nullopt;
    // From here on offsets are 64-bit, so adding to a large lfanew cannot wrap.
    const uint64_t coff = uint64_t(lfanew) + 4;
    uint16_t sections = 0, optSize = 0, magic = 0;
    if (!r.U16(coff + 2, sections) || !r.U16(coff + 16, optSize)) return std::nullopt;
    const uint64_t opt = coff + 20;
    if (!r.U16(opt, magic)) return std::nullopt;
    uint64_t countAt = 0, dirs = 0;
    // PE32 and PE32+ differ in the width of some fields, which moves the data directories from
    // offset 96 to 112.
    if (magic == 0x10B) {
        countAt = opt + 92;
        dirs = opt + 96;
    } else if (magic == 0x20B) {
        countAt = opt + 108;
        dirs = opt + 112;
    } else {
        return std::nullopt;
    }
    uint32_t dirCount = 0, rsrcRva = 0;
    // The resource directory is entry 2 and entries take 8 bytes, hence offset 16 and at least 3
    // entries.
    if (!r.U32(countAt, dirCount) || dirCount < 3 || !r.U32(dirs + 16, rsrcRva) || rsrcRva == 0) return std::nullopt;

    struct Section {
        uint32_t va, vsize, rawSize, rawPtr;
    };
    std::vector<Section> table;
    // The section headers, 40 bytes each, follow the optional header at its declared size, not at
    // one assumed from the magic.
    const uint64_t secAt = opt + optSize;
    for (uint16_t i = 0; i < sections; ++i) {
        Section s{};
        const uint64_t at = secAt + uint64_t(i) * 40;
        if (!r.U32(at + 8, s.vsize) || !r.U32(at + 12, s.va) || !r.U32(at + 16, s.rawSize) ||
            !r.U32(at + 20, s.rawPtr))
            return std::nullopt;
        table.push_back(s);
    }
    // Translates an address in the loaded image to a file offset through the section holding it.
    // With va 0x3000 and rawPtr 0x1200, address 0x3010 is at 0x1210.
    auto rvaToOffset = [&](uint32_t rva, uint64_t& out) {
        for (const auto& s : table) {
            const uint32_t span = std::max(s.vsize, s.rawSize);
            if (rva >= s.va && rva - s.va < span) {
                if (rva - s.va >= s.rawSize) return false;  // not backed by the file
                out = uint64_t(s.rawPtr) + (rva - s.va);
                return true;
            }
        }
        return false;
    };
    uint64_t rsrc = 0;
    if (!rvaToOffset(rsrcRva, rsrc)) return std::nullopt;

    // One level of the tree: the entry with the given id, or the first one
    // when id is negative. Returns its OffsetToData field.
    auto entry = [&](uint64_t dirOff, long id, uint32_t& data) {
        uint16_t named = 0, ids = 0;
        if (!r.U16(dirOff + 12, named) || !r.U16(dirOff + 14, ids)) return false;
        const uint32_t total = uint32_t(named) + ids;
        // The entries, 8 bytes each, follow a 16-byte directory header, named ones before numbered
        // ones. The top bit of the name field marks a text name, so such an entry never matches an
        // id.
        for (uint32_t i = 0; i < total; ++i) {
            uint32_t name = 0, off = 0;
            if (!r.U32(dirOff + 16 + uint64_t(i) * 8, name) || !r.U32(dirOff + 20 + uint64_t(i) * 8, off))
                return false;
            if (id < 0 || (!(name & 0x80000000u) && name == uint32_t(id))) {
                data = off;
                return true;
            }
        }
        return false;
    };
    uint32_t d = 0;
    // The levels are type, name and language. The top bit of d marks a further directory: it must
    // be set after the first two steps and clear after the third, which leads to the data entry.
    // These offsets count from the start of the resources.
    if (!entry(rsrc, 16, d) || !(d & 0x80000000u)) return std::nullopt;
    if (!entry(rsrc + (d & 0x7FFFFFFFu), -1, d) || !(d & 0x80000000u)) return std::nullopt;
    if (!entry(rsrc + (d & 0x7FFFFFFFu), -1, d) || (d & 0x80000000u)) return std::nullopt;
    uint32_t dataRva = 0, dataSize = 0;
    if (!r.U32(rsrc + d, dataRva) || !r.U32(rsrc + d + 4, dataSize)) return std::nullopt;
    // Unlike the tree's own offsets, dataRva is an image address and needs rvaToOffset again. The
    // size is checked first because ReadString allocates it.
    if (dataSize == 0 || dataSize > kMaxVersionBlock) return std::nullopt;
    uint64_t dataOff = 0;
    std::string block;
    if (!rvaToOffset(dataRva, dataOff) || !r.ReadString(dataOff, dataSize, block)) return std::nullopt;
    return ParseVersionBlock(block);
}

std::optional<FileVersionInfo> ReadElfStamp(FileReader& r) {
    Elf64_Ehdr eh{};
    if (!r.Read(0, &eh, sizeof eh)) return std::nullopt;
    // The headers are copied straight into the 64-bit structs, so other classes and byte orders
    // are turned away. The section entry size must match too, as it is the stride used by
    // section().
    if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB) return std::nullopt;
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr)) return std::nullopt;
    auto section = [&](uint64_t index, Elf64_Shdr& sh) {
        return r.Read(eh.e_shoff + index * sizeof(Elf64_Shdr), &sh, sizeof sh);
    };
    uint64_t count = eh.e_shnum;
    uint64_t strIndex = eh.e_shstrndx;
    // ELF's extended numbering: values too large for the 16-bit header fields are kept in section
    // 0, the count in sh_size and the name table's index in sh_link.
    if (count == 0 || strIndex == SHN_XINDEX) {
        Elf64_Shdr first{};
        if (!section(0, first)) return std::nullopt;
        if (count == 0) count = first.sh_size;
        if (strIndex == SHN_XINDEX) strIndex = first.sh_link;
    }
    // Caps the loop at 1,048,576 sections and makes sure that the name table is one of them.
    if (count > 65536 * 16 || strIndex >= count) return std::nullopt;
    Elf64_Shdr strSec{};
    std::string names;
    // At most 64 MiB of names, tested before ReadString allocates them.
    if (!section(strIndex, strSec) || strSec.sh_size > (64u << 20) ||
        !r.ReadString(strSec.sh_offset, strSec.sh_size, names))
        return std::nullopt;
    for (uint64_t i = 0; i < count; ++i) {
        Elf64_Shdr sh{};
        if (!section(i, sh)) return std::nullopt;
        // The offset test comes first; strcmp then stops at the latest at the NUL that std::string
        // keeps after its contents, even if the last name has none.
        if (sh.sh_name >= names.size() || std::strcmp(names.c_str() + sh.sh_name, kVersionSection) != 0) continue;
        // A NOBITS section takes no room in the file, so it holds nothing to read. The first
        // section of this name decides: if it is unusable, the search does not go on.
        if (sh.sh_type == SHT_NOBITS || sh.sh_size < sizeof(VersionStamp)) return std::nullopt;
        VersionStamp s{};
        if (!r.Read(sh.sh_offset, &s, sizeof s)) return std::nullopt;
        // 16 bytes compare the 15 characters and the NUL after them.
        if (std::memcmp(s.magic, "SHOPBRIDGE-VER1", 16) != 0 || s.signature != kFixedSignature) return std::nullopt;
        return StampToInfo(s);
    }
    return std::nullopt;
}

// A text that fills its field has no NUL; strnlen then stops at the capacity.
std::string Bounded(const char* text, size_t capacity) { return std::string(text, strnlen(text, capacity)); }

}  // namespace

FileVersionInfo StampToInfo(const VersionStamp& s) {
    FileVersionInfo info;
    // Flags, type, date, translations and tables keep their empty defaults, since the stamp has no
    // fields for them. The two version strings are made from the numbers, so they cannot disagree
    // with them.
    info.hasFixedInfo = true;
    std::copy(std::begin(s.fileVersion), std::end(s.fileVersion), info.fileVersion.begin());
    std::copy(std::begin(s.productVersion), std::end(s.productVersion), info.productVersion.begin());
    info.strings["ProductName"] = Bounded(s.productName, sizeof s.productName);
    info.strings["FileDescription"] = Bounded(s.fileDescription, sizeof s.fileDescription);
    info.strings["FileVersion"] = VersionText(info.fileVersion);
    info.strings["ProductVersion"] = VersionText(info.productVersion);
    return info;
}

std::string FileVersionInfo::String(const std::string& key) const {
    // A missing key and an empty value look the same to the caller.
    auto it = strings.find(key);
    return it == strings.end() ? std::string() : it->second;
}

std::string VersionText(const std::array<uint16_t, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

std::optional<FileVersionInfo> ReadFileVersionInfo(const std::string& path) {
    if (path.empty()) return std::nullopt;
    FileReader r(path);
    if (!r.Ok()) return std::nullopt;
    unsigned char magic[4] = {};
    // A file shorter than 4 bytes fails here and counts as having no version.
    if (!r.Read(0, magic, 4)) return std::nullopt;
    if (magic[0] == 'M' && magic[1] == 'Z') return ReadPeVersion(r);
    if (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') return ReadElfStamp(r);
    return std::nullopt;
}

}  // namespace os
