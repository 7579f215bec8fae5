// A table's columns as a select list that leaves some text blobs unread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/core/CamposBD.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// The names of the columns a select gives, in order, and each value
// (NULL as "~").
std::vector<std::string> Fila(db::Query& q, const std::string& sql) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.Open();
    std::vector<std::string> fila;
    for (int i = 0; i < q.FieldCount(); ++i) {
        db::Field& f = q.Fields(i);
        fila.push_back(f.FieldName() + "=" + (f.IsNull() ? std::string("~") : f.AsString()));
    }
    q.Close();
    return fila;
}

}  // namespace

TEST(CamposBD, AListWithoutSomeTextsReadsAsTheTablesStarWithThoseTextsNull) {
    TestDatabase t(TestDatabase::Kind::Empty);
    t.Exec(R"(CREATE TABLE PRUEBA (ID INTEGER, NOTA BLOB SUB_TYPE TEXT, "minuscula" VARCHAR(10),
                                 OTRA BLOB SUB_TYPE TEXT, "CON""COMILLA" INTEGER);
              CREATE TABLE PRUEBA2 (ID INTEGER, NOTA BLOB SUB_TYPE TEXT);
              INSERT INTO PRUEBA VALUES (1, 'Nota', 'x', 'Otra', 7);
              INSERT INTO PRUEBA2 VALUES (1, 'Segunda');)");
    t.Tr().Commit();
    // Kept reference reads, as in a pass: a column added later must still
    // show up in the list.
    t.Db().SetReferenceReadLimit(100);
    auto q = t.NewQuery();

    const std::string lista = CamposBD::ColumnasSin(*q, "PRUEBA", "P", {"NOTA"});
    EXPECT_EQ(Fila(*q, "SELECT " + lista + ", Q.* FROM PRUEBA P JOIN PRUEBA2 Q ON Q.ID = P.ID"),
              (std::vector<std::string>{"ID=1", "NOTA=~", "minuscula=x", "OTRA=Otra", "CON\"COMILLA=7", "ID1=1",
                                        "NOTA1=Segunda"}));
    // Same names and positions as the star: what a reader finds by name
    // is the same column.
    std::vector<std::string> estrella = Fila(*q, "SELECT P.*, Q.* FROM PRUEBA P JOIN PRUEBA2 Q ON Q.ID = P.ID");
    estrella[1] = "NOTA=~";
    EXPECT_EQ(Fila(*q, "SELECT " + lista + ", Q.* FROM PRUEBA P JOIN PRUEBA2 Q ON Q.ID = P.ID"), estrella);

    EXPECT_EQ(CamposBD::ColumnasSin(*q, "NO_EXISTE", "N", {"NOTA"}), "N.*");

    t.Exec("ALTER TABLE PRUEBA ADD NUEVA INTEGER");
    t.Tr().Commit();
    EXPECT_EQ(Fila(*q, "SELECT " + CamposBD::ColumnasSin(*q, "PRUEBA", "P", {"NOTA", "OTRA"}) + " FROM PRUEBA P"),
              (std::vector<std::string>{"ID=1", "NOTA=~", "minuscula=x", "OTRA=~", "CON\"COMILLA=7", "NUEVA=~"}));
}
