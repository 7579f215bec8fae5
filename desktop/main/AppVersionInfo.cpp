#include "desktop/main/AppVersionInfo.h"

#include <filesystem>

#include "platform/rtl/Strings.h"

void TAppVersionInfo::SetFileName(const std::string& nombre) {
    FFileName = rtl::Trim(nombre);
    if (FEnabled) ReadVersionInfoFromFile();
    DoChanged();
}

void TAppVersionInfo::SetEnabled(bool valor) {
    if (valor == FEnabled) return;
    FEnabled = valor;
    if (FEnabled)
        ReadVersionInfoFromFile();
    else
        ClearVersionInfoData();
    DoChanged();
}

void TAppVersionInfo::DoChanged() {
    if (OnChange) OnChange(*this);
}

std::string TAppVersionInfo::GetCurrentModuleFileName() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

void TAppVersionInfo::ReadVersionInfoFromFile() {
    ClearVersionInfoData();
    if (FFileName.empty()) {
        // The running program: its compiled-in stamp, completed with the
        // texts that the stamp has no room for.
        os::FileVersionInfo propia = os::OwnVersionInfo();
        propia.strings.emplace("CompanyName", kCompania);
        propia.strings.emplace("LegalCopyright", kCopyright);
        propia.strings.emplace("WWW", kWebSoporte);
        FInfo = propia;
        return;
    }
    // A missing file, or one without a version block: no information, no
    // error.
    FInfo = os::ReadFileVersionInfo(FFileName);
}

uint32_t TAppVersionInfo::Parte(bool fichero, int i) const {
    if (!FEnabled || !FInfo) return 0;
    return fichero ? FInfo->fileVersion[static_cast<size_t>(i)] : FInfo->productVersion[static_cast<size_t>(i)];
}

std::string TAppVersionInfo::QueryStringValue(const std::string& nombre) const {
    if (!FEnabled || !FInfo) return {};
    return FInfo->String(nombre);
}

std::string TAppVersionInfo::GetAboutBoxString() const {
    std::string t;
    auto anadir = [&t](const std::string& prefijo, const std::string& valor) {
        if (!valor.empty()) t += prefijo + valor;
    };
    anadir("", ProductName());
    anadir("\nVersion: ", FileVersion());
    anadir("\n\n", LegalCopyright());
    anadir(", ", LegalTrademarks());
    anadir("\n\n", CompanyName());
    anadir("\n\n", FileDescription());
    anadir("\n", Comments());
    return t;
}
