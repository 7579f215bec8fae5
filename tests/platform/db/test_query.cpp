/*
 * Runs the database layer's statements, queries, scripts and connections against real databases
 * and checks what comes back. The fixture gives each of its tests a new empty database with two
 * tables, and most of them write through a Statement and read back through a Query on the same
 * transaction, so uncommitted rows are visible to both. Tests that need separate commits, a server
 * or a failing open make their own Transaction or Database. The text blob checks are free
 * functions taking a connection and a transaction, so that the same steps run on the embedded
 * engine and through a server. Server checks are skipped where no server is available.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/db/Counters.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "tests/service/ServidorFirebird.h"
#include "tests/support/BaseRetenida.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Counts the bytes that do not have the form 10xxxxxx, since in UTF-8 those only continue a
// character. "ñ€" takes 2 + 3 bytes and gives 2, the same unit in which the server's CHAR_LENGTH
// answers.
int64_t Utf8Characters(const std::string& s) {
    int64_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// In TIPOS only ID is NOT NULL, so a test can insert just the columns it is about and leave the
// others NULL. The database belongs to the fixture object, which googletest makes anew for each
// test, so rows and IDs never carry over from one test to another.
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
    // :Codigo and :codigo are one parameter, so a single SetString fills both places and the
    // stored name becomes 'A1' || '-' || 'uno'. ParamNames lists it once, in capitals, at the
    // position where it first appears.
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
    // Asking for a name that the text does not contain throws; it does not create a parameter.
    EXPECT_THROW(q.ParamByName("OTRO"), db::Error);
}

TEST_F(DbTest, ColonsInsideLiteralsAndCommentsAreNotParameters) {
    db::Query q(Db(), Tr());
    // The line comment has to end with its own line. The block comment comes in through a second
    // Add and must be recognised as a comment in its own right, leaving SI as the only parameter.
    q.SQL().Add("SELECT ':NO' AS T, CAST(:SI AS VARCHAR(5)) AS P FROM RDB$DATABASE -- :tampoco");
    q.SQL().Add("/* :nada */");
    EXPECT_EQ(q.ParamNames(), std::vector<std::string>{"SI"});
    q.ParamByName("SI").SetString("x");
    q.Open();
    EXPECT_EQ(q.FieldByName("T").AsString(), ":NO");
    EXPECT_EQ(q.FieldByName("P").AsString(), "x");

    // The q'...' form may hold quotes: it ends at its closing delimiter
    // followed by a quote, with each delimiter pair and any other character.
    struct Caso {
        const char* literal;
        const char* texto;
    };
    // In the first literal the quote in "it's" is not preceded by }, so the literal goes on and :x
    // stays text. In the third, the quote before ] is content, and only ]' closes it. The last
    // case puts an ordinary literal with a doubled quote before a q literal, so the scan must come
    // out of one form correctly to enter the other.
    const Caso casos[] = {
        {"q'{it's :x}'", "it's :x"},
        {"Q'(a ' :y)'", "a ' :y"},
        {"q'[:z ']'", ":z '"},
        {"q'<':w>'", "':w"},
        {"q'!don't :v!'", "don't :v"},
        {"'it''s :a' || q'{:b}'", "it's :a:b"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.literal);
        db::Query l(Db(), Tr());
        // A real parameter follows the literal. If the scan ended the literal too early or too
        // late, SI would be missed or a name from inside the literal would be listed beside it.
        l.SQL().Add(std::string("SELECT ") + c.literal + " AS T, CAST(:SI AS VARCHAR(5)) AS P FROM RDB$DATABASE");
        EXPECT_EQ(l.ParamNames(), std::vector<std::string>{"SI"});
        l.ParamByName("SI").SetString("y");
        l.Open();
        EXPECT_EQ(l.FieldByName("T").AsString(), c.texto);
        EXPECT_EQ(l.FieldByName("P").AsString(), "y");
    }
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
    // S, B, F, C and TS were left out of the INSERT while the others were bound with SetNull; both
    // ways must read alike. A NULL field gives the empty or zero value of whatever type is asked
    // for and does not throw, so IsNull is what tells it from a real 0 or "".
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
    // This is 2^53 + 1, the first whole number that a double cannot hold. A detour through
    // floating point on the way in or out would bring back 9007199254740992.
    st.ParamByName("B").SetInteger(9007199254740993LL);
    st.ParamByName("N").SetFloat(1234567890123.45);
    st.ParamByName("D").SetString("12.3456");
    st.ParamByName("F").SetFloat(1.5);
    st.ParamByName("DP").SetFloat(0.1);
    st.ParamByName("C").SetString("S");
    st.ParamByName("V").SetString("Añil €");
    // The value carries a time of day, but the DATE column keeps only the day: it is read back
    // below as plain 17/12/2026.
    st.ParamByName("FE").SetDate(when);
    st.ParamByName("HO").SetDateTime(rtl::EncodeTime(10, 30, 15, 0));
    st.ParamByName("TS").SetDateTime(when);
    // 100000 letters plus 5 bytes for "ñ€" is well beyond the 32765 bytes that a text parameter
    // can hold, so this value needs the blob route. The accented end shows a cut or a wrong
    // conversion in the last piece.
    std::string longText(100000, 'x');
    longText += "ñ€";
    st.ParamByName("TX").SetString(longText);
    // The length is given explicitly because the first byte is zero: built from the bare literal,
    // the string would be empty.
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
    // 1.5 is exact in binary, so it survives the narrower FLOAT and can be compared for equality.
    // 0.1 is not exact, but DOUBLE PRECISION returns the same double that was sent.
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

