/*
 * Runs schema updates against real test databases and compares the log, the stored version, the
 * tables and the backup files with what is expected. The usual path is to bring a database to a
 * starting version, read the required version with LeerVersionBD, clear the captured log and call
 * ActualizarBaseDatos. That call compares versions, makes a backup and runs the newer scripts in
 * order, stopping at the first failure. Later tests take the parts alone: version checks, script
 * names and numbers, connection strings, the process search and the backup.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>

#include "platform/db/Backup.h"
#include "schema/ActualizacionBD.h"
#include "tests/schema/EntornoActualizacion.h"

using entornoprueba::Entorno;
using entornoprueba::Registro;
using entornoprueba::Version;
using testsupport::TestDatabase;
namespace fs = std::filesystem;

namespace {

using Lineas = std::vector<std::string>;

Lineas Nombres(const std::vector<TScriptBD>& scripts) {
    Lineas n;
    for (const auto& s : scripts) n.push_back(s.Nombre);
    return n;
}

// The names of the real scripts after `desde` (all of them when empty).
Lineas ScriptsDespuesDe(const std::string& desde) {
    Lineas todos = Nombres(TActualizacionBD::ObtenerScriptsBD(TFScriptsDB()));
    // A name that is given has to match a script exactly, including the small v of v_2_02_00_000,
    // because the step past the match assumes that there is one. Naming the last script gives an
    // empty list.
    auto it = desde.empty() ? todos.begin() : std::find(todos.begin(), todos.end(), desde) + 1;
    return Lineas(it, todos.end());
}

// The backups of this database (other tests' databases share the folder).
Lineas FicherosBackup(const std::string& rutaBD) {
    Lineas out;
    // The dot belongs to the prefix: with a database x.fdb it becomes "x.", which does not match
    // the backups of x1.fdb.
    const std::string raiz = fs::path(rutaBD).stem().string() + ".";
    for (const auto& e : fs::directory_iterator(fs::path(rutaBD).parent_path()))
        if (e.path().extension() == ".FBK" && e.path().filename().string().rfind(raiz, 0) == 0)
            out.push_back(e.path().string());
    // Directory iteration has no fixed order, so the names are sorted to make them comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// ------------------------------------------------------------- whole update

TEST(ActualizarBaseDatos, EmptyErpDatabaseGetsTheWholeSchemaAfterABackup) {
    TestDatabase t;
    Entorno ent(t);
    t.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Camiseta');");
    const std::string tablas = "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                               "ORDER BY 1";
    const std::string articulos = "SELECT ARTICULO_, NOMBRE FROM ARTICULO";

    TActualizacionBD a(ent.Crear());
    a.AsegurarTablaVersion();
    // Taken once the version table exists, because the backup is made with that table in place and
    // the restored list must equal this one.
    const Lineas tablasAntes = esquemaprueba::Filas(t.Db(), t.Tr(), tablas);
    a.LeerVersionBD();
    EXPECT_EQ(a.FVersionBD.TextoPuntos(), "2.4.2.0");
    // Drops the lines logged while preparing, so that the comparison below starts with the
    // update's own first line.
    ent.registros.clear();

    EXPECT_TRUE(a.ActualizarBaseDatos());
    EXPECT_FALSE(t.Tr().InTransaction());
    EXPECT_EQ(Version(t), "2.4.2.0");

    Lineas esperado = {"Comprobando versión base datos del Tendalia", "Version pq no hay: 0.0.0.0",
                       "Realizando backup de la base de datos... No pare el servicio",
                       "Backup de la base de datos realizado correctamente."};
    for (const auto& s : ScriptsDespuesDe("")) {
        esperado.push_back("Ejecutando script " + s);
        // This script has an extra step that marks the images. The marker comes before its message
        // in the expected list because the callback is called first and the line is written
        // afterwards.
        if (s == "V_1_02_00_000") {
            esperado.push_back("<marcar imágenes>");
            esperado.push_back("Marcando todas las imágenes como sincronizadas...");
        }
    }
    EXPECT_EQ(ent.Mensajes(), esperado);
    EXPECT_EQ(ent.ScriptsEjecutados().size(), 22u);
    EXPECT_EQ(ent.ScriptsEjecutados().front(), "V_1_00_00_000");
    for (const auto& r : ent.registros) {
        // The image marker is the test's own entry and has neither a real level nor a recipient to
        // check.
        if (r.nivel < 0) continue;
        EXPECT_EQ(r.nivel, 2) << r.mensaje;
        // the two version lines go to the application log only
        bool soloAplicacion = r.mensaje.rfind("Comprobando", 0) == 0 || r.mensaje.rfind("Version pq", 0) == 0;
        EXPECT_EQ(r.alUsuario, !soloAplicacion) << r.mensaje;
    }

    // These totals belong to schema 2.4.2.0. A new script that adds or drops a connector table or
    // a trigger changes them, just as a new script changes the count of 22 above.
    EXPECT_EQ(esquemaprueba::Filas(t.Db(), t.Tr(),
                                   "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME STARTING WITH 'PS_'"),
              Lineas{"16"});
    EXPECT_EQ(esquemaprueba::Filas(t.Db(), t.Tr(),
                                   "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
              Lineas{"15"});

    // The backup lies beside the database, named after it and the moment,
    // and restores into a database that answers as the database did before
    // the scripts.
    const std::string fbk = fs::path(t.Path()).replace_extension("").string() + ".20240215.103000.FBK";
    // The fixed clock says 10:30:00 on 15 February 2024, which gives the 20240215.103000 in the
    // name. The list must hold this one file, so a second backup would fail here too.
    ASSERT_EQ(FicherosBackup(t.Path()), Lineas{fbk});
    std::string restaurada = testsupport::NewTempPath(".fdb");
    db::RestoreDatabase({}, fbk, restaurada);
    db::Database r;
    r.SetDatabaseName(restaurada);
    r.Open();
    {
        // The inner block ends this transaction before the restored database is closed.
        db::Transaction tr(r);
        EXPECT_EQ(esquemaprueba::Filas(r, tr, tablas), tablasAntes);
        EXPECT_EQ(esquemaprueba::Filas(r, tr, articulos), Lineas{"A1|Camiseta"});
        // The table is there but has no row: the backup was taken before the first script wrote
        // its version.
        EXPECT_TRUE(esquemaprueba::Filas(r, tr, "SELECT * FROM PS_APP_VERSION").empty());
    }
    r.Close();

    // A second run finds the schema up to date and does nothing.
    ent.registros.clear();
    // With the clock half an hour later, an unwanted second backup would get a name of its own and
    // show up in the folder, instead of being hidden behind the first one's name.
    ent.ahora = rtl::EncodeDateTime(2024, 2, 15, 11, 0, 0);
    TActualizacionBD b(ent.Crear());
    b.LeerVersionBD();
    // LeerVersionBD logs a line as well, which is not part of what the second update is expected
    // to write.
    ent.registros.clear();
    EXPECT_TRUE(b.ActualizarBaseDatos());
    EXPECT_EQ(ent.Mensajes(), (Lineas{"Comprobando versión base datos del Tendalia", "2.4.2.0"}));
    EXPECT_EQ(FicherosBackup(t.Path()), Lineas{fbk});
}

TEST(ActualizarBaseDatos, FromAnIntermediateVersionOnlyTheNewerScriptsRun) {
    struct Caso {
        const char* almacenada;  // the last script already run
        const char* requerida;
        bool marcaImagenes;
    };
    const Caso casos[] = {
        {"v_2_02_00_000", "2.4.2.0", false},
        {"V_1_02_01_001", "2.4.2.0", false},
        {"V_1_01_01_001", "2.4.2.0", true},
        // every script newer than the stored version runs, also those newer
        // than the required one
        {"v_2_02_00_000", "2.3.0.0", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.almacenada) + " -> " + c.requerida);
        TestDatabase t;
        Entorno ent(t);
        esquemaprueba::AplicarEsquema(t, c.almacenada);
        TActualizacionBD a(ent.Crear());
        // The required version decides whether an update is needed at all; the stored one decides
        // which scripts run.
        a.LeerVersionBD(c.requerida);
        ent.registros.clear();
        EXPECT_TRUE(a.ActualizarBaseDatos());
        EXPECT_EQ(ent.ScriptsEjecutados(), ScriptsDespuesDe(c.almacenada));
        EXPECT_EQ(Version(t), "2.4.2.0");
        auto m = ent.Mensajes();
        EXPECT_EQ(std::count(m.begin(), m.end(), "Backup de la base de datos realizado correctamente."), 1);
        EXPECT_EQ(std::count(m.begin(), m.end(), "Marcando todas las imágenes como sincronizadas..."),
                  c.marcaImagenes ? 1 : 0);
    }
}

TEST(ActualizarBaseDatos, NothingHappensWhenTheStoredVersionIsNotOlder) {
    for (const char* requerida : {"2.4.2.0", "2.0.0.0"}) {
        SCOPED_TRACE(requerida);
        TestDatabase t;
        Entorno ent(t);
        esquemaprueba::AplicarEsquema(t);
        TActualizacionBD a(ent.Crear());
        a.LeerVersionBD(requerida);
        ent.registros.clear();
        EXPECT_TRUE(a.ActualizarBaseDatos());
        EXPECT_EQ(ent.Mensajes(), (Lineas{"Comprobando versión base datos del Tendalia", "2.4.2.0"}));
        EXPECT_TRUE(FicherosBackup(t.Path()).empty());
    }
}

TEST(ActualizarBaseDatos, AFailingScriptStopsTheUpdateAtThePreviousVersion) {
    TestDatabase t;
    Entorno ent(t);
    esquemaprueba::AplicarEsquema(t, "V_1_02_01_002");
    ent.escritorio = true;  // and the desktop program is not told to restart

    // Works on a copy of the real scripts and replaces the text of one of them, so that the
    // scripts before and after it keep their names and their order.
    std::vector<TScriptBD> componentes = TFScriptsDB().Componentes();
    for (auto& c : componentes)
        if (c.Nombre == "V_1_03_00_000")
            c.Script = R"SQL(
INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '001');
INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '002');
COMMIT;
INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '003');
INSERT INTO TABLA_QUE_NO_EXISTE (X) VALUES (1);
UPDATE PS_APP_VERSION SET V_MAYOR = 1, V_MENOR = 3, V_RELEASE = 0, V_COMPILACION = 0;
COMMIT;
)SQL";
    TActualizacionBD a(ent.Crear());
    a.LeerVersionBD();
    ent.registros.clear();
    // The replaced script commits 001 and 002, inserts 003 and then fails on a missing table. Its
    // version update comes after the failing statement and is never reached.
    EXPECT_FALSE(a.ActualizarBaseDatos(TFScriptsDB(componentes)));
    EXPECT_FALSE(t.Tr().InTransaction());

    EXPECT_EQ(Version(t), "1.2.1.2");
    // A script is announced before it runs, so the failed one is listed, and the absence of later
    // names shows that the update stopped there.
    EXPECT_EQ(ent.ScriptsEjecutados(), Lineas{"V_1_03_00_000"});
    // what the script committed stays; what it had not committed is undone
    EXPECT_EQ(esquemaprueba::Filas(t.Db(), t.Tr(), "SELECT OPTION_VALUE FROM PS_CONFIG ORDER BY 1"),
              (Lineas{"001", "002"}));
    // This refers to an element of the vector, so it must not be read after the records are
    // cleared further down. Being the last entry, it also shows that no restart notice followed
    // the failure, although the desktop program counts as running.
    const Registro& ultimo = ent.registros.back();
    EXPECT_EQ(ultimo.nivel, 0);
    EXPECT_TRUE(ultimo.alUsuario);
    EXPECT_EQ(ultimo.mensaje.rfind("Ha habido un problema actualizando la Base de Datos a la nueva versión "
                                   "V_1_03_00_000\n",
                                   0),
              0u)
        << ultimo.mensaje;
    EXPECT_NE(ultimo.mensaje.find("TABLA_QUE_NO_EXISTE"), std::string::npos);
    EXPECT_NE(ultimo.mensaje.find("(línea 6): INSERT INTO TABLA_QUE_NO_EXISTE (X) VALUES (1)"), std::string::npos)
        << ultimo.mensaje;

    // The next update starts again with the failed script.
    ent.escritorio = false;
    ent.registros.clear();
    EXPECT_TRUE(a.ActualizarBaseDatos());
    EXPECT_EQ(ent.ScriptsEjecutados(), ScriptsDespuesDe("V_1_02_01_002"));
    EXPECT_EQ(Version(t), "2.4.2.0");
}

TEST(ActualizarBaseDatos, AFailedBackupStopsTheUpdateBeforeAnyScript) {
    TestDatabase t;
    Entorno ent(t);
    TActualizacionBD a(ent.Crear());
    // Without the version table the update would end with an exception before it got as far as the
    // backup.
    a.AsegurarTablaVersion();
    a.LeerVersionBD();
    // The connection stays open, but the server named for the backup does
    // not answer.
    const std::string nombre = t.Db().DatabaseName();
    t.Db().SetDatabaseName("127.0.0.1/1:" + nombre);
    ent.registros.clear();
    EXPECT_FALSE(a.ActualizarBaseDatos());
    t.Db().SetDatabaseName(nombre);

    EXPECT_TRUE(ent.ScriptsEjecutados().empty());
    EXPECT_EQ(Version(t), "(none)");
    // The version row alone would not show a script that had run in part, so a connector table is
    // looked for as well.
    EXPECT_FALSE(esquemaprueba::ExisteTabla(t.Db(), t.Tr(), "PS_ARTICULO"));
    auto m = ent.Mensajes();
    EXPECT_EQ(std::count(m.begin(), m.end(), "Backup de la base de datos realizado correctamente."), 0);
    // Looked up by its exact text, because its place among the other lines is not what this test
    // fixes.
    auto error = std::find_if(ent.registros.begin(), ent.registros.end(), [](const Registro& r) {
        return r.mensaje == "Error al realizar el backup de la base de datos.";
    });
    ASSERT_NE(error, ent.registros.end());
    EXPECT_EQ(error->nivel, 0);
    EXPECT_TRUE(error->alUsuario);
}

TEST(ActualizarBaseDatos, ARunningDesktopProgramIsWaitedForAndToldToRestart) {
    TestDatabase t;
    Entorno ent(t);
    esquemaprueba::AplicarEsquema(t, "V_2_03_00_000");
    ent.escritorio = true;
    TActualizacionBD a(ent.Crear());
    a.LeerVersionBD();
    EXPECT_TRUE(a.ActualizarBaseDatos());
    EXPECT_EQ(ent.preguntado, "ShopSyncGui");
    // A hundred pauses of 50 ms make 5 seconds in all. The callback records them without sleeping,
    // so the test does not take that long.
    EXPECT_EQ(ent.pausas, std::vector<int>(100, 50));
    // The notice has to be the very last line, after the scripts, and is addressed to the user at
    // the level of ordinary messages.
    const Registro& ultimo = ent.registros.back();
    EXPECT_EQ(ultimo.nivel, 2);
    EXPECT_TRUE(ultimo.alUsuario);
    EXPECT_EQ(ultimo.mensaje,
              "Se ha actualizado la base de datos a la versión 2.4.2.0. Reinicie el programa de escritorio ShopSyncGui.");

    // without the desktop program: no pause, no notice
    TestDatabase t2;
    Entorno ent2(t2);
    esquemaprueba::AplicarEsquema(t2, "V_2_03_00_000");
    TActualizacionBD b(ent2.Crear());
    b.LeerVersionBD();
    EXPECT_TRUE(b.ActualizarBaseDatos());
    EXPECT_TRUE(ent2.pausas.empty());
    // With no desktop program the log ends at the last script's announcement, which also shows
    // that a successful update adds no closing line.
    EXPECT_EQ(ent2.registros.back().mensaje, "Ejecutando script V_2_04_02_000");
}

TEST(ActualizarBaseDatos, AnUnreadableVersionTableReachesTheCaller) {
    TestDatabase t;
    Entorno ent(t);
    TActualizacionBD a(ent.Crear());
    a.LeerVersionBD();
    // A failed script or backup makes the call return false, but a version that cannot be read
    // leaves it as an exception, so callers have to be ready for both.
    EXPECT_THROW(a.ActualizarBaseDatos(), db::Error);  // no PS_APP_VERSION
}

// ----------------------------------------------------------- version checks

TEST(VersionBD, TheErpDatabaseMustBeRecentEnough) {
    struct Caso {
        const char* fila;  // the APP_VERSION row, or nullptr for none
        const char* minima;
        bool pasa;
        Lineas mensajes;
        int nivelUltimo;
    };
    const std::string noEs = "No es posible iniciar el servicio. La versión mínima de la BD de ERP debe de ser: ";
    const Caso casos[] = {
        {"9, 0, 3, 2", "9.0.3.2", true, {"VersionERPDB: 9.0.3.2"}, 2},
        {"10, 1, 0, 0", "9.0.3.2", true, {"VersionERPDB: 10.1.0.0"}, 2},
        {"9, 0, 3, 1", "9.0.3.2", false, {"VersionERPDB: 9.0.3.1", noEs + "9.0.3.2"}, 0},
        {nullptr, "9.0.3.2", false, {noEs + "9.0.3.2"}, 0},
        {"9, 0, 3, 2", "9.0.3", false,
         {"VersionERPDB: 9.0.3.2", "Error al comprobar la versión de DB del ERP: Versión no válida: '9.0.3'"}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.fila ? c.fila : "no row") + " / " + c.minima);
        TestDatabase t;
        Entorno ent(t);
        // Empties the table first, so that the case's row is the one that is read, or there is
        // none at all for nullptr.
        t.Exec("DELETE FROM APP_VERSION;");
        if (c.fila) t.Exec(std::string("INSERT INTO APP_VERSION VALUES (") + c.fila + ");");
        TActualizacionBD a(ent.Crear());
        EXPECT_EQ(a.ComprobarVersionBDERP(c.minima), c.pasa);
        EXPECT_EQ(ent.Mensajes(), c.mensajes);
        EXPECT_EQ(ent.registros.back().nivel, c.nivelUltimo);
        // A refusal at level 0 is addressed to the user, while a passed check stays in the
        // application log.
        EXPECT_EQ(ent.registros.back().alUsuario, c.nivelUltimo == 0);
    }
}

TEST(VersionBD, AnErpDatabaseThatCannotBeCheckedFails) {
    {
        TestDatabase t;
        Entorno ent(t);
        // A query that fails must come back as false with one logged line, unlike the update
        // itself, which lets such an error through.
        t.Exec("DROP TABLE APP_VERSION;");
        TActualizacionBD a(ent.Crear());
        EXPECT_FALSE(a.ComprobarVersionBDERP());
        ASSERT_EQ(ent.registros.size(), 1u);
        EXPECT_EQ(ent.registros[0].mensaje.rfind("Error al comprobar la versión de DB del ERP: ", 0), 0u);
        EXPECT_EQ(ent.registros[0].nivel, 0);
    }
    {
        db::Database d;
        d.SetDatabaseName(testsupport::NewTempPath(".fdb"));  // no such file
        db::Transaction tr(d);
        // Built by hand because Entorno needs a database that exists. The callbacks left unset are
        // not needed on this path, as the check ends at the connection.
        TEntornoActualizacion e;
        e.AlmacenDB = &d;
        e.TranSIS = &tr;
        Lineas log;
        e.EscribirLog = [&](uint8_t, bool, const std::string&, const std::string&, const std::string& m) {
            log.push_back(m);
        };
        TActualizacionBD a(e);
        EXPECT_FALSE(a.ComprobarVersionBDERP());
        ASSERT_EQ(log.size(), 1u);
        // Just the start of the message is compared, since the rest comes from the database
        // engine.
        EXPECT_EQ(log[0].rfind("Error al comprobar la versión de DB del ERP: ", 0), 0u);
    }
}

TEST(VersionBD, RequiredVersionIsReadFromItsText) {
    struct Caso {
        const char* texto;
        const char* version;
        int nivel;
    };
    const Caso casos[] = {
        {"2.4.1.0", "2.4.1.0", 2}, {"3.10.0.123", "3.10.0.123", 2}, {"2.4.1", "1.0.0.0", 0},
        {"2.x.1.0", "1.0.0.0", 0}, {"", "1.0.0.0", 0},           {"2.4.1.0.5", "1.0.0.0", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        TestDatabase t;
        Entorno ent(t);
        TActualizacionBD a(ent.Crear());
        a.LeerVersionBD(c.texto);
        EXPECT_EQ(a.FVersionBD.TextoPuntos(), c.version);
        // Reading a version logs one line whether it succeeds or not, so the level is what tells
        // the two apart.
        ASSERT_EQ(ent.registros.size(), 1u);
        EXPECT_EQ(ent.registros[0].nivel, c.nivel);
        if (c.nivel == 2) {
            EXPECT_EQ(ent.registros[0].mensaje, std::string("La versión de la bbdd : ") + c.texto);
        }
    }
}

TEST(VersionBD, VersionTableIsFoundWithoutRegardToCaseAndCreatedWhenMissing) {
    TestDatabase t;
    Entorno ent(t);
    TActualizacionBD a(ent.Crear());
    EXPECT_FALSE(a.ExisteTablaVersion());
    // The search logs its question first and adds a second line when the table is found, so a
    // single line means that it is missing.
    EXPECT_EQ(ent.Mensajes(), Lineas{"Comprobando PS_APP_VERSION."});
    a.AsegurarTablaVersion();
    ent.registros.clear();
    EXPECT_TRUE(a.ExisteTablaVersion());
    EXPECT_EQ(ent.Mensajes(), (Lineas{"Comprobando PS_APP_VERSION.", "PS_APP_VERSION existe."}));
    // The table is created without a row, which the update later reports as version 0.0.0.0.
    EXPECT_EQ(Version(t), "(none)");
    a.AsegurarTablaVersion();  // nothing to do the second time

    TestDatabase t2;
    Entorno ent2(t2);
    // Firebird stores an unquoted name in upper case and a quoted one as written, so the quotes
    // are what put a lower-case name into the system tables.
    t2.Exec("CREATE TABLE \"ps_app_version\" (V_MAYOR SMALLINT);");
    TActualizacionBD b(ent2.Crear());
    EXPECT_TRUE(b.ExisteTablaVersion());
}

// -------------------------------------------------------- scripts and names

TEST(ScriptsBD, SortedByNameWithoutRegardToCaseWithoutTheDataModulesOwn) {
    Lineas nombres = Nombres(TActualizacionBD::ObtenerScriptsBD(TFScriptsDB()));
    ASSERT_EQ(nombres.size(), 22u);
    EXPECT_EQ(nombres.front(), "V_1_00_00_000");
    EXPECT_EQ(nombres.back(), "V_2_04_02_000");
    auto v = std::find(nombres.begin(), nombres.end(), "v_2_02_00_000");
    ASSERT_NE(v, nombres.end());
    EXPECT_EQ(*(v - 1), "V_2_01_00_000");
    EXPECT_EQ(*(v + 1), "V_2_02_02_000");

    // Seven names go in and four come out. The data module's own three are dropped by exact
    // spelling, so scriptbdsistema stays although ScriptBDSistema goes. The order ignores case,
    // which puts the s before each v and v_1_10_00_000 between its two neighbours.
    TFScriptsDB otros({{"V_2_00_00_000", ""},
                       {"APP_VERSION_SCRIPT", ""},
                       {"v_1_10_00_000", ""},
                       {"BD_SCRIPT_ERROR", ""},
                       {"ScriptBDSistema", ""},
                       {"scriptbdsistema", ""},
                       {"V_1_02_00_000", ""}});
    EXPECT_EQ(Nombres(TActualizacionBD::ObtenerScriptsBD(otros)),
              (Lineas{"scriptbdsistema", "V_1_02_00_000", "v_1_10_00_000", "V_2_00_00_000"}));
    // The empty vector is written with its type so that it means no scripts; TFScriptsDB() without
    // arguments holds the real ones.
    EXPECT_TRUE(TActualizacionBD::ObtenerScriptsBD(TFScriptsDB(std::vector<TScriptBD>{})).empty());
}

TEST(ScriptsBD, EachScriptRecordsTheVersionOfItsName) {
    // The number of a name and the comparable value of the version that the
    // script writes into PS_APP_VERSION are one and the same.
    const std::regex registro(
        R"((?:VALUES \((\d+), (\d+), (\d+), (\d+)\)|SET V_MAYOR = (\d+), V_MENOR = (\d+), V_RELEASE = (\d+), V_COMPILACION = (\d+));\s*COMMIT;\s*$)");
    // Starts at -1, the number given to a name that cannot be read, so even the first script has
    // to have a real number to be greater.
    int64_t anterior = -1;
    for (const auto& s : TActualizacionBD::ObtenerScriptsBD(TFScriptsDB())) {
        SCOPED_TRACE(s.Nombre);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(s.Script, m, registro));
        // The pattern has two forms with four groups each: an INSERT fills groups 1 to 4 and an
        // UPDATE fills 5 to 8. Whichever form matched tells where the major number is. The pattern
        // is tied to the end of the script, so the version has to be its last write before the
        // final COMMIT.
        int base = m[1].matched ? 1 : 5;
        TVersion v(std::stoi(m[base]), std::stoi(m[base + 1]), std::stoi(m[base + 2]), std::stoi(m[base + 3]));
        EXPECT_EQ(TActualizacionBD::NumeroScript(s.Nombre), v.ValorComparable(3));
        // Strictly greater means that no two scripts share a number and that sorting by name gives
        // the same order as sorting by version.
        EXPECT_GT(TActualizacionBD::NumeroScript(s.Nombre), anterior);
        anterior = TActualizacionBD::NumeroScript(s.Nombre);
    }
    EXPECT_EQ(TActualizacionBD::NumeroScript("v_2_02_00_000"), TVersion(2, 2, 0, 0).ValorComparable(3));
    // The parts take fixed decimal places: 1 × 10000000 + 2 × 100000 + 1 × 1000 + 2 = 10201002.
    // The last part has three digits in the name, which is why ValorComparable is called with 3.
    EXPECT_EQ(TActualizacionBD::NumeroScript("V_1_02_01_002"), 10201002);
    EXPECT_EQ(TActualizacionBD::NumeroScript("V_X"), -1);
    // After the loop this is the number of the last script, 20402000 for V_2_04_02_000. Adding a
    // script without raising the schema version makes the two differ.
    EXPECT_EQ(TActualizacionBD::VersionDeTexto(FScriptsDB::VersionEsquema).ValorComparable(3), anterior);
}

TEST(ScriptsBD, BackupFileNameBesideTheDatabase) {
    struct Caso {
        const char* conexion;
        rtl::TDateTime momento;
        const char* fichero;
    };
    const rtl::TDateTime m1 = rtl::EncodeDateTime(2024, 2, 15, 10, 30, 0);
    // Day, minute and second have one digit here, to show that they are padded: 22:05:09 becomes
    // 220509 and the first of December 20231201.
    const rtl::TDateTime m2 = rtl::EncodeDateTime(2023, 12, 1, 22, 5, 9);
    // The server and port are dropped, but the colon of a drive letter stays with the path. The
    // ending is taken from the file name alone: the dot in /srv/v1.5 is left as it is, and a file
    // with no extension simply gets the new one added.
    const Caso casos[] = {
        {"D:\\Datos\\EMPRESA.FDB", m1, "D:\\Datos\\EMPRESA.20240215.103000.FBK"},
        {"10.0.0.5/3050:D:\\Datos\\EMPRESA.FDB", m1, "D:\\Datos\\EMPRESA.20240215.103000.FBK"},
        {"servidor:D:\\Datos\\EMPRESA.FDB", m2, "D:\\Datos\\EMPRESA.20231201.220509.FBK"},
        {"127.0.0.1/3051:/srv/firebird/empresa.fdb", m2, "/srv/firebird/empresa.20231201.220509.FBK"},
        {"/srv/firebird/empresa.fdb", m1, "/srv/firebird/empresa.20240215.103000.FBK"},
        // only the file's own extension goes
        {"127.0.0.1/3050:/srv/copias.fdb/empresa.fdb", m1, "/srv/copias.fdb/empresa.20240215.103000.FBK"},
        {"127.0.0.1/3050:/srv/v1.5/EMPRESA", m1, "/srv/v1.5/EMPRESA.20240215.103000.FBK"},
    };
    for (const auto& c : casos) EXPECT_EQ(TActualizacionBD::NombreFicheroBackup(c.conexion, c.momento), c.fichero);
}

TEST(ScriptsBD, ConnectionStringNamesServerPortAndPath) {
    struct Caso {
        const char* conexion;
        const char* servidor;
        const char* puerto;
        const char* ruta;
    };
    // A single letter before the colon is a drive, so C:\Datos has no server, while "server:" in
    // front of D:\Datos is one. A text that starts with a slash is a path from its first
    // character, even with a colon further on, as in /srv/a:b.fdb. Parts that are absent come back
    // empty.
    const Caso casos[] = {
        {"10.0.0.5/3050:D:\\Datos\\EMPRESA.FDB", "10.0.0.5", "3050", "D:\\Datos\\EMPRESA.FDB"},
        {"127.0.0.1/3050:D:\\Datos\\EMPRESA.FDB", "127.0.0.1", "3050", "D:\\Datos\\EMPRESA.FDB"},
        {"server:D:\\Datos\\EMPRESA.FDB", "server", "", "D:\\Datos\\EMPRESA.FDB"},
        {"C:\\Datos\\EMPRESA.FDB", "", "", "C:\\Datos\\EMPRESA.FDB"},
        {"127.0.0.1/3050:/srv/empresa.fdb", "127.0.0.1", "3050", "/srv/empresa.fdb"},
        {"servidor:/srv/empresa.fdb", "servidor", "", "/srv/empresa.fdb"},
        {"/srv/empresa.fdb", "", "", "/srv/empresa.fdb"},
        {"/srv/a:b.fdb", "", "", "/srv/a:b.fdb"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.conexion);
        std::string s, p, r;
        TFIBBackup::SepararConexion(c.conexion, s, p, r);
        EXPECT_EQ(s, c.servidor);
        EXPECT_EQ(p, c.puerto);
        EXPECT_EQ(r, c.ruta);
    }
}

TEST(ScriptsBD, RunningProgramIsFoundByItsExactFileName) {
    char destino[4096];
    // The running test looks for itself, the one program sure to be there. readlink adds no
    // terminating zero and returns -1 on failure, so the length is checked first and then used to
    // build the string.
    ssize_t n = readlink("/proc/self/exe", destino, sizeof destino - 1);
    ASSERT_GT(n, 0);
    std::string propio = fs::path(std::string(destino, static_cast<size_t>(n))).filename().string();
    EXPECT_TRUE(TActualizacionBD::ProgramaEnEjecucion(propio));
    std::string otraCaja = propio;
    // The case check works because the test program's own name has lower-case letters; with none,
    // both spellings would be the same.
    for (auto& ch : otraCaja) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_FALSE(TActualizacionBD::ProgramaEnEjecucion(otraCaja));
    EXPECT_FALSE(TActualizacionBD::ProgramaEnEjecucion(propio + ".exe"));
    EXPECT_FALSE(TActualizacionBD::ProgramaEnEjecucion("ningun_programa_con_este_nombre"));
}

// ------------------------------------------------------------------- backup

TEST(FIBBackup, TheSuccessLineFollowsTheFinishedBackup) {
    TestDatabase t;
    Lineas log;
    auto escribir = [&](uint8_t nivel, bool alUsuario, const std::string& usuario, const std::string& bbdd,
                        const std::string& m) {
        EXPECT_EQ(nivel, 2);
        EXPECT_TRUE(alUsuario);
        EXPECT_EQ(usuario, "Sistema");
        EXPECT_EQ(bbdd, "-");
        log.push_back(m);
    };
    const std::string fbk = testsupport::NewTempPath(".FBK");
    {
        // The backup is carried out by the constructor, which writes the success line before it
        // returns. The object is afterwards asked just for the parts of the connection, where a
        // plain path gives an empty server.
        TFIBBackup b(t.Path(), fbk, "SYSDBA", "", [&](uint8_t n, bool u, const std::string& us, const std::string& bd,
                                                       const std::string& m) {
            // the file is complete when the line is written
            EXPECT_TRUE(fs::exists(fbk));
            escribir(n, u, us, bd, m);
        });
        EXPECT_EQ(b.RutaBD(), t.Path());
        EXPECT_EQ(b.Servidor(), "");
    }
    EXPECT_EQ(log, Lineas{"Backup de la base de datos realizado correctamente."});
    // A full copy of the ERP: no other account of the machine reads it.
    EXPECT_EQ(fs::status(fbk).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    log.clear();
    // The folder in the middle of this path does not exist, so the backup file cannot be created
    // there.
    const std::string sinCarpeta = testsupport::NewTempPath("") + "/no-existe/copia.FBK";
    // The failure leaves the constructor as an exception and nothing is logged, so reporting it is
    // up to the caller.
    EXPECT_THROW(TFIBBackup(t.Path(), sinCarpeta, "SYSDBA", "", escribir), db::Error);
    EXPECT_TRUE(log.empty());
}

}  // namespace
