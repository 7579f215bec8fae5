/*
 * Creates the TPrestaShopServerData module over a made-up installation and checks what creation
 * reads, opens, logs and installs globally, and then its settings, credentials and service
 * queries. A test first writes the ini file and any database rows it needs, because the
 * constructor reads them, and then looks at the module's fields and at the two log files. A living
 * module is reachable through the PrestaShopServerData pointer and ContextoNegocio::Actual(), so
 * the scope of each object matters. Log contents are compared as fixed records of 500 bytes.
 */
#include <gtest/gtest.h>

#include "business/core/ContextoNegocio.h"
#include "platform/db/Query.h"
#include "platform/os/FileVersion.h"
#include "platform/net/Url.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/VistaPaths.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/BaseRetenida.h"

using instalacion::IniConBases;
using instalacion::TBDSistema;
using instalacion::TInstalacion;
using testsupport::TestDatabase;

namespace fs = std::filesystem;

namespace {

// Inserts one settings row in a transaction of its own. It commits before returning because the
// module reads through another connection, which would not see an uncommitted row. It is a plain
// INSERT, so changing a stored value needs an UPDATE, as LeerNDecimalesRules does.
void Config(db::Database& bd, const std::string& seccion, const std::string& nombre, const std::string& valor) {
    db::Transaction tr(bd);
    db::Statement st(bd, tr);
    st.SQL().Add("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES (:S, :N, :V)");
    st.ParamByName("S").SetString(seccion);
    st.ParamByName("N").SetString(nombre);
    st.ParamByName("V").SetString(valor);
    st.ExecQuery();
    tr.Commit();
}

void ConfigSistema(const TBDSistema& s, const std::string& seccion, const std::string& nombre,
                   const std::string& valor) {
    // A local connection, so it is gone before the module under test opens the same file.
    db::Database bd;
    bd.SetDatabaseName(s.carpeta + "/QUILTOERP.SISTEMA.FDB");
    bd.Open();
    Config(bd, seccion, nombre, valor);
}

// The records of a log file, one per 500 bytes.
std::vector<std::string> Registros(const std::string& log) {
    std::vector<std::string> r;
    // The condition drops an incomplete tail: 1200 bytes give two records, and the last 200 are
    // ignored. Tests that care about whole records check the size of the log as well.
    for (size_t i = 0; i + 500 <= log.size(); i += 500) r.push_back(log.substr(i, 500));
    return r;
}

// The message field (fifth) of a record, trimmed of the padding.
bool Contiene(const std::string& log, const std::string& texto) {
    // The logs are written in Windows-1252 and the literals here are UTF-8, so "ú" has to shrink
    // from two bytes to one before the search. The search covers the whole text it is given, be it
    // one record or a complete log.
    return log.find(rtl::Utf8ToWin1252(texto)) != std::string::npos;
}

const TTipoPrograma kTipos[] = {TTipoPrograma::Escritorio, TTipoPrograma::Servicio};

const char* Nombre(TTipoPrograma t) { return t == TTipoPrograma::Servicio ? "servicio" : "escritorio"; }

TEST(ServerData, CreationInEachKindOfProgram) {
    for (TTipoPrograma tipo : kTipos) {
        SCOPED_TRACE(Nombre(tipo));
        TInstalacion inst("quiltoerp", {5, 3, 2, 9});
        TestDatabase erp;
        TBDSistema sistema;
        // The rows go in before the module exists, since it loads them while it is being created.
        // The decimals are stored under "Otra" on purpose, to tell apart the two readers checked
        // further down.
        Config(erp.Db(), "Otra", "NDecimales", "3");
        Config(erp.Db(), "General", "IvaIncPrecios", "FALSE");
        Config(erp.Db(), "Ventas", "RedondearLineas", "Y");
        ConfigSistema(sistema, "General", "IvaIncPrecios", "TRUE");  // the installation's store is not read
        inst.Ini(IniConBases(erp.Path(), sistema.carpeta));
        inst.IniERP("QUIL", instalacion::kIniERP);
        // Left by an earlier start: the user log is emptied, the application log kept.
        instalacion::Escribir(inst.datos + "/Log/user_QSYN.log", std::string(500, 'u'));
        instalacion::Escribir(inst.datos + "/Log/QSYN.log", std::string(500, 'a'));

        // Kept to prove that destroying the module puts back the very same reporter, not just a
        // similar one.
        rtl::Reporter* reporterAntes = &rtl::CurrentReporter();
        {
            // The inner block ends the module's life before the last four checks, which look at
            // the globals it leaves behind.
            TPrestaShopServerData dm(tipo);
            EXPECT_EQ(PrestaShopServerData, &dm);
            EXPECT_EQ(&ContextoNegocio::Actual(), &dm);
            // Only the service replaces the current reporter, runs the memory timer and rotates
            // its log. Each comparison with the kind of program therefore checks both directions:
            // present in the service and absent in the desktop.
            EXPECT_EQ(&rtl::CurrentReporter() == &dm.ReporterLog(), tipo == TTipoPrograma::Servicio);
            EXPECT_EQ(dm.TimerMemoryStatusActivo(), tipo == TTipoPrograma::Servicio);
            EXPECT_EQ(dm.EscritorLog().ConRotacion(), tipo == TTipoPrograma::Servicio);

            EXPECT_EQ(dm.FCodigoAplicacion, "QSYN");
            EXPECT_EQ(dm.FNombreServicio, "ShopBridge Server");
            EXPECT_EQ(dm.FCarpetaPrograma, inst.programa + "/");
            EXPECT_EQ(dm.FCodigoERP, "QUIL");
            EXPECT_EQ(dm.FNombreERP, inst.nombreERP);
            EXPECT_EQ(dm.FVersionERP->TextoPuntos(), "5.3.2.0");
            const auto& propia = os::OwnVersionInfo().productVersion;
            EXPECT_EQ(dm.FVersionPrograma->TextoPuntos(), os::VersionText(propia));

            EXPECT_EQ(dm.FRutaDatos, inst.datos);
            EXPECT_EQ(dm.FCarpetaLog, inst.datos + "/Log");
            EXPECT_EQ(dm.FRutaLog, inst.datos + "/Log/QSYN.log");
            EXPECT_EQ(dm.FRutaLogUsuario, inst.datos + "/Log/user_QSYN.log");
            EXPECT_EQ(dm.FCarpetaTemp, inst.datos + "/Temp");
            EXPECT_TRUE(fs::is_directory(dm.FCarpetaTemp));
            EXPECT_EQ(dm.FRutaCorreoPendiente, inst.datos + "/Temp/temp_ps_mail.eml");
            EXPECT_EQ(dm.FRutaIni, inst.datos + "/ShopBridge.ini");
            EXPECT_EQ(dm.FRutaIniConfig, inst.datos + "/ShopBridge_Config.ini");
            EXPECT_EQ(dm.FRutaIniERP, inst.datos + "/QUIL.ini");
            EXPECT_TRUE(fs::is_directory(TVistaPaths::GetInstancia().GetAppData() + "/Varnelia/" + inst.nombreERP));
            EXPECT_EQ(dm.FCarpetaDatos, "");

            EXPECT_EQ(dm.FIpServidor, "127.0.0.1");
            EXPECT_EQ(dm.FIpEmpresa, "127.0.0.1");
            EXPECT_EQ(dm.FPuertoServidor, 3050);
            EXPECT_EQ(dm.FPuertoEmpresa, 3050);
            EXPECT_EQ(dm.FMemoriaMaxima, 500000);
            EXPECT_EQ(dm.FMemoriaLibreMinima, 100000);
            EXPECT_FALSE(dm.FUserAgent.empty());

            EXPECT_TRUE(dm.AlmacenDB.Connected());
            EXPECT_TRUE(dm.BDSISTEMA.Connected());
            // The module takes "NDecimales" from the row under "Otra", so its own reading does not
            // depend on the section. The configuration object below asks for "General" and,
            // finding no such row, stays at 2.
            EXPECT_EQ(dm.FNDecimales, 3);
            EXPECT_EQ(dm.NDecimales(), 3);
            TConfigAlmacen& c = *dm.FConfigAlmacen;
            EXPECT_EQ(dm.ConfigAlmacen(), &c);
            EXPECT_EQ(c.AlmacenEmpresa(), &dm.DBStorage);
            EXPECT_EQ(c.AlmacenInstalacion(), &dm.APPStorage);
            EXPECT_EQ(c.FNDecimales, 2);  // "General\NDecimales" is absent
            // The company's "FALSE" decides, although the installation's database says "TRUE".
            EXPECT_FALSE(c.FIvaIncPrecios);
            EXPECT_TRUE(c.FRedondearLineasVentas);
            EXPECT_TRUE(c.FAjustarDecimalesVentas);
            EXPECT_EQ(c.GetRutaBD(), "C:\\QuiltoERP\\Datos");

            const std::string log = inst.Log();
            // Creation adds its records after the old one in the application log. The user log
            // ends up empty, which also shows that opening both databases writes no error there.
            EXPECT_EQ(log.substr(0, 500), std::string(500, 'a'));
            EXPECT_EQ(log.size() % 500, 0u);
            EXPECT_EQ(inst.LogUsuario(), "");
            // The second argument sends the record to the user log as well as to the application
            // log.
            dm.EscribirLog(2, true, "Sistema", "-", "hola");
            EXPECT_EQ(Registros(inst.LogUsuario()).size(), 1u);
        }
        // With the module gone, the context falls back to one that answers 2 decimals and has no
        // configuration, so business code can still ask.
        EXPECT_EQ(PrestaShopServerData, nullptr);
        EXPECT_EQ(ContextoNegocio::Actual().NDecimales(), 2);
        EXPECT_EQ(ContextoNegocio::Actual().ConfigAlmacen(), nullptr);
        EXPECT_EQ(&rtl::CurrentReporter(), reporterAntes);
    }
}

TEST(ServerData, WithoutSettingsOnlyTheSystemDatabaseIsOpened) {
    TInstalacion inst;
    TBDSistema sistema;
    inst.Ini(IniConBases("", sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    EXPECT_TRUE(dm.BDSISTEMA.Connected());
    EXPECT_FALSE(dm.AlmacenDB.Connected());
    // With no path configured the decimals are not read at creation. The field keeps 0 while
    // NDecimales() answers 2, so callers must use the method and not the field.
    EXPECT_EQ(dm.FNDecimales, 0);
    EXPECT_EQ(dm.NDecimales(), 2);
    EXPECT_EQ(dm.FConfigAlmacen->FNDecimales, 0);  // never loaded
    dm.LeerNDecimales();                           // "BD Quilto ERP" empty: 2 without the database
    EXPECT_EQ(dm.FNDecimales, 2);
}

TEST(ServerData, SettingsReadAtCreation) {
    TInstalacion inst;
    // The section header can be followed by the other sections in one literal; the route entry at
    // the end is what keeps the test away from the network.
    inst.Ini(
        "[PrestaShop]\nIpServidor=10.0.0.7\nIpEmpresa=0.0.0.0\nPuertoServidor=3052\nPuertoEmpresa=3051\n"
        "UserAgent=Agente/2.0\n[DataSnap Server]\nMaxMem=800\n"
        // no network: the system database's address goes to a missing local file
        "[Mapa de rutas]\n10.0.0.7/3052:\\=" +
        instalacion::Raiz() + "/nada\n");
    TPrestaShopServerData dm(TTipoPrograma::Servicio);
    EXPECT_EQ(dm.FIpServidor, "10.0.0.7");
    EXPECT_EQ(dm.FIpEmpresa, "0.0.0.0");
    EXPECT_EQ(dm.FPuertoServidor, 3052);
    EXPECT_EQ(dm.FPuertoEmpresa, 3051);
    EXPECT_EQ(dm.FUserAgent, "Agente/2.0");
    // The ini gives 800 and the field holds 800000: the setting is multiplied by 1000, the same
    // scale as the default of 500000 seen in the first test.
    EXPECT_EQ(dm.FMemoriaMaxima, 800000);
}

TEST(ServerData, ErpAddresses) {
    struct Case {
        const char* ipEmpresa;
        const char* direccion;
    } cases[] = {
        {"0.0.0.0", "127.0.0.1/3051:C:\\Nada\\EMPRESA.FDB"},
        {"10.0.0.5", "10.0.0.5/3051:C:\\Nada\\EMPRESA.FDB"},
        {"", "/3051:C:\\Nada\\EMPRESA.FDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ipEmpresa);
        TInstalacion inst;
        // Every address is mapped to a file that does not exist, so that no
        // network connection is tried.
        inst.Ini(std::string("[PrestaShop]\nIpEmpresa=") + c.ipEmpresa +
                 "\nPuertoEmpresa=3051\nBD Quilto ERP=C:\\Nada\\EMPRESA.FDB\n[Mapa de rutas]\n" + c.direccion +
                 "=" + instalacion::Raiz() + "/no-existe.fdb\n");
        TPrestaShopServerData dm(TTipoPrograma::Escritorio);
        EXPECT_FALSE(dm.AlmacenDB.Connected());
        // The mapped name appears only if the address the module built equals the key of the route
        // entry, so this one check covers server, port and path.
        EXPECT_EQ(dm.AlmacenDB.DatabaseName(), instalacion::Raiz() + "/no-existe.fdb");
    }
}

TEST(ServerData, ErpDatabaseThatCannotBeOpened) {
    TInstalacion inst;
    TBDSistema sistema;
    inst.Ini(IniConBases(instalacion::Raiz() + "/no-existe.fdb", sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    EXPECT_FALSE(dm.AlmacenDB.Connected());
    EXPECT_EQ(dm.FNDecimales, 0);
    EXPECT_EQ(dm.NDecimales(), 2);
    // These two values are those of a configuration that was not loaded. The other tests see
    // FAjustarDecimalesVentas true once the company's database has opened.
    EXPECT_TRUE(dm.FConfigAlmacen->FIvaIncPrecios);
    EXPECT_FALSE(dm.FConfigAlmacen->FAjustarDecimalesVentas);  // not loaded
    // Counts the records whose text after the date begins with this error. A date and time such as
    // "03/03/2024 09:05:07" takes 19 characters, so the level, the origin and the message must
    // start exactly at position 19.
    auto enLog = [](const std::string& log) {
        int n = 0;
        for (const auto& r : Registros(log))
            if (r.find(", 0, Sistema, -, Error abriendo BD: ") == 19) ++n;
        return n;
    };
    EXPECT_EQ(enLog(inst.Log()), 1);
    EXPECT_EQ(enLog(inst.LogUsuario()), 1);
    // The line says it in the system's words before the engine's.
    EXPECT_TRUE(Contiene(inst.LogUsuario(), "Error abriendo BD: no existe el fichero de la base de datos del ERP. El "
                                            "motor de la base de datos dice: I/O error"))
        << inst.LogUsuario();
    // Opening again with the path now empty tries the address that ends in ":".
    inst.Ini(IniConBases("", sistema.carpeta));
    // At creation an empty path skips the opening, as the test without settings shows. A direct
    // call does try it, fails and adds a second error to the user log.
    EXPECT_FALSE(dm.AbrirAlmacenDB());
    EXPECT_EQ(dm.AlmacenDB.DatabaseName(), "127.0.0.1/3050:");
    EXPECT_EQ(enLog(inst.LogUsuario()), 2);
}

TEST(ServerData, MissingSystemDatabase) {
    TInstalacion inst;
    TestDatabase erp;
    const std::string vacia = testsupport::NewTempPath("-vacia");
    // The folder exists but holds no file, so the failure is the missing database and not a
    // missing folder.
    fs::create_directories(vacia);
    inst.Ini(IniConBases(erp.Path(), vacia));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Servicio);
    EXPECT_FALSE(dm.BDSISTEMA.Connected());
    EXPECT_EQ(dm.BDSISTEMA.DatabaseName(), "");
    const std::string mensaje = "Error abriendo BD de sistema: No existe la base de datos de sistema";
    for (const std::string& log : {inst.Log(), inst.LogUsuario()}) {
        auto r = Registros(log);
        auto it = std::find_if(r.begin(), r.end(), [&](const std::string& x) { return x.find(mensaje) != std::string::npos; });
        ASSERT_NE(it, r.end());
        // The piece ", 0, Sistema, -, " is 17 characters long and follows the 19 of the date, so
        // the message starts at 36.
        EXPECT_EQ(it->substr(19, 17 + mensaje.size()), ", 0, Sistema, -, " + mensaje);
        // A record is 498 characters of text and blanks plus the line break. The message has 67
        // characters, so 498 - 36 - 67 leaves 395 blanks.
        EXPECT_EQ(it->substr(19 + 17 + mensaje.size()), std::string(498 - 36 - mensaje.size(), ' ') + "\r\n");
    }
    // The ERP database opened: its own settings are loaded all the same.
    EXPECT_TRUE(dm.AlmacenDB.Connected());
    EXPECT_EQ(dm.FConfigAlmacen->AlmacenEmpresa(), &dm.DBStorage);
    // The configuration is given no installation store when that database failed, so its users
    // have to accept a null pointer here.
    EXPECT_EQ(dm.FConfigAlmacen->AlmacenInstalacion(), nullptr);
    EXPECT_TRUE(dm.FConfigAlmacen->FAjustarDecimalesVentas);
}

TEST(ServerData, SystemDatabaseErrorOtherThanMissingFile) {
    TInstalacion inst;
    const std::string carpeta = testsupport::NewTempPath("-rota");
    // The file is present but its content is no database, which separates this error from that of
    // a missing file.
    instalacion::Escribir(carpeta + "/QUILTOERP.SISTEMA.FDB", std::string(8192, 'x'));
    inst.Ini(IniConBases("", carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    EXPECT_EQ(dm.BDSISTEMA.DatabaseName(), "");
    const std::string log = inst.LogUsuario();
    // The message's line breaks become blanks: the record stays one line.
    const std::string prefijo = "Error abriendo BD de sistema: BDSistema: QUILTOERP.SISTEMA.FDB; ErrorCode: ";
    const size_t at = log.find(prefijo);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t fin = log.find("; Error: ", at);
    ASSERT_NE(fin, std::string::npos);
    const std::string codigo = log.substr(at + prefijo.size(), fin - at - prefijo.size());
    // 335544344 is the code the next test expects for a database held by another engine. A damaged
    // file has to show a different one, so that the log tells the two situations apart.
    EXPECT_NE(codigo, "335544344");
    // Also proves that the text cut out between the two labels is a number, because std::stol
    // throws when it finds no digits.
    EXPECT_GT(std::stol(codigo), 335544000);
}

// A system database another engine holds is there: the line says it could
// not be opened and why, not that it is missing.
TEST(ServerData, ASystemDatabaseAnotherEngineHoldsIsNotReportedAsMissing) {
    TInstalacion inst;
    TestDatabase erp;
    TBDSistema sistema;
    // The file has to be held before the module is created. If the hold failed, the module would
    // simply open the database, so the assertion after this line stops the test and prints the
    // helper's output.
    testsupport::TBaseRetenida retenida(sistema.carpeta + "/QUILTOERP.SISTEMA.FDB");
    ASSERT_TRUE(retenida.Retenida()) << retenida.Salida();
    inst.Ini(IniConBases(erp.Path(), sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Servicio);
    EXPECT_FALSE(dm.BDSISTEMA.Connected());
    for (const std::string& log : {inst.Log(), inst.LogUsuario()}) {
        EXPECT_EQ(log.find("No existe la base de datos de sistema"), std::string::npos) << log;
        // The code and the engine's text are both part of the line, so whoever reads the log can
        // see that the file is in use.
        const std::string linea =
            "Error abriendo BD de sistema: BDSistema: QUILTOERP.SISTEMA.FDB; ErrorCode: 335544344; Error: ";
        const size_t at = log.find(linea);
        ASSERT_NE(at, std::string::npos) << log;
        // The engine's own reason follows.
        EXPECT_NE(log.find("lock", at + linea.size()), std::string::npos) << log;
    }
}

TEST(ServerData, SystemServerChoice) {
    struct Case {
        const char* ipServidor;
        const char* servidor;  // the server the address is built with
    } cases[] = {{"", "127.0.0.1"}, {"0.0.0.0", "127.0.0.1"}, {"127.0.0.1", "127.0.0.1"}, {"10.9.9.9", "10.9.9.9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ipServidor);
        TInstalacion inst;
        TBDSistema sistema;
        // The route entry maps only the expected server's address to the real folder. A module
        // that chose another server would build an address without an entry and would not reach
        // the database.
        inst.Ini(std::string("[PrestaShop]\nIpServidor=") + c.ipServidor + "\nPuertoServidor=3055\n[Mapa de rutas]\n" +
                 c.servidor + "/3055:C:\\QuiltoERP\\Datos=" + sistema.carpeta + "\n");
        inst.IniERP("QUIL", instalacion::kIniERP);
        TPrestaShopServerData dm(TTipoPrograma::Escritorio);
        EXPECT_TRUE(dm.BDSISTEMA.Connected());
        EXPECT_EQ(dm.BDSISTEMA.DatabaseName(), sistema.carpeta + "/QUILTOERP.SISTEMA.FDB");
    }
}

TEST(ServerData, LeerNDecimalesRules) {
    TInstalacion inst;
    TestDatabase erp;
    TBDSistema sistema;
    inst.Ini(IniConBases(erp.Path(), sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    EXPECT_EQ(dm.FNDecimales, 2);  // no row
    // The field does not follow the table: the new row counts only after LeerNDecimales is called
    // again.
    Config(erp.Db(), "General", "NDecimales", "4");
    dm.LeerNDecimales();
    EXPECT_EQ(dm.FNDecimales, 4);
    erp.Exec("UPDATE CONFIG SET OPTIONVALUE = 'dos' WHERE OPTIONNAME = 'NDecimales'");
    // A missing row gives 2, but a row with text that is not a number throws. A caller has to be
    // ready for the exception, even during creation.
    EXPECT_THROW(dm.LeerNDecimales(), rtl::ConvertError);
}

TEST(ServerData, WithoutTheErpExecutable) {
    // With an empty product name the ERP code, the ERP name and the version stay blank, and
    // creation still has to finish.
    TInstalacion inst("");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    EXPECT_EQ(dm.FCodigoERP, "");
    EXPECT_EQ(dm.FNombreERP, "");
    EXPECT_EQ(dm.FVersionERP->TextoPuntos(), "0.0.0.0");
    EXPECT_EQ(dm.FRutaDatos, instalacion::Raiz() + "/var/lib/Varnelia");
    // The paths are built from those blank parts: the data folder ends at the "Varnelia" level and
    // the ini file is just the extension.
    EXPECT_EQ(dm.FRutaIniERP, dm.FRutaDatos + "/.ini");
    EXPECT_TRUE(fs::exists(dm.FRutaLog));
}

TEST(ServerData, ShortProductNameGivesAShorterCode) {
    struct Case {
        const char* producto;
        const char* codigo;
    } cases[] = {{"Qu", "QU"}, {"ñandú", "ÑAND"}, {"zwtp erp", "ZWTP"}};
    // The code is the start of the product name in capitals, four characters at most. "zwtp erp"
    // gives "ZWTP" and "Qu" only "QU". In "ñandú" the count goes by characters and not by UTF-8
    // bytes, since "ÑAND" takes five bytes.
    for (const auto& c : cases) {
        TInstalacion inst(c.producto);
        TPrestaShopServerData dm(TTipoPrograma::Escritorio);
        EXPECT_EQ(dm.FCodigoERP, c.codigo);
    }
}

TEST(ServerData, TlsMethods) {
    using M = TMetodoSSL;
    // The two settings number the methods differently: TLS 1.2 is 6 in "ProtocoloSSL" and 5 in
    // "Version SSL", and "no change" is 0 in the first and 6 in the second. Values outside the
    // list, such as 7 and -1, also mean no change. Warnings are counted per setting, so a pair
    // with two old protocols gives 2.
    struct Case {
        const char* protocolo;  // "ProtocoloSSL", or null for absent
        const char* version;    // "Version SSL"
        M http, correo;
        int avisos;
    } cases[] = {
        // Nothing set by hand: no warning at every start, though the mail's
        // default is the old value 0.
        {nullptr, nullptr, M::SinCambio, M::SSLv2, 0},
        {nullptr, "0", M::SinCambio, M::SSLv2, 1},
        {"0", "6", M::SinCambio, M::SinCambio, 0},
        {"6", "5", M::TLSv1_2, M::TLSv1_2, 0},
        {"2", "1", M::SSLv23, M::SSLv23, 0},
        {"3", "3", M::SSLv3, M::TLSv1, 2},
        {"5", "4", M::TLSv1_1, M::TLSv1_1, 2},
        {"7", "-1", M::SinCambio, M::SinCambio, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocolo ? c.protocolo : "absent");
        TInstalacion inst;
        std::string ini = "[PrestaShop]\n";
        if (c.protocolo) ini += std::string("ProtocoloSSL=") + c.protocolo + "\n";
        // The section header has to come after the "ProtocoloSSL" line, or that key would fall
        // into the mail section.
        if (c.version) ini += std::string("[Email avisos]\nVersion SSL=") + c.version + "\n";
        inst.Ini(ini);
        TPrestaShopServerData dm(TTipoPrograma::Escritorio);
        EXPECT_EQ(dm.FMetodoSSL, c.http);
        EXPECT_EQ(dm.FMetodoSSLMail, c.correo);
        int avisos = 0;
        // Counts the warnings by their fixed start at position 19 and by the text about the
        // minimum version, so other records written at creation do not disturb the number.
        for (const auto& r : Registros(inst.Log()))
            if (r.find(", 1, Sistema, -, El protocolo ") == 19 && Contiene(r, "se usará TLS 1.2 como versión mínima"))
                ++avisos;
        EXPECT_EQ(avisos, c.avisos);
        EXPECT_FALSE(Contiene(inst.LogUsuario(), "El protocolo"));  // warnings go to the application log only
    }
}

TEST(ServerData, LogRecordsThroughTheModule) {
    TInstalacion inst;
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    // A fixed clock makes the whole record predictable, byte by byte. The sizes are taken after
    // creation, whose own records are left out of the comparison.
    dm.EscritorLog().SetReloj([] { return rtl::EncodeDateTime(2024, 3, 3, 9, 5, 7); });
    const size_t antes = inst.Log().size();
    const size_t antesUsuario = inst.LogUsuario().size();
    dm.EscribirLogUsuario(3, "  ExportarProductos ", "-", "Uno, dos,tres , cuatro");
    const std::string app = inst.Log();
    ASSERT_EQ(app.size(), antes + 500);
    // Fields are separated by a comma and a blank, so that pair inside the message is reduced to
    // the blank: "Uno, dos" becomes "Uno dos". A comma without a blank stays, as in "dos,tres".
    // "tres , cuatro" keeps its own blank too and ends with two. The origin loses its outer
    // blanks.
    const std::string esperado = "03/03/2024 09:05:07, 3, ExportarProductos, -, Uno dos,tres  cuatro";
    EXPECT_EQ(app.substr(antes), esperado + std::string(498 - esperado.size(), ' ') + "\r\n");
    EXPECT_EQ(inst.LogUsuario().substr(antesUsuario), app.substr(antes));
    dm.EscribirLog(0, false, "Sistema", "-", "solo en la aplicación");
    EXPECT_EQ(inst.LogUsuario().size(), antesUsuario + 500);
    // Both calls reach the application log, 2 x 500 bytes, while the user log grows only by the
    // first.
    EXPECT_EQ(inst.Log().size(), antes + 1000);
}

TEST(ServerData, OnlyTheServiceRollsItsLogOver) {
    for (TTipoPrograma tipo : kTipos) {
        SCOPED_TRACE(Nombre(tipo));
        TInstalacion inst;
        TPrestaShopServerData dm(tipo);
        dm.EscritorLog().SetReloj([] { return rtl::EncodeDateTime(2024, 3, 3, 12, 0, 0); });
        // A record already there (without settings the desktop's creation
        // writes none).
        dm.EscribirLog(2, false, "Sistema", "-", "cero");
        // The limit equals the present size. The size is checked before writing and must be above
        // the limit, so "uno" still goes to the old file and "dos" is the first record that finds
        // it too large.
        dm.EscritorLog().SetLimite(inst.Log().size());
        dm.EscribirLog(2, false, "Sistema", "-", "uno");  // now above the limit
        dm.EscribirLog(2, false, "Sistema", "-", "dos");  // rolls over in the service
        // The copy's name carries the day given by the fixed clock, 3 March 2024.
        const bool copia = fs::exists(inst.datos + "/Log/QSYN_03032024.log");
        EXPECT_EQ(copia, tipo == TTipoPrograma::Servicio);
        const auto r = Registros(inst.Log());
        if (tipo == TTipoPrograma::Servicio) {
            // The new file starts with a notice of the copy, followed by the record that caused
            // it; "cero" and "uno" went away with the old file.
            ASSERT_EQ(r.size(), 2u);
            EXPECT_TRUE(Contiene(r[0], "Sistema, Se ha realizado una copia del fichero de log, Se ha realizado"));
            EXPECT_TRUE(Contiene(r[1], ", -, dos"));
        } else {
            EXPECT_TRUE(Contiene(r.back(), ", -, dos"));
            // Without rotation at least "cero", "uno" and "dos" are still together.
            EXPECT_GT(r.size(), 2u);
        }
    }
}

TEST(ServerData, UserLogIsEmptiedWhileTheOtherProgramWrites) {
    TInstalacion inst;
    TBDSistema sistema;  // so that the creation itself writes nothing to the user log
    inst.Ini(IniConBases("", sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    // Two modules living in one process stand for the two programs that share the log folder.
    TPrestaShopServerData escritorio(TTipoPrograma::Escritorio);
    escritorio.EscribirLog(2, true, "Sistema", "-", "antes");
    {
        TPrestaShopServerData servicio(TTipoPrograma::Servicio);  // empties the user log
        EXPECT_EQ(inst.LogUsuario(), "");
        servicio.EscribirLog(2, true, "Sistema", "-", "del servicio");
        escritorio.EscribirLog(2, true, "Sistema", "-", "del escritorio");
        // Both records are there in the order of the calls: the desktop's module goes on writing
        // correctly after the other one has emptied the file under it.
        auto r = Registros(inst.LogUsuario());
        ASSERT_EQ(r.size(), 2u);
        EXPECT_NE(r[0].find("del servicio"), std::string::npos);
        EXPECT_NE(r[1].find("del escritorio"), std::string::npos);
        EXPECT_EQ(inst.LogUsuario().size(), 1000u);  // appended at the end, not at the old offset
    }
    // The desktop's module is still alive, yet the global pointer is null. The destructor of the
    // last one created clears it and does not restore the earlier one, so code must not rely on
    // the pointer with two modules.
    EXPECT_EQ(PrestaShopServerData, nullptr);
}

TEST(ServerData, ServiceReporterWritesTheLog) {
    TInstalacion inst;
    TBDSistema sistema;
    inst.Ini(IniConBases("", sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    TPrestaShopServerData dm(TTipoPrograma::Servicio);
    // The box's title is not written; the text and the detail are joined with ": " to form the
    // message.
    rtl::CurrentReporter().Error("Error", "Error al cargar Familia", "tabla desconocida");
    // A service has nobody to ask, so the reporter returns the default answer given in the call
    // and notes the question with that answer.
    EXPECT_EQ(rtl::CurrentReporter().Ask("Pregunta", "¿Continuar?", rtl::Answer::No), rtl::Answer::No);
    const auto r = Registros(inst.LogUsuario());
    // Only the error reaches the user log. The question stays in the application log, where the
    // last check finds it.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].find(", 0, Sistema, -, Error al cargar Familia: tabla desconocida"), 19u);
    EXPECT_TRUE(Contiene(inst.Log(), "¿Continuar? (respuesta: No)"));
}

TEST(ServerData, CredentialsAreStoredProtected) {
    TInstalacion inst;
    // Two older ways of storing a value: the mail password encoded and the shop's key in plain
    // text. Both must remain readable until a new value is written.
    inst.Ini("[Email avisos]\nPassword=" + rtl::UUEncode("antigua") + "\n[PrestaShop]\nWebservice API Key=CLAVEPLANA\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    using L = rtl::ValueProtector::Legacy;
    EXPECT_EQ(dm.LeerCredencial("Email avisos", "Password", L::UUEncoded), "antigua");
    EXPECT_EQ(dm.LeerCredencial("PrestaShop", "Webservice API Key"), "CLAVEPLANA");
    dm.EscribirCredencial("Email avisos", "Password", "nueva secreta");
    const std::string fichero = instalacion::Leer(dm.FRutaIni);
    EXPECT_EQ(fichero.find("nueva secreta"), std::string::npos);
    // The prefix marks a value as protected. It lets the later readings with the same Legacy
    // argument return the new password instead of decoding it the old way.
    EXPECT_NE(fichero.find(rtl::ValueProtector::kPrefix), std::string::npos);
    EXPECT_EQ(dm.FRutaClave, inst.datos + "/ShopBridge.key");
    EXPECT_TRUE(fs::exists(dm.FRutaClave));
    EXPECT_EQ(dm.LeerCredencial("Email avisos", "Password", L::UUEncoded), "nueva secreta");
    // The other program reads it with the same key file.
    dm.AbrirIni();
    EXPECT_EQ(dm.LeerCredencial("Email avisos", "Password", L::UUEncoded), "nueva secreta");

    // The key file disappears while the ini still holds a value protected with it, as when only
    // the ini is copied to another machine.
    fs::remove(dm.FRutaClave);
    TPrestaShopServerData otro(TTipoPrograma::Escritorio);
    // A value that cannot be recovered reads as empty and leaves a message with the setting's name
    // but not its content. Reading does not throw; only writing does.
    EXPECT_EQ(otro.LeerCredencial("Email avisos", "Password", L::UUEncoded), "");
    EXPECT_TRUE(Contiene(inst.Log(), "No se puede leer el valor protegido \"Password\""));
    EXPECT_FALSE(Contiene(inst.Log(), "nueva secreta"));
    // No new key is made while values protected under the lost one stand.
    EXPECT_THROW(otro.EscribirCredencial("PrestaShop", "Webservice API Key", "otra"), rtl::Exception);
    EXPECT_FALSE(fs::exists(dm.FRutaClave));
    EXPECT_TRUE(Contiene(inst.LogUsuario(), "Falta el fichero de clave"));
}

// Every record of either log, whichever path wrote it, loses the shop's
// credentials in the forms a shop may echo them, with the values stored now.
TEST(ServerData, NoLogRecordHoldsAShopCredential) {
    // One installation serves both kinds of program, so its application log keeps growing. Each
    // round therefore looks only at the part after the sizes it has noted.
    TInstalacion inst;
    for (const TTipoPrograma tipo : kTipos) {
        SCOPED_TRACE(Nombre(tipo));
        TPrestaShopServerData dm(tipo);
        // 35 characters: the Basic form of "key:" is the start of the others.
        for (const std::string clave : {"ck_0123456789abcdef0123456789abcdef", "ck_fedcba9876543210fedcba9876543210"}) {
            // The second key of the loop replaces the first while the module is alive, which
            // proves that the log filter follows the stored values and not those read at creation.
            // The secret has 3 + 32 + 8 = 43 characters.
            const std::string secreto = "cs_" + clave.substr(3, 32) + "00000000";
            dm.EscribirCredencial("PrestaShop", "Webservice API Key", clave);
            dm.EscribirCredencial("Woocommerce", "Client secret", secreto);
            const std::string parClaveSecreto = rtl::Base64Encode(clave + ":" + secreto);
            const std::string parDoble = rtl::Base64Encode(clave + ":" + clave);
            // The pair has 35 + 1 + 43 = 79 bytes, which Base64 turns into 108 characters ending
            // in "==". An echo may come without that ending, so the filter has to recognise the
            // shorter form as well.
            std::string sinRelleno = parClaveSecreto;
            while (sinRelleno.back() == '=') sinRelleno.pop_back();
            const size_t antes = inst.Log().size();
            const size_t antesUsuario = inst.LogUsuario().size();
            dm.EscribirLog(0, true, "Sistema", "-", "Respuesta: eco " + parClaveSecreto + " fin");
            // URL encoding changes characters such as "+" and "/" in the Base64 text, so this is a
            // third spelling of the same pair.
            dm.EscribirLog(0, true, "Sistema", "-", "Respuesta: eco " + net::UrlEncode(sinRelleno) + " fin");
            dm.EscribirLogUsuario(0, "Sistema", "-", "Respuesta: eco " + parDoble + " y " + secreto);
            // The business code's boxes and questions, through the
            // service's reporter: errors and warnings reach both logs.
            dm.ReporterLog().Error("Error", "Respuesta: eco " + parClaveSecreto, "fin");
            dm.ReporterLog().Warning("Aviso", "Respuesta: eco " + secreto + " fin");
            dm.ReporterLog().Info("Información", "Respuesta: eco " + parDoble + " fin");
            dm.ReporterLog().Ask("Pregunta", "Respuesta: eco " + clave + " fin", rtl::Answer::No);
            const std::string log = inst.Log().substr(antes), logUsuario = inst.LogUsuario().substr(antesUsuario);
            // Seven records of 500 bytes: three direct ones and four through the reporter.
            ASSERT_EQ(log.size(), 3500u);
            // Five records: the three direct ones, the error and the warning. The information box
            // and the question stay out of the user log.
            ASSERT_EQ(logUsuario.size(), 2500u);
            EXPECT_TRUE(Contiene(log, "Respuesta: eco *** fin (respuesta: No)")) << log;
            for (const std::string& escrito : {log, logUsuario}) {
                EXPECT_TRUE(Contiene(escrito, "Respuesta: eco *** fin")) << escrito;
                EXPECT_TRUE(Contiene(escrito, "Respuesta: eco *** y ***")) << escrito;
                // The reporter joins text and detail with ": ", so the credential ends right
                // before a colon, and the filter must stop there.
                EXPECT_TRUE(Contiene(escrito, "Respuesta: eco ***: fin")) << escrito;
                // Looks for each value itself and for the first 40 characters of its Base64 form,
                // which stand for its first 30 bytes. Key and colon make 36 bytes, a multiple of
                // 3, so the secret's Base64 form appears unchanged inside that of the pair and
                // this search would find it there.
                for (const std::string& valor : {clave, secreto})
                    for (const std::string& forma : {valor, rtl::Base64Encode(valor).substr(0, 40)})
                        EXPECT_FALSE(Contiene(escrito, forma)) << escrito;
            }
        }
    }
}

TEST(ServerData, AbrirIniReadsTheSavedFile) {
    TInstalacion inst;
    inst.Ini("[PrestaShop]\nTipoVenta=1\n");
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    // Holding the object here keeps it valid after the module has moved on to another one.
    auto antes = dm.Ini();
    EXPECT_EQ(dm.LeerAjuste("PrestaShop", "TipoVenta", "0"), "1");
    // The same setting is reached through the business context, and section and name are found
    // whatever their capitals.
    EXPECT_EQ(ContextoNegocio::Actual().LeerAjuste("prestashop", "tipoventa", "0"), "1");
    inst.Ini("[PrestaShop]\nTipoVenta=2\n");
    // Replaces the module's ini object by a new one on the same path, so a reference taken earlier
    // is no longer the one the module uses.
    dm.AbrirIni();
    EXPECT_NE(dm.Ini(), antes);
    EXPECT_EQ(dm.Ini()->FileName(), inst.datos + "/ShopBridge.ini");
    EXPECT_EQ(dm.LeerAjuste("PrestaShop", "TipoVenta", "0"), "2");
    EXPECT_EQ(antes->ReadString("PrestaShop", "TipoVenta", "0"), "2");  // an object still held keeps working
}

TEST(ServerData, ServiceStateAndVersion) {
    TInstalacion inst;
    TPrestaShopServerData dm(TTipoPrograma::Escritorio);
    // Works on the folder of the made-up installation where the module looks for its service, so
    // what is done through m shows up in the module's answers.
    os::PidFileServiceManager m(instalacion::Raiz() + "/services");
    // The states follow the Windows numbering: 1 stopped, 4 running and 7 paused. 0 is added for a
    // service that is not installed.
    EXPECT_EQ(dm.ObtenerEstadoServicio(), 0);
    EXPECT_EQ(dm.ObtenerVersionServicio(), "");

    os::ServiceDefinition d;
    d.name = "shopbridge";
    d.displayName = "ShopBridge";
    d.executable = "/bin/sleep";
    // Ten minutes of sleep outlast the test, so the running state cannot end by itself between two
    // checks.
    d.arguments = {"600"};
    m.Install(d);
    EXPECT_EQ(dm.ObtenerEstadoServicio(), 1);
    EXPECT_EQ(dm.ObtenerVersionServicio(), "");  // a program without a version block
    m.Start("shopbridge");
    EXPECT_EQ(dm.ObtenerEstadoServicio(), 4);
    // The running service marks its pause: paused, as the main window shows it.
    m.ReportPaused("shopbridge", true);
    EXPECT_EQ(dm.ObtenerEstadoServicio(), 7);
    m.ReportPaused("shopbridge", false);
    EXPECT_EQ(dm.ObtenerEstadoServicio(), 4);
    m.Stop("shopbridge");
    EXPECT_EQ(dm.ObtenerEstadoServicio(), 1);

    // The version is the file version of the installed executable, with or
    // without quotes around its path.
    pefixture::Version v;
    v.fileVersion = std::array<uint16_t, 4>{3, 2, 1, 77};
    const std::string exe = inst.programa + "/ShopSyncSvc.exe";
    pefixture::WriteFile(exe, pefixture::Executable(pefixture::VersionBlock(v)));
    // Installing again over the same name replaces the definition, so no uninstall is needed
    // between the rounds.
    for (const std::string& ruta : {exe, "\"" + exe + "\""}) {
        d.executable = ruta;
        m.Install(d);
        EXPECT_EQ(dm.ObtenerVersionServicio(), "3.2.1.77");
    }
    // The running test program has a version that can be read too, and it is the file version that
    // is expected, not the product version used for the module's own number.
    d.executable = os::ExecutablePath();
    m.Install(d);
    EXPECT_EQ(dm.ObtenerVersionServicio(), os::VersionText(os::OwnVersionInfo().fileVersion));
    m.Uninstall("shopbridge");
    EXPECT_EQ(dm.ObtenerEstadoServicio(), 0);
}

TEST(ServerData, ServiceExtensionsRunInTheirPlace) {
    TInstalacion inst;
    TestDatabase erp;
    TBDSistema sistema;
    inst.Ini(IniConBases(erp.Path(), sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    std::vector<std::string> pasos;
    TAmpliacionesServerData a;
    // This step runs once the connection is open and before the result is settled, so an error in
    // it can still turn the opening into a failure.
    a.AlAbrirAlmacenDB = [&](TPrestaShopServerData& dm) {
        pasos.push_back(std::string("abierta:") + (dm.AlmacenDB.Connected() ? "si" : "no"));
    };
    // This step runs in both outcomes and is told which one it was. The decimals it records show
    // whether the settings had been read by then.
    a.TrasAbrirAlmacenDB = [&](TPrestaShopServerData& dm, bool abierta) {
        pasos.push_back(std::string("tras:") + (abierta ? "si" : "no") + ":" + std::to_string(dm.FNDecimales));
    };
    TPrestaShopServerData dm(TTipoPrograma::Servicio, a);
    // The order is fixed: first the step with the database open, then the final one, with the
    // decimals already at 2.
    EXPECT_EQ(pasos, (std::vector<std::string>{"abierta:si", "tras:si:2"}));
    // A database error of the extension counts as a failure to open.
    a.AlAbrirAlmacenDB = [](TPrestaShopServerData&) { throw db::Error("tabla bloqueada", 335544345); };
    pasos.clear();
    TPrestaShopServerData otro(TTipoPrograma::Servicio, a);
    // After the failure the final step still runs, told "no", and the decimals keep their initial
    // 0 because the settings were not read.
    EXPECT_EQ(pasos, (std::vector<std::string>{"tras:no:0"}));
    EXPECT_TRUE(Contiene(inst.LogUsuario(), "Error abriendo BD: no se puede abrir la base de datos del ERP. El motor "
                                            "de la base de datos dice: tabla bloqueada"));
}

TEST(ServerData, AnExceptionDuringCreationLeavesNothingInstalled) {
    TInstalacion inst;
    TestDatabase erp;
    TBDSistema sistema;
    // The text makes the reading of the decimals throw inside the constructor, after the databases
    // have been opened.
    Config(erp.Db(), "General", "NDecimales", "no es un número");
    inst.Ini(IniConBases(erp.Path(), sistema.carpeta));
    inst.IniERP("QUIL", instalacion::kIniERP);
    // The service is used because it is the kind that installs its own reporter. C++ does not run
    // the destructor of an object whose constructor throws, so the constructor has to undo every
    // global it has set by then.
    EXPECT_THROW(TPrestaShopServerData dm(TTipoPrograma::Servicio), rtl::ConvertError);
    EXPECT_EQ(PrestaShopServerData, nullptr);
    EXPECT_EQ(ContextoNegocio::Actual().ConfigAlmacen(), nullptr);
    rtl::CurrentReporter().Info("x", "el reporter del servicio ya no está");  // must not touch freed memory
}

}  // namespace
