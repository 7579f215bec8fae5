#pragma once
// Version information of executable files: the version resource of a
// Windows executable (the ERP's "Quilto_ERP.exe" stays one) and the version
// stamp that the build puts into our own Linux binaries.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace os {

struct FileVersionInfo {
    // The fixed part (VS_FIXEDFILEINFO, signature 0xFEEF04BD) was present;
    // the two versions below are zero otherwise.
    bool hasFixedInfo = false;
    // major, minor, release, build
    std::array<uint16_t, 4> fileVersion{};
    std::array<uint16_t, 4> productVersion{};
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
