#pragma once
// Version information of executable files: the version resource of a
// Windows executable (the ERP's "Quilto_ERP.exe" stays one) and the version
// stamp that the build puts into our own Linux binaries.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace os {

struct FileVersionInfo {
    // The fixed part (VS_FIXEDFILEINFO, signature 0xFEEF04BD) was present;
    // the two versions below are zero otherwise.
    bool hasFixedInfo = false;
    // major, minor, release, build
    std::array<uint16_t, 4> fileVersion{};
    std::array<uint16_t, 4> productVersion{};
    // The rest of the fixed part: the flags (debug, pre-release, patched,
    // private, special build), the file type (1 application, 2 DLL ...) and
    // the file date as a file time (100 ns since 1601, most significant
    // word high); zero without it.
    uint32_t fileFlags = 0;
    uint32_t fileType = 0;
    uint64_t fileDate = 0;
    // The translations the block lists, each as language and code page in
    // upper-case hexadecimal ("0C0A04E4"), in order; empty when it lists
    // none.
    std::vector<std::string> translations;
    // Every string table of the block by its key, upper-cased.
    std::map<std::string, std::map<std::string, std::string>> tables;
    // The string table of the first translation (or the first table):
    // "ProductName", "FileDescription", "CompanyName" ..., as UTF-8; keys
    // compared as they stand.
    std::map<std::string, std::string> strings;

    std::string String(const std::string& key) const;
    std::string ProductName() const { return String("ProductName"); }
    std::string FileDescription() const { return String("FileDescription"); }
};

// Reads the version block of a file: a Windows PE executable or DLL, or one
// of our ELF binaries with its version stamp. Nothing when the file is
// missing, unreadable, of another kind, or has no version block.
std::optional<FileVersionInfo> ReadFileVersionInfo(const std::string& path);

// The version stamp compiled into the running program (set by the build).
const FileVersionInfo& OwnVersionInfo();

// "major.minor.release.build" in decimal.
std::string VersionText(const std::array<uint16_t, 4>& v);

// Name of the ELF section that holds our version stamp.
inline constexpr const char* kVersionSection = ".shopbridge.version";

// Layout of the stamp inside that section.
struct VersionStamp {
    char magic[16];          // "SHOPBRIDGE-VER1"
    uint32_t signature;      // 0xFEEF04BD, as in a Windows version block
    uint16_t fileVersion[4];
    uint16_t productVersion[4];
    char productName[32];
    char fileDescription[64];
};

}  // namespace os
