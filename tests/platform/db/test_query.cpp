#include <gtest/gtest.h>

#include <cmath>

#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Empty);
        t_->Exec(R"(
CREATE TABLE TIPOS (
  ID INTEGER NOT NULL PRIMARY KEY,
  S SMALLINT, I INTEGER, B BIGINT,
  N NUMERIC(15,2), D DECIMAL(18,4),
  F FLOAT, DP DOUBLE PRECISION,
  C CHAR(3), V VARCHAR(40),
  FE DATE, HO TIME, TS TIMESTAMP,
  TX BLOB SUB_TYPE TEXT, BI BLOB SUB_TYPE BINARY,
  BO BOOLEAN);
CREATE TABLE NOMBRES (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40));
)");
    }
    db::Database& Db() { return t_->Db(); }
    db::Transaction& Tr() { return t_->Tr(); }
    std::unique_ptr<TestDatabase> t_;
};

TEST_F(DbTest, NamedParametersRepeatAndIgnoreCase) {
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO NOMBRES (CODIGO, NOMBRE) VALUES (:Codigo, :codigo || '-' || :NOMBRE)");
    st.ParamByName("CODIGO").SetString("A1");
    st.ParamByName("nombre").SetString("uno");
    st.ExecQuery();
    EXPECT_EQ(st.RowsAffected(), 1);
    EXPECT_EQ(st.ParamNames(), (std::vector<std::string>{"CODIGO", "NOMBRE"}));

    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT NOMBRE FROM NOMBRES WHERE CODIGO = :c");
    q.ParamByName("C").SetString("A1");
    q.Open();
    EXPECT_EQ(q.FieldByName("nombre").AsString(), "A1-uno");
    EXPECT_THROW(q.ParamByName("OTRO"), db::Error);
}

TEST_F(DbTest, ColonsInsideLiteralsAndCommentsAreNotParameters) {
    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT ':NO' AS T, CAST(:SI AS VARCHAR(5)) AS P FROM RDB$DATABASE -- :tampoco");
    q.SQL().Add("/* :nada */");
    EXPECT_EQ(q.ParamNames(), std::vector<std::string>{"SI"});
    q.ParamByName("SI").SetString("x");
    q.Open();
    EXPECT_EQ(q.FieldByName("T").AsString(), ":NO");
    EXPECT_EQ(q.FieldByName("P").AsString(), "x");
}

TEST_F(DbTest, NullInAndOut) {
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO TIPOS (ID, I, N, V, FE, TX, BO) VALUES (1, :I, :N, :V, :FE, :TX, :BO)");
    for (auto n : {"I", "N", "V", "FE", "TX", "BO"}) st.ParamByName(n).SetNull();
    st.ExecQuery();
    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT * FROM TIPOS WHERE ID = 1 AND I IS NULL AND :X IS NULL");
    q.ParamByName("X").SetNull();
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    for (auto n : {"S", "I", "B", "N", "F", "C", "V", "FE", "TS", "TX", "BO"}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(q.FieldByName(n).IsNull());
        EXPECT_EQ(q.FieldByName(n).AsString(), "");
        EXPECT_EQ(q.FieldByName(n).AsInteger(), 0);
        EXPECT_EQ(q.FieldByName(n).AsFloat(), 0.0);
        EXPECT_EQ(q.FieldByName(n).AsDateTime(), 0.0);
        EXPECT_TRUE(q.FieldByName(n).AsVariant().IsNull());
    }
}

