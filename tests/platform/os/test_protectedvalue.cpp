#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProtectedValue.h"
#include "tests/support/ErpDatabase.h"

namespace fs = std::filesystem;

namespace {

std::string NuevaClave() { return testsupport::NewTempPath(".key"); }

TEST(ProtectedValue, RoundTripCreatesTheKeyFileOnFirstUse) {
    const std::string key = NuevaClave();
    rtl::ValueProtector p(key);
    EXPECT_FALSE(fs::exists(key));
    const std::vector<std::string> valores{"", "secreto", "contraseña con ñ y €", std::string("a\0b", 3),
                                           std::string(5000, 'x')};
    for (const std::string& plain : valores) {
        const std::string stored = p.Protect(plain);
        EXPECT_TRUE(rtl::ValueProtector::IsProtected(stored));
        EXPECT_EQ(stored.find(plain.empty() ? "\x01" : plain), std::string::npos);
        EXPECT_EQ(p.Unprotect(stored), plain);
        // Another program (another object) with the same key file reads it.
        rtl::ValueProtector other(key);
        EXPECT_EQ(other.Unprotect(stored), plain);
    }
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_size, 32);
    // The same value protected twice differs (a fresh nonce each time).
    EXPECT_NE(p.Protect("igual"), p.Protect("igual"));
}

TEST(ProtectedValue, EarlierPlainAndUuEncodedValuesAreRead) {
    rtl::ValueProtector p(NuevaClave());
    using L = rtl::ValueProtector::Legacy;
    EXPECT_EQ(p.Unprotect("clave-en-claro"), "clave-en-claro");
    EXPECT_EQ(p.Unprotect(""), "");
    EXPECT_EQ(p.Unprotect(rtl::UUEncode("pass word!")), rtl::UUEncode("pass word!"));  // plain keys take it as it stands
    EXPECT_EQ(p.Unprotect(rtl::UUEncode("pass word!"), L::UUEncoded), "pass word!");
    EXPECT_EQ(p.Unprotect(rtl::UUEncode("con relleno", ' '), L::UUEncoded), "con relleno");
    // A mail password that was never encoded stays as it is.
    EXPECT_EQ(p.Unprotect("noesuu", L::UUEncoded), "noesuu");
    // Reading plain or UU values never creates a key.
    EXPECT_FALSE(fs::exists(p.KeyFile()));
}

TEST(ProtectedValue, UnreadableWithoutTheKeyOrWithAnother) {
    const std::string key = NuevaClave();
    std::string stored;
    {
        rtl::ValueProtector p(key);
        stored = p.Protect("secreto");
    }
    fs::rename(key, key + ".moved");
    rtl::ValueProtector sinClave(key);
    EXPECT_THROW(sinClave.Unprotect(stored), rtl::Exception);
    EXPECT_FALSE(fs::exists(key));  // reading does not make a new key

    rtl::ValueProtector otra(NuevaClave());
    otra.Protect("crea su propia clave");
    EXPECT_THROW(otra.Unprotect(stored), rtl::Exception);

    fs::rename(key + ".moved", key);
    rtl::ValueProtector buena(key);
    EXPECT_EQ(buena.Unprotect(stored), "secreto");
    // Altered values are refused.
    std::string altered = stored;
    altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_THROW(buena.Unprotect(altered), rtl::Exception);
    EXPECT_THROW(buena.Unprotect(std::string(rtl::ValueProtector::kPrefix) + "no-es-base64!"), rtl::Exception);
    EXPECT_THROW(buena.Unprotect(std::string(rtl::ValueProtector::kPrefix) + "QUJD"), rtl::Exception);
}

TEST(ProtectedValue, AKeyFileOfTheWrongSizeIsRefused) {
    const std::string key = NuevaClave();
    { std::ofstream(key) << "short"; }
    ::chmod(key.c_str(), 0600);
    rtl::ValueProtector p(key);
    EXPECT_THROW(p.Protect("x"), rtl::Exception);
}

// A key that others may read discloses every credential; one that others
// may write lets them swap it.
TEST(ProtectedValue, AKeyFileOthersMayWriteOrReadIsRefused) {
    const std::string key = NuevaClave();
    std::string stored;
    {
        rtl::ValueProtector p(key);
        stored = p.Protect("secreto");
    }
    struct Case {
        mode_t mode;
        bool accepted;
    };
    const Case cases[] = {{0600, true},  {0640, true},  {0400, true},  {0440, true},
                          {0660, false}, {0620, false}, {0644, false}, {0604, false},
                          {0602, false}, {0666, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(key.c_str(), c.mode), 0);
        rtl::ValueProtector p(key);
        if (c.accepted) {
            EXPECT_EQ(p.Unprotect(stored), "secreto") << std::oct << c.mode;
            EXPECT_NO_THROW(p.Protect("x")) << std::oct << c.mode;
            continue;
        }
        try {
            p.Unprotect(stored);
            ADD_FAILURE() << "accepted mode " << std::oct << c.mode;
        } catch (const rtl::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("no es seguro"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
        EXPECT_THROW(p.Protect("x"), rtl::Exception) << std::oct << c.mode;
    }
}

// Without its key the stored values cannot be read; a new key would make
// that final. A new key is only made for the first value protected.
TEST(ProtectedValue, NoNewKeyWhileValuesProtectedUnderTheMissingOneAreStored) {
    const std::string key = NuevaClave();
    const std::string iniPath = testsupport::NewTempPath(".ini");
    rtl::IniFile ini(iniPath);
    rtl::ValueProtector p(key, [&] { return rtl::ValueProtector::HoldsProtectedValues(ini); });

    ini.WriteString("PrestaShop", "Url", "http://tienda");
    EXPECT_FALSE(rtl::ValueProtector::HoldsProtectedValues(ini));
    ini.WriteString("Woocommerce", "Client secret", p.Protect("primera"));  // first value: the key is made
    EXPECT_TRUE(fs::exists(key));
    EXPECT_TRUE(rtl::ValueProtector::HoldsProtectedValues(ini));

    fs::remove(key);
    rtl::ValueProtector again(key, [&] { return rtl::ValueProtector::HoldsProtectedValues(ini); });
    try {
        again.Protect("segunda");
        ADD_FAILURE() << "a new key was made";
    } catch (const rtl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Falta el fichero de clave"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(key));
    EXPECT_THROW(again.Unprotect(ini.ReadString("Woocommerce", "Client secret", "")), rtl::Exception);

    // Once the protected values are gone (entered anew, say), a key is made.
    ini.DeleteKey("Woocommerce", "Client secret");
    EXPECT_NO_THROW(again.Protect("segunda"));
    EXPECT_TRUE(fs::exists(key));
    fs::remove(iniPath);
}

TEST(ProtectedValue, TwoProgramsCreatingTheKeyAtOnceShareOne) {
    const std::string key = NuevaClave();
    std::string a, b;
    std::thread t1([&] { a = rtl::ValueProtector(key).Protect("uno"); });
    std::thread t2([&] { b = rtl::ValueProtector(key).Protect("dos"); });
    t1.join();
    t2.join();
    rtl::ValueProtector p(key);
    EXPECT_EQ(p.Unprotect(a), "uno");
    EXPECT_EQ(p.Unprotect(b), "dos");
}

}  // namespace
