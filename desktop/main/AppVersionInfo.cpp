/*
 * Loads the version block of one executable and answers queries from the copy kept in FInfo.
 * Changing the file name or the enabled state clears or reloads that copy together with the
 * translation table and its index, and then tells the attached labels and OnChange. The queries
 * check FEnabled and FInfo first, so without a block they give zeros and empty texts instead of
 * failing.
 */
#include "desktop/main/AppVersionInfo.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QString>

#include <algorithm>
#include <filesystem>

#include "desktop/main/CustomVersionInfoLabel.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

// The name is not compared with the old one, so setting the same name again rereads the file.
// While disabled the name is only stored, but the change is still announced. A blank name trims to
// empty, which stands for the running program.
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

// The list is emptied before the labels are told, and the loop runs over a copy, so a label that
// calls Separar in response finds nothing to erase and cannot upset the iteration.
TAppVersionInfo::~TAppVersionInfo() {
    const auto etiquetas = FEtiquetas;
    FEtiquetas.clear();
    for (TCustomVersionInfoLabel* e : etiquetas) e->VersionInfoLiberada();
}

// Null and already attached labels are ignored, so a label is told once per change.
void TAppVersionInfo::Adjuntar(TCustomVersionInfoLabel* etiqueta) {
    if (etiqueta && std::find(FEtiquetas.begin(), FEtiquetas.end(), etiqueta) == FEtiquetas.end())
        FEtiquetas.push_back(etiqueta);
}

void TAppVersionInfo::Separar(TCustomVersionInfoLabel* etiqueta) {
    FEtiquetas.erase(std::remove(FEtiquetas.begin(), FEtiquetas.end(), etiqueta), FEtiquetas.end());
}

void TAppVersionInfo::DoChanged() {
    // A copy again, since a label may attach or detach itself during the call. Labels hear of the
    // change before OnChange does.
    for (TCustomVersionInfoLabel* e : std::vector<TCustomVersionInfoLabel*>(FEtiquetas)) e->VersionInfoCambiada();
    if (OnChange) OnChange(*this);
}

std::string TAppVersionInfo::GetCurrentModuleFileName() {
    std::error_code ec;
    // The Linux link to the running executable. With the error code a failure gives an empty name
    // instead of an exception.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

void TAppVersionInfo::ClearVersionInfoData() {
    FInfo.reset();
    FTraducciones.clear();
    FIndiceIdioma = -1;
}

void TAppVersionInfo::ReadVersionInfoFromFile() {
    ClearVersionInfoData();
    LeerBloque();
    if (!FInfo) return;
    FTraducciones = FInfo->translations;
    // Keeps the table from being empty, so that index 0, set next, is valid and QueryStringValue
    // does not raise.
    if (FTraducciones.empty()) FTraducciones.emplace_back("000004B0");
    FIndiceIdioma = 0;
}

void TAppVersionInfo::LeerBloque() {
    if (FFileName.empty()) {
        // The running program: its compiled-in stamp, completed with the
        // texts that the stamp has no room for.
        os::FileVersionInfo propia = os::OwnVersionInfo();
        // emplace leaves an existing key alone: a text the stamp already carries wins over these
        // constants.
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

// The index i runs from 0 to 3 (major, minor, release, build) and is not checked here.
uint32_t TAppVersionInfo::Parte(bool fichero, int i) const {
    if (!FEnabled || !FInfo) return 0;
    return fichero ? FInfo->fileVersion[static_cast<size_t>(i)] : FInfo->productVersion[static_cast<size_t>(i)];
}

std::string TAppVersionInfo::QueryStringValue(const std::string& nombre) const {
    if (!FEnabled || !FInfo) return {};
    // SetLanguageCharsetIndex stores any number, so the range is checked on use: with one
    // translation, both -1 and 1 raise. The test above comes first, so the -1 left by a missing
    // block gives an empty text.
    if (FIndiceIdioma < 0 || FIndiceIdioma >= static_cast<int>(FTraducciones.size()))
        throw rtl::Exception("Índice de la lista fuera de los límites (" + std::to_string(FIndiceIdioma) + ")");
    const auto tabla = FInfo->tables.find(FTraducciones[static_cast<std::size_t>(FIndiceIdioma)]);
    if (tabla != FInfo->tables.end()) {
        const auto valor = tabla->second.find(nombre);
        // A table that exists but lacks the name answers empty, without falling back to the first
        // table.
        return valor == tabla->second.end() ? std::string() : valor->second;
    }
    // The first table answers for the first translation (a block whose
    // translation list names no table of its own, and this program's stamp).
    return FIndiceIdioma == 0 ? FInfo->String(nombre) : std::string();
}

rtl::TDateTime TAppVersionInfo::FileDate() const {
    // A file time counts 100 ns from 1 January 1601; a date-time days from
    // 30 December 1899, 109205 days later.
    const uint64_t fecha = FEnabled && FInfo ? FInfo->fileDate : 0;
    // 864000000000 is the number of 100 ns units in a day. Dividing as double keeps the time of
    // day as the fraction: 94353552000000000 gives 109205.5 days, hence 0.5, noon on 30 December
    // 1899.
    return static_cast<double>(fecha) / 864000000000.0 - 109205.0;
}

void TAppVersionInfo::ShowAboutBox() const {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(),
                             QString::fromStdString(GetAboutBoxString()), QMessageBox::Ok);
}

std::string TAppVersionInfo::TranslateVersionLanguageName(uint16_t idioma) {
    struct TIdioma {
        uint16_t id;
        QLocale::Language lengua;
        QLocale::Territory territorio;
    };
    static const TIdioma kIdiomas[] = {
        {0x0C0A, QLocale::Spanish, QLocale::Spain},          {0x040A, QLocale::Spanish, QLocale::Spain},
        {0x080A, QLocale::Spanish, QLocale::Mexico},         {0x0403, QLocale::Catalan, QLocale::Spain},
        {0x042D, QLocale::Basque, QLocale::Spain},           {0x0456, QLocale::Galician, QLocale::Spain},
        {0x0409, QLocale::English, QLocale::UnitedStates},   {0x0809, QLocale::English, QLocale::UnitedKingdom},
        {0x0816, QLocale::Portuguese, QLocale::Portugal},    {0x0416, QLocale::Portuguese, QLocale::Brazil},
        {0x040C, QLocale::French, QLocale::France},          {0x0407, QLocale::German, QLocale::Germany},
        {0x0410, QLocale::Italian, QLocale::Italy},
    };
    // Language and sublanguage must both match: 0x080A gives Mexico, while 0x0C0A and 0x040A both
    // give Spain.
    for (const TIdioma& i : kIdiomas)
        if (i.id == idioma) {
            return (QLocale::languageToString(i.lengua) + " (" + QLocale::territoryToString(i.territorio) + ")")
                .toStdString();
        }
    return {};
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
