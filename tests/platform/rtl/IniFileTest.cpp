/*
 * Checks IniFile against real files on disk. A typical test puts exact bytes in the file, reads or
 * changes them through an IniFile, and compares the resulting bytes, so layout, line ends and
 * encoding count as much as the values. In the default write-through mode each change reaches the
 * file at once and reads see what others wrote; in buffered mode changes wait in memory for
 * UpdateFile. The later tests run two objects, two processes and several threads on one file. The
 * fixture gives every test a folder of its own, where the file does not exist until something
 * writes it.
 */
#include "platform/rtl/IniFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CommaLocale.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"

namespace rtl {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX inside the string itself, so the template has to be a
        // writable std::string and dir_ can be set only after the call.
        std::string tmpl = (fs::temp_directory_path() / "inifile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "ShopBridge.ini").string();
    }
    void TearDown() override {
        // The error_code forms do not throw on a file system error, which matters because some
        // tests never create path_, and the permissions call then fails.
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    void WriteRaw(const std::string& bytes) {
        // Opening with trunc replaces whatever was there, and binary keeps CR LF as given. The
        // stream closes on return, so an IniFile used next finds all the bytes.
        std::ofstream f(path_, std::ios::binary | std::ios::trunc);
        f << bytes;
    }
    // Gives an empty string for a missing file as well as for an empty one; tests that care about
    // the difference ask fs::exists.
    std::string ReadRaw() const {
        std::ifstream f(path_, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(IniFileTest, NamesAreComparedWithoutRegardToCase) {
    WriteRaw("[Woocommerce]\nUrl=http://a\n[Ecommerce]\nCMS=1\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("WooCommerce", "URL", ""), "http://a");
    EXPECT_EQ(ini.ReadInteger("ECOMMERCE", "cms", 0), 1);
    EXPECT_TRUE(ini.SectionExists("WOOCOMMERCE"));
    EXPECT_TRUE(ini.ValueExists("woocommerce", "url"));

    // A lookup that minded case would add a second section or key here instead of changing the
    // existing line.
    ini.WriteString("WooCommerce", "url", "http://b");
    // One section, spelled as the file had it; the key keeps its spelling too.
    EXPECT_EQ(ReadRaw(), "[Woocommerce]\nUrl=http://b\n[Ecommerce]\nCMS=1\n");
}

TEST_F(IniFileTest, UpdateInPlaceKeepsOrderCommentsAndBlankLines) {
    WriteRaw(
        "; ShopBridge settings\n"
        "\n"
        "[PrestaShop]\n"
        "# the shop\n"
        "Url = http://tienda\n"
        "Debug=0\n"
        "\n"
        "[No-Ip]\n"
        "Usuario=yo\n");
    IniFile ini(path_);
    ini.WriteString("prestashop", "Debug", "1");
    ini.WriteString("PrestaShop", "Cantidad", "10");  // new key: after the last key of its section
    ini.WriteString("No-Ip", "Host", "casa");
    ini.WriteString("Email avisos", "Puerto", "25");  // new section: at the end
    // Cantidad goes in above the blank line that ends its section, so the sections stay apart, and
    // the new section at the end gets a blank line before it.
    EXPECT_EQ(ReadRaw(),
              "; ShopBridge settings\n"
              "\n"
              "[PrestaShop]\n"
              "# the shop\n"
              "Url = http://tienda\n"  // untouched lines are kept as they were
              "Debug=1\n"
              "Cantidad=10\n"
              "\n"
              "[No-Ip]\n"
              "Usuario=yo\n"
              "Host=casa\n"
              "\n"
              "[Email avisos]\n"
              "Puerto=25\n");
}

TEST_F(IniFileTest, NewKeyOfASectionWithoutKeysGoesAfterItsLastLine) {
    WriteRaw("[A]\n; nothing yet\n\n[B]\nx=1\n");
    IniFile ini(path_);
    // With no key to follow, the comment is the last line that counts; the blank line stays below
    // the new key, as the gap before [B].
    ini.WriteString("A", "k", "v");
    EXPECT_EQ(ReadRaw(), "[A]\n; nothing yet\nk=v\n\n[B]\nx=1\n");
}

TEST_F(IniFileTest, LinesThatAreNotKeysAreKept) {
    WriteRaw("before any section\n[S]\njust text\n=no name\nk=1\n");
    IniFile ini(path_);
    // A line without an equals sign, or with nothing before it, has no name to list, but the
    // rewrite below must still carry it over.
    EXPECT_EQ(ini.ReadSection("S"), std::vector<std::string>{"k"});
    ini.WriteString("S", "k", "2");
    EXPECT_EQ(ReadRaw(), "before any section\n[S]\njust text\n=no name\nk=2\n");
}

TEST_F(IniFileTest, CrLfFileStaysCrLf) {
    WriteRaw("[S]\r\na=1\r\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("S", "a", ""), "1");
    // The added line takes the line end the file already uses, so the file does not end up with
    // mixed ones.
    ini.WriteString("S", "b", "2");
    EXPECT_EQ(ReadRaw(), "[S]\r\na=1\r\nb=2\r\n");
}

TEST_F(IniFileTest, Windows1252FileIsReadAndRewrittenAsUtf8) {
    // The literal is split after \xED because the c that follows is a hexadecimal digit and would
    // be taken into the escape. The bytes ED, F1 and 80 are í, ñ and € in Windows-1252, and here
    // they do not form valid UTF-8.
    WriteRaw("[Art\xED" "culo]\r\nNombre=A\xF1il \x80\r\n");
    IniFile ini(path_);
    // Finding the section by its upper-case name needs the text converted first: only then can Í
    // and í be matched as letters.
    EXPECT_EQ(ini.ReadString("ARTÍCULO", "Nombre", ""), "Añil €");
    ini.WriteString("Artículo", "Otro", "ñ");
    const std::string raw = ReadRaw();
    EXPECT_TRUE(IsValidUtf8(raw));
    EXPECT_EQ(raw, "[Artículo]\r\nNombre=Añil €\r\nOtro=ñ\r\n");
}

TEST_F(IniFileTest, Utf8ByteOrderMarkIsReadPastAndKept) {
    WriteRaw("\xEF\xBB\xBF[S]\nNombre=Añil\n");
    IniFile ini(path_);
    // If the mark were taken as part of the first line, that line would not begin with a bracket
    // and section S would not be found.
    EXPECT_EQ(ini.ReadString("S", "Nombre", ""), "Añil");
    ini.WriteString("S", "Otro", "1");
    EXPECT_EQ(ReadRaw(), "\xEF\xBB\xBF[S]\nNombre=Añil\nOtro=1\n");
    // Deleting rewrites the file too, so it has to keep the mark just as adding a key does.
    ini.DeleteKey("S", "Otro");
    EXPECT_EQ(ReadRaw(), "\xEF\xBB\xBF[S]\nNombre=Añil\n");
}

TEST_F(IniFileTest, QuotedValuesAreReadWithoutTheirQuotes) {
    struct Case {
        const char* line;
        const char* read;
    };
    // Blanks outside the quotes go first, then one matching outer pair. So the value ""x"" loses
    // one pair and reads as "x", while 'con blancos ' keeps its last blank because the quotes
    // protect it.
    const Case cases[] = {
        {"k=\"C:\\Program Files\\Quilto\"", "C:\\Program Files\\Quilto"},
        {"k='con blancos '", "con blancos "},
        {"k=  \"a\"  ", "a"},
        {"k=\"\"", ""},
        {"k=\"\"x\"\"", "\"x\""},
        {"k=\"a'", "\"a'"},     // not a pair
        {"k=\"", "\""},         // a lone quote
        {"k=a\"b\"", "a\"b\""},  // quotes inside
    };
    for (const auto& c : cases) {
        WriteRaw(std::string("[S]\n") + c.line + "\n");
        IniFile ini(path_);
        EXPECT_EQ(ini.ReadString("S", "k", "def"), c.read) << c.line;
        // The listing has to remove quotes the same way as ReadString, or the two would disagree
        // about one line.
        EXPECT_EQ(ini.ReadSectionValues("S").at(0).second, c.read) << c.line;
    }

    // A value that would lose its own quotes on reading is stored inside
    // another pair, so it reads back as written.
    fs::remove(path_);
    IniFile ini(path_);
    for (const char* value : {"\"entre comillas\"", "'x'", "\"", "sin", "a\"b"}) {
        ini.WriteString("S", "k", value);
        // Read twice: through the object that wrote the value, and through a new one that knows
        // only the file.
        EXPECT_EQ(ini.ReadString("S", "k", ""), value);
        EXPECT_EQ(IniFile(path_).ReadString("S", "k", ""), value);
    }
    // The single quotes are part of the value. Stored bare they would be removed on reading;
    // inside double quotes only the outer pair goes, and 'x' comes back whole.
    ini.WriteString("S", "k", "'x'");
    EXPECT_EQ(ReadRaw(), "[S]\nk=\"'x'\"\n");
}

TEST_F(IniFileTest, NamesAndValuesAreTrimmed) {
    WriteRaw("[ S ]\n  Clave  =  valor con blancos \t\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("S", "Clave", ""), "valor con blancos");
    EXPECT_EQ(ini.ReadString(" s ", " clave ", ""), "valor con blancos");
    // Unquoted outer blanks do not survive, even when the caller passes them on purpose: the two
    // on each side of x are gone on reading.
    ini.WriteString("S", "Otra", "  x  ");
    EXPECT_EQ(ini.ReadString("S", "Otra", ""), "x");
}

TEST_F(IniFileTest, ReadersGiveTheirDefaultForMissingOrUnreadableValues) {
    WriteRaw(
        "[S]\n"
        "Vacio=\n"
        "Texto=abc\n"
        "Uno=1\nCero=0\nDos=2\nVerdad=TRUE\nFalso=false\nSi=si\n"
        "Coma=1,5\nPunto=-2.25\n"
        "Fecha=15/02/2024 10:30:00\nFechaMala=31/02/2024\nSoloFecha=15/02/2024\nHora=9:05\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("S", "Falta", "def"), "def");
    EXPECT_EQ(ini.ReadString("Falta", "Texto", "def"), "def");
    EXPECT_EQ(ini.ReadString("S", "Vacio", "def"), "");  // present, even if empty

    EXPECT_EQ(ini.ReadInteger("S", "Vacio", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "Texto", 7), 7);
    // The text -2.25 is not cut down to -2; a value that is not a whole number gives the default.
    EXPECT_EQ(ini.ReadInteger("S", "Punto", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "Dos", 7), 2);
    EXPECT_EQ(ini.ReadInteger("S", "Falta", -1), -1);

    struct BoolCase {
        const char* key;
        bool def;
        bool expected;
    };
    // Si holds "si", which is neither a number nor true or false. It is read with both defaults to
    // show that the answer follows the default and is not a fixed one; Falta does the same for a
    // missing key. Dos shows that 2 counts as true.
    const BoolCase bools[] = {
        {"Uno", false, true},   {"Cero", true, false},  {"Dos", false, true},  {"Verdad", false, true},
        {"Falso", true, false}, {"Si", true, true},     {"Si", false, false},  {"Vacio", true, true},
        {"Falta", true, true},  {"Falta", false, false},
    };
    for (const auto& c : bools) EXPECT_EQ(ini.ReadBool("S", c.key, c.def), c.expected) << c.key << " " << c.def;

    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Coma", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Punto", 0), -2.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Texto", 9.5), 9.5);

    const TDateTime def = EncodeDate(2000, 1, 1);
    EXPECT_NEAR(ini.ReadDateTime("S", "Fecha", def), EncodeDateTime(2024, 2, 15, 10, 30, 0), 1e-9);
    // ReadDate drops the time: 15/02/2024 10:30:00 gives the same value as the date alone.
    EXPECT_DOUBLE_EQ(ini.ReadDate("S", "Fecha", def), EncodeDate(2024, 2, 15));
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("S", "SoloFecha", def), EncodeDate(2024, 2, 15));
    // 31/02/2024 is refused and does not roll over into March. The next line shows that a time
    // without a date is refused as well.
    EXPECT_DOUBLE_EQ(ini.ReadDate("S", "FechaMala", def), def);
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("S", "Hora", def), def);
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("S", "Vacio", def), def);
}

TEST_F(IniFileTest, TypedWritersTextForms) {
    IniFile ini(path_);
    ini.WriteBool("S", "Si", true);
    ini.WriteBool("S", "No", false);
    ini.WriteInteger("S", "Entero", -7);
    ini.WriteFloat("S", "Real", 1234.5);
    ini.WriteDate("S", "Dia", EncodeDateTime(2024, 2, 5, 10, 30, 0));
    ini.WriteDateTime("S", "Momento", EncodeDateTime(2024, 2, 5, 9, 3, 7));
    // Booleans are stored as 1 and 0, and day, month and time parts are padded to two digits.
    // WriteDate leaves out the 10:30 it was given.
    EXPECT_EQ(ReadRaw(),
              "[S]\nSi=1\nNo=0\nEntero=-7\nReal=1234.5\nDia=05/02/2024\nMomento=05/02/2024 09:03:07\n");
    EXPECT_TRUE(ini.ReadBool("S", "Si", false));
    EXPECT_FALSE(ini.ReadBool("S", "No", true));
    EXPECT_EQ(ini.ReadInteger("S", "Entero", 0), -7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Real", 0), 1234.5);
    EXPECT_DOUBLE_EQ(ini.ReadDate("S", "Dia", 0), EncodeDate(2024, 2, 5));
    EXPECT_NEAR(ini.ReadDateTime("S", "Momento", 0), EncodeDateTime(2024, 2, 5, 9, 3, 7), 1e-9);
}

TEST_F(IniFileTest, FloatIsWrittenWithAPointWhateverTheLocale) {
    testing::CommaLocale comma;
    // Without the comma locale the checks below would pass without proving anything, so the test
    // fails here instead.
    ASSERT_TRUE(comma.active()) << testing::CommaLocale::kMissing;
    IniFile ini(path_);
    ini.WriteFloat("S", "Real", 0.25);
    EXPECT_EQ(ReadRaw(), "[S]\nReal=0.25\n");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Real", 0), 0.25);
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
    WriteRaw("[A]\nx=1\ny=2\nx=3\n\n[B]\nz=1\n[a]\nw=4\n");
    IniFile ini(path_);
    ini.DeleteKey("a", "X");  // every line of the key in that section
    EXPECT_FALSE(ini.ValueExists("A", "x"));
    EXPECT_EQ(ReadRaw(), "[A]\ny=2\n\n[B]\nz=1\n[a]\nw=4\n");

    ini.EraseSection("A");  // both sections of that name
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_EQ(ini.ReadString("A", "w", "def"), "def");
    // The blank line that followed y=2 belonged to the erased section and goes with it, so the
    // file now starts at [B].
    EXPECT_EQ(ReadRaw(), "[B]\nz=1\n");
    EXPECT_EQ(ini.ReadString("B", "z", ""), "1");
}

TEST_F(IniFileTest, RemovingWhatIsNotThereWritesNothing) {
    IniFile ini(path_);
    ini.EraseSection("A");
    ini.DeleteKey("A", "x");
    // ReadRaw would return an empty string either way, so only the existence check shows that no
    // file was made.
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, ListsInFileOrderWithTheFirstOfEqualNames) {
    WriteRaw("[Uno]\nb=2\na=1\nB=3\n[Dos]\n[uno]\nc=4\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Uno", "Dos"}));
    // The later [uno] is hidden behind the first section of that name, so c is not listed, and B=3
    // is hidden by b=2 in the same way.
    EXPECT_EQ(ini.ReadSection("UNO"), (std::vector<std::string>{"b", "a"}));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ini.ReadSectionValues("uno"), (Pairs{{"b", "2"}, {"a", "1"}}));
    EXPECT_EQ(ini.ReadString("Uno", "B", ""), "2");
    EXPECT_TRUE(ini.ReadSection("Dos").empty());
    EXPECT_TRUE(ini.ReadSectionValues("Tres").empty());
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsCreatedByTheFirstWrite) {
    IniFile ini(path_);
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    EXPECT_FALSE(fs::exists(path_));
    ini.WriteString("S", "k", "v");
    EXPECT_EQ(ReadRaw(), "[S]\nk=v\n");
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFails) {
    IniFile ini((dir_ / "no-such-folder" / "x.ini").string());
    // The missing folder is reported as an error and is not created on the way.
    EXPECT_THROW(ini.WriteString("S", "k", "v"), Exception);
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(IniFileTest, SaveLeavesNoTemporaryFileAndKeepsPermissions) {
    WriteRaw("[S]\nk=1\n");
    ::chmod(path_.c_str(), 0640);
    IniFile ini(path_);
    ini.WriteString("S", "k", "2");
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode. A save that puts a new file in place of the
    // old one has to carry the mode over, or 0640 would be lost.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++files;
    }
    // Counts everything left in the folder: the ini file alone may remain, with no temporary or
    // lock file beside it.
    EXPECT_EQ(files, 1);
}

TEST_F(IniFileTest, WriteThroughSeesAndKeepsWhatOthersWrote) {
    IniFile service(path_);
    IniFile desktop(path_);
    service.WriteString("PrestaShop", "Pedido minimo", "10");
    // Both objects were made before the file existed, so this read succeeds only if it looks at
    // the file again.
    EXPECT_EQ(desktop.ReadString("PrestaShop", "Pedido minimo", ""), "10");
    desktop.WriteString("DataSnap Server", "HttpIp", "192.168.1.5");
    service.WriteString("PrestaShop", "Pedido minimo", "20");  // must not undo the desktop's write
    EXPECT_EQ(ReadRaw(), "[PrestaShop]\nPedido minimo=20\n\n[DataSnap Server]\nHttpIp=192.168.1.5\n");

    // An edit by hand is seen at the next read as well.
    WriteRaw("[PrestaShop]\nPedido minimo=30\n");
    EXPECT_EQ(service.ReadString("PrestaShop", "Pedido minimo", ""), "30");
    EXPECT_FALSE(service.SectionExists("DataSnap Server"));
}

// The service and the desktop program write the file at the same time: each
// change is made on what the file holds under the lock, so nothing is lost.
TEST_F(IniFileTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kKeys = 200;
    // The pipe is a starting gate: the child waits in read until the parent sends one byte, so
    // that the two runs of writes overlap.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // Each process makes its own IniFile, and only after the fork, so the file is the one thing
    // they share.
    auto writeKeys = [&](const std::string& section) {
        IniFile ini(path_);
        for (int i = 0; i < kKeys; ++i) ini.WriteInteger(section, "k" + std::to_string(i), i);
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(go[1]);
        char c;
        // Exit code 0 means all keys were written, 1 that a write threw, and 2 that no start byte
        // came. The child closes its own writing end first; otherwise read could never report the
        // end of the pipe if the parent went away.
        int code = ::read(go[0], &c, 1) == 1 ? 0 : 2;
        // Nothing may leave this block by exception, or the child would carry on inside its copy
        // of the test runner. _exit likewise ends it without running exit handlers or flushing
        // output buffers copied from the parent.
        try {
            if (code == 0) writeKeys("Servicio");
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    ::close(go[0]);
    ASSERT_EQ(::write(go[1], "x", 1), 1);  // both start together
    ::close(go[1]);
    writeKeys("Escritorio");
    int status = 0;
    // The child must have finished before the file is checked, and its exit code has a meaning
    // only after a normal exit.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    IniFile check(path_);
    for (const char* section : {"Servicio", "Escritorio"}) {
        EXPECT_EQ(check.ReadSection(section).size(), static_cast<size_t>(kKeys)) << section;
        for (int i = 0; i < kKeys; ++i) EXPECT_EQ(check.ReadInteger(section, "k" + std::to_string(i), -1), i);
    }
}

TEST_F(IniFileTest, BufferedModeWritesOnlyOnUpdateFile) {
    WriteRaw("[S]\nk=1\n");
    IniFile ini(path_, IniFile::Mode::Buffered);
    ini.WriteString("S", "k", "2");
    EXPECT_EQ(ReadRaw(), "[S]\nk=1\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "2");

    WriteRaw("[S]\nk=5\n");  // not seen until Reload
    EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
    // The 2 held in memory replaces the 5 written meanwhile: buffered mode does not take up the
    // other change to this key.
    ini.UpdateFile();
    EXPECT_EQ(ReadRaw(), "[S]\nk=2\n");

    ini.WriteString("S", "k", "3");
    ini.Reload();  // drops the unsaved change
    EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
}

TEST_F(IniFileTest, NamesOrValuesThatWouldBreakTheFileAreRefused) {
    WriteRaw("[S]\nk=1\n");
    IniFile ini(path_);
    // Written as it stands, this value would add a section [Otra] with a key of its own.
    EXPECT_THROW(ini.WriteString("S", "k", "x\n[Otra]\nclave=1"), Exception);
    EXPECT_THROW(ini.WriteString("S", "k", "x\ry"), Exception);
    // The length is given because a plain literal would end at the zero byte and pass as "x".
    EXPECT_THROW(ini.WriteString("S", "k", std::string("x\0y", 3)), Exception);
    // The line a=b=1 would read back as key a with value b=1. In the names below, a semicolon
    // would make the line a comment, a bracket would make it look like a section, and a blank name
    // is empty once trimmed.
    EXPECT_THROW(ini.WriteString("S", "a=b", "1"), Exception);
    EXPECT_THROW(ini.WriteString("S", ";k", "1"), Exception);
    EXPECT_THROW(ini.WriteString("S", "[k", "1"), Exception);
    EXPECT_THROW(ini.WriteString("S", " ", "1"), Exception);
    EXPECT_THROW(ini.WriteString("S]x", "k", "1"), Exception);
    EXPECT_THROW(ini.WriteString("", "k", "1"), Exception);
    // A refused write leaves no trace, in the file or in what the object reads next.
    EXPECT_EQ(ReadRaw(), "[S]\nk=1\n");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNotOverwritten) {
    // Permission bits do not stop root from reading, so mode 0200 would not produce the failure
    // this test needs.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    WriteRaw("[S]\nk=1\n");
    ::chmod(path_.c_str(), 0200);
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    // Reading may fall back to the default, but writing may not: a save built on nothing would
    // replace the file and lose k=1.
    EXPECT_THROW(ini.WriteString("S", "j", "2"), Exception);
    EXPECT_THROW(ini.UpdateFile(), Exception);
    ::chmod(path_.c_str(), 0600);
    EXPECT_EQ(ReadRaw(), "[S]\nk=1\n");
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "1");  // readable again: seen at once
}

TEST_F(IniFileTest, SharedByThreads) {
    for (auto mode : {IniFile::Mode::WriteThrough, IniFile::Mode::Buffered}) {
        // Clears what the write-through round left, so the buffered round cannot pass on old keys.
        fs::remove(path_);
        IniFile ini(path_, mode);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The object is shared by reference, while t is copied because the loop changes it as
            // the threads run.
            threads.emplace_back([&ini, t] {
                const std::string section = "Hilo" + std::to_string(t);
                for (int i = 0; i < 25; ++i) {
                    ini.WriteInteger(section, "k" + std::to_string(i), i);
                    ini.ReadInteger("Hilo0", "k0", 0);
                    ini.ReadSections();
                }
            });
        }
        // All threads must be done before UpdateFile, or late changes would stay in memory and the
        // fresh object below would miss them.
        for (auto& th : threads) th.join();
        if (mode == IniFile::Mode::Buffered) ini.UpdateFile();
        IniFile check(path_);
        ASSERT_EQ(check.ReadSections().size(), 4u);
        for (int t = 0; t < 4; ++t) {
            const std::string section = "Hilo" + std::to_string(t);
            EXPECT_EQ(check.ReadSection(section).size(), 25u);
            EXPECT_EQ(check.ReadInteger(section, "k24", -1), 24);
        }
    }
}

}  // namespace
}  // namespace rtl
