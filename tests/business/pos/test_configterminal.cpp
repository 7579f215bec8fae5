// The configuration of a point-of-sale terminal written out: which keys
// reach which INI file and which settings store, the terminal-profile
// sections, the charge customers, the phases without stores, time-only
// values, credentials never in the clear, and a failing phase that leaves
// nothing half-written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "business/masterdata/ConfigAlmacen.h"
#include "business/pos/AlmacenAjustesBD.h"
#include "business/pos/ConfigFile.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProtectedValue.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;
namespace fs = std::filesystem;

namespace {

// Sets keys on a terminal configuration, saves it with Guardar and then reads the four INI files
// and the CONFIG tables directly to see where each key went. Saving runs in phases: the first
// needs no store, and each of the two others runs only when its store has been attached. A phase
// that fails leaves neither rows nor INI keys of its own, while what an earlier phase wrote stays.
// This function returns a file's raw bytes, so that secrets and leftovers can be searched for
// without going through the INI or database reader.
std::string Contenido(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ConfigTerminalTest : public ::testing::Test {
protected:
    // Only a path at this point; SetUp creates the folder.
    std::string carpeta_ = testsupport::NewTempPath("-terminal");
    std::string principal_, preferencias_, terminal_, caja_;
    rtl::ValueProtector protector_{testsupport::NewTempPath(".key")};
    // The order of these members matters: the stores take their connection and transaction from
    // the databases, and the configuration is given plain pointers to the protector and the
    // stores. Declared last, it is destroyed first, while all of them still exist.
    TestDatabase bd1_, bd2_;
    TAlmacenAjustesBD almacen1_{bd1_.Db(), bd1_.Tr()};
    TAlmacenAjustesBD almacen2_{bd2_.Db(), bd2_.Tr()};
    std::unique_ptr<TConfigFile> c_;

    void SetUp() override {
        fs::create_directories(carpeta_);
        principal_ = carpeta_ + "/principal.ini";
        preferencias_ = carpeta_ + "/preferencias.ini";
        terminal_ = carpeta_ + "/terminal.ini";
        caja_ = carpeta_ + "/caja.ini";
        // No store is attached here. Each test attaches the ones it needs, since that decides
        // which phases Guardar runs.
        c_ = std::make_unique<TConfigFile>(principal_, preferencias_, terminal_, caja_, &protector_);
    }

    // Opens the file anew on each call, so it sees what is on disk at that moment. The marker text
    // tells a missing key from one that is stored with some value.
    std::string Ini(const std::string& ruta, const std::string& seccion, const std::string& clave) {
        rtl::IniFile ini(ruta);
        return ini.ValueExists(seccion, clave) ? ini.ReadString(seccion, clave, "") : "<ninguno>";
    }
    // The INI reader's counterpart for a CONFIG table, with the same marker for a missing row. The
    // rows are counted first, so that an absent option is not mistaken for one whose value is
    // blank. The names are pasted into the SQL as they are, so they must not contain a quote.
    static std::string Fila(TestDatabase& bd, const std::string& seccion, const std::string& nombre) {
        if (bd.Scalar("SELECT COUNT(*) FROM CONFIG WHERE SECTION = '" + seccion + "' AND OPTIONNAME = '" + nombre +
                      "'") == "0")
            return "<ninguno>";
        return bd.Scalar("SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = '" + seccion + "' AND OPTIONNAME = '" +
                         nombre + "'");
    }

    // Sets keys for all six destinations, the four files and the two stores, so that a test can
    // tell which phases ran by what turns up. It only sets values: attaching stores and calling
    // Guardar is left to the test.
    void Rellenar() {
        c_->SetTexto("Sistema\\IPServidor", "10.0.0.5");
        c_->SetEntero("Sistema\\PortServidor", 3050);
        c_->SetEntero("Sistema\\ConexionDefecto", 2);
        c_->SetFlag("General\\ImpresorasImportadas", true);
        c_->SetTexto("General\\IDTerminal", "T1");
        c_->SetPerfilTerminal("P1");
        c_->SetFlag("General\\MantenSearchFirstPage", true);
        c_->SetFlag("General\\IvaIncPrecios", true);
        c_->SetEntero("General\\NDecimales", 3);
        // Only the low 16 bits survive: 70000 - 65536 = 4464, the value expected in the first
        // store.
        c_->SetEntero("General\\MaximoOrden", 70000);  // kept in 16 bits
        c_->SetEntero("Botonera\\NumColBotonesArticulo", 6);
        // Written as one key per entry, numbered from 0, plus a count: OperCount is 2 and Oper1
        // holds the second entry.
        c_->SetLista("LogOper\\Oper", {"Cobro", "Anulación"});
        c_->SetTexto("Localizadores\\LocalizadorPorDefecto", "M5");
        c_->SetTexto("EMAIL\\SMTPHost", "smtp.example.com");
        c_->SetTexto("EMAIL\\SMTPPassword", "correo secreto");
        c_->SetTexto("ReservasOnline\\ApiKey", "clave reservas");
        // This key keeps the time alone. The day falls back to day zero of the date type, so 14:30
        // is stored as 30/12/1899 14:30:00. Varios\HoraInicialTS, set the same way further down,
        // keeps its date.
        c_->SetFechaHora("ReservasOnline\\HoraInicio", rtl::EncodeDateTime(2026, 12, 17, 14, 30, 0, 0));
        c_->SetFlag("TicketBai\\Activado", true);
        c_->SetEntero("A3\\LongCtaCon", 10);
        c_->SetTexto("Posavel\\RutaBD", "");
        c_->SetReal("Varios\\MaxCantidad", 99.5);
        c_->SetFechaHora("Varios\\HoraInicialTS", rtl::EncodeDateTime(2026, 1, 2, 8, 15, 0, 0));
        // Unlike the numbered list above, this one is saved as a single comma-separated text. The
        // entry with a blank is quoted, giving KG,"caja grande".
        c_->SetLista("Balanza\\Magnitudes", {"KG", "caja grande"});
        c_->SetEntero("Agenda\\RangoAgendaMM", 15);
        c_->SetTexto("Agenda\\GoogleTokenRefresh", "token refresco");
        // A section does not decide the destination: this key goes to the second store, while
        // VisorColCount of the same section goes to the terminal file.
        c_->SetTexto("Visor\\VisorLinea1Bienvenida", "Bienvenido");
        c_->SetEntero("Visor\\VisorColCount", 20);
        c_->SetEntero("BalanzaComSettings\\Baud", 9600);
        c_->SetTexto("CashDroWS\\Password", "clave cajon");
        c_->SetEntero("Impresoras\\CopiasTicket", 2);
        c_->SetTexto("Impresoras\\AperturaCajon", "27,112,48,25,255");
        // The path is a prefix to which the font's parts are added: LocalizadoresFont_Name,
        // LocalizadoresFont_Color and so on. The four flags are packed into one Style number, and
        // the first two together give 3. The prefix of the next font ends in the separator, so
        // there the parts are plain keys of section TPVFont.
        c_->SetFuente("Varios\\LocalizadoresFont_", TFuente{"Tahoma", 255, 12, true, true, false, false});
        c_->SetFuente("TPVFont\\", TFuente{"Arial", 0, 14, false, false, false, false});
        c_->SetEntero("Caja\\Codigo", 3);
        // Only the day reaches the till's file, as 17/12/2026; the 18:00 is dropped.
        c_->SetFechaHora("Operativa\\UltimaFecha", rtl::EncodeDateTime(2026, 12, 17, 18, 0, 0, 0));
        c_->SetEntero("Mailing\\MaxLenSms", 160);
        c_->SetTexto("Mailing\\ApiKeySms", "clave sms");
        c_->SetTexto("TPVPCRedsys\\Comercio", "999008881");
    }
};

TEST_F(ConfigTerminalTest, BothStoresWriteEveryKeyToItsDestination) {
    Rellenar();
    c_->SetAlmacen1(&almacen1_);
    c_->SetAlmacen2(&almacen2_);
    c_->Guardar();
    // what follows reads after a rollback: the rows were committed
    for (TestDatabase* bd : {&bd1_, &bd2_}) {
        if (bd->Tr().InTransaction()) bd->Tr().Rollback();
    }

    struct Caso {
        const char* donde;  // principal, preferencias, terminal, caja, almacen1, almacen2
        const char* seccion;
        const char* clave;
        const char* valor;
    };
    // Some rows were never set by Rellenar, such as RecIncPrecios and MantenFirstRegBlank: a save
    // writes defaults too. A flag that is on reads 1 in an INI file but TRUE in the first store.
    // LocalizadorPorDefecto is expected in two places, the first store and the terminal file. The
    // rows with the marker check that a key did not also land in a second place, as with
    // ConexionDefecto and MaxCantidad.
    const Caso casos[] = {
        {"principal", "Sistema", "IPServidor", "10.0.0.5"},
        {"principal", "Sistema", "PortServidor", "3050"},
        {"principal", "Sistema", "ConexionDefecto", "<ninguno>"},
        {"preferencias", "Sistema", "ConexionDefecto", "2"},
        {"principal", "General", "ImpresorasImportadas", "1"},
        {"preferencias", "General", "MantenSearchFirstPage", "1"},
        {"preferencias", "General", "MantenFirstRegBlank", "0"},
        {"terminal", "General", "IDTerminal", "T1"},
        {"terminal", "General", "IDPerfilTerminal", "P1"},
        {"almacen1", "General", "IvaIncPrecios", "TRUE"},
        {"almacen1", "General", "RecIncPrecios", "FALSE"},
        {"almacen1", "General", "NDecimales", "3"},
        {"almacen1", "General", "MaximoOrden", "4464"},
        {"almacen1", "Botonera", "NumColBotonesArticulo", "6"},
        {"almacen1", "LogOper", "OperCount", "2"},
        {"almacen1", "LogOper", "Oper1", "Anulación"},
        {"almacen1", "Localizadores", "LocalizadorPorDefecto", "M5"},
        {"terminal", "Localizadores", "LocalizadorPorDefecto", "M5"},
        {"terminal", "Localizadores", "RecordarUltimoSalon", "0"},
        {"almacen1", "EMAIL", "SMTPHost", "smtp.example.com"},
        {"almacen1", "ReservasOnline", "HoraInicio", "30/12/1899 14:30:00"},
        {"almacen1", "TicketBai", "Activado", "TRUE"},
        {"almacen1", "A3", "LongCtaCon", "10"},
        {"almacen1", "Posavel", "RutaBD", " "},
        {"almacen1", "Varios", "MaxCantidad", "<ninguno>"},
        {"almacen2", "Varios", "MaxCantidad", "99.5"},
        {"almacen2", "Varios", "HoraInicialTS", "02/01/2026 08:15:00"},
        {"almacen2", "Balanza", "Magnitudes", "KG,\"caja grande\""},
        {"almacen2", "Agenda", "RangoAgendaMM", "15"},
        {"almacen2", "Visor", "VisorLinea1Bienvenida", "Bienvenido"},
        {"almacen2", "Stock", "StockPropDinTPV", "0"},
        {"terminal", "Visor", "VisorColCount", "20"},
        {"terminal", "BalanzaComSettings", "Baud", "9600"},
        {"terminal", "Impresoras", "CopiasTicket", "2"},
        {"terminal", "Varios", "LocalizadoresFont_Name", "Tahoma"},
        {"terminal", "Varios", "LocalizadoresFont_Color", "255"},
        {"terminal", "Varios", "LocalizadoresFont_Style", "3"},
        {"caja", "TPVFont", "Name", "Arial"},
        {"caja", "TPVFont", "Size", "14"},
        {"caja", "Impresoras", "AperturaCajon", "27,112,48,25,255"},
        {"caja", "Caja", "Codigo", "3"},
        {"caja", "Operativa", "UltimaFecha", "17/12/2026"},
        {"principal", "Mailing", "MaxLenSms", "160"},
        {"principal", "TPVPCRedsys", "Comercio", "999008881"},
        {"principal", "Agenda", "ModoAgenda", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.donde) + " " + c.seccion + "\\" + c.clave);
        const std::string d = c.donde;
        std::string leido;
        if (d == "almacen1") leido = Fila(bd1_, c.seccion, c.clave);
        else if (d == "almacen2") leido = Fila(bd2_, c.seccion, c.clave);
        else {
            // A name that matches none of those tested ends up at the till's file, so a misspelt
            // destination in the table would be looked up there.
            const std::string& ruta = d == "principal" ? principal_
                                      : d == "preferencias" ? preferencias_
                                      : d == "terminal" ? terminal_
                                                        : caja_;
            leido = Ini(ruta, c.seccion, c.clave);
        }
        EXPECT_EQ(leido, c.valor);
    }
    // the time-only value keeps its time of day alone in the record too
    EXPECT_DOUBLE_EQ(c_->GetFechaHora("ReservasOnline\\HoraInicio"), rtl::EncodeTime(14, 30, 0, 0));
}

TEST_F(ConfigTerminalTest, CredentialsAreNeverInTheClearOnDisk) {
    Rellenar();
    c_->SetAlmacen1(&almacen1_);
    c_->SetAlmacen2(&almacen2_);
    c_->Guardar();

    struct Caso {
        const char* donde;
        const char* seccion;
        const char* clave;
        const char* secreto;
    };
    // Covers both stores and two of the INI files, because each destination must protect the
    // credentials it receives.
    for (const Caso& c : {Caso{"almacen1", "EMAIL", "SMTPPassword", "correo secreto"},
                          Caso{"almacen1", "ReservasOnline", "ApiKey", "clave reservas"},
                          Caso{"almacen2", "Agenda", "GoogleTokenRefresh", "token refresco"},
                          Caso{"terminal", "CashDroWS", "Password", "clave cajon"},
                          Caso{"principal", "Mailing", "ApiKeySms", "clave sms"}}) {
        SCOPED_TRACE(std::string(c.seccion) + "\\" + c.clave);
        const std::string d = c.donde;
        const std::string guardado = d == "almacen1"   ? Fila(bd1_, c.seccion, c.clave)
                                     : d == "almacen2" ? Fila(bd2_, c.seccion, c.clave)
                                     : Ini(d == "terminal" ? terminal_ : principal_, c.seccion, c.clave);
        // Two separate checks: the stored text has the protected form, and the same protector
        // turns it back into the secret. Either alone would let a wrong value through.
        EXPECT_TRUE(rtl::ValueProtector::IsProtected(guardado)) << guardado;
        EXPECT_EQ(protector_.Unprotect(guardado), c.secreto);
        for (const std::string& f : {principal_, preferencias_, terminal_, caja_})
            EXPECT_EQ(Contenido(f).find(c.secreto), std::string::npos) << f;
        // Searches the database file itself, not a query result, so plain text left anywhere in
        // its pages would be found too.
        EXPECT_EQ(Contenido(bd1_.Path()).find(c.secreto), std::string::npos);
        EXPECT_EQ(Contenido(bd2_.Path()).find(c.secreto), std::string::npos);
    }

    // without a protector a credential is refused, and its phase leaves nothing
    TConfigFile sinClave(principal_ + ".2", preferencias_ + ".2", terminal_ + ".2", caja_ + ".2");
    sinClave.SetTexto("EMAIL\\SMTPPassword", "otra");
    // An ordinary key of the same section. It could be stored by itself, so finding no EMAIL row
    // at all shows that the refused password took the whole phase with it.
    sinClave.SetTexto("EMAIL\\SMTPHost", "nuevo.example.com");
    TestDatabase bd;
    TAlmacenAjustesBD almacen(bd.Db(), bd.Tr());
    sinClave.SetAlmacen1(&almacen);
    EXPECT_THROW(sinClave.Guardar(), rtl::Exception);
    // The failed save must also close its transaction, or the connection would stay in the middle
    // of it.
    EXPECT_FALSE(bd.Tr().InTransaction());
    EXPECT_EQ(bd.Scalar("SELECT COUNT(*) FROM CONFIG WHERE SECTION = 'EMAIL'"), "0");
    EXPECT_FALSE(fs::exists(terminal_ + ".2.tmp"));
    // This terminal key belongs to the first store's phase, the one that failed, so it must be
    // missing even though the phase before has already run.
    EXPECT_EQ(Ini(terminal_ + ".2", "Localizadores", "LocalizadorPorDefecto"), "<ninguno>");
}

// With the visual flag on, the marked settings move from their section to a subsection named after
// the profile: Botonera becomes Botonera\P1. With the flag off, the same keys stay in the plain
// section.
TEST_F(ConfigTerminalTest, VisualTerminalKeepsTheProfilesSettingsInItsOwnSection) {
    for (bool visual : {false, true}) {
        SCOPED_TRACE(visual);
        // Without this, the plain rows of the first round would still be there in the second and
        // the check that they are absent would fail.
        bd1_.Exec("DELETE FROM CONFIG;");
        c_->SetPerfilTerminal("P1");
        c_->SetFlag("General\\ConfVisualTerminal", visual);
        c_->SetEntero("Botonera\\NumColBotonesArticulo", 6);
        c_->SetEntero("FInicial\\ButtonCtrlSideWidth", 90);
        c_->SetFlag("General\\VentanaVentasAlt", true);
        c_->SetEntero("Varios\\ButtonArtFontSize", 11);
        c_->SetLista("General\\ColumnasVisiblesLVTicket", {"Cant", "Precio"});
        c_->SetAlmacen1(&almacen1_);
        c_->Guardar();
        const std::string p = visual ? "\\P1" : "";
        EXPECT_EQ(Fila(bd1_, "Botonera" + p, "NumColBotonesArticulo"), "6");
        EXPECT_EQ(Fila(bd1_, "FInicial" + p, "ButtonCtrlSideWidth"), "90");
        EXPECT_EQ(Fila(bd1_, "General" + p, "VentanaVentasAlt"), "TRUE");
        EXPECT_EQ(Fila(bd1_, "Varios" + p, "ButtonArtFontSize"), "11");
        // The visible columns are the exception: their section is the profile's name alone, P1,
        // and not General\P1. Entries count from 0, so number 1 is the second, Precio.
        EXPECT_EQ(Fila(bd1_, visual ? "P1" : "General", "ColumnasVisiblesLVTicket1"), "Precio");
        // settings without the mark stay in their plain section
        EXPECT_EQ(Fila(bd1_, "General", "ConfVisualTerminal"), visual ? "TRUE" : "FALSE");
        if (visual) {
            EXPECT_EQ(Fila(bd1_, "Botonera", "NumColBotonesArticulo"), "<ninguno>");
        }
    }
    // Relies on the loop having ended with the visual flag on; the profile is then put between the
    // section and the key.
    EXPECT_EQ(c_->RutaPerfil("Botonera\\NumColBotonesArticulo"), "Botonera\\P1\\NumColBotonesArticulo");
}

TEST_F(ConfigTerminalTest, ChargeCustomersReplaceTheOldSection) {
    struct Caso {
        const char* nombre;
        std::vector<std::pair<int32_t, const char*>> clientes;
        const char* filas;  // NAME=VALUE of the section in key order
    };
    const Caso casos[] = {
        {"two customers", {{12, "Hab 12"}, {40, "Hab 40"}}, "12=Hab 12;40=Hab 40;"},
        {"same code twice: the later one", {{12, "Hab 12"}, {12, "Suite"}}, "12=Suite;"},
        {"none", {}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Two old rows with different parts: 7 is in none of the cases, so it goes only if the
        // section is emptied, while 12 meets a new row with the same key. The delete removes what
        // the case before saved.
        bd1_.Exec("DELETE FROM CONFIG WHERE SECTION = 'Posavel_CliGasto';"
                  "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Posavel_CliGasto', '7', 'Viejo');"
                  "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Posavel_CliGasto', '12', 'Viejo');");
        // The cases share one configuration object, so the customers added by the case before have
        // to be dropped.
        c_->LimpiarClientesGasto();
        for (const auto& [codigo, texto] : c.clientes) c_->AgregarClienteGasto(codigo, texto);
        c_->SetAlmacen1(&almacen1_);
        c_->Guardar();
        // The codes are stored as text, so they are cast to order them by number; as text, 7 would
        // come after 12. Each entry carries its own semicolon and the list separator is empty,
        // which is why the expected texts end in one.
        EXPECT_EQ(bd1_.Scalar("SELECT LIST(OPTIONNAME || '=' || OPTIONVALUE || ';', '') FROM (SELECT * FROM CONFIG "
                              "WHERE SECTION = 'Posavel_CliGasto' ORDER BY CAST(OPTIONNAME AS INTEGER))"),
                  c.filas);
    }
}

TEST_F(ConfigTerminalTest, WithoutStoresOnlyTheFirstPhaseIsWritten) {
    // Sets keys for the later phases as well, so that they would show up if one of those phases
    // ran.
    Rellenar();
    bd1_.Exec("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Posavel_CliGasto', '7', 'Viejo');");
    c_->AgregarClienteGasto(12, "Hab 12");
    {
        // Rellenar sets this key to M5. Finding M1 after the save shows that the key waits for the
        // first store's phase.
        std::ofstream f(terminal_);
        f << "[Localizadores]\nLocalizadorPorDefecto=M1\n";
    }
    c_->Guardar();
    EXPECT_FALSE(fs::exists(caja_));
    // The whole list of sections is compared, so that an extra one, such as Mailing or Agenda from
    // a later phase, fails the test.
    EXPECT_EQ(rtl::IniFile(principal_).ReadSections(), (std::vector<std::string>{"Sistema", "General"}));
    EXPECT_EQ(rtl::IniFile(principal_).ReadSection("General"), (std::vector<std::string>{"ImpresorasImportadas"}));
    EXPECT_EQ(rtl::IniFile(terminal_).ReadSection("General"), (std::vector<std::string>{"IDTerminal", "IDPerfilTerminal"}));
    EXPECT_EQ(Ini(terminal_, "Localizadores", "LocalizadorPorDefecto"), "M1");
    EXPECT_EQ(Ini(preferencias_, "Sistema", "ConexionDefecto"), "2");
    // The old customer 7 is still there and 12 has not been added: with no store attached, the
    // section is neither emptied nor filled.
    EXPECT_EQ(bd1_.Scalar("SELECT LIST(OPTIONNAME) FROM CONFIG"), "7");

    // with the second store alone, the first store's phase is skipped whole
    c_->SetAlmacen2(&almacen2_);
    c_->Guardar();
    EXPECT_EQ(Ini(terminal_, "Localizadores", "LocalizadorPorDefecto"), "M1");
    EXPECT_EQ(Ini(caja_, "Caja", "Codigo"), "3");
    // The charge customers go with the first store only; the second does not take them over when
    // it is alone.
    EXPECT_EQ(Fila(bd2_, "Posavel_CliGasto", "12"), "<ninguno>");
    EXPECT_EQ(Fila(bd2_, "Agenda", "RangoAgendaMM"), "15");
}

TEST_F(ConfigTerminalTest, TicketPrintersReplaceTheirSectionAndAFailedPhaseLeavesNothing) {
    {
        std::ofstream f(terminal_);
        f << "[ImpresorasTickets]\nVieja=LPT1\n";
    }
    // The section is replaced as a whole, so Vieja goes although nobody removes it by name. An
    // empty list, saved further down, takes away the section header too.
    c_->SetImpresorasTickets({{"Barra", "EPSON"}, {"Cocina", "STAR"}});
    c_->SetAlmacen2(&almacen2_);
    c_->Guardar();
    EXPECT_EQ(rtl::IniFile(terminal_).ReadSection("ImpresorasTickets"), (std::vector<std::string>{"Barra", "Cocina"}));
    EXPECT_EQ(Ini(terminal_, "ImpresorasTickets", "Cocina"), "STAR");
    c_->SetImpresorasTickets({});
    c_->Guardar();
    EXPECT_FALSE(rtl::IniFile(terminal_).SectionExists("ImpresorasTickets"));

    // a value the till's file cannot hold stops the phase: none of its rows
    // and none of its INI values are left
    bd2_.Exec("DELETE FROM CONFIG;");
    // The saves above have created the till's file. It is removed so that its absence after the
    // failure shows that the failed phase did not make it.
    fs::remove(caja_);
    c_->SetEntero("Agenda\\RangoAgendaMM", 30);
    c_->SetEntero("Impresoras\\CopiasTicket", 5);
    // An INI value ends with its line, so the text after the break would be read back as a key of
    // its own, root. The save refuses the value instead.
    c_->SetTexto("Operativa\\UltimoUsuario", "ana\nroot=1");
    EXPECT_THROW(c_->Guardar(), rtl::Exception);
    EXPECT_FALSE(bd2_.Tr().InTransaction());
    EXPECT_EQ(bd2_.Count("CONFIG"), 0);
    EXPECT_FALSE(fs::exists(caja_));
    // 0 is what the earlier saves of this test wrote by default; the 5 set just before the failure
    // did not stay.
    EXPECT_EQ(Ini(terminal_, "Impresoras", "CopiasTicket"), "0");
}

TEST_F(ConfigTerminalTest, AFileThatCannotBeWrittenLeavesTheRowsAndTheOtherFilesAsTheyWere) {
    // The till's file lies in a folder that does not exist: it cannot be
    // written, after the main and terminal files of the same phase were.
    TConfigFile c(principal_, preferencias_, terminal_, carpeta_ + "/no-existe/caja.ini", &protector_);
    {
        // Gives the terminal file a known value from before the save, so that the file coming back
        // can be told from a default being written.
        std::ofstream f(terminal_);
        f << "[Impresoras]\nCopiasTicket=1\n";
    }
    // These three values belong to one phase but to different places: the terminal file, the
    // second store and the till's file. A failure at the last must undo the other two.
    c.SetEntero("Impresoras\\CopiasTicket", 5);
    c.SetEntero("Agenda\\RangoAgendaMM", 30);
    c.SetEntero("Caja\\Codigo", 3);
    c.SetAlmacen2(&almacen2_);
    EXPECT_THROW(c.Guardar(), rtl::Exception);
    EXPECT_FALSE(bd2_.Tr().InTransaction());
    EXPECT_EQ(bd2_.Count("CONFIG"), 0);
    // 1 and not 5: the terminal file has its earlier content again. The raw search further down
    // confirms it in the file's own text.
    EXPECT_EQ(Ini(terminal_, "Impresoras", "CopiasTicket"), "1");
    // Phase 0 went through before; the failed phase left no key of its own.
    EXPECT_EQ(Ini(principal_, "Sistema", "PortServidor"), "0");
    EXPECT_EQ(Ini(principal_, "Agenda", "ModoAgenda"), "<ninguno>");
    EXPECT_NE(Contenido(terminal_).find("CopiasTicket=1"), std::string::npos);
    // No copy is left beside the files.
    for (const auto& e : fs::directory_iterator(carpeta_))
        EXPECT_EQ(e.path().string().find(".resguardo"), std::string::npos) << e.path();
}

// Takes the place of the program's reporter for as long as it lives and keeps the error texts for
// the test to compare. Warnings and notices are dropped, and a question is answered with its
// default, so nothing waits for a user.
class ErroresGuardados : public rtl::Reporter {
public:
    // SetReporter returns the reporter it replaces, which the destructor puts back. The error list
    // is declared before this pointer, so it already exists when the object is registered.
    ErroresGuardados() : anterior_(rtl::SetReporter(this)) {}
    ~ErroresGuardados() override { rtl::SetReporter(anterior_); }
    // Only the second of the three texts is kept; the tests compare nothing else.
    void Error(const std::string&, const std::string& t, const std::string&) override { errores.push_back(t); }
    void Warning(const std::string&, const std::string&) override {}
    void Info(const std::string&, const std::string&) override {}
    rtl::Answer Ask(const std::string&, const std::string&, rtl::Answer d, bool) override { return d; }
    std::vector<std::string> errores;

private:
    rtl::Reporter* anterior_;
};

TEST_F(ConfigTerminalTest, TheStoreSettingsCarryATerminalConfigurationAndSaveIt) {
    const std::string ini = carpeta_ + "/erp.ini";
    {
        TConfigAlmacen config(ini);
        // Without a carried configuration, the store settings' own defaults.
        EXPECT_TRUE(config.LeerIvaIncPrecios());
        EXPECT_FALSE(config.LeerRecIncPrecios());
        // Both flags are set to the opposite of the defaults just read, so the answers below show
        // which source was asked.
        c_->SetFlag("General\\IvaIncPrecios", false);
        c_->SetFlag("General\\RecIncPrecios", true);
        c_->SetTexto("General\\IDTerminal", "T7");
        // Ownership passes to the store settings and the fixture's pointer is empty from here on;
        // the later blocks build configurations of their own.
        config.SetConfigTerminal(std::move(c_));
        EXPECT_FALSE(config.LeerIvaIncPrecios());
        EXPECT_TRUE(config.LeerRecIncPrecios());
        config.GuardarConfigTerminal();
        // Saving also lets go of the configuration, so the next read of IvaIncPrecios gives the
        // default true again and not the carried false.
        EXPECT_EQ(config.GetConfigTerminal(), nullptr);
        EXPECT_EQ(Ini(terminal_, "General", "IDTerminal"), "T7");
        EXPECT_TRUE(config.LeerIvaIncPrecios());
    }

    // One still carried is saved when the settings go.
    {
        TConfigAlmacen config(ini);
        auto otra = std::make_unique<TConfigFile>(principal_, preferencias_, terminal_, caja_, &protector_);
        otra->SetTexto("General\\IDTerminal", "T8");
        // No save is called here: the destructor at the end of this block does it. No store is
        // attached, so only the first phase runs, and that is the one that writes IDTerminal.
        config.SetConfigTerminal(std::move(otra));
    }
    EXPECT_EQ(Ini(terminal_, "General", "IDTerminal"), "T8");

    // A save that fails then is reported, not raised out of the destructor.
    ErroresGuardados errores;
    {
        TConfigAlmacen config(ini);
        auto rota = std::make_unique<TConfigFile>(principal_, preferencias_, terminal_,
                                                  carpeta_ + "/no-existe/caja.ini", &protector_);
        // Needed for the failure to happen: the till's file is written only in the second store's
        // phase, so without this store the missing folder would not matter.
        rota->SetAlmacen2(&almacen2_);
        config.SetConfigTerminal(std::move(rota));
    }
    // Exactly one message is expected, so the failure must not be reported twice.
    EXPECT_EQ(errores.errores, (std::vector<std::string>{"No se ha podido guardar la configuración del terminal"}));
    EXPECT_EQ(bd2_.Count("CONFIG"), 0);
}

TEST_F(ConfigTerminalTest, UnknownPathsAndKindsAreRefused) {
    EXPECT_THROW(c_->SetFlag("General\\NoExiste", true), std::invalid_argument);
    // The path exists but holds a whole number. Text is refused even when it reads as one: there
    // is no conversion between kinds.
    EXPECT_THROW(c_->SetTexto("General\\NDecimales", "2"), std::invalid_argument);
    // A value too large is not refused but cut to its low eight bits: 300 - 256 = 44. The cut
    // shows in the getter at once, without a save.
    c_->SetEntero("Varios\\FacturaDefecto", 300);  // eight bits
    EXPECT_EQ(c_->GetEntero("Varios\\FacturaDefecto"), 44);
}

}  // namespace
