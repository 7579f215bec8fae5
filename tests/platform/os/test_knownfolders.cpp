#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/os/KnownFolders.h"
#include "platform/os/PathMap.h"
#include "tests/support/ErpDatabase.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(KnownFolders, EachFolderFollowsItsVariablesAndIsCreated) {
    const std::string base = testsupport::ProcessTempDir() + "/known";
    struct Case {
        os::KnownFolder folder;
        const char* overrideVar;
        const char* xdgVar;        // the XDG variable it falls back on, or null
        const char* homeSuffix;    // below $HOME when neither is set, or null
        const char* fixedDefault;  // the default without variables
    } cases[] = {
        {os::KnownFolder::AppData, os::kEnvAppData, "XDG_DATA_HOME", "/.local/share", nullptr},
        {os::KnownFolder::Documents, os::kEnvDocuments, "XDG_DOCUMENTS_DIR", "/Documents", nullptr},
        {os::KnownFolder::CommonAppData, os::kEnvCommonAppData, nullptr, nullptr, "/var/lib"},
        {os::KnownFolder::CommonDocuments, os::kEnvCommonDocuments, nullptr, nullptr, "/srv"},
    };
    EnvVar home("HOME", base + "/home");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overrideVar);
        {
            const std::string dir = base + "/" + c.overrideVar + "/sub";
            EnvVar over(c.overrideVar, dir + "/");
            EXPECT_EQ(os::KnownFolderPath(c.folder), dir);  // without its trailing "/"
            EXPECT_TRUE(fs::is_directory(dir));
        }
        EnvVar over(c.overrideVar, std::nullopt);
        if (c.xdgVar) {
            {
                EnvVar xdg(c.xdgVar, base + "/xdg" + c.homeSuffix);
                EXPECT_EQ(os::KnownFolderPath(c.folder), base + "/xdg" + c.homeSuffix);
            }
            EnvVar xdg(c.xdgVar, std::nullopt);
            EXPECT_EQ(os::KnownFolderPath(c.folder), base + "/home" + c.homeSuffix);
            EXPECT_TRUE(fs::is_directory(base + "/home" + c.homeSuffix));
        } else {
            // A system folder that this user can neither find nor create is empty.
            const std::string found = os::KnownFolderPath(c.folder);
            EXPECT_EQ(found, os::FolderExists(c.fixedDefault) ? c.fixedDefault : "");
        }
    }
}

TEST(KnownFolders, AFolderThatCannotBeCreatedGivesEmpty) {
    const std::string file = testsupport::ProcessTempDir() + "/a-file";
    { std::ofstream(file) << "x"; }
    EnvVar over(os::kEnvAppData, file + "/below");
    EXPECT_EQ(os::KnownFolderPath(os::KnownFolder::AppData), "");
}

TEST(KnownFolders, ProgramFolderEndsInSlash) {
    {
        EnvVar over(os::kEnvProgramDir, std::nullopt);
        const std::string own = os::ProgramFolder();
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(own.back(), '/');
        EXPECT_EQ(own + fs::path(os::ExecutablePath()).filename().string(), os::ExecutablePath());
    }
    EnvVar over(os::kEnvProgramDir, "/opt/shopbridge/bin//");
    EXPECT_EQ(os::ProgramFolder(), "/opt/shopbridge/bin/");
}

TEST(KnownFolders, CreateFolderTellsWhetherItCreated) {
    const std::string dir = testsupport::ProcessTempDir() + "/create/a/b";
    EXPECT_TRUE(os::CreateFolder(dir));
    EXPECT_TRUE(os::FolderExists(dir));
    EXPECT_FALSE(os::CreateFolder(dir));
    EXPECT_FALSE(os::CreateFolder(""));
}

TEST(PathMap, ReplacesTheLongestMatchingPrefix) {
    os::PathMap map;
    map.Add("C:\\QuiltoERP", "/srv/quilto");
    map.Add("c:\\quiltoerp\\Datos\\", "/var/lib/firebird/data/");
    map.Add("\\\\SERVIDOR\\Docs", "/mnt/docs");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\QuiltoERP\\Fotos\\a.jpg", "/srv/quilto/Fotos/a.jpg"},
        {"C:\\QUILTOERP\\DATOS\\EMPRESA.FDB", "/var/lib/firebird/data/EMPRESA.FDB"},
        {"C:/QuiltoERP/Datos", "/var/lib/firebird/data/"},
        {"C:\\QuiltoERP", "/srv/quilto"},
        {"C:\\QuiltoERP2\\x", "C:\\QuiltoERP2\\x"},  // not at a folder boundary
        {"\\\\servidor\\docs\\ficha.pdf", "/mnt/docs/ficha.pdf"},
        {"D:\\Otros\\x.txt", "D:\\Otros\\x.txt"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(map.Map(c.in), c.out) << c.in;
}

TEST(PathMap, DatabaseAddresses) {
    os::PathMap map;
    map.Add("C:\\Datos", "/srv/db");
    map.Add("127.0.0.1/3050:D:\\Embebida", "/tmp/pruebas");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"10.0.0.5/3050:C:\\Datos\\EMPRESA.FDB", "10.0.0.5/3050:/srv/db/EMPRESA.FDB"},
        {"servidor:C:\\Datos\\X.FDB", "servidor:/srv/db/X.FDB"},
        {"127.0.0.1/3050:D:\\Embebida\\QUILTOERP.SISTEMA.FDB", "/tmp/pruebas/QUILTOERP.SISTEMA.FDB"},
        {"127.0.0.1/3051:D:\\Embebida\\X.FDB", "127.0.0.1/3051:D:\\Embebida\\X.FDB"},
        {"C:\\Datos\\LOCAL.FDB", "/srv/db/LOCAL.FDB"},
        {"10.0.0.5/3050:E:\\Otra\\X.FDB", "10.0.0.5/3050:E:\\Otra\\X.FDB"},
        {"/3050:", "/3050:"},
    };
    for (const auto& c : cases) EXPECT_EQ(map.MapDatabaseAddress(c.in), c.out) << c.in;
    EXPECT_EQ(os::PathMap().MapDatabaseAddress("x/1:C:\\a"), "x/1:C:\\a");
}

}  // namespace