// Text blob values written and read back whole, whatever their length: an
// empty text stays an empty text (not NULL); a value longer than a text read
// holds comes whole through its handle, the short ones beside it too.
void TextBlobsRoundTripWhole(db::Database& db, db::Transaction& tr) {
    const std::string accents = "Añil € ñÑ";
    // The lengths sit on both sides of two limits: 256 characters for a text read and 32765 bytes
    // for a text parameter. The 256-character case takes 265 bytes, because its last six
    // characters need 2 or 3 bytes each, so a limit counted in bytes would treat it differently
    // from one counted in characters.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"short", accents},
        {"256 characters, as long as a text read holds", std::string(250, 'a') + "ñ€ñ€ñ€"},
        {"257 characters", std::string(257, 'a')},
        {"8,191 characters", std::string(8191, 'a')},
        {"a text's longest", std::string(32765, 'b')},
        {"multi-byte, 32,000 bytes", [] {
             std::string t;
             while (t.size() < 32000) t += "ñ";
             return t;
         }()},
        {"one byte past a text", std::string(32766, 'c')},
        {"40,000 characters", std::string(39990, 'd') + "ñ€ 12345 "},
    };
    const int n = static_cast<int>(std::size(cases));
    {
        // One statement writes all the cases, so a short text follows a long one and the other way
        // round, and nothing of the previous value may remain in the parameter. The block ends the
        // statement before the reading starts.
        db::Statement st(db, tr);
        st.SQL().Add("INSERT INTO TIPOS (ID, TX) VALUES (:ID, :TX)");
        for (int i = 0; i < n; ++i) {
            st.ParamByName("ID").SetInteger(i + 1);
            st.ParamByName("TX").SetString(cases[i].text);
            st.ExecQuery();
        }
    }
    // Each value as stored, by the server: an empty text is an empty blob.
    db::Query q(db, tr);
    // NULL and length are worked out by the server, so a mistake made when writing cannot be
    // hidden by an opposite mistake made when reading.
    q.SQL().Add("SELECT ID, TX IS NULL AS NULO, CHAR_LENGTH(TX) AS LARGO FROM TIPOS ORDER BY ID");
    q.Open();
    for (int i = 0; i < n; ++i, q.Next()) {
        SCOPED_TRACE(cases[i].what);
        ASSERT_FALSE(q.Eof());
        EXPECT_FALSE(q.FieldByName("NULO").AsBoolean());
        // Compared in characters, not bytes: the multi-byte case has 32,000 bytes but a length of
        // 16,000.
        EXPECT_EQ(q.FieldByName("LARGO").AsInteger(), Utf8Characters(cases[i].text));
    }
    // Read back one at a time, and all at once with the long values among
    // short ones (a value longer than a text read holds reads the statement
    // again through the blobs' handles), twice.
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].what);
        // With one row per result, each length decides alone how its value is read, without a
        // longer neighbour in the same result that could change the way.
        db::Query one(db, tr);
        one.SQL().Add("SELECT TX FROM TIPOS WHERE ID = :ID");
        one.ParamByName("ID").SetInteger(i + 1);
        one.Open();
        EXPECT_FALSE(one.FieldByName("TX").IsNull());
        EXPECT_EQ(one.FieldByName("TX").AsString(), cases[i].text);
        EXPECT_EQ(one.FieldByName("TX").DataType(), db::FieldType::TextBlob);
    }
    // The second round runs a text that has already been run once, long values included, and must
    // give the same rows in the same order.
    for (int round = 0; round < 2; ++round) {
        db::Query all(db, tr);
        all.SQL().Add("SELECT ID, TX FROM TIPOS ORDER BY ID");
        all.Open();
        ASSERT_EQ(all.RecordCount(), n);
        for (int i = 0; i < n; ++i, all.Next()) {
            SCOPED_TRACE(cases[i].what);
            EXPECT_EQ(all.FieldByName("ID").AsInteger(), i + 1);
            EXPECT_FALSE(all.FieldByName("TX").IsNull());
            EXPECT_EQ(all.FieldByName("TX").AsString(), cases[i].text);
        }
    }
}

