// The pole display against a pseudo-terminal pair: the display opens the
// terminal end as its serial port and the test reads, on the other end,
// exactly the bytes that a display on a real port would receive.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "devices/DisplayTPV.h"
#include "devices/ESCCommands.h"
#include "devices/FicheroDisplayLog.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/IniFile.h"
#include "tests/support/ErpDatabase.h"

namespace fs = std::filesystem;

namespace {

// Each value is cut to one char, and the length is kept apart from the content, so zero bytes
// survive: Bytes({0x1F, 0x24, 0x00, 0x01}) has four characters, where a C string literal passed to
// std::string would end at the zero.
std::string Bytes(std::initializer_list<int> valores) {
    std::string r;
    for (int v : valores) r += static_cast<char>(v);
    return r;
}

// Gives two upper-case digits and a space per byte, so {0x1F, 0x0A} becomes "1F 0A ". The loop
// variable must stay unsigned char: a signed 0xAF would widen to a negative int and print as
// FFFFFFAF.
std::string Hex(const std::string& bytes) {
    std::ostringstream os;
    for (unsigned char c : bytes) os << std::hex << std::uppercase << (c < 16 ? "0" : "") << int(c) << ' ';
    return os.str();
}

}  // namespace

// The pair: the display opens Esclavo(); the test reads the master end.
class PuertoSimulado {
public:
    // On failure the constructor returns early and leaves the name empty, which the fixture's
    // SetUp turns into a test failure. O_NOCTTY keeps the terminal from becoming the controlling
    // terminal of the test process; grantpt and unlockpt must both succeed before the other end
    // can be opened.
    PuertoSimulado() {
        maestro_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (maestro_ < 0 || ::grantpt(maestro_) != 0 || ::unlockpt(maestro_) != 0) return;
        // ptsname returns a pointer to storage that a later call may overwrite, so the name is
        // copied into a string at once.
        esclavo_ = ::ptsname(maestro_);
    }
    ~PuertoSimulado() { CerrarMaestro(); }
    const std::string& Esclavo() const { return esclavo_; }
    // May be called twice: the descriptor is set to -1 after closing, so the destructor does not
    // close a number that the system may have given to another file since a test hung up by hand.
    void CerrarMaestro() {
        if (maestro_ >= 0) ::close(maestro_);
        maestro_ = -1;
    }
    // Everything that has arrived; waits a little for the first byte and
    // stops when no more comes.
    std::string Leer(int esperaMs = 500) {
        std::string r;
        pollfd p{maestro_, POLLIN, 0};
        // The first byte gets the whole wait; after that a gap of 50 ms ends the message. An empty
        // result therefore means that nothing came in time, and a hang-up without data also ends
        // the loop because POLLIN is not set.
        while (::poll(&p, 1, r.empty() ? esperaMs : 50) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            ssize_t n = ::read(maestro_, buf, sizeof buf);
            if (n <= 0) break;
            r.append(buf, static_cast<size_t>(n));
        }
        return r;
    }

private:
    int maestro_ = -1;
    std::string esclavo_;
};