TEST_F(DbTest, EveryTypeRoundTrips) {
    rtl::TDateTime when = rtl::EncodeDateTime(2026, 12, 17, 10, 30, 15, 250);
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO TIPOS (ID, S, I, B, N, D, F, DP, C, V, FE, HO, TS, TX, BI, BO)");
    st.SQL().Add("VALUES (:ID, :S, :I, :B, :N, :D, :F, :DP, :C, :V, :FE, :HO, :TS, :TX, :BI, :BO)");
    st.ParamByName("ID").SetInteger(7);
    st.ParamByName("S").SetInteger(-12);
    st.ParamByName("I").SetInteger(2147483647);
    st.ParamByName("B").SetInteger(9007199254740993LL);
    st.ParamByName("N").SetFloat(1234567890123.45);
    st.ParamByName("D").SetString("12.3456");
    st.ParamByName("F").SetFloat(1.5);
    st.ParamByName("DP").SetFloat(0.1);
    st.ParamByName("C").SetString("S");
    st.ParamByName("V").SetString("Añil €");
    st.ParamByName("FE").SetDate(when);
    st.ParamByName("HO").SetDateTime(rtl::EncodeTime(10, 30, 15, 0));
    st.ParamByName("TS").SetDateTime(when);
    std::string longText(100000, 'x');
    longText += "ñ€";
    st.ParamByName("TX").SetString(longText);
    st.ParamByName("BI").SetBlob(std::string("\x00\x01\xff", 3));
    st.ParamByName("BO").SetBoolean(true);
    st.ExecQuery();

    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT * FROM TIPOS");
    q.Open();
    EXPECT_EQ(q.FieldByName("S").AsInteger(), -12);
    EXPECT_EQ(q.FieldByName("I").AsInteger(), 2147483647);
    EXPECT_EQ(q.FieldByName("B").AsLargeInt(), 9007199254740993LL);
    EXPECT_EQ(q.FieldByName("N").AsString(), "1234567890123.45");
    EXPECT_EQ(q.FieldByName("N").DataType(), db::FieldType::Numeric);
    EXPECT_EQ(q.FieldByName("D").AsString(), "12.3456");
    EXPECT_DOUBLE_EQ(q.FieldByName("D").AsFloat(), 12.3456);
    EXPECT_EQ(q.FieldByName("F").AsFloat(), 1.5);
    EXPECT_EQ(q.FieldByName("DP").AsFloat(), 0.1);
    EXPECT_EQ(q.FieldByName("C").AsString(), "S  ");  // CHAR keeps its width
    EXPECT_EQ(q.FieldByName("V").AsString(), "Añil €");
    EXPECT_EQ(q.FieldByName("FE").AsDateTime(), rtl::EncodeDate(2026, 12, 17));
    EXPECT_EQ(rtl::FormatDateTime("hh:nn:ss", q.FieldByName("HO").AsDateTime()), "10:30:15");
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", q.FieldByName("TS").AsDateTime()),
              "17/12/2026 10:30:15.250");
    EXPECT_EQ(q.FieldByName("TX").AsString(), longText);
    EXPECT_EQ(q.FieldByName("BI").AsString(), std::string("\x00\x01\xff", 3));
    EXPECT_TRUE(q.FieldByName("BO").AsBoolean());
}

TEST_F(DbTest, ScaledNumericsAreExact) {
    // Decimal amounts must be stored as the decimal a person reads, not as the
    // nearest binary fraction cut short.
    struct Case { double in; const char* stored; } cases[] = {
        {1.005, "1.01"}, {-1.005, "-1.01"}, {0.1 + 0.2, "0.3"}, {2.675, "2.68"}, {19.99, "19.99"}, {-0.004, "0"},
    };
    int id = 1;
    for (const auto& c : cases) {
        db::Statement st(Db(), Tr());
        st.SQL().Add("INSERT INTO TIPOS (ID, N) VALUES (:ID, :N)");
        st.ParamByName("ID").SetInteger(id);
        st.ParamByName("N").SetFloat(c.in);
        st.ExecQuery();
        db::Query q(Db(), Tr());
        q.SQL().Add("SELECT N, N * 100 AS CENT FROM TIPOS WHERE ID = :ID");
        q.ParamByName("ID").SetInteger(id++);
        q.Open();
        EXPECT_EQ(q.FieldByName("N").AsString(), c.stored) << c.in;
    }
}

TEST_F(DbTest, BufferedNavigationForwardAndBack) {
    t_->Exec("INSERT INTO NOMBRES VALUES ('1', 'a'); INSERT INTO NOMBRES VALUES ('2', 'b');"
             "INSERT INTO NOMBRES VALUES ('3', 'c');");
    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT CODIGO FROM NOMBRES ORDER BY CODIGO");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_TRUE(q.Bof());
    std::string seen;
    while (!q.Eof()) {
        seen += q.FieldByName("CODIGO").AsString();
        q.Next();
    }
    EXPECT_EQ(seen, "123");
    q.Last();
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "3");
    q.Prior();
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "2");
    q.Prior();
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "1");
    EXPECT_TRUE(q.Locate("codigo", rtl::Variant("2")));
    EXPECT_EQ(q.RecNo(), 2);
    EXPECT_FALSE(q.Locate("CODIGO", rtl::Variant("9")));
    EXPECT_EQ(q.RecNo(), 2);

    // The rows stay readable after the transaction ends.
    Tr().Commit();
    q.First();
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "1");
}