// Blob handles taken to write an empty and a short text and read them back.
uint64_t HandlesForShortTexts(db::Database& db, db::Transaction& tr) {
    const db::StatementCounts before = db::CountStatements();
    db::Statement st(db, tr);
    st.SQL().Add("INSERT INTO TIPOS (ID, TX) VALUES (:ID, :TX)");
    // The IDs 100 and 101 stay clear of 1 to 9, which TextBlobsRoundTripWhole has already used in
    // the same table and transaction.
    st.ParamByName("ID").SetInteger(100);
    st.ParamByName("TX").SetString("");
    st.ExecQuery();
    st.ParamByName("ID").SetInteger(101);
    st.ParamByName("TX").SetString("Añil €");
    st.ExecQuery();
    db::Query again(db, tr);
    again.SQL().Add("SELECT TX FROM TIPOS WHERE ID IN (100, 101) ORDER BY ID");
    again.Open();
    EXPECT_EQ(again.RecordCount(), 2);
    EXPECT_EQ(again.FieldByName("TX").AsString(), "");
    again.Next();
    EXPECT_EQ(again.FieldByName("TX").AsString(), "Añil €");
    return db::CountStatements().blobs - before.blobs;
}

TEST_F(DbTest, TextBlobsRoundTripWhole) {
    TextBlobsRoundTripWhole(Db(), Tr());
    // The embedded engine writes through handles (making a blob from a
    // text costs it more); short values are read as texts.
    EXPECT_EQ(HandlesForShortTexts(Db(), Tr()), 2u);
}

// Against a server, as production runs: texts written as text parameters,
// read as texts, the same values whole.
TEST_F(DbTest, TextBlobsRoundTripWholeThroughAServer) {
    servidorfb::ServidorFirebird server;
    if (!server.Disponible()) GTEST_SKIP() << "no Firebird server here";
    // The embedded connection must let go of the file before the server opens it: a file held by
    // one engine cannot be opened by another, as AFileAnotherEngineHoldsIsNotMissing shows. From
    // here on the fixture's own connection is closed, so the rest of the test works only with
    // remote and tr.
    Tr().Commit();
    Db().Close();
    db::Database remote;
    remote.SetDatabaseName(server.Direccion(t_->Path()));
    remote.SetUser("SYSDBA");
    remote.SetPassword(servidorfb::Password());
    remote.Open();
    db::Transaction tr(remote);
    TextBlobsRoundTripWhole(remote, tr);
    // Zero here against two on the embedded engine: through a server neither the two writes nor
    // the two reads take a blob handle.
    EXPECT_EQ(HandlesForShortTexts(remote, tr), 0u);
    tr.Commit();
}

TEST_F(DbTest, BinaryBlobsKeepEveryByte) {
    std::string bytes;
    // 7 has no factor in common with 256, so any 256 consecutive bytes contain each byte value
    // exactly once. At 40000 bytes the value is also longer than the longest text parameter.
    for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i * 7 % 256);
    // The last value is not valid UTF-8: 0xC3 announces a second byte that "(" cannot be, and 0xFF
    // never occurs in UTF-8. Any character conversion on the way would refuse or alter it.
    const std::string cases[] = {std::string("\x00\x01\xff", 3), std::string(), bytes, "\xc3(invalid utf-8\xff"};
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO TIPOS (ID, BI) VALUES (:ID, :BI)");
    for (int i = 0; i < 4; ++i) {
        st.ParamByName("ID").SetInteger(i + 1);
        st.ParamByName("BI").SetBlob(cases[i]);
        st.ExecQuery();
    }
    db::Query q(Db(), Tr());
    // NULO tells an empty blob from a missing one; AsString alone would give "" for both.
    q.SQL().Add("SELECT BI, BI IS NULL AS NULO FROM TIPOS ORDER BY ID");
    q.Open();
    for (int i = 0; i < 4; ++i, q.Next()) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(q.FieldByName("NULO").AsBoolean());
        EXPECT_EQ(q.FieldByName("BI").AsString(), cases[i]);
        EXPECT_EQ(q.FieldByName("BI").DataType(), db::FieldType::BinaryBlob);
    }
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
        // The double nearest to 1.005 lies slightly below it, so rounding its exact binary value
        // to two decimals would give 1.00. The expected 1.01 needs the rounding to start from the
        // short decimal form. 0.1 + 0.2 is slightly above 0.3 and must lose that excess, and
        // -0.004 becomes 0 without a sign.
        st.ParamByName("N").SetFloat(c.in);
        st.ExecQuery();
        db::Query q(Db(), Tr());
        q.SQL().Add("SELECT N, N * 100 AS CENT FROM TIPOS WHERE ID = :ID");
        q.ParamByName("ID").SetInteger(id++);
        q.Open();
        // The text form leaves out trailing zeros, so an amount with scale 2 reads "0.3" and not
        // "0.30".
        EXPECT_EQ(q.FieldByName("N").AsString(), c.stored) << c.in;
    }
}