namespace {

// Each caller gets a directory of its own, so the logs and command files of one test are not seen
// by another.
std::string NuevaCarpeta() {
    std::string carpeta = testsupport::NewTempPath("datos");
    fs::create_directories(carpeta);
    return carpeta;
}

// A file that cannot be opened gives an empty string and no error, so callers that need the file
// to exist must check that separately.
std::string LeerFichero(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The log's lines as UTF-8 (the file is Windows-1252 with CR LF ends).
std::vector<std::string> LineasLog(const std::string& carpeta) {
    // Only text closed by CR LF becomes a line. With "a\r\nb" the result is {"a"}, desde stops at
    // 3 while the size is 4, and the check after the loop fails the test without aborting it.
    std::string texto = LeerFichero(carpeta + "/display.log");
    std::vector<std::string> lineas;
    size_t desde = 0;
    for (size_t pos; (pos = texto.find("\r\n", desde)) != std::string::npos; desde = pos + 2)
        lineas.push_back(rtl::Win1252ToUtf8(texto.substr(desde, pos - desde)));
    EXPECT_EQ(desde, texto.size()) << "the last line lacks its CR LF";
    return lineas;
}

// The message of a log line after its time stamp.
std::string Mensaje(const std::string& linea) {
    // The whole line must match, not a part of it. A line in another format comes back inside a
    // marker text, so the comparison in the calling test fails and shows the line itself.
    static const std::regex formato(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d \| (.*))");
    std::smatch m;
    if (!std::regex_match(linea, m, formato)) return "<unexpected line: " + linea + ">";
    return m[1];
}

}  // namespace

// Every test gets a new fixture object, hence its own terminal pair and folder. Displays created
// inside a test body are destroyed before puerto, so they close their end while the master is
// still there, unless the test closes it first.
class DisplayTPVTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // an empty port name.
        ASSERT_FALSE(puerto.Esclavo().empty()) << "no pseudo-terminal";
        carpeta = NuevaCarpeta();
    }
    // The port name has to be set before InitPort. Failing to open is logged and not returned, so
    // a caller can receive a display without a port; a second call while the first display lives
    // gives exactly that. The pointer lets a test destroy the display early.
    std::unique_ptr<TDisplayTPV> Abierto() {
        auto d = std::make_unique<TDisplayTPV>(carpeta);
        d->SetPort(puerto.Esclavo());
        d->InitPort();
        return d;
    }
    // The log file appears with the first message, so its absence shows that nothing at all was
    // logged.
    bool HayLog() const { return fs::exists(carpeta + "/display.log"); }

    PuertoSimulado puerto;
    std::string carpeta;
};

