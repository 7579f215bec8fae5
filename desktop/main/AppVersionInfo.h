#pragma once
// The version block of an executable as typed, read-only values: the
// running program's own (its compiled-in version stamp) when no file is
// named, or another file's (a Windows executable's version resource, or the
// stamp of one of our binaries). Nothing is read while it is disabled, and
// every text is then empty.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/FileVersion.h"
#include "platform/rtl/DateTime.h"

class TCustomVersionInfoLabel;

class TAppVersionInfo {
public:
    TAppVersionInfo() = default;
    // The attached labels forget it.
    ~TAppVersionInfo();
    TAppVersionInfo(const TAppVersionInfo&) = delete;
    TAppVersionInfo& operator=(const TAppVersionInfo&) = delete;

    // The labels that show this component and are told of its changes.
    void Adjuntar(TCustomVersionInfoLabel* etiqueta);
    void Separar(TCustomVersionInfoLabel* etiqueta);

    const std::string& FileName() const { return FFileName; }
    // Trimmed; read again when enabled; then OnChange.
    void SetFileName(const std::string& nombre);
    bool Enabled() const { return FEnabled; }
    // true reads the file, false clears; no effect when unchanged.
    void SetEnabled(bool valor);
    // Raised after every change of file or enabled state.
    std::function<void(TAppVersionInfo&)> OnChange;

    bool HasVersionInfo() const { return FInfo.has_value(); }
    // The string table in use: its index in the translation table; 0 after
    // a read, -1 while there is none. A string value asked for with an
    // index outside the table raises.
    int LanguageCharsetIndex() const { return FIndiceIdioma; }
    void SetLanguageCharsetIndex(int indice) { FIndiceIdioma = indice; }
    // One entry per language and code page of the block ("0C0A04E4"); the
    // one entry "000004B0" when it lists none; empty without a block.
    const std::vector<std::string>& TranslationTable() const { return FTraducciones; }

    // The fixed part's flags and file type.
    bool IsDebugBuild() const { return Bandera(0); }
    bool IsPreRelease() const { return Bandera(1); }
    bool IsPatched() const { return Bandera(2); }
    bool IsPrivateBuild() const { return Bandera(3); }
    bool IsSpecialBuild() const { return Bandera(5); }
    bool IsDll() const { return FEnabled && FInfo && (FInfo->fileType & 2u) != 0; }
    // The file date of the fixed part; 1 January 1601 when it holds none.
    rtl::TDateTime FileDate() const;

    uint32_t FileVersionMajor() const { return Parte(true, 0); }
    uint32_t FileVersionMinor() const { return Parte(true, 1); }
    uint32_t FileVersionRelease() const { return Parte(true, 2); }
    uint32_t FileVersionBuild() const { return Parte(true, 3); }
    uint32_t ProductVersionMajor() const { return Parte(false, 0); }
    uint32_t ProductVersionMinor() const { return Parte(false, 1); }
    uint32_t ProductVersionRelease() const { return Parte(false, 2); }
    uint32_t ProductVersionBuild() const { return Parte(false, 3); }

    std::string CompanyName() const { return QueryStringValue("CompanyName"); }
    std::string FileDescription() const { return QueryStringValue("FileDescription"); }
    std::string FileVersion() const { return QueryStringValue("FileVersion"); }
    std::string InternalName() const { return QueryStringValue("InternalName"); }
    std::string LegalCopyright() const { return QueryStringValue("LegalCopyright"); }
    std::string OriginalFileName() const { return QueryStringValue("OriginalFileName"); }
    std::string ProductName() const { return QueryStringValue("ProductName"); }
    std::string ProductVersion() const { return QueryStringValue("ProductVersion"); }
    std::string LegalTrademarks() const { return QueryStringValue("LegalTrademarks"); }
    std::string Comments() const { return QueryStringValue("Comments"); }
    // Any string value of the block ("Telefono", "WWW"); empty when
    // disabled, without a block or not found.
    std::string QueryStringValue(const std::string& nombre) const;

    // Product name; "\nVersion: " file version; "\n\n" copyright; ", "
    // trademarks; "\n\n" company; "\n\n" description; "\n" comments: the
    // parts that are not empty.
    std::string GetAboutBoxString() const;
    // That text in an information box.
    void ShowAboutBox() const;

    // The name of a Windows language id (0x0C0A "Spanish (Spain)"); empty
    // for one this program knows no name of.
    static std::string TranslateVersionLanguageName(uint16_t idioma);

    // The running program's file.
    static std::string GetCurrentModuleFileName();

    // The values this program's own block carries beyond the stamp.
    static constexpr const char* kCompania = "Varnelia";
    static constexpr const char* kCopyright = "Copyright © Varnelia";
    static constexpr const char* kWebSoporte = "https://www.varnelia.com/soporte";

private:
    void ReadVersionInfoFromFile();
    void ClearVersionInfoData();
    void LeerBloque();
    void DoChanged();
    uint32_t Parte(bool fichero, int i) const;
    bool Bandera(int bit) const { return FEnabled && FInfo && (FInfo->fileFlags >> bit & 1u) != 0; }

    std::string FFileName;
    bool FEnabled = false;
    std::optional<os::FileVersionInfo> FInfo;
    std::vector<std::string> FTraducciones;
    std::vector<TCustomVersionInfoLabel*> FEtiquetas;
    int FIndiceIdioma = -1;
};