// An amount that the column cannot hold is refused, never stored as 0 or as
// a wrapped-around value; the largest that fits still goes in.
TEST_F(DbTest, AmountsOutOfRangeAreRefusedNotChanged) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        const char* column;
        rtl::Variant value;
    } cases[] = {
        {"N", rtl::Variant(nan)},
        {"N", rtl::Variant(inf)},
        {"N", rtl::Variant(-inf)},
        {"D", rtl::Variant(1e15)},                                 // NUMERIC(18,4) holds less than 9.3e14
        {"D", rtl::Variant(-1e15)},
        {"D", rtl::Variant(int64_t{1000000000000000})},
        {"D", rtl::Variant(std::numeric_limits<int64_t>::min())},
        {"N", rtl::Variant(1e300)},
        {"DP", rtl::Variant(nan)},
        {"DP", rtl::Variant(inf)},
        {"F", rtl::Variant(1e300)},
        {"I", rtl::Variant(1e10)},
        {"S", rtl::Variant(int64_t{70000})},
    };
    // The values miss their columns in different ways. NaN and the infinities have no decimal
    // form, the lowest int64 has no positive counterpart to scale or negate, 1e10 is beyond the 32
    // bits of INTEGER, 70000 is beyond SMALLINT's 32767, and 1e300 would become infinite in a
    // FLOAT.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value.AsString());
        db::Statement st(Db(), Tr());
        st.SQL().Add(std::string("INSERT INTO TIPOS (ID, ") + c.column + ") VALUES (1, :V)");
        st.ParamByName("V").SetVariant(c.value);
        EXPECT_THROW(st.ExecQuery(), db::Error);
        // Counted in the same transaction, so a row stored with a changed value would show up even
        // without a commit.
        EXPECT_EQ(t_->Count("TIPOS"), 0);
        // The statement is let go before its transaction is rolled back. The next case then begins
        // with ID 1 free, whatever this one did.
        st.Unprepare();
        Tr().Rollback();
    }

    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO TIPOS (ID, D, N) VALUES (2, :D, :N)");
    // With four decimals this is stored as 9223372036854770000, just under the 64-bit maximum of
    // 9223372036854775807. One unit more, 922337203685478, would already be too large.
    st.ParamByName("D").SetInteger(922337203685477);
    st.ParamByName("N").SetFloat(-92233720368547.75);
    st.ExecQuery();
    EXPECT_EQ(t_->Scalar("SELECT D FROM TIPOS"), "922337203685477");
    EXPECT_EQ(t_->Scalar("SELECT N FROM TIPOS"), "-92233720368547.75");
}

// Before 1899-12-30 a TDateTime counts the time of day away from zero: the
// day is the whole part taken towards zero, not the next lower whole number.
TEST_F(DbTest, DatesBefore1899WithATimeKeepTheirDay) {
    // This moment is day -18095 with half a day counted away from zero: -18095.5. Rounding down
    // would give -18096, which is 14 June; cutting towards zero gives the right -18095.
    const rtl::TDateTime when = rtl::EncodeDateTime(1850, 6, 15, 12, 0, 0);
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO TIPOS (ID, FE, TS, V) VALUES (1, :FE, :TS, '15/06/1850 12:00')");
    st.ParamByName("FE").SetDate(when);
    st.ParamByName("TS").SetDateTime(when);
    st.ExecQuery();
    EXPECT_EQ(t_->Scalar("SELECT CAST(FE AS VARCHAR(10)) FROM TIPOS"), "1850-06-15");
    EXPECT_EQ(t_->Scalar("SELECT CAST(TS AS VARCHAR(24)) FROM TIPOS"), "1850-06-15 12:00:00.0000");

    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT FE, TS, V FROM TIPOS");
    q.Open();
    EXPECT_EQ(q.FieldByName("FE").AsDateTime(), rtl::EncodeDate(1850, 6, 15));
    EXPECT_EQ(q.FieldByName("TS").AsDateTime(), when);
    // V is a VARCHAR holding "15/06/1850 12:00". Reading it as a date goes through the text
    // parser, which must apply the same sign rule to the time as the TIMESTAMP route does.
    EXPECT_EQ(q.FieldByName("V").AsDateTime(), when);
    EXPECT_EQ(q.FieldByName("TS").AsString(), "15/06/1850 12:00:00");
}