TEST_F(DbTest, EmptyResult) {
    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT CODIGO FROM NOMBRES");
    q.Open();
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "");
}

TEST_F(DbTest, DuplicateColumnNamesGetSuffixes) {
    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT 1 AS IVA, 2 AS REC, 3 AS IVA, 4 AS REC, 5 AS IVA, 6 AS iva FROM RDB$DATABASE");
    q.Open();
    EXPECT_EQ(q.FieldByName("IVA").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("iva1").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("IVA2").AsInteger(), 5);
    EXPECT_EQ(q.FieldByName("IVA3").AsInteger(), 6);
    EXPECT_EQ(q.FieldByName("REC1").AsInteger(), 4);
    EXPECT_EQ(q.FindField("NOEXISTE"), nullptr);
    EXPECT_THROW(q.FieldByName("NOEXISTE"), db::Error);
}

TEST_F(DbTest, RowsAffectedAndReturning) {
    t_->Exec("INSERT INTO NOMBRES VALUES ('1', 'a'); INSERT INTO NOMBRES VALUES ('2', 'a');");
    db::Statement st(Db(), Tr());
    st.SQL().Add("UPDATE NOMBRES SET NOMBRE = 'b' WHERE NOMBRE = :N");
    st.ParamByName("N").SetString("a");
    st.ExecQuery();
    EXPECT_EQ(st.RowsAffected(), 2);
    st.ExecQuery();
    EXPECT_EQ(st.RowsAffected(), 0);

    db::Statement ins(Db(), Tr());
    ins.SQL().Add("INSERT INTO NOMBRES (CODIGO, NOMBRE) VALUES (:C, 'z') RETURNING CODIGO, NOMBRE");
    ins.ParamByName("C").SetString("9");
    ins.ExecQuery();
    EXPECT_EQ(ins.FieldByName("NOMBRE").AsString(), "z");
}

TEST_F(DbTest, ReadCommittedSeesOnlyCommittedRows) {
    db::Transaction other(Db(), {"read_committed", "rec_version", "nowait"});
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO NOMBRES (CODIGO) VALUES ('X')");
    st.ExecQuery();

    db::Query q(Db(), other);
    q.SQL().Add("SELECT COUNT(*) FROM NOMBRES");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    Tr().Commit();
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    other.Commit();
}

TEST_F(DbTest, DatabaseErrorCarriesMessageAndCode) {
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO NOMBRES (CODIGO) VALUES ('A')");
    st.ExecQuery();
    try {
        st.ExecQuery();
        FAIL() << "a duplicate key must fail";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.Code(), 335544665L);  // unique key violation
        EXPECT_NE(e.Message().find("NOMBRES"), std::string::npos);
    }
}

TEST(DbOpen, MissingFileGivesIoError) {
    db::Database d;
    d.SetDatabaseName(testsupport::NewTempPath("-missing.fdb"));
    try {
        d.Open();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.Code(), 335544344L);
    }
    EXPECT_FALSE(d.Connected());
}

TEST(DbScript, SplitsWithSetTermCommentsAndQuotes) {
    auto st = db::SplitScript(
        "-- header ; not a statement\n"
        "CREATE TABLE A (X VARCHAR(5) DEFAULT ';');\n"
        "/* ; */ INSERT INTO A VALUES ('a;b');\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'q'; END^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n");
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[0].sql, "CREATE TABLE A (X VARCHAR(5) DEFAULT ';')");
    EXPECT_EQ(st[1].sql, "INSERT INTO A VALUES ('a;b')");
    EXPECT_EQ(st[2].sql, "CREATE TRIGGER T FOR A BEFORE INSERT AS BEGIN NEW.X = 'q'; END");
    EXPECT_EQ(st[2].line, 5);
    EXPECT_EQ(st[3].sql, "COMMIT");
}

TEST(DbScript, FailingStatementIsNamed) {
    TestDatabase t(TestDatabase::Kind::Empty);
    try {
        db::ExecuteScript(t.Db(), t.Tr(), "CREATE TABLE A (X INTEGER);\n\nINSERT INTO NADA VALUES (1);\n");
        FAIL();
    } catch (const db::ScriptError& e) {
        EXPECT_EQ(e.FailedStatement(), "INSERT INTO NADA VALUES (1)");
        EXPECT_EQ(e.Line(), 3);
    }
    EXPECT_EQ(t.Count("A"), 0);  // the table made before the failure stays
}

}  // namespace
