// A schema update stopped halfway (the process killed inside a script or
// during the backup, a statement failing on the data) is run again after
// the cause is gone and must end with the schema of an update that ran
// through at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "schema/ActualizacionBD.h"
#include "tests/schema/EntornoActualizacion.h"
#include "tests/support/ProcesoHija.h"

using entornoprueba::Entorno;
using entornoprueba::Version;
using testsupport::TestDatabase;
namespace fs = std::filesystem;

namespace {

using Lineas = std::vector<std::string>;

// The user schema as the system tables describe it: tables and columns,
// constraints, indexes, triggers, procedures and the grants on the
// connector's tables. Names the server makes up (INTEG_12, RDB$PRIMARY7)
// depend on what was ever tried, so they are left out.
Lineas Esquema(db::Database& d, db::Transaction& tr) {
    const char* const consultas[] = {
        R"(SELECT 'C ' || TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ' @' || RF.RDB$FIELD_POSITION
  || ' ' || F.RDB$FIELD_TYPE || '/' || F.RDB$FIELD_LENGTH || '/' || COALESCE(F.RDB$FIELD_SCALE, 0) || '/'
  || COALESCE(F.RDB$CHARACTER_LENGTH, 0) || ' null:' || COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) || ' '
  || COALESCE(CAST(RF.RDB$DEFAULT_SOURCE AS VARCHAR(200)), CAST(F.RDB$DEFAULT_SOURCE AS VARCHAR(200)), '')
FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME
WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION)",
        R"(SELECT 'K ' || TRIM(RC.RDB$RELATION_NAME) || ' ' || TRIM(RC.RDB$CONSTRAINT_NAME) || ' '
  || TRIM(RC.RDB$CONSTRAINT_TYPE) || ' ' || COALESCE(TRIM(RC.RDB$INDEX_NAME), '') || ' '
  || COALESCE(TRIM(REF.RDB$CONST_NAME_UQ), '') || ' ' || COALESCE(TRIM(REF.RDB$UPDATE_RULE), '') || ' '
  || COALESCE(TRIM(REF.RDB$DELETE_RULE), '')
FROM RDB$RELATION_CONSTRAINTS RC LEFT JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME
WHERE RC.RDB$CONSTRAINT_TYPE <> 'NOT NULL' ORDER BY RC.RDB$RELATION_NAME, RC.RDB$CONSTRAINT_NAME)",
        R"(SELECT 'I ' || TRIM(I.RDB$RELATION_NAME) || ' ' || TRIM(I.RDB$INDEX_NAME) || ' unique:'
  || COALESCE(I.RDB$UNIQUE_FLAG, 0) || ' desc:' || COALESCE(I.RDB$INDEX_TYPE, 0) || ' inactive:'
  || COALESCE(I.RDB$INDEX_INACTIVE, 0) || ' ' || COALESCE(TRIM(I.RDB$FOREIGN_KEY), '') || ' '
  || TRIM(S.RDB$FIELD_NAME) || ' #' || S.RDB$FIELD_POSITION
FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME
WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY I.RDB$RELATION_NAME, I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION)",
        R"(SELECT 'T ' || TRIM(RDB$TRIGGER_NAME) || ' ' || COALESCE(TRIM(RDB$RELATION_NAME), '') || ' type:'
  || RDB$TRIGGER_TYPE || ' pos:' || RDB$TRIGGER_SEQUENCE || ' inactive:' || COALESCE(RDB$TRIGGER_INACTIVE, 0),
  RDB$TRIGGER_SOURCE
FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$TRIGGER_NAME)",
        R"(SELECT 'P ' || TRIM(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE
FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$PROCEDURE_NAME)",
        R"(SELECT 'G ' || TRIM(RDB$USER) || ' ' || TRIM(RDB$PRIVILEGE) || ' ' || COALESCE(RDB$GRANT_OPTION, 0) || ' '
  || TRIM(RDB$RELATION_NAME)
FROM RDB$USER_PRIVILEGES WHERE RDB$RELATION_NAME STARTING WITH 'PS_'
ORDER BY RDB$RELATION_NAME, RDB$USER, RDB$PRIVILEGE)",
    };
    const std::regex inventado(R"(\b(INTEG_|RDB\$PRIMARY|RDB\$FOREIGN|RDB\$)\d+\b)");
    Lineas out;
    for (const char* sql : consultas)
        for (const auto& fila : esquemaprueba::Filas(d, tr, sql)) out.push_back(std::regex_replace(fila, inventado, "$1*"));
    return out;
}

