// The service's small parts: the timers' settings, the memory watchdog, the
// cleaning of outside values for the log and the systemd unit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/IniFile.h"
#include "service/ShopBridge.h"
#include "shopdata/TextoLog.h"
#include "service/UnidadSystemd.h"
#include "service/VigilanteMemoria.h"
#include "tests/support/ErpDatabase.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Contains;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing unit file shows up as a
// failed comparison and not as an exception. Binary mode keeps line endings as they are on disk.
std::string Leer(const std::string& ruta) {
    std::ifstream in(ruta, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is handed to a reader.
std::string EscribirTemporal(const std::string& texto) {
    const std::string ruta = testsupport::NewTempPath(".txt");
    std::ofstream(ruta, std::ios::binary) << texto;
    return ruta;
}

// The settings pass through a real file, so the INI parsing is tested together with the rules for
// the timers. ConfigurarTimers is static and needs no service object.
TConfiguracionTimers Timers(const std::string& ini) {
    rtl::IniFile f(EscribirTemporal(ini));
    return TShopBridge::ConfigurarTimers(f);
}

}  // namespace

TEST(ConfigurarTimers, SwitchesAndIntervalsFromTheSettings) {
    struct Caso {
        const char* ini;
        bool mail;
        int64_t intervaloMail;
        bool productos;
        int64_t intervaloProductos;
        bool pedidos;
        int64_t intervaloPedidos;
    };
    // Intervals are in milliseconds. Medida picks the unit of Cantidad: 0 is minutes (5 * 60000 =
    // 300000), 1 is hours (2 * 3600000 = 7200000) and 2 is days (30 * 86400000 = 2592000000). That
    // last figure does not fit in a signed 32-bit integer, hence the int64_t fields. For the shop
    // timers, a "Tipo intervalo" of 1 switches that timer off, whatever its interval says.
    const Caso casos[] = {
        {"", false, 60000, true, 1800000, true, 1800000},
        {"[Email avisos]\nHabilitarEnvio=1\nCantidad=5\nMedida=0\n", true, 300000, true, 1800000, true, 1800000},
        {"[Email avisos]\nHabilitarEnvio=1\nCantidad=2\nMedida=1\n", true, 7200000, true, 1800000, true, 1800000},
        {"[Email avisos]\nHabilitarEnvio=1\nCantidad=30\nMedida=2\n", true, 2592000000, true, 1800000, true, 1800000},
        // Another unit gives 0: the timer is on and never fires.
        {"[Email avisos]\nHabilitarEnvio=1\nMedida=3\n", true, 0, true, 1800000, true, 1800000},
        {"[PrestaShop]\nIntervalo productos=5\nIntervalo pedidos=2\n", false, 60000, true, 300000, true, 120000},
        {"[PrestaShop]\nTipo intervalo pedidos=1\nIntervalo pedidos=2\n", false, 60000, true, 1800000, false, 1800000},
        {"[PrestaShop]\nTipo intervalo productos=1\n", false, 60000, false, 1800000, true, 1800000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ini);
        const TConfiguracionTimers t = Timers(c.ini);
        EXPECT_EQ(t.mail, c.mail);
        EXPECT_EQ(t.intervaloMail, c.intervaloMail);
        EXPECT_EQ(t.productos, c.productos);
        // The interval of a timer that is off is not part of the contract; the 1800000 in such a
        // row only fills the column. The mail interval, in contrast, is checked even when mail is
        // off.
        if (c.productos) {
            EXPECT_EQ(t.intervaloProductos, c.intervaloProductos);
        }
        EXPECT_EQ(t.pedidos, c.pedidos);
        if (c.pedidos) {
            EXPECT_EQ(t.intervaloPedidos, c.intervaloPedidos);
        }
        EXPECT_FALSE(t.noIp);
        EXPECT_EQ(t.intervaloNoIp, 600000);
    }
    EXPECT_TRUE(Timers("[No-Ip]\nHabilitarNoIp=1\n").noIp);
}

namespace {

// A watchdog with a scripted memory reading and a captured log. Both lambdas hold `this`, so a
// copied or moved Vigilancia would still use the first object's members. `lectura` and `lineas`
// are declared before `vigilante` so that they exist before it and outlive it.
struct Vigilancia {
    explicit Vigilancia(uint64_t limite = 500000)
        : vigilante(limite, 100000, [this] { return lectura; }, [this](const std::string& m) { lineas.push_back(m); }) {}
    // In KB: the machine's total, what it has available, and what the process uses.
    TLecturaMemoria lectura{4000000, 3000000, 0};
    std::vector<std::string> lineas;
    TVigilanteMemoria vigilante;
};

const char* const kSobreLimite = "El servicio del Tendalia se reiniciará para liberar memoria.";
const char* const kSinMemoria = "El sistema se está quedando sin memoria disponible. Liberando memoria de ShopBridge";

}  // namespace

// Two separate rules, both with strict comparisons. Above 500000 KB the process restarts however
// much memory is free. Below 100000 KB available it restarts only if it uses more than 250000 KB
// itself, since restarting a small process would free little. Each threshold is tried at its exact
// value and one step beyond.
TEST(VigilanteMemoria, RestartAboveTheLimitOrWhenTheMachineRunsShort) {
    struct Caso {
        uint64_t proceso, disponible;
        const char* linea;  // nullptr: no restart
    };
    const Caso casos[] = {
        {500001, 3000000, kSobreLimite},
        {500000, 3000000, nullptr},
        {250001, 99999, kSinMemoria},
        {250001, 100000, nullptr},
        {250000, 99999, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.proceso);
        Vigilancia v;
        v.vigilante.Comprobar();  // nothing used yet
        // The jump from 0 is more than 10,000 KB in every row, so the three lines of the growth
        // report are expected even without a restart; the restart adds the fourth.
        v.lectura = {4000000, c.disponible, c.proceso};
        v.lineas.clear();
        const bool reinicio = v.vigilante.Comprobar();
        EXPECT_EQ(reinicio, c.linea != nullptr);
        ASSERT_EQ(v.lineas.size(), c.linea ? 4u : 3u);  // the growth report comes first
        if (c.linea) {
            EXPECT_EQ(v.lineas.back(), c.linea);
        }
    }
}

TEST(VigilanteMemoria, AsksForTheRestartOnceAndThenStaysQuiet) {
    Vigilancia v;
    v.lectura.proceso = 600000;
    EXPECT_TRUE(v.vigilante.Comprobar());
    v.lineas.clear();
    // Still above the limit and 100,000 KB higher, which would otherwise bring both a growth
    // report and a request. Once the restart has been asked for, neither is repeated.
    v.lectura.proceso = 700000;
    EXPECT_FALSE(v.vigilante.Comprobar());
    EXPECT_THAT(v.lineas, IsEmpty());
}

TEST(VigilanteMemoria, ReportsGrowthOfMoreThanTenThousandKilobytes) {
    Vigilancia v;
    std::vector<uint64_t> informes;
    // The mark starts at 0 and moves to each reported figure. At 10000 the growth is exactly
    // 10,000 KB and is not reported; 11000 is, then 22000 and 33000. The last reading, 35000, is
    // only 2,000 above the mark.
    for (uint64_t kb = 1000; kb <= 35000; kb += 1000) {
        v.lectura.proceso = kb;
        v.lineas.clear();
        v.vigilante.Comprobar();
        if (!v.lineas.empty()) {
            EXPECT_THAT(v.lineas, ElementsAre("Memoria del sistema (kb): 4000000",
                                              "Memoria utilizada por Tendalia (kb): " + std::to_string(kb),
                                              "Memoria libre (kb): 3000000"));
            informes.push_back(kb);
        }
    }
    EXPECT_THAT(informes, ElementsAre(11000u, 22000u, 33000u));
    // A fall is not reported and does not lower the mark.
    v.lectura.proceso = 5000;
    v.lineas.clear();
    v.vigilante.Comprobar();
    EXPECT_THAT(v.lineas, IsEmpty());
    EXPECT_EQ(v.vigilante.MemoriaRegistrada(), 33000u);
}

// Memory the process has freed and the C library still holds is given back
// before a reading counts against the limit: no restart for it. Held
// memory that grows beyond the growth the watchdog reports is given back
// too, at most once a second (every fifth check), so that a flood that ends
// gives its memory back.
TEST(VigilanteMemoria, GivesFreedMemoryBackBeforeItCounts) {
    TLecturaMemoria lectura{4000000, 3000000, 600000, 20000};  // 580,000 KB held, freed
    int liberaciones = 0;
    std::vector<std::string> lineas;
    TVigilanteMemoria v(
        500000, 100000, [&] { return lectura; }, [&](const std::string& m) { lineas.push_back(m); },
        [&] {
            ++liberaciones;
            // Stands in for the C library's release: the process falls to what is in use plus
            // 1,000 KB. The watchdog reads `lectura` again through the reference, so it judges
            // 21000 and not 600000.
            lectura.proceso = lectura.enUso + 1000;
        });
    EXPECT_FALSE(v.Comprobar());
    EXPECT_EQ(liberaciones, 1);
    EXPECT_THAT(lineas, Not(Contains(kSobreLimite)));
    EXPECT_EQ(v.MemoriaRegistrada(), 21000u);  // the figure after giving back

    // In use for real: the restart, after one more try.
    lectura = {4000000, 3000000, 600000, 590000};
    // Giving back leaves 590000 + 1000 = 591000 KB, still above the limit of 500000.
    EXPECT_TRUE(v.Comprobar());
    EXPECT_EQ(liberaciones, 2);
    EXPECT_EQ(lineas.back(), kSobreLimite);

    // Under the limit: held memory is given back once it grew by more than
    // 10,000 KB, and not at every check.
    TVigilanteMemoria w(
        500000, 100000, [&] { return lectura; }, [](const std::string&) {},
        [&] {
            ++liberaciones;
            lectura.proceso = lectura.enUso + 1000;
        });
    liberaciones = 0;
    lectura = {4000000, 3000000, 30000, 21000};  // 9,000 KB held
    w.Comprobar();
    EXPECT_EQ(liberaciones, 0);
    lectura.proceso = 40000;  // 19,000 KB held
    w.Comprobar();
    EXPECT_EQ(liberaciones, 1);
    int comprobaciones = 0;
    // Each release lowers the reading, so it is raised to 40000 before every check. The count
    // includes the check that releases, and the bound of 10 ends the loop if no release ever
    // comes.
    while (liberaciones == 1 && comprobaciones < 10) {
        lectura.proceso = 40000;
        w.Comprobar();
        ++comprobaciones;
    }
    EXPECT_EQ(comprobaciones, TVigilanteMemoria::kComprobacionesEntreLiberaciones);
}

TEST(VigilanteMemoria, ReadsTheProcFiles) {
    const std::string meminfo = EscribirTemporal("MemTotal:       16315284 kB\nMemFree:  100 kB\nMemAvailable:    9876543 kB\n");
    const std::string status = EscribirTemporal("Name:\tShopSyncSvc\nVmRSS:\t  90000 kB\nRssAnon:\t   81234 kB\nVmSwap:\t  66 kB\n");
    TLecturaMemoria m = TVigilanteMemoria::LeerFicheros(meminfo, status);
    EXPECT_EQ(m.total, 16315284u);
    EXPECT_EQ(m.disponible, 9876543u);
    // RssAnon plus VmSwap: 81234 + 66 = 81300. VmRSS is left out, and MemFree above is a decoy for
    // MemAvailable.
    EXPECT_EQ(m.proceso, 81300u);

    m = TVigilanteMemoria::LeerFicheros("/no/existe/meminfo", "/no/existe/status");
    // Unreadable machine figures get a marker of their own, so they cannot be taken for a machine
    // with no memory; the process figure simply becomes 0.
    EXPECT_EQ(m.total, TVigilanteMemoria::kSinLectura);
    EXPECT_EQ(m.disponible, TVigilanteMemoria::kSinLectura);
    EXPECT_EQ(m.proceso, 0u);

    // This process, for real.
    m = TVigilanteMemoria::LeerProc();
    EXPECT_GT(m.total, 0u);
    EXPECT_GT(m.proceso, 0u);
}

TEST(TextoLog, OutsideValuesLoseCommasAndLineBreaks) {
    // Each character is replaced by one space and runs are not merged: the comma before a space
    // and the "\r\n" pair both leave two spaces, the tab leaves one.
    EXPECT_EQ(TextoLog::Limpio("Falta la serie, línea 2\r\nsegunda\tparte"), "Falta la serie  línea 2  segunda parte");
    EXPECT_EQ(TextoLog::Limpio("41"), "41");
}

namespace {

// Records each command as one line, joined with spaces, and runs nothing. Only a command equal to
// the whole of `falla` fails.
class Ordenes : public os::CommandRunner {
public:
    os::CommandResult Run(const std::vector<std::string>& argv) override {
        std::string orden;
        for (const auto& a : argv) orden += (orden.empty() ? "" : " ") + a;
        ordenes.push_back(orden);
        os::CommandResult r;
        r.exitCode = orden == falla ? 1 : 0;
        if (r.exitCode) r.errors = "Access denied\n";
        return r;
    }
    std::vector<std::string> ordenes;
    std::string falla;
};

}  // namespace

// The two texts must match byte for byte, so a change to the unit file or to TUnidadSystemd::Texto
// has to be made in both.
TEST(UnidadSystemd, TheRepositoryUnitIsTheInstalledOne) {
    EXPECT_EQ(Leer(std::string(SHOPBRIDGE_SOURCE_DIR) + "/service/systemd/shopbridge.service"),
              TUnidadSystemd::Texto(TUnidadSystemd::kEjecutablePorDefecto));
}

TEST(UnidadSystemd, InstallWritesTheUnitAndEnablesIt) {
    const std::string carpeta = testsupport::NewTempPath("-systemd");
    fs::create_directories(carpeta);
    Ordenes ordenes;
    TUnidadSystemd unidad(ordenes, carpeta);
    unidad.Instalar("/opt/shopbridge/bin/ShopSyncSvc");
    const std::string texto = Leer(carpeta + "/shopbridge.service");
    EXPECT_THAT(texto, ::testing::HasSubstr("ExecStart=/opt/shopbridge/bin/ShopSyncSvc\n"));
    EXPECT_THAT(texto, ::testing::HasSubstr("Restart=on-failure\n"));
    EXPECT_THAT(texto, ::testing::HasSubstr("User=shopbridge\n"));
    // systemd sets the data folder's mode at every start: the set-group-id
    // bit must be part of it, or the administrators' group loses the files
    // that the desktop program creates there.
    EXPECT_THAT(texto, ::testing::HasSubstr("\nStateDirectoryMode=2770\n"));
    // The reload comes first so that systemd knows the new unit when it is enabled. Installing
    // does not start the service.
    EXPECT_THAT(ordenes.ordenes, ElementsAre("systemctl daemon-reload", "systemctl enable shopbridge.service"));

    ordenes.ordenes.clear();
    unidad.Desinstalar();
    EXPECT_FALSE(fs::exists(carpeta + "/shopbridge.service"));
    // Stop and disable come before the reload, which makes systemd forget the removed unit.
    EXPECT_THAT(ordenes.ordenes, ElementsAre("systemctl stop shopbridge.service", "systemctl disable shopbridge.service",
                                             "systemctl daemon-reload"));
}

TEST(UnidadSystemd, FailuresAreReportedWithTheirReason) {
    const std::string carpeta = testsupport::NewTempPath("-systemd");
    fs::create_directories(carpeta);
    Ordenes ordenes;
    ordenes.falla = "systemctl enable shopbridge.service";
    TUnidadSystemd unidad(ordenes, carpeta);
    try {
        unidad.Instalar("/usr/local/bin/ShopSyncSvc");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // The message names the failed command and carries its error output without the trailing
        // line break.
        EXPECT_STREQ(e.what(), "Error en \"systemctl enable shopbridge.service\": Access denied");
    }
    // A path that the unit cannot carry safely is refused before anything is written.
    EXPECT_THROW(TUnidadSystemd(ordenes, carpeta + "/otra").Instalar("/opt/mi programa/ShopSyncSvc"), std::exception);
    // A relative path is refused too. The folder `otra` is never created by the test, so its
    // absence shows that the check runs before anything touches the disk.
    EXPECT_THROW(TUnidadSystemd(ordenes, carpeta + "/otra").Instalar("ShopSyncSvc"), std::exception);
    EXPECT_FALSE(fs::exists(carpeta + "/otra"));
}