// A text run before (its scan kept for every command of that text) binds
// like a new one: its own parameters, NULL until set, found in any case even
// among many; lines added to it keep the values already set.
TEST_F(DbTest, ATextSeenBeforeBindsLikeANewOne) {
    const char* columnas[] = {"S", "I", "B", "N", "D", "F", "DP", "C", "V", "BO"};
    // The first round meets the text for the first time and the later ones meet it again. Round 1
    // sets only ID, so a value left over from round 0 would appear in a column that should be
    // NULL, and round 2 shows that values can be set again after that.
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        SCOPED_TRACE(vuelta);
        db::Statement st(Db(), Tr());
        st.SQL().Add("INSERT INTO TIPOS (ID, S, I, B, N, D, F, DP, C, V, BO)");
        st.SQL().Add("VALUES (:Id, :s, :i, :b, :n, :d, :f, :dp, :c, :v, :bo)");
        st.ParamByName("ID").SetInteger(100 + vuelta);
        if (vuelta != 1) {  // the middle round leaves every other parameter NULL
            st.ParamByName("S").SetInteger(1);
            st.ParamByName("i").SetInteger(2);
            st.ParamByName("B").SetInteger(3);
            st.ParamByName("n").SetFloat(4.5);
            st.ParamByName("D").SetFloat(5.25);
            st.ParamByName("f").SetFloat(6);
            st.ParamByName("Dp").SetFloat(7);
            st.ParamByName("c").SetString("ab");
            st.ParamByName("V").SetString("vuelta " + std::to_string(vuelta));
            st.ParamByName("bo").SetBoolean(true);
        }
        // TX is a column of the table but not a parameter of this text, so it must still be
        // refused when the scan comes from an earlier command.
        EXPECT_THROW(st.ParamByName("TX"), db::Error);
        st.ExecQuery();

        db::Query q(Db(), Tr());
        q.SQL().Add("SELECT * FROM TIPOS WHERE ID = :ID");
        q.ParamByName("id").SetInteger(100 + vuelta);
        q.Open();
        // All ten columns are NULL in the middle round and none in the other two.
        for (const char* c : columnas) EXPECT_EQ(q.FieldByName(c).IsNull(), vuelta == 1) << c;
        if (vuelta != 1) {
            EXPECT_EQ(q.FieldByName("V").AsString(), "vuelta " + std::to_string(vuelta));
        }

        // A is set while the text is still incomplete, and the second Add then changes the
        // parameter list. In later rounds both the half text and the full one have been seen
        // before, yet A must keep this command's value and B must take the current round's.
        db::Query mas(Db(), Tr());
        mas.SQL().Add("SELECT CAST(:A AS VARCHAR(5)) AS A,");
        mas.ParamByName("a").SetString("uno");
        mas.SQL().Add("CAST(:B AS INTEGER) AS B FROM RDB$DATABASE");
        mas.ParamByName("B").SetInteger(vuelta);
        mas.Open();
        EXPECT_EQ(mas.FieldByName("A").AsString(), "uno");
        EXPECT_EQ(mas.FieldByName("B").AsInteger(), vuelta);
        EXPECT_EQ(mas.ParamNames(), (std::vector<std::string>{"A", "B"}));
    }
}

TEST_F(DbTest, ValuesSetBeforeMoreTextIsAddedAreKept) {
    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT CAST(:A AS VARCHAR(5)) AS A,");
    q.ParamByName("A").SetString("uno");
    // The added line uses :a again, so the value set before this second place existed must fill
    // both A and A2.
    q.SQL().Add("CAST(:B AS INTEGER) AS B, CAST(:a AS VARCHAR(5)) AS A2 FROM RDB$DATABASE");
    q.ParamByName("B").SetInteger(2);
    q.Open();
    EXPECT_EQ(q.FieldByName("A").AsString(), "uno");
    EXPECT_EQ(q.FieldByName("A2").AsString(), "uno");
    EXPECT_EQ(q.FieldByName("B").AsInteger(), 2);

    // new text from the start: its parameters start out NULL
    q.SQL().Clear();
    q.SQL().Add("SELECT CAST(:A AS VARCHAR(5)) AS A FROM RDB$DATABASE");
    q.Open();
    EXPECT_TRUE(q.FieldByName("A").IsNull());
}