// A backslash takes up to two following characters and yields one byte. In "\\:?" the codes 0x3A
// and 0x3F give the low halves A and F, hence AF; in "\\5X" the reading stops at X with 5, yet X
// is still skipped.
TEST(EscapeConversion, TextToBytes) {
    struct Caso {
        std::string texto;
        std::string bytes;
    } casos[] = {
        {"\\1FB", Bytes({0x1F, 0x42})},
        {"\\1B\\40", Bytes({0x1B, 0x40})},
        {"\\:?", Bytes({0xAF})},            // ':' and '?' count as digits by their low bits
        {"\\5X", Bytes({0x05})},            // the X is used up with the escape
        {"\\G1", Bytes({0x00})},            // no digit: 0, both characters skipped
        {"A\\", Bytes({0x41, 0x00})},       // a trailing backslash
        {"A\\4", Bytes({0x41, 0x04})},      // one character left
        {"\\0c\\0B", Bytes({0x0C, 0x0B})},  // lower-case digits
        {"Hola", "Hola"},
        {"", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Hex(TDisplayTPV::ASCIITOHEX(c.texto)), Hex(c.bytes)) << "text " << c.texto;
}

TEST(EscapeConversion, HexToIntReadsAtMostFourLeadingDigits) {
    struct Caso {
        std::string caracteres;
        int valor;
    } casos[] = {{"1F", 0x1F}, {"ff", 0xFF}, {"12345", 0x1234}, {"1G2", 1}, {"", 0}, {"Z", 0}, {"*/", 0xAF}};
    for (const Caso& c : casos) EXPECT_EQ(TDisplayTPV::HexToInt(c.caracteres), c.valor) << c.caracteres;
}

// Arguments travel in two forms: DisplayTime(23, 59) sends the raw bytes 17 3B, whereas
// TurnAnunciatorONOFF(1, 12) sends the decimal digits as text, 31 and then 31 32. Blink converts
// escapes in its text, while Send passes the same three characters through untouched.
TEST_F(DisplayTPVTest, EachOperationSendsItsBytes) {
    auto d = Abierto();
    struct Caso {
        const char* nombre;
        std::function<void(TDisplayTPV&)> operacion;
        std::string bytes;
    } casos[] = {
        {"Clear", [](TDisplayTPV& x) { x.Clear(); }, Bytes({0x0C})},
        {"CursorBottom", [](TDisplayTPV& x) { x.CursorBottom(); }, Bytes({0x1F, 0x42})},
        {"CursorUp", [](TDisplayTPV& x) { x.CursorUp(); }, Bytes({0x1F, 0x0A})},
        {"Initialize", [](TDisplayTPV& x) { x.Initialize(); }, Bytes({0x1B, 0x40})},
        {"DisplayTime", [](TDisplayTPV& x) { x.DisplayTime(23, 59); }, Bytes({0x1F, 0x54, 0x17, 0x3B})},
        {"TurnAnunciatorONOFF", [](TDisplayTPV& x) { x.TurnAnunciatorONOFF(1, 12); },
         Bytes({0x1F, 0x23, 0x31, 0x31, 0x32})},
        {"CursorPosition", [](TDisplayTPV& x) { x.CursorPosition(0, 1); }, Bytes({0x1F, 0x24, 0x00, 0x01})},
        {"CursorPosition low bytes", [](TDisplayTPV& x) { x.CursorPosition(0x103, 0x220); },
         Bytes({0x1F, 0x24, 0x03, 0x20})},
        {"SetMode", [](TDisplayTPV& x) { x.SetMode('A'); }, Bytes({0x04, 0x01, 0x4D, 0x41, 0x17})},
        {"SelectCharacterSet", [](TDisplayTPV& x) { x.SelectCharacterSet('0'); },
         Bytes({0x04, 0x01, 0x49, 0x30, 0x0F})},
        {"Blink", [](TDisplayTPV& x) { x.Blink("Hola\\0A"); }, Bytes({0x1F, 0x45, 'H', 'o', 'l', 'a', 0x0A})},
        {"Send", [](TDisplayTPV& x) { x.Send("\\0A"); }, "\\0A"},
    };
    // The cases share one open display. Reading after each operation empties the line, so the
    // bytes of one case cannot be counted in the next.
    for (const Caso& c : casos) {
        c.operacion(*d);
        EXPECT_EQ(Hex(puerto.Leer()), Hex(c.bytes)) << c.nombre;
    }
    EXPECT_FALSE(HayLog());
}

// Rows and columns count from zero: with the default size row 2 and column 20 are already outside,
// while the table above sends row 1 and column 12. Hours end at 23 and minutes at 59.
TEST_F(DisplayTPVTest, ArgumentsOutOfRangeSendNothingAndLogNothing) {
    auto d = Abierto();
    d->DisplayTime(24, 0);
    d->DisplayTime(0, 60);
    d->TurnAnunciatorONOFF(2, 0);
    d->TurnAnunciatorONOFF(0, 20);
    // Proving silence costs the full wait, so a shorter one than the default is used.
    EXPECT_EQ(Hex(puerto.Leer(200)), "");
    // The bounds are the display's rows and columns.
    d->SetRowCount(4);
    // Row 3 is the last of four, so it passes once the row count is raised; both numbers go out as
    // text digits.
    d->TurnAnunciatorONOFF(3, 0);
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x1F, 0x23, '3', '0'})));
    EXPECT_FALSE(HayLog());
}

// A byte 5C among the arguments is a value: it goes to the display as it is
// instead of opening an escape that would eat the bytes after it.
TEST_F(DisplayTPVTest, ArgumentBytesAreSentAsTheyAre) {
    auto d = Abierto();
    d->CursorPosition(0x5C, 1);
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x1F, 0x24, 0x5C, 0x01})));
    d->SetMode('\\');
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x04, 0x01, 0x4D, 0x5C, 0x17})));
    d->SelectCharacterSet('\\');
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x04, 0x01, 0x49, 0x5C, 0x0F})));
}

TEST_F(DisplayTPVTest, SetModeMaskIsConvertedAroundTheMode) {
    auto d = Abierto();
    // A mask without the <MODE> mark is sent as it is after conversion, and the mode given to
    // SetMode does not appear.
    d->SetSetModeMask("\\1B\\3D");
    d->SetMode('A');
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x1B, 0x3D})));
    // Every mark is replaced, not just the first: with 'x' the result is 1B 78 0D 78.
    d->SetSetModeMask("\\1B<MODE>\\0D<MODE>");
    d->SetMode('x');
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x1B, 'x', 0x0D, 'x'})));
}