// An ERP database as the service finds it before its first update.
void PrepararBaseERP(TestDatabase& t, Entorno& ent) {
    t.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Camiseta');");
    TActualizacionBD(ent.Crear()).AsegurarTablaVersion();
}

// The schema that one update that runs through leaves, built once.
const Lineas& EsquemaDeUnaActualizacionCompleta() {
    static const Lineas esquema = [] {
        TestDatabase t;
        Entorno ent(t);
        PrepararBaseERP(t, ent);
        TActualizacionBD a(ent.Crear());
        a.LeerVersionBD();
        EXPECT_TRUE(a.ActualizarBaseDatos());
        return Esquema(t.Db(), t.Tr());
    }();
    return esquema;
}

// Runs `actualizacion` and expects the update to complete, with the schema
// of an update that ran through and without the table of the advance.
void EsperarEsquemaCompleto(TestDatabase& t, Entorno& ent) {
    TActualizacionBD a(ent.Crear());
    a.LeerVersionBD();
    ent.registros.clear();
    EXPECT_TRUE(a.ActualizarBaseDatos()) << ::testing::PrintToString(ent.Mensajes());
    EXPECT_EQ(Version(t), "2.4.2.0");
    EXPECT_FALSE(esquemaprueba::ExisteTabla(t.Db(), t.Tr(), TEjecutorScripts::TablaAvance))
        << ::testing::PrintToString(ent.Mensajes());
    EXPECT_EQ(Esquema(t.Db(), t.Tr()), EsquemaDeUnaActualizacionCompleta());
}

// The advance recorded for a script ("" when none).
std::string Avance(TestDatabase& t, const std::string& script) {
    if (!esquemaprueba::ExisteTabla(t.Db(), t.Tr(), TEjecutorScripts::TablaAvance)) return "";
    auto f = esquemaprueba::Filas(t.Db(), t.Tr(),
                                  std::string("SELECT SENTENCIAS FROM ") + TEjecutorScripts::TablaAvance +
                                      " WHERE SCRIPT = '" + script + "'");
    return f.empty() ? "" : f[0];
}

// ------------------------------------------------------------ child process

// The child's part: run only by Hija(), which starts this program again with
// the order in SHOPBRIDGE_PRUEBA_HIJA. The child kills itself at the chosen
// point; returning means that the point was never reached.
//   "actualizar <database> <script> <statement>": an update that is killed
//       after that statement of that script has run, before its commit;
//   "backup <database> <file>": a backup that is killed once the server is
//       writing table data.
TEST(ActualizacionInterrumpida, DISABLED_Hija) {
    const char* orden = std::getenv("SHOPBRIDGE_PRUEBA_HIJA");
    if (!orden) GTEST_SKIP() << "only run as the child of the interruption tests";
    std::istringstream in(orden);
    std::string que, ruta;
    in >> que >> ruta;
    if (que == "actualizar") {
        std::string script;
        int sentencia = 0;
        in >> script >> sentencia;
        db::Database d;
        d.SetDatabaseName(ruta);
        d.Open();
        db::Transaction tr(d, {"read_committed", "rec_version", "nowait"});
        TEntornoActualizacion e;
        e.AlmacenDB = &d;
        e.TranSIS = &tr;
        e.Ahora = [] { return rtl::EncodeDateTime(2024, 2, 15, 10, 30, 0); };
        e.ProgramaEnEjecucion = [](const std::string&) { return false; };
        e.Pausa = [](int) {};
        e.TrasSentencia = [&](const std::string& s, int n) {
            if (s == script && n == sentencia) raise(SIGKILL);
        };
        TActualizacionBD a(e);
        a.LeerVersionBD();
        a.ActualizarBaseDatos();
    } else if (que == "backup") {
        std::string fichero;
        in >> fichero;
        TFIBBackup(ruta, fichero, "SYSDBA", "", {}, [](const std::string& linea) {
            if (linea.find("writing data for table") != std::string::npos) raise(SIGKILL);
        });
    }
    ADD_FAILURE() << "the child was not killed: " << orden;
}

// Starts this program again as a child that carries out `orden`, waits for
// it and tells whether it was killed as ordered; otherwise its output says
// what it did.
::testing::AssertionResult HijaMuerta(const std::string& orden) {
    procesohija::THija hija("ActualizacionInterrumpida.DISABLED_Hija", orden);
    return hija.Muerta();
}