TEST_F(DbTest, LocateWithoutRegardToCaseMatchesAccentedLetters) {
    t_->Exec("INSERT INTO NOMBRES VALUES ('1', 'nata'); INSERT INTO NOMBRES VALUES ('2', 'añil azul');"
             "INSERT INTO NOMBRES VALUES ('3', 'Éxito');");
    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT CODIGO, NOMBRE FROM NOMBRES ORDER BY CODIGO");
    q.Open();
    db::LocateOptions ci;
    ci.caseInsensitive = true;
    // Ñ and ñ are two bytes each in UTF-8 and differ in the second, so folding only the ASCII
    // letters would miss this row.
    EXPECT_TRUE(q.Locate("NOMBRE", rtl::Variant("AÑIL AZUL"), ci));
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "2");
    EXPECT_TRUE(q.Locate("NOMBRE", rtl::Variant("éXITO"), ci));
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "3");
    EXPECT_FALSE(q.Locate("NOMBRE", rtl::Variant("ANIL AZUL"), ci));  // Ñ is not N
    ci.partialKey = true;
    // The last successful search left the query on row 3, and a failed one does not move it.
    // Finding row 2 therefore shows that Locate searches from the first row and not from the
    // current one. "AÑ" matches because partialKey accepts the start of a value, together with the
    // caseInsensitive set earlier.
    EXPECT_TRUE(q.Locate("NOMBRE", rtl::Variant("AÑ"), ci));
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "2");
    EXPECT_FALSE(q.Locate("NOMBRE", rtl::Variant("AÑIL"), {}));  // with regard to case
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
    // The first Prior goes from row 2 to row 1. The second finds nothing before it, so Bof is set
    // while row 1 stays current and readable.
    q.Prior();
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "1");
    EXPECT_TRUE(q.Locate("codigo", rtl::Variant("2")));
    EXPECT_EQ(q.RecNo(), 2);
    // A search without a match leaves the position alone: RecNo, which counts from 1, is still 2.
    EXPECT_FALSE(q.Locate("CODIGO", rtl::Variant("9")));
    EXPECT_EQ(q.RecNo(), 2);

    // The rows stay readable after the transaction ends.
    Tr().Commit();
    // Moving after the commit works on the buffered rows and needs no open transaction.
    q.First();
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "1");
}

TEST_F(DbTest, EmptyResult) {
    db::Query q(Db(), Tr());
    q.SQL().Add("SELECT CODIGO FROM NOMBRES");
    q.Open();
    // With no rows, both ends are true at once. The columns are still known, so FieldByName finds
    // CODIGO and reads as an empty text instead of throwing.
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(q.FieldByName("CODIGO").AsString(), "");
}

TEST_F(DbTest, DuplicateColumnNamesGetSuffixes) {
    db::Query q(Db(), Tr());
    // The first column of a name keeps it and the repeats are numbered per name, ignoring case:
    // IVA, REC, IVA1, REC1, IVA2, IVA3. The fourth IVA is written in small letters and still joins
    // the same count.
    q.SQL().Add("SELECT 1 AS IVA, 2 AS REC, 3 AS IVA, 4 AS REC, 5 AS IVA, 6 AS iva FROM RDB$DATABASE");
    q.Open();
    EXPECT_EQ(q.FieldByName("IVA").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("iva1").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("IVA2").AsInteger(), 5);
    EXPECT_EQ(q.FieldByName("IVA3").AsInteger(), 6);
    EXPECT_EQ(q.FieldByName("REC1").AsInteger(), 4);
    // FindField answers a missing name with a null pointer, where FieldByName throws; code that
    // treats a column as optional needs the first.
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
    // The same statement runs again with its parameter still set. No 'a' is left, so the count
    // must drop to 0 and not keep the 2 of the first run.
    st.ExecQuery();
    EXPECT_EQ(st.RowsAffected(), 0);

    db::Statement ins(Db(), Tr());
    ins.SQL().Add("INSERT INTO NOMBRES (CODIGO, NOMBRE) VALUES (:C, 'z') RETURNING CODIGO, NOMBRE");
    ins.ParamByName("C").SetString("9");
    ins.ExecQuery();
    // The row that RETURNING gives is read from the Statement itself right after ExecQuery, with
    // no Open or Next.
    EXPECT_EQ(ins.FieldByName("NOMBRE").AsString(), "z");
}