TEST_F(DisplayTPVTest, PrintSendsTheTextInCodePage850) {
    auto d = Abierto();
    // The expected literal relies on 'o' and the backslash ending the hex escapes \xA4 and \x81. A
    // letter from a to f or a digit placed right after them would be swallowed by the escape.
    d->Print("Año 2€ ü\\0A");
    // ñ A4, € absent from the code page, ü 81; no escape conversion.
    EXPECT_EQ(Hex(puerto.Leer()), Hex(std::string("A\xA4o 2? \x81\\0A")));
}

TEST_F(DisplayTPVTest, CommandFileReplacesOnlyTheKeysItHolds) {
    {
        // The inner block closes the file, and so flushes it, before the display is created with
        // this folder.
        std::ofstream ini(carpeta + "/DEC.ini", std::ios::binary);
        ini << "[Commands]\r\nClear=\\0C\\0B\r\n";
    }
    auto d = Abierto();
    d->Clear();
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x0C, 0x0B})));
    d->CursorHome();
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x0B})));
    TESCCommands& comandos = d->Commands();
    TESCCommands porDefecto;
    for (size_t i = 0; i < TESCCommands::kNumComandos; ++i) {
        auto c = static_cast<TESCCommands::Comando>(i);
        // Clear is the one command given in the file; the rest must equal those of a newly built
        // set.
        if (c == TESCCommands::Comando::Clear) continue;
        EXPECT_EQ(comandos.Texto(c), porDefecto.Texto(c)) << TESCCommands::Clave(c);
    }
}

TEST(ESCCommands, WritesEveryKeyAndReadsThemBack) {
    std::string fichero = NuevaCarpeta() + "/DEC.ini";
    rtl::IniFile ini(fichero);
    TESCCommands escritos;
    escritos.WriteIniFile();  // without a file: nothing
    EXPECT_FALSE(fs::exists(fichero));
    // One text is moved away from its default. Otherwise the set read back would match even if
    // ReadIniFile did nothing, since it starts with the same defaults.
    escritos.SetTexto(TESCCommands::Comando::Blink, "\\1F\\45");
    escritos.SetIniFile(&ini);
    escritos.WriteIniFile();

    std::vector<std::string> claves = ini.ReadSection("Commands");
    ASSERT_EQ(claves.size(), TESCCommands::kNumComandos);
    // Gives the position of a key in file order, or the size of the list when the key is absent.
    auto pos = [&](const std::string& k) { return std::find(claves.begin(), claves.end(), k) - claves.begin(); };
    EXPECT_EQ(pos("SelectHorizontalScrollMode") + 1, pos("SelectVerticalScrollMode"));
    EXPECT_EQ(claves.front(), "CursorRight");
    EXPECT_EQ(claves.back(), "DisplayTimeContinuously");

    TESCCommands leidos;
    leidos.SetIniFile(&ini);
    leidos.ReadIniFile();
    for (size_t i = 0; i < TESCCommands::kNumComandos; ++i) {
        auto c = static_cast<TESCCommands::Comando>(i);
        EXPECT_EQ(leidos.Texto(c), escritos.Texto(c)) << TESCCommands::Clave(c);
    }
}