// ------------------------------------------------------------------- tests

TEST(ActualizacionInterrumpida, AnUpdateKilledInsideScriptsGoesOnWhereItStoppedAndEndsWithTheSameSchema) {
    TestDatabase t;
    Entorno ent(t);
    PrepararBaseERP(t, ent);

    struct Punto {
        const char* script;
        int sentencia;  // killed after it has run, before it is committed
        const char* version;  // PS_APP_VERSION afterwards
        const char* avance;   // the statements recorded as done
    };
    const Punto puntos[] = {
        // the first table stands, its foreign key not yet
        {"V_1_00_00_000", 2, "(none)", "1"},
        // twice inside one script: after its first changes, and with its
        // version row written but not committed
        {"V_1_04_01_000", 3, "1.4.0.0", "2"},
        {"V_1_04_01_000", 8, "1.4.0.0", "7"},
        // data copied into a new column and committed, the old column still there
        {"v_2_02_00_000", 4, "2.1.0.0", "3"},
        // the foreign keys dropped by the procedure, not committed
        {"V_2_04_01_000", 2, "2.3.0.0", "1"},
        // an index on an ERP table made, the next one not yet
        {"V_2_04_02_000", 2, "2.4.1.0", "1"},
    };
    for (const auto& p : puntos) {
        SCOPED_TRACE(std::string(p.script) + " #" + std::to_string(p.sentencia));
        t.Db().Close();
        ASSERT_TRUE(HijaMuerta("actualizar " + t.Path() + " " + p.script + " " + std::to_string(p.sentencia)));
        t.Db().Open();
        EXPECT_EQ(Version(t), p.version);
        EXPECT_EQ(Avance(t, p.script), p.avance);
        t.Tr().Commit();
    }
    EsperarEsquemaCompleto(t, ent);
    // the run that completed went on inside the script that was cut short
    EXPECT_TRUE(ent.Registrado("El script V_2_04_02_000 ya había aplicado 1 sentencias en un intento anterior: se "
                               "sigue por la siguiente."))
        << ::testing::PrintToString(ent.Mensajes());
    EXPECT_EQ(ent.ScriptsEjecutados().front(), "V_2_04_02_000");
    EXPECT_EQ(esquemaprueba::Filas(t.Db(), t.Tr(), "SELECT ARTICULO_ FROM ARTICULO"), Lineas{"A1"});
}

TEST(ActualizacionInterrumpida, AFailureAfterAnyStatementOfAnyScriptIsRunAgainToTheSameSchema) {
    // One failure in every script, after a statement in its middle: each
    // run stops there, and the next goes on from the script's last commit.
    TestDatabase t;
    Entorno ent(t);
    PrepararBaseERP(t, ent);
    std::vector<std::pair<std::string, int>> puntos;
    for (const auto& s : TActualizacionBD::ObtenerScriptsBD(TFScriptsDB())) {
        const int n = static_cast<int>(db::SplitScript(s.Script).size());
        puntos.emplace_back(s.Nombre, (n + 1) / 2);
    }
    for (const auto& [script, sentencia] : puntos) {
        SCOPED_TRACE(script + " #" + std::to_string(sentencia));
        TEntornoActualizacion e = ent.Crear();
        bool provocado = false;
        e.TrasSentencia = [&, script = script, sentencia = sentencia](const std::string& s, int n) {
            if (s == script && n == sentencia && !provocado) {
                provocado = true;
                throw rtl::Exception("fallo provocado");
            }
        };
        TActualizacionBD a(e);
        a.LeerVersionBD();
        ent.registros.clear();
        EXPECT_FALSE(a.ActualizarBaseDatos());
        EXPECT_TRUE(provocado);
        EXPECT_FALSE(t.Tr().InTransaction());
        ASSERT_FALSE(ent.registros.empty());
        EXPECT_EQ(ent.registros.back().mensaje,
                  "Ha habido un problema actualizando la Base de Datos a la nueva versión " + script +
                      "\nfallo provocado");
    }
    EsperarEsquemaCompleto(t, ent);
}

