/*
 * Checks how version information is read from a program file and shown to the user. A component
 * reads either the running program's own data or a named file, and answers with empty values while
 * it is disabled or finds nothing. The files are built on the spot with chosen version blocks, so
 * the expected texts, flags, dates and translations are known exactly. Labels attach to a
 * component and follow its changes, with either side free to be destroyed first, and the splash
 * data is filled from the same component plus a service version passed as text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "desktop/main/AppVersionInfo.h"
#include "desktop/main/VersionInfoFileDescriptionLabel.h"
#include "desktop/main/VersionInfoGenericLabel.h"
#include "desktop/main/VersionInfoProductNameLabel.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "tests/desktop/ComunEscritorio.h"
#include "desktop/main/DatosSplash.h"
#include "platform/os/FileVersion.h"
#include "tests/platform/os/PeFixture.h"
#include "tests/support/ErpDatabase.h"

namespace prueba_versioninfo {

// Follows one component through its states, counting notifications: enabling, renaming the file
// and disabling each add one, and setting a value it already has adds none.
TEST(AppVersionInfo, ReadsOnlyWhileEnabledAndTellsEveryChange) {
    TAppVersionInfo info;
    int cambios = 0;
    info.OnChange = [&cambios](TAppVersionInfo&) { ++cambios; };
    EXPECT_FALSE(info.HasVersionInfo());
    // -1 means that no translation is in use; once information has been read, the index starts at
    // 0.
    EXPECT_EQ(info.LanguageCharsetIndex(), -1);
    EXPECT_EQ(info.ProductName(), "");

    // The running program: its compiled-in stamp and texts.
    info.SetEnabled(true);
    EXPECT_EQ(cambios, 1);
    info.SetEnabled(true);  // unchanged: nothing
    EXPECT_EQ(cambios, 1);
    ASSERT_TRUE(info.HasVersionInfo());
    EXPECT_EQ(info.LanguageCharsetIndex(), 0);
    // No file name has been set, so the component must agree with the data of the running program.
    const auto& propia = os::OwnVersionInfo();
    EXPECT_EQ(info.ProductName(), propia.ProductName());
    EXPECT_EQ(info.ProductVersion(), os::VersionText(propia.productVersion));
    EXPECT_EQ(info.ProductVersionMajor(), propia.productVersion[0]);
    // The build is the fourth number of the version, index 3, and the major the first, index 0.
    EXPECT_EQ(info.FileVersionBuild(), propia.fileVersion[3]);
    EXPECT_EQ(info.CompanyName(), "Varnelia");
    EXPECT_EQ(info.QueryStringValue("WWW"), "https://www.varnelia.com/soporte");

    // Another file, named with blanks around it.
    const std::string exe = testsupport::NewTempPath(".exe");
    pefixture::WriteFile(exe, pefixture::ErpExecutable("QuiltoERP", "Quilto ERP", {9, 0, 3, 2}));
    info.SetFileName("  " + exe + " ");
    EXPECT_EQ(cambios, 2);
    // The blanks around the name are dropped before it is stored. The file is read straight away
    // because the component is already enabled.
    EXPECT_EQ(info.FileName(), exe);
    EXPECT_EQ(info.ProductName(), "QuiltoERP");
    EXPECT_EQ(info.FileDescription(), "Quilto ERP");
    EXPECT_EQ(info.ProductVersionMajor(), 9u);
    // From {9, 0, 3, 2} the release is the third number, 3.
    EXPECT_EQ(info.ProductVersionRelease(), 3u);
    EXPECT_EQ(info.CompanyName(), "Varnelia");  // the file's own string table
    EXPECT_EQ(info.QueryStringValue("WWW"), "");  // nothing of this program's added

    // Disabled: empty texts and zero numbers, though it was read.
    info.SetEnabled(false);
    EXPECT_EQ(cambios, 3);
    EXPECT_EQ(info.ProductName(), "");
    // Disabling hides the values that were read, numbers as well as texts, so callers need no
    // separate check.
    EXPECT_EQ(info.ProductVersionMajor(), 0u);
    EXPECT_FALSE(info.HasVersionInfo());

    // A missing file or one of another kind: no information and no error.
    const std::string texto = testsupport::NewTempPath(".txt");
    pefixture::WriteFile(texto, "texto");
    for (const std::string& ruta : {exe + ".no", texto}) {
        // Makes sure that the two cases differ as intended: the first path does not exist, the
        // second is a real file that is not a program.
        ASSERT_EQ(std::filesystem::exists(ruta), ruta == texto);
        TAppVersionInfo otra;
        otra.SetFileName(ruta);
        otra.SetEnabled(true);
        EXPECT_FALSE(otra.HasVersionInfo());
        EXPECT_EQ(otra.ProductVersion(), "");
        EXPECT_EQ(otra.GetAboutBoxString(), "");
    }
}

TEST(AppVersionInfo, AboutBoxText) {
    const std::string exe = testsupport::NewTempPath(".exe");
    pefixture::WriteFile(exe, pefixture::ErpExecutable("QuiltoERP", "Quilto ERP", {9, 0, 3, 2}));
    TAppVersionInfo info;
    info.SetFileName(exe);
    info.SetEnabled(true);
    const std::string texto = info.GetAboutBoxString();
    // rfind with position 0 looks at the start alone, so this asks whether the text begins with
    // the product name.
    EXPECT_EQ(texto.rfind("QuiltoERP", 0), 0u);
    EXPECT_NE(texto.find("\n\nQuilto ERP"), std::string::npos);  // the description

    TAppVersionInfo propia;
    propia.SetEnabled(true);
    EXPECT_EQ(propia.GetAboutBoxString(), propia.ProductName() + "\nVersion: " + propia.FileVersion() +
                                              "\n\nCopyright © Varnelia\n\nVarnelia\n\n" +
                                              propia.FileDescription());
}

// The fixed part's flags, file type and date; every translation of the
// block, the first in use until another is chosen; a block without a
// translation list answers from the table of language 0, code page 1200.
TEST(AppVersionInfo, FlagsDateAndTranslations) {
    // Of these four file types just 1 is not reported as a DLL; 2, 3 and 7 all are.
    struct Caso {
        uint32_t tipo;
        bool dll;
    } tipos[] = {{1, false}, {2, true}, {3, true}, {7, true}};
    for (const Caso& c : tipos) {
        pefixture::Version v;
        v.fileType = c.tipo;
        // Together 0x25. The bits for pre-release (0x02) and private build (0x08) are left out, so
        // the checks below see both set and unset flags.
        v.flags = 0x01 | 0x04 | 0x20;  // debug, patched, special build
        // Counted in units of 100 ns from 1601: 13,300,000,000 seconds, less the 11,644,473,600 up
        // to 1970, gives 1,655,526,400 in Unix time.
        v.fileDate = 133000000000000000ull;  // 2022-06-18 04:26:40 UTC
        const std::string exe = testsupport::NewTempPath(".exe");
        pefixture::WriteFile(exe, pefixture::Executable(pefixture::VersionBlock(v)));
        TAppVersionInfo info;
        info.SetFileName(exe);
        info.SetEnabled(true);
        ASSERT_TRUE(info.HasVersionInfo());
        EXPECT_EQ(info.IsDll(), c.dll) << c.tipo;
        EXPECT_TRUE(info.IsDebugBuild());
        EXPECT_FALSE(info.IsPreRelease());
        EXPECT_TRUE(info.IsPatched());
        EXPECT_FALSE(info.IsPrivateBuild());
        EXPECT_TRUE(info.IsSpecialBuild());
        EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", info.FileDate()), "2022-06-18 04:26:40");
        // The flags and the file type also fall back to false while disabled, even for the types
        // that were reported as a DLL.
        info.SetEnabled(false);
        EXPECT_FALSE(info.IsDebugBuild());
        EXPECT_FALSE(info.IsDll());
    }

    pefixture::Version dos;
    // A table's key is the language and the code page as four hex digits each: 0C0A and 04E4 make
    // "0C0A04E4".
    dos.tables = {{"0C0A04E4", {{"ProductName", "Tienda"}}}, {"040904E4", {{"ProductName", "Shop"}}}};
    dos.translation = std::make_pair(uint16_t(0x0C0A), uint16_t(0x04E4));
    dos.moreTranslations = {{0x0409, 0x04E4}};
    const std::string exe = testsupport::NewTempPath(".exe");
    pefixture::WriteFile(exe, pefixture::Executable(pefixture::VersionBlock(dos)));
    TAppVersionInfo info;
    info.SetFileName(exe);
    info.SetEnabled(true);
    // The order is that of the translation list in the block, and the index chosen below counts
    // along it.
    EXPECT_EQ(info.TranslationTable(), (std::vector<std::string>{"0C0A04E4", "040904E4"}));
    EXPECT_EQ(info.LanguageCharsetIndex(), 0);
    EXPECT_EQ(info.ProductName(), "Tienda");
    info.SetLanguageCharsetIndex(1);
    EXPECT_EQ(info.ProductName(), "Shop");
    // Two translations give the indexes 0 and 1. Setting 2 is accepted; the error comes when a
    // text is read.
    info.SetLanguageCharsetIndex(2);
    EXPECT_THROW(info.ProductName(), rtl::Exception);

    pefixture::Version sinLista;
    // The key for language 0 and code page 1200, which is 04B0 in hex. No translation is listed,
    // so the reader must fall back to this table by itself.
    sinLista.tables = {{"000004B0", {{"ProductName", "Neutro"}}}};
    const std::string otro = testsupport::NewTempPath(".exe");
    pefixture::WriteFile(otro, pefixture::Executable(pefixture::VersionBlock(sinLista)));
    TAppVersionInfo neutro;
    neutro.SetFileName(otro);
    neutro.SetEnabled(true);
    EXPECT_EQ(neutro.TranslationTable(), (std::vector<std::string>{"000004B0"}));
    EXPECT_EQ(neutro.ProductName(), "Neutro");

    EXPECT_EQ(TAppVersionInfo::TranslateVersionLanguageName(0x0C0A), "Spanish (Spain)");
    // An unknown language gives an empty text, not an error.
    EXPECT_EQ(TAppVersionInfo::TranslateVersionLanguageName(0x7777), "");
}

// The labels show their field of the attached component and follow its
// changes; a generic label without an entry says so.
TEST(AppVersionInfo, LabelsFollowTheirComponent) {
    // Labels are widgets, and Qt needs its application object before the first one is made.
    comunescritorio::Aplicacion();
    const std::string exe = testsupport::NewTempPath(".exe");
    pefixture::WriteFile(exe, pefixture::ErpExecutable("QuiltoERP", "Quilto ERP", {9, 0, 3, 2}));
    // Declared outside the block below so that they outlive the component they are attached to.
    TVersionInfoProductNameLabel nombre;
    TVersionInfoGenericLabel generica;
    EXPECT_EQ(nombre.text(), "");
    {
        TAppVersionInfo info;
        nombre.SetVersionInfo(&info);
        generica.SetVersionInfo(&info);
        EXPECT_EQ(nombre.text(), "");
        // No entry has been chosen yet, so the generic label shows this notice, while the product
        // label is simply empty.
        EXPECT_EQ(generica.text(), "(Undefined generic entry)");
        info.SetFileName(exe);
        info.SetEnabled(true);
        EXPECT_EQ(nombre.text(), "QuiltoERP");
        generica.SetStringEntry("CompanyName");
        EXPECT_EQ(generica.text(), "Varnelia");
        info.SetEnabled(false);
        EXPECT_EQ(nombre.text(), "");
        // Gives the label a text again just before the component ends; otherwise the empty text
        // checked afterwards could be left over from disabling.
        info.SetEnabled(true);
    }
    // The component is gone: the labels forget it.
    EXPECT_EQ(nombre.VersionInfo(), nullptr);
    EXPECT_EQ(nombre.text(), "");
    {
        // Held by pointer so that here the label can be destroyed before its component, the
        // opposite of the case above.
        auto etiqueta = std::make_unique<TVersionInfoFileDescriptionLabel>();
        TAppVersionInfo info;
        info.SetFileName(exe);
        info.SetEnabled(true);
        etiqueta->SetVersionInfo(&info);
        EXPECT_EQ(etiqueta->text(), "Quilto ERP");
        etiqueta.reset();  // detaches itself
        // Notifies whoever is still attached; a label that had not detached itself would be
        // reached here after its destruction.
        info.SetEnabled(false);
    }
}

TEST(DatosSplash, TextsFromTheVersionBlockAndTheService) {
    TDatosSplash antes;
    // Until something is read, both version lines carry the word "Debug" in place of a number.
    EXPECT_EQ(antes.GUIVersion, "Interface ver.: Debug");
    EXPECT_EQ(antes.SVCVersion, "Servicio ver.: Debug");

    TAppVersionInfo info;
    info.SetEnabled(true);
    // The service version comes in as plain text and is put after its prefix unchanged, so an
    // empty one leaves the prefix alone.
    const auto d = TDatosSplash::Leer(info, "1.2.3.4");
    EXPECT_EQ(d.Caption, "Varnelia - " + info.ProductName() + " -> Acerca");
    EXPECT_EQ(d.GUIVersion, "Interface ver.: " + info.ProductVersion());
    EXPECT_EQ(d.SVCVersion, "Servicio ver.: 1.2.3.4");
    EXPECT_EQ(d.Copyright, "Copyright © Varnelia");
    EXPECT_EQ(d.Telefono, "");
    EXPECT_EQ(d.WWW, "https://www.varnelia.com/soporte");
    // Service not installed.
    EXPECT_EQ(TDatosSplash::Leer(info, "").SVCVersion, "Servicio ver.: ");
}

// The switch is "gi" after "-" or "/", in upper or lower case, at any place after the program's
// name. It must match whole: "gi" and "-gix" do not count.
TEST(DatosSplash, PictureSwitch) {
    struct Caso {
        std::vector<std::string> argumentos;
        bool guarda;
    } casos[] = {
        {{"ShopSyncGui"}, false},
        {{"ShopSyncGui", "-gi"}, true},
        {{"ShopSyncGui", "/gi"}, true},
        {{"ShopSyncGui", "/GI"}, true},
        {{"ShopSyncGui", "--mostrar", "-Gi"}, true},
        {{"ShopSyncGui", "gi"}, false},
        {{"ShopSyncGui", "-gix"}, false},
        {{"-gi"}, false},  // the program's own name is no switch
    };
    for (const auto& k : casos) {
        // The arguments joined into one text, shown if the case fails.
        std::string todo;
        for (const auto& a : k.argumentos) todo += a + " ";
        EXPECT_EQ(TDatosSplash::GuardarImagen(k.argumentos), k.guarda) << todo;
    }
}

}  // namespace prueba_versioninfo
