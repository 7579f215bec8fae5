/*
 * Checks what TObjetoGestion does for its descendants: finding the next free code, testing for,
 * loading and deleting a row, reporting database errors and moving through a result set. TPrueba
 * is the smallest descendant that works: its constructor sets the table and key, and the base
 * reaches its data through the key methods and LeerDeDataSet. The tests share one database,
 * created before the first and deleted after the last, and rely on SetUp to empty the tables they
 * fill. A capturing reporter is installed around each test, so reported errors can be examined
 * afterwards.
 */
#include <gtest/gtest.h>

#include "business/core/ObjetoGestion.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// A master-data class of the simplest shape: a code and a name.
class TPrueba : public TObjetoGestion {
public:
    // The base works from these protected fields: table and key name the rows to read, and the
    // caption ends up in error texts such as "Existe - Prueba". With numerico true the next code
    // comes back as an integer, otherwise as text.
    TPrueba(const std::string& tabla, const std::string& clave, bool numerico, uint16_t longitud) {
        FCaption = "Prueba";
        FTipo = "PRUEBA";
        FTabla = tabla;
        FCamposClave = clave;
        FCodigoNumerico = numerico;
        FLongitudCodigo = longitud;
    }
    void Limpiar() override {
        codigo = rtl::Variant();
        nombre.clear();
        SetNuevo(true);
        SetModificado(false);
        SetCargado(false);
    }
    void LeerDeDataSet(db::Query& ds) override {
        // FindField gives null for a column the result lacks, and the member then keeps its value
        // instead of failing.
        if (auto* f = ds.FindField(FCamposClave)) codigo = f->AsVariant();
        if (auto* f = ds.FindField("NOMBRE")) nombre = f->AsString();
        // A row just read is neither new nor modified. Cargar's flags after a successful load,
        // checked below, are the ones set here.
        SetNuevo(false);
        SetModificado(false);
        SetCargado(true);
    }
    // Through this pair the base reads and sets the key without knowing which member holds it.
    rtl::Variant GetClave() override { return codigo; }
    void SetClave(const rtl::Variant& c) override { codigo = c; }

    rtl::Variant codigo;
    std::string nombre;
};

// Keeps errors in memory instead of passing them to the standard reporter. The three vectors grow
// together, so one index refers to the same report in all of them.
class CapturingReporter : public rtl::StderrReporter {
public:
    void Error(const std::string& title, const std::string& text, const std::string& detail) override {
        titles.push_back(title);
        texts.push_back(text);
        details.push_back(detail);
    }
    std::vector<std::string> titles, texts, details;
};

class ObjetoGestionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = new TestDatabase(TestDatabase::Kind::Empty);
        db_->Exec(R"(
CREATE TABLE NUMS (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20));
CREATE TABLE TEXTOS (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20));
CREATE TABLE ARTICULO (ARTICULO_ VARCHAR(15) NOT NULL PRIMARY KEY);
CREATE TABLE PACK (CODIGO VARCHAR(15) NOT NULL PRIMARY KEY);
CREATE TABLE CUENTAS (ENTIDAD VARCHAR(4) NOT NULL, SUCURSAL VARCHAR(4) NOT NULL, PRIMARY KEY (ENTIDAD, SUCURSAL));
)");
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    void SetUp() override {
        // The reporter is a member of the fixture, so TearDown has to take it out again before the
        // fixture is destroyed; otherwise the program would keep a pointer to a dead object.
        old_ = rtl::SetReporter(&reporter_);
        // PACK and CUENTAS are not emptied here because no test stores rows in them. A test that
        // does must add them to this list.
        db_->Exec("DELETE FROM NUMS; DELETE FROM TEXTOS; DELETE FROM ARTICULO;");
    }
    void TearDown() override { rtl::SetReporter(old_ == &rtl::CurrentReporter() ? nullptr : old_); }

    void Fill(const std::string& table, const std::string& column, const std::vector<std::string>& values) {
        for (const auto& v : values) {
            db::Statement st(db_->Db(), db_->Tr());
            // Table and column names cannot be parameters, so they are joined into the text. The
            // value goes in as a string even for the integer column, and the database converts it.
            st.SQL().Add("INSERT INTO " + table + " (" + column + ") VALUES (:V)");
            st.ParamByName("V").SetString(v);
            st.ExecQuery();
        }
        db_->Tr().Commit();
    }
    // Uses a new query for each call, so no text or open result is carried over from an earlier
    // case.
    rtl::Variant Next(TPrueba& o) {
        db::Query q(db_->Db(), db_->Tr());
        return o.SiguienteCodigo(q);
    }

    static TestDatabase* db_;
    CapturingReporter reporter_;
    rtl::Reporter* old_ = nullptr;
};
TestDatabase* ObjetoGestionTest::db_ = nullptr;