TEST(ActualizacionInterrumpida, AForeignKeyBrokenByAnOrphanRowStopsTheScriptUntilTheRowIsGone) {
    TestDatabase t;
    Entorno ent(t);
    esquemaprueba::AplicarEsquema(t, "V_1_03_02_000");
    // While 1.3.2.0 left property links unbound, one lost its property.
    t.Exec("INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (7, 'HUERFANA');");

    TActualizacionBD a(ent.Crear());
    a.LeerVersionBD();
    ent.registros.clear();
    EXPECT_FALSE(a.ActualizarBaseDatos());
    EXPECT_EQ(ent.ScriptsEjecutados(), (Lineas{"V_1_04_00_000", "V_1_04_01_000"}));
    EXPECT_EQ(Version(t), "1.4.0.0");
    const std::string fallo = ent.registros.back().mensaje;
    EXPECT_EQ(fallo.rfind("Ha habido un problema actualizando la Base de Datos a la nueva versión V_1_04_01_000\n", 0),
              0u)
        << fallo;
    EXPECT_NE(fallo.find("FK_PS_PROPIEDAD"), std::string::npos) << fallo;
    // the script's first six statements (a trigger, the brand's new key)
    // are committed and recorded
    EXPECT_EQ(Avance(t, "V_1_04_01_000"), "6");

    // A start with the row still there fails the same way, not on the
    // trigger that the first run made.
    ent.registros.clear();
    EXPECT_FALSE(a.ActualizarBaseDatos());
    EXPECT_NE(ent.registros.back().mensaje.find("FK_PS_PROPIEDAD"), std::string::npos) << ent.registros.back().mensaje;

    t.Exec("DELETE FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'HUERFANA';");
    // The deleted row's version stays in the table's index until garbage is
    // collected, which the engine's background thread may do late on a busy
    // machine, and the new key's check still meets it. A read of the whole
    // table collects it at once.
    t.Count("PS_PROPIEDAD");
    t.Tr().Commit();
    EsperarEsquemaCompleto(t, ent);
}

TEST(ActualizacionInterrumpida, AScriptChangedSinceItsRecordRunsFromItsFirstStatement) {
    TestDatabase t;
    Entorno ent(t);
    esquemaprueba::AplicarEsquema(t, "V_2_02_02_000");
    std::vector<TScriptBD> componentes = TFScriptsDB().Componentes();
    for (auto& c : componentes)
        if (c.Nombre == "V_2_03_00_000")
            c.Script = "INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('X', '1');\nCOMMIT;\n"
                       "INSERT INTO TABLA_QUE_NO_EXISTE (X) VALUES (1);\n";
    TActualizacionBD a(ent.Crear());
    a.LeerVersionBD();
    EXPECT_FALSE(a.ActualizarBaseDatos(TFScriptsDB(componentes)));
    EXPECT_EQ(Avance(t, "V_2_03_00_000"), "2");

    ent.registros.clear();
    EXPECT_TRUE(a.ActualizarBaseDatos());
    EXPECT_EQ(Version(t), "2.4.2.0");
    EXPECT_TRUE(ent.Registrado("El avance guardado del script V_2_03_00_000 es de otra versión del script: se "
                               "ejecuta desde su primera sentencia."))
        << ::testing::PrintToString(ent.Mensajes());
    EXPECT_TRUE(esquemaprueba::Filas(t.Db(), t.Tr(), "SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                                     "'PS_FORMAPAGO' AND RDB$FIELD_NAME = 'ANTICIPO'")
                    .size() == 1);
}

// ------------------------------------------------------------------- backup

TEST(BackupInterrumpido, AKilledBackupLeavesNoFileThatLooksLikeABackup) {
    TestDatabase t;
    t.Db().Close();
    const std::string fbk = testsupport::NewTempPath(".FBK");
    ASSERT_TRUE(HijaMuerta("backup " + t.Path() + " " + fbk));
    EXPECT_FALSE(fs::exists(fbk));
    // what the server had written keeps the temporary name
    EXPECT_TRUE(fs::exists(TFIBBackup::NombreTemporal(fbk)));

    // a backup that ends takes its name and leaves no temporary file
    TFIBBackup(t.Path(), fbk, "SYSDBA", "", {});
    EXPECT_TRUE(fs::exists(fbk));
    EXPECT_FALSE(fs::exists(TFIBBackup::NombreTemporal(fbk)));
    const std::string restaurada = testsupport::NewTempPath(".fdb");
    EXPECT_NO_THROW(db::RestoreDatabase({}, fbk, restaurada));
}

}  // namespace