TEST_F(DisplayTPVTest, BadPortIsLoggedAndLaterSendsSayThePortIsNotOpen) {
    {
        // The log starts with a line already in it, so the checks also prove that new messages are
        // appended: one old line, one for the failed open and one for each of the two sends make
        // four.
        std::ofstream log(carpeta + "/display.log", std::ios::binary);
        log << "01/01/2020 10:00:00 | Error abriendo puerto\r\n";
    }
    TDisplayTPV d(carpeta);
    d.SetPort(carpeta + "/no-such-port");
    d.InitPort();
    d.Clear();
    d.DisplayTime(12, 0);

    std::vector<std::string> lineas = LineasLog(carpeta);
    ASSERT_EQ(lineas.size(), 4u);
    EXPECT_EQ(lineas[0], "01/01/2020 10:00:00 | Error abriendo puerto");
    EXPECT_EQ(Mensaje(lineas[1]), "Error abriendo puerto");
    // The open's error code (ENOENT) is the one the failed sends report.
    EXPECT_EQ(Mensaje(lineas[2]), "Error, el puerto no está abierto | 2");
    EXPECT_EQ(Mensaje(lineas[3]), "Error, el puerto no está abierto | 2");
    // Windows-1252 in the file.
    EXPECT_NE(LeerFichero(carpeta + "/display.log").find("est\xE1 abierto"), std::string::npos);

    // An empty port name fails the same way.
    TDisplayTPV sinPuerto(carpeta);
    sinPuerto.InitPort();
    EXPECT_EQ(Mensaje(LineasLog(carpeta).back()), "Error abriendo puerto");
}

TEST_F(DisplayTPVTest, SendFailuresAreLoggedWithTheirErrorCode) {
    // Without any InitPort the send is still tried and fails with 9, EBADF on Linux. The message
    // differs from the one that follows a failed InitPort.
    TDisplayTPV sinAbrir(carpeta);
    sinAbrir.Clear();
    ASSERT_TRUE(HayLog());
    EXPECT_EQ(Mensaje(LineasLog(carpeta).back()), "Error enviando datos al puerto | 9");

    // The other end hangs up: the write fails with EIO.
    auto d = Abierto();
    // The master is closed only after the display has opened its end. Error 5 is EIO, and the
    // total of two lines below shows that opening added none.
    puerto.CerrarMaestro();
    d->Clear();
    EXPECT_EQ(Mensaje(LineasLog(carpeta).back()), "Error enviando datos al puerto | 5");
    EXPECT_EQ(LineasLog(carpeta).size(), 2u);
}

// The null device opens but has no terminal settings, so configuring fails and is logged. The port
// is kept, and the later Clear succeeds, which is why the log still holds one line.
TEST_F(DisplayTPVTest, ADeviceThatIsNotASerialLineStaysOpenUnconfigured) {
    TDisplayTPV d(carpeta);
    d.SetPort("/dev/null");
    d.InitPort();
    EXPECT_EQ(Mensaje(LineasLog(carpeta).back()), "Error configurando puerto");
    d.Clear();  // written to the device all the same
    EXPECT_EQ(LineasLog(carpeta).size(), 1u);
}

TEST_F(DisplayTPVTest, AnOrdinaryFileIsNoPort) {
    std::string fichero = carpeta + "/not-a-device";
    // Creates an empty file; its size is checked at the end to show that the display wrote nothing
    // into it.
    std::ofstream(fichero).close();
    TDisplayTPV d(carpeta);
    d.SetPort(fichero);
    d.InitPort();
    d.Clear();
    std::vector<std::string> lineas = LineasLog(carpeta);
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(Mensaje(lineas[0]), "Error abriendo puerto");
    // 19 is ENODEV on Linux: the path could be found, but it is not a device.
    EXPECT_EQ(Mensaje(lineas[1]), "Error, el puerto no está abierto | 19");
    EXPECT_EQ(fs::file_size(fichero), 0u);
}

namespace {
// Descriptors of this process open on a path.
int DescriptoresAbiertos(const std::string& ruta) {
    // Linux shows each open descriptor as a link to its path. The master end is listed under
    // another name than the terminal's, so only the display's descriptors are counted.
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        // With the error code a link that cannot be read gives an empty path and does not throw;
        // it simply does not match.
        std::error_code ec;
        if (fs::read_symlink(e.path(), ec) == ruta) ++n;
    }
    return n;
}
}  // namespace