// The next numeric code is the lowest free one from 1, not the highest plus one: 1, 2, 4 gives 3,
// and 2, 3 gives 1.
TEST_F(ObjetoGestionTest, SiguienteCodigoNumerico) {
    struct Case { std::vector<std::string> stored; int64_t expected; } cases[] = {
        {{}, 1}, {{"1", "2", "4"}, 3}, {{"1", "2", "3"}, 4}, {{"2", "3"}, 1},
        // codes below 1 are not in the run that starts at 1
        {{"-5", "0", "1", "2"}, 3},
    };
    for (const auto& c : cases) {
        db_->Exec("DELETE FROM NUMS;");
        Fill("NUMS", "CODIGO", c.stored);
        TPrueba o("NUMS", "CODIGO", true, 0);
        rtl::Variant r = Next(o);
        EXPECT_EQ(r.kind(), rtl::Variant::Kind::Integer);
        EXPECT_EQ(r.AsInt64(), c.expected) << ::testing::PrintToString(c.stored);
    }
}

// For text codes the object's current key chooses the pattern: leading zeros fix the width,
// letters form a prefix, and with no key plain numbers from 1 are tried.
TEST_F(ObjetoGestionTest, SiguienteCodigoTexto) {
    struct Case {
        const char* name;
        std::vector<std::string> stored;
        // Set as the object's key before the search. A plain or zero-padded number is also where
        // counting starts: from 7, with 8, 9 and 10 taken, the result is 11, although "10" sorts
        // before "8" as text.
        std::string current;
        // Longest code allowed; 0 means no limit. "ABC" with length 3 has no room for a digit, so
        // the prefix is dropped and the result is "1".
        uint16_t length;
        // With "0005" and width 4, 0006 and 0007 are taken, so 0008 is next. A prefix ignores the
        // current number: from F09, with F01 and F02 taken, the result is F03.
        std::string expected;
    } cases[] = {
        {"empty table", {}, "", 3, "1"},
        {"leading zero codes left out", {"1", "2", "3", "010"}, "", 3, "4"},
        {"gap in the numbers", {"1", "2", "5"}, "", 3, "3"},
        {"fixed width from current", {"0006", "0007", "0009"}, "0005", 4, "0008"},
        {"fixed width no rows", {}, "0005", 4, "0006"},
        {"current number, shorter codes first", {"8", "9", "10"}, "7", 5, "11"},
        {"prefix counts from 1", {"A0001", "A0002", "A0004", "B0003"}, "A0001", 5, "A0003"},
        {"prefix without digits", {}, "ABC", 5, "ABC1"},
        {"prefix too long for the length", {}, "ABC", 3, "1"},
        {"prefix with a higher current number", {"F01", "F02"}, "F09", 5, "F03"},
        // no maximum length: the stored codes still count
        {"no maximum length", {"1", "2"}, "", 0, "3"},
        {"no maximum length, gap", {"1", "3", "12"}, "", 0, "2"},
        {"no maximum length, current number", {"8", "9", "10"}, "7", 0, "11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db_->Exec("DELETE FROM TEXTOS;");
        Fill("TEXTOS", "CODIGO", c.stored);
        TPrueba o("TEXTOS", "CODIGO", false, c.length);
        o.SetClave(rtl::Variant(c.current));
        rtl::Variant r = Next(o);
        // The result stays text even when it consists of digits only, to match the key column.
        EXPECT_EQ(r.kind(), rtl::Variant::Kind::Text);
        EXPECT_EQ(r.AsString(), c.expected);
    }
}

TEST_F(ObjetoGestionTest, PackTakesArticleCodes) {
    // The PACK table itself is empty, so the 3 expected below can only come from the article codes
    // 1 and 2 being treated as taken.
    Fill("ARTICULO", "ARTICULO_", {"1", "2"});
    TPrueba o("PACK", "CODIGO", false, 5);
    EXPECT_EQ(Next(o).AsString(), "3");
}

// The key names two columns separated by a semicolon. There is no single code to count up, so the
// result is null rather than an error.
TEST_F(ObjetoGestionTest, CompoundKeyHasNoNextCode) {
    TPrueba o("CUENTAS", "ENTIDAD;SUCURSAL", false, 4);
    EXPECT_TRUE(Next(o).IsNull());
}

TEST_F(ObjetoGestionTest, ExisteCargarEliminarOfAStoredRow) {
    // The leading blanks are part of the key: trimming it anywhere on the way would make the
    // lookups below miss the row.
    db_->Exec("INSERT INTO TEXTOS VALUES ('  X1', 'Uno');");
    TPrueba o("TEXTOS", "CODIGO", false, 10);
    o.SetClave(rtl::Variant("  X1"));
    db::Query q(db_->Db(), db_->Tr());
    EXPECT_TRUE(o.Existe(q));
    EXPECT_EQ(o.Cargar(q), 1);
    EXPECT_EQ(o.nombre, "Uno");
    EXPECT_FALSE(o.GetNuevo());
    EXPECT_FALSE(o.GetModificado());
    EXPECT_TRUE(o.GetCargado());
    EXPECT_FALSE(q.Active());  // operations leave the query closed

    db::Statement s(db_->Db(), db_->Tr());
    EXPECT_EQ(o.Eliminar(s), 1);
    // After a delete the object is not even new; all three flags are off.
    EXPECT_FALSE(o.GetNuevo() || o.GetModificado() || o.GetCargado());
    EXPECT_EQ(db_->Count("TEXTOS"), 0);
    EXPECT_TRUE(reporter_.texts.empty());
}

TEST_F(ObjetoGestionTest, MissingKeyLeavesObjectAndFlags) {
    // Two opposite sets of flags: had a failed load forced them to fixed values, at least one of
    // the two rounds would notice.
    struct Flags { bool nuevo, modificado, cargado; } starts[] = {{true, false, false}, {false, true, true}};
    for (auto f : starts) {
        TPrueba o("TEXTOS", "CODIGO", false, 10);
        o.SetClave(rtl::Variant("NOPE"));
        o.nombre = "sin tocar";
        o.SetNuevo(f.nuevo);
        o.SetModificado(f.modificado);
        o.SetCargado(f.cargado);
        db::Query q(db_->Db(), db_->Tr());
        EXPECT_FALSE(o.Existe(q));
        EXPECT_EQ(o.Cargar(q), 0);
        EXPECT_EQ(o.nombre, "sin tocar");
        EXPECT_EQ(o.GetNuevo(), f.nuevo);
        EXPECT_EQ(o.GetModificado(), f.modificado);
        EXPECT_EQ(o.GetCargado(), f.cargado);
        db::Statement s(db_->Db(), db_->Tr());
        // Deleting a row that is not there returns 0 but still clears the flags, unlike a delete
        // that fails with a database error.
        EXPECT_EQ(o.Eliminar(s), 0);
        EXPECT_FALSE(o.GetNuevo() || o.GetModificado() || o.GetCargado());
    }
    // A missing row is an ordinary result and is not reported.
    EXPECT_TRUE(reporter_.texts.empty());
}

TEST_F(ObjetoGestionTest, DatabaseErrorIsReportedUnderError) {
    TPrueba o("NO_EXISTE", "CODIGO", false, 10);
    o.SetClave(rtl::Variant("A"));
    o.SetNuevo(false);
    o.SetCargado(true);
    db::Query q(db_->Db(), db_->Tr());
    db::Statement s(db_->Db(), db_->Tr());
    // The three operations catch the database error, report it and return false or 0, so a caller
    // cannot tell a failure from a missing row by the result alone.
    EXPECT_FALSE(o.Existe(q));
    EXPECT_EQ(o.Cargar(q), 0);
    EXPECT_EQ(o.Eliminar(s), 0);
    EXPECT_TRUE(o.GetCargado());  // a failed delete keeps the flags
    // ASSERT, because the lines below index the first three reports.
    ASSERT_EQ(reporter_.titles.size(), 3u);
    for (const auto& t : reporter_.titles) EXPECT_EQ(t, "Error");
    // For the two reads the text stops after the caption and the database's message is found only
    // in the detail. For a delete it is in the text as well.
    EXPECT_EQ(reporter_.texts[0], "Existe - Prueba\n\n");
    EXPECT_EQ(reporter_.texts[1], "Consulta - Prueba\n\n");
    EXPECT_EQ(reporter_.texts[2].rfind("Eliminar - Prueba\n\n", 0), 0u);
    EXPECT_NE(reporter_.texts[2].find("NO_EXISTE"), std::string::npos);
    // The database's own message always reaches the log.
    for (const auto& d : reporter_.details) EXPECT_NE(d.find("NO_EXISTE"), std::string::npos);
}

TEST_F(ObjetoGestionTest, NavigationTakesKeysOnly) {
    db_->Exec("INSERT INTO TEXTOS VALUES ('A', 'a'); INSERT INTO TEXTOS VALUES ('B', 'b');");
    db::Query browse(db_->Db(), db_->Tr());
    browse.SQL().Add("SELECT * FROM TEXTOS ORDER BY CODIGO");
    browse.Open();
    TPrueba o("TEXTOS", "CODIGO", false, 10);
    // The object moves the cursor of this query, so the query must be open and must stay alive
    // while the object navigates.
    o.SetDataSet(&browse);
    EXPECT_TRUE(o.Primero());
    EXPECT_EQ(o.codigo.AsString(), "A");
    EXPECT_TRUE(o.Siguiente());
    EXPECT_EQ(o.codigo.AsString(), "B");
    EXPECT_TRUE(o.Siguiente());  // on the last row: true, key kept
    EXPECT_EQ(o.codigo.AsString(), "B");
    EXPECT_TRUE(o.Anterior());
    EXPECT_EQ(o.codigo.AsString(), "A");
    EXPECT_TRUE(o.Ultimo());
    EXPECT_EQ(o.codigo.AsString(), "B");
    EXPECT_TRUE(o.nombre.empty());  // navigation does not load
    // Unlike Primero, this also loads the row it lands on, hence the name "a".
    EXPECT_TRUE(o.BuscarPrimero());
    EXPECT_EQ(o.nombre, "a");

    db::Query empty(db_->Db(), db_->Tr());
    empty.SQL().Add("SELECT * FROM TEXTOS WHERE 1 = 0");
    empty.Open();
    o.SetDataSet(&empty);
    // A recognisable key, to show that moving in an empty result returns false and leaves the key
    // as it was.
    o.SetClave(rtl::Variant("KEEP"));
    EXPECT_FALSE(o.Primero());
    EXPECT_FALSE(o.BuscarPrimero());
    EXPECT_EQ(o.codigo.AsString(), "KEEP");
}

}  // namespace
