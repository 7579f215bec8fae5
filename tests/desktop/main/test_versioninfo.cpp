#include <gtest/gtest.h>

#include "desktop/main/AppVersionInfo.h"
#include "desktop/main/DatosSplash.h"
#include "platform/os/FileVersion.h"
#include "tests/platform/os/PeFixture.h"
#include "tests/support/ErpDatabase.h"

namespace prueba_versioninfo {

TEST(AppVersionInfo, ReadsOnlyWhileEnabledAndTellsEveryChange) {
    TAppVersionInfo info;
    int cambios = 0;
    info.OnChange = [&cambios](TAppVersionInfo&) { ++cambios; };
    EXPECT_FALSE(info.HasVersionInfo());
    EXPECT_EQ(info.LanguageCharsetIndex(), -1);
    EXPECT_EQ(info.ProductName(), "");

    // The running program: its compiled-in stamp and texts.
    info.SetEnabled(true);
    EXPECT_EQ(cambios, 1);
    info.SetEnabled(true);  // unchanged: nothing
    EXPECT_EQ(cambios, 1);
    ASSERT_TRUE(info.HasVersionInfo());
    EXPECT_EQ(info.LanguageCharsetIndex(), 0);
    const auto& propia = os::OwnVersionInfo();
    EXPECT_EQ(info.ProductName(), propia.ProductName());
    EXPECT_EQ(info.ProductVersion(), os::VersionText(propia.productVersion));
    EXPECT_EQ(info.ProductVersionMajor(), propia.productVersion[0]);
    EXPECT_EQ(info.FileVersionBuild(), propia.fileVersion[3]);
    EXPECT_EQ(info.CompanyName(), "Varnelia");
    EXPECT_EQ(info.QueryStringValue("WWW"), "https://www.varnelia.com/soporte");

    // Another file, named with blanks around it.
    const std::string exe = testsupport::NewTempPath(".exe");
    pefixture::WriteFile(exe, pefixture::ErpExecutable("QuiltoERP", "Quilto ERP", {9, 0, 3, 2}));
    info.SetFileName("  " + exe + " ");
    EXPECT_EQ(cambios, 2);
    EXPECT_EQ(info.FileName(), exe);
    EXPECT_EQ(info.ProductName(), "QuiltoERP");
    EXPECT_EQ(info.FileDescription(), "Quilto ERP");
    EXPECT_EQ(info.ProductVersionMajor(), 9u);
    EXPECT_EQ(info.ProductVersionRelease(), 3u);
    EXPECT_EQ(info.CompanyName(), "Varnelia");  // the file's own string table
    EXPECT_EQ(info.QueryStringValue("WWW"), "");  // nothing of this program's added

    // Disabled: empty texts and zero numbers, though it was read.
    info.SetEnabled(false);
    EXPECT_EQ(cambios, 3);
    EXPECT_EQ(info.ProductName(), "");
    EXPECT_EQ(info.ProductVersionMajor(), 0u);
    EXPECT_FALSE(info.HasVersionInfo());

    // A missing file or one of another kind: no information and no error.
    for (const std::string& ruta : {exe + ".no", testsupport::NewTempPath(".txt")}) {
        pefixture::WriteFile(testsupport::NewTempPath(".txt"), "texto");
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
    EXPECT_EQ(texto.rfind("QuiltoERP", 0), 0u);
    EXPECT_NE(texto.find("\n\nQuilto ERP"), std::string::npos);  // the description

    TAppVersionInfo propia;
    propia.SetEnabled(true);
    EXPECT_EQ(propia.GetAboutBoxString(), propia.ProductName() + "\nVersion: " + propia.FileVersion() +
                                              "\n\nCopyright © Varnelia\n\nVarnelia\n\n" +
                                              propia.FileDescription());
}

TEST(DatosSplash, TextsFromTheVersionBlockAndTheService) {
    TDatosSplash antes;
    EXPECT_EQ(antes.GUIVersion, "Interface ver.: Debug");
    EXPECT_EQ(antes.SVCVersion, "Servicio ver.: Debug");

    TAppVersionInfo info;
    info.SetEnabled(true);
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
        std::string todo;
        for (const auto& a : k.argumentos) todo += a + " ";
        EXPECT_EQ(TDatosSplash::GuardarImagen(k.argumentos), k.guarda) << todo;
    }
}

}  // namespace prueba_versioninfo
