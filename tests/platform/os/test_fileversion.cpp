#include <gtest/gtest.h>

#include "platform/os/FileVersion.h"
#include "tests/platform/os/PeFixture.h"
#include "tests/support/ErpDatabase.h"

namespace {

std::string Fichero(const std::string& bytes) {
    const std::string path = testsupport::NewTempPath(".exe");
    pefixture::WriteFile(path, bytes);
    return path;
}

pefixture::Version Completa() {
    pefixture::Version v;
    v.fileVersion = std::array<uint16_t, 4>{7, 1, 2, 3456};
    v.productVersion = {7, 1, 2, 0};
    v.tables = {
        {"040904E4", {{"ProductName", "Other Product"}, {"FileDescription", "English description"}}},
        {"0C0A04E4", {{"ProductName", "QuiltoERP Gestión"}, {"FileDescription", "Quilto ERP"}}},
    };
    v.translation = std::make_pair(uint16_t(0x0C0A), uint16_t(0x04E4));
    return v;
}

TEST(FileVersion, ReadsFixedInfoAndTheStringsOfTheFirstTranslation) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "PE32+" : "PE32");
        auto info = os::ReadFileVersionInfo(Fichero(pefixture::Executable(pefixture::VersionBlock(Completa()), wide)));
        ASSERT_TRUE(info);
        EXPECT_TRUE(info->hasFixedInfo);
        EXPECT_EQ(os::VersionText(info->fileVersion), "7.1.2.3456");
        EXPECT_EQ(os::VersionText(info->productVersion), "7.1.2.0");
        EXPECT_EQ(info->ProductName(), "QuiltoERP Gestión");
        EXPECT_EQ(info->FileDescription(), "Quilto ERP");
    }
}

TEST(FileVersion, WithoutTranslationTheFirstTableCounts) {
    auto v = Completa();
    v.translation.reset();
    auto info = os::ReadFileVersionInfo(Fichero(pefixture::Executable(pefixture::VersionBlock(v))));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ProductName(), "Other Product");
}

TEST(FileVersion, BlockWithoutFixedPartGivesStringsAndZeroVersions) {
    auto v = Completa();
    v.fileVersion.reset();
    auto info = os::ReadFileVersionInfo(Fichero(pefixture::Executable(pefixture::VersionBlock(v))));
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->hasFixedInfo);
    EXPECT_EQ(os::VersionText(info->productVersion), "0.0.0.0");
    EXPECT_EQ(info->FileDescription(), "Quilto ERP");
}

TEST(FileVersion, FilesWithoutVersionBlockGiveNothing) {
    const std::string full = pefixture::Executable(pefixture::VersionBlock(Completa()));
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no resources", pefixture::Executable(std::nullopt)},
        {"text file", "MZ is not enough to make an executable"},
        {"empty", ""},
        {"truncated inside the block", full.substr(0, 0x200 + 0x58 + 40)},
        {"truncated headers", full.substr(0, 0x50)},
        {"other format", "#!/bin/sh\necho hello\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(os::ReadFileVersionInfo(Fichero(c.bytes)));
    }
    EXPECT_FALSE(os::ReadFileVersionInfo(testsupport::ProcessTempDir() + "/missing.exe"));
    EXPECT_FALSE(os::ReadFileVersionInfo(testsupport::ProcessTempDir()));
    EXPECT_FALSE(os::ReadFileVersionInfo(""));
}

TEST(FileVersion, OurOwnBinaryCarriesTheBuildStamp) {
    const os::FileVersionInfo& own = os::OwnVersionInfo();
    EXPECT_TRUE(own.hasFixedInfo);
    EXPECT_EQ(own.ProductName(), "ShopBridge");
    auto fromFile = os::ReadFileVersionInfo("/proc/self/exe");
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->fileVersion, own.fileVersion);
    EXPECT_EQ(fromFile->productVersion, own.productVersion);
    EXPECT_EQ(fromFile->ProductName(), "ShopBridge");
    // A Linux program built elsewhere has no stamp.
    EXPECT_FALSE(os::ReadFileVersionInfo("/bin/sh"));
}

}  // namespace