TEST_F(DisplayTPVTest, ReopeningThePortLetsGoOfTheEarlierOne) {
    auto d = Abierto();
    // A second InitPort on the same display must close the first descriptor. If it leaked, the
    // count would be 2.
    d->InitPort();
    EXPECT_EQ(DescriptoresAbiertos(puerto.Esclavo()), 1);
    d->Clear();
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x0C})));
    d.reset();
    EXPECT_EQ(DescriptoresAbiertos(puerto.Esclavo()), 0);
    EXPECT_FALSE(HayLog());
}

TEST_F(DisplayTPVTest, APortHeldByAnotherDisplayIsNotShared) {
    // The first display has to stay alive during the test, since its hold on the port is what
    // makes the second open fail. Its own Clear at the end shows that the refused attempt did not
    // disturb it.
    auto primero = Abierto();
    auto segundo = Abierto();
    EXPECT_EQ(Mensaje(LineasLog(carpeta).back()), "Error abriendo puerto");
    segundo->Clear();
    EXPECT_EQ(Hex(puerto.Leer(200)), "");
    primero->Clear();
    EXPECT_EQ(Hex(puerto.Leer()), Hex(Bytes({0x0C})));
}

TEST(FicheroDisplayLog, AFullLogMovesAsideAndANewOneStarts) {
    std::string carpeta = NuevaCarpeta();
    std::string fichero = carpeta + "/display.log";
    {
        std::ofstream f(fichero, std::ios::binary);
        // The file already has the maximum size, so the next message triggers the move. The moved
        // file keeps exactly that size, which shows that no line end was added to it first.
        f << std::string(TFicheroDisplayLog::kTamanoMaximo, 'x');  // no line end either
    }
    TFicheroDisplayLog log(fichero);
    log.Anotar("Error abriendo puerto");
    EXPECT_EQ(fs::file_size(fichero + ".1"), static_cast<uintmax_t>(TFicheroDisplayLog::kTamanoMaximo));
    std::vector<std::string> lineas = LineasLog(carpeta);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(Mensaje(lineas[0]), "Error abriendo puerto");
    // The log is shared with the administrators' group whatever the umask.
    EXPECT_EQ(fs::status(fichero).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
}

// Two writers at once (two displays, or two processes) lose none of each
// other's lines.
TEST(FicheroDisplayLog, WritersAtOnceKeepEveryLine) {
    std::string carpeta = NuevaCarpeta();
    // Each thread builds its own log object on the same path, so the two share the file and no
    // object in memory.
    auto escribir = [&](const std::string& quien) {
        TFicheroDisplayLog log(carpeta + "/display.log");
        for (int i = 0; i < 200; ++i) log.Anotar(quien + " " + std::to_string(i));
    };
    std::thread a(escribir, "a"), b(escribir, "b");
    a.join();
    b.join();
    std::set<std::string> mensajes;
    // Order between the threads is left open by using a set. Two messages run together would not
    // equal an expected text, so a damaged line shows up as a missing one.
    for (const std::string& linea : LineasLog(carpeta)) mensajes.insert(Mensaje(linea));
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(mensajes.count("a " + std::to_string(i))) << i;
        EXPECT_TRUE(mensajes.count("b " + std::to_string(i))) << i;
    }
}

TEST(FicheroDisplayLog, ALastLineWithoutItsEndStaysWhole) {
    std::string carpeta = NuevaCarpeta();
    {
        std::ofstream f(carpeta + "/display.log", std::ios::binary);
        f << "written by hand";
    }
    // The missing CR LF is written before the new message. Without it both texts would form a
    // single line and the count would be 1.
    TFicheroDisplayLog(carpeta + "/display.log").Anotar("Error abriendo puerto");
    std::vector<std::string> lineas = LineasLog(carpeta);
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(lineas[0], "written by hand");
}

TEST(FicheroDisplayLog, AFailureToWriteTheLogReachesTheCaller) {
    // The folder is never created and no port is set: InitPort fails to open the port, tries to
    // log that, and the log's own failure comes out as the exception.
    TDisplayTPV d(NuevaCarpeta() + "/missing-folder");
    EXPECT_THROW(d.InitPort(), rtl::Exception);
}