TEST_F(DbTest, ReadCommittedSeesOnlyCommittedRows) {
    // With rec_version this transaction reads the last committed version of a row that another is
    // changing, and with nowait it would fail on a conflict instead of waiting. That is why the
    // first count gives 0 at once although the insert is pending.
    db::Transaction other(Db(), {"read_committed", "rec_version", "nowait"});
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO NOMBRES (CODIGO) VALUES ('X')");
    st.ExecQuery();

    db::Query q(Db(), other);
    q.SQL().Add("SELECT COUNT(*) FROM NOMBRES");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    Tr().Commit();
    // Opening the query again runs it anew inside the same transaction. A snapshot transaction
    // would still answer 0 here; read committed sees the row as soon as its writer has committed.
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    other.Commit();
}

TEST_F(DbTest, DatabaseErrorCarriesMessageAndCode) {
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO NOMBRES (CODIGO) VALUES ('A')");
    st.ExecQuery();
    try {
        // The same key goes in a second time, so the first execution must succeed for this one to
        // fail.
        st.ExecQuery();
        FAIL() << "a duplicate key must fail";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.Code(), 335544665L);  // unique key violation
        EXPECT_NE(e.Message().find("NOMBRES"), std::string::npos);
    }
}

// The most specific engine code, the whole of the engine's text, and the
// line and column in the text the caller wrote (not in the text with its
// parameters replaced by markers).
TEST_F(DbTest, ErrorsCarryTheSpecificCodeTheFullTextAndTheCallersPositions) {
    try {
        db::Statement st(Db(), Tr());
        st.SQL().Add("INSERT INTO NOMBRES (CODIGO) VALUES (:CODIGO)");
        // Twenty letters for a VARCHAR(10): these are the two lengths that the engine's text must
        // report below.
        st.ParamByName("CODIGO").SetString("ABCDEFGHIJKLMNOPQRST");
        st.ExecQuery();
        FAIL() << "a text longer than its column must fail";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.Code(), 335544321L) << e.Message();  // arithmetic exception ... or string truncation
        EXPECT_NE(e.Message().find("string right truncation"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("expected length 10, actual 20"), std::string::npos) << e.Message();
    }
    struct Case {
        std::vector<const char*> lines;
        const char* where;
    } cases[] = {
        {{"SELECT CAST(:PRIMERO AS INTEGER), CAST(:SEGUNDO AS INTEGER), NO_EXISTE FROM RDB$DATABASE"},
         "line 1, column 62"},
        {{"SELECT CAST(:PRIMERO AS INTEGER),", "  CAST(:SEGUNDO AS INTEGER) AS B AS C FROM RDB$DATABASE"},
         "line 2, column 34"},
        {{"SELECT 1 FROM RDB$DATABASE WHERE CAST(:PRIMERO AS INTEGER) = 1 AND"}, "line 1, column 64"},
    };
    // the second round takes each text's scan from the first
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.where);
            db::Query q(Db(), Tr());
            for (const char* l : c.lines) q.SQL().Add(l);
            try {
                // Preparing is enough to bring out these errors, so no parameter has to be given a
                // value.
                q.Prepare();
                FAIL() << "must not prepare";
            } catch (const db::Error& e) {
                EXPECT_NE(e.Message().find(c.where), std::string::npos) << e.Message();
                EXPECT_NE(e.Code(), 335544569L) << e.Message();  // not the generic "Dynamic SQL Error"
            }
        }
    }
    // a failure while the block runs: its place in the block as written
    db::Query q(Db(), Tr());
    // R = A / 0 begins at column 69 as written and at 60 after :PARAMETRO has become a marker.
    // This position comes in the engine's "At block line" form, a different wording from the one
    // in the prepare errors, and must be moved as well.
    q.SQL().Add("EXECUTE BLOCK (A INTEGER = :PARAMETRO) RETURNS (R INTEGER) AS BEGIN R = A / 0; SUSPEND; END");
    q.ParamByName("PARAMETRO").SetInteger(1);
    try {
        q.Open();
        FAIL() << "a division by zero must fail";
    } catch (const db::Error& e) {
        EXPECT_NE(e.Message().find("At block line: 1, col: 69"), std::string::npos) << e.Message();
    }
}

// Resident memory of this process in kB, from the VmRSS line that Linux keeps in /proc. The number
// is taken after the six characters of "VmRSS:"; stol skips the blanks before it and stops at the
// unit. Gives 0 if the file or the line is not there.
long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

TEST_F(DbTest, ATextParameterOverTheLimitFailsClearlyAndLeaksNothing) {
    db::Statement st(Db(), Tr());
    st.SQL().Add("INSERT INTO NOMBRES (CODIGO, NOMBRE) VALUES ('1', :NOMBRE)");
    // 40000 bytes exceed the 32765 of a text parameter, and the error must name both the parameter
    // and that limit so that the caller knows which value to shorten.
    st.ParamByName("NOMBRE").SetString(std::string(40000, 'x'));
    try {
        st.ExecQuery();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_NE(e.Message().find("NOMBRE"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("32765"), std::string::npos) << e.Message();
    }
    // Each failure used to keep the engine's description of the parameters:
    // some hundreds of bytes that many failures add up to megabytes.
    for (int i = 0; i < 2000; ++i) EXPECT_THROW(st.ExecQuery(), db::Error);
    // Measured only after the 2000 failures above, so that memory taken once and then reused is
    // already in the starting figure.
    const long before = ResidentKb();
    for (int i = 0; i < 20000; ++i) {
        try {
            st.ExecQuery();
            ADD_FAILURE();
        } catch (const db::Error&) {
        }
    }
    // 2048 kB over 20000 failures allows about 105 bytes for each, less than the hundreds that one
    // kept description would take, and still leaves room for the allocator's own movement.
    EXPECT_LT(ResidentKb() - before, 2048) << "kB grown over 20000 failures";
    EXPECT_EQ(t_->Count("NOMBRES"), 0);
}

TEST(DbOpen, MissingFileGivesIoError) {
    db::Database d;
    d.SetDatabaseName(testsupport::NewTempPath("-missing.fdb"));
    try {
        d.Open();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.Code(), 335544344L);
        // The engine code alone does not say that the file is missing. FileMissing has to agree
        // with the system's error number, which is ENOENT here.
        EXPECT_EQ(e.SystemCode(), ENOENT);
        EXPECT_TRUE(e.FileMissing());
    }
    EXPECT_FALSE(d.Connected());
}

// Another engine holding the file fails with the same code as a missing
// file; only the system's error number tells them apart, locally and
// through a server.
TEST(DbOpen, AFileAnotherEngineHoldsIsNotMissing) {
    const std::string ruta = testsupport::NewTempPath(".fdb");
    // The file must be a real database, so that being held by the other engine is the only reason
    // for the open to fail.
    std::filesystem::copy_file(testsupport::ErpTemplatePath(), ruta);
    testsupport::TBaseRetenida retenida(ruta);
    // If the other process did not get hold of the file, the open below would succeed and the test
    // would fail for the wrong reason, so it stops here and shows that process's output. The
    // object stays alive to the end of the test, so the file is still held during the server part.
    ASSERT_TRUE(retenida.Retenida()) << retenida.Salida();
    db::Database d;
    d.SetDatabaseName(ruta);
    try {
        d.Open();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.Code(), 335544344L);
        EXPECT_NE(e.SystemCode(), ENOENT);
        EXPECT_FALSE(e.FileMissing()) << e.what();
    }
    EXPECT_FALSE(d.Connected());

    servidorfb::ServidorFirebird servidor;
    // By this point the local checks have already run; only the part through a server is skipped.
    if (!servidor.Disponible()) GTEST_SKIP() << "no Firebird server here";
    struct Caso {
        std::string fichero;
        bool falta;
    } casos[] = {{testsupport::NewTempPath("-missing.fdb"), true}, {ruta, false}};
    // One missing file and one held file, both opened through the server. The engine code is the
    // same for the two, and only FileMissing may differ.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fichero);
        db::Database r;
        r.SetDatabaseName(servidor.Direccion(c.fichero));
        r.SetUser("SYSDBA");
        r.SetPassword(servidorfb::Password());
        try {
            r.Open();
            ADD_FAILURE();
        } catch (const db::Error& e) {
            EXPECT_EQ(e.Code(), 335544344L) << e.what();
            EXPECT_EQ(e.FileMissing(), c.falta) << e.what();
        }
    }
}

TEST(DbScript, SplitsWithSetTermCommentsAndQuotes) {
    // Semicolons inside comments and quotes do not split. SET TERM changes the terminator and is
    // not returned as a statement, so the trigger keeps its inner semicolon and ends at ^, and
    // COMMIT is the fourth and last result.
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
