// Proposing bodies: optional columns, the joined country and province names,
// and the copy.
#include <gtest/gtest.h>

#include "business/masterdata/OrganoProponente.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Holds two proposing bodies of one centre. OP1 has a full address and a province code without a
// matching row; OP2 has NULL address columns but a known province and country. Reading both covers
// the join with and without a match.
class OrganoProponenteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The values go by column position, with the province code before the country code: 33 and
        // 250 for OP1, 28 and 724 for OP2.
        t_.Exec("INSERT INTO FACE_ORG_PROPONENTE VALUES ('OC1', 'OG1', 'UT1', 'OP1', 'Ayuntamiento', 'Plaza 1', "
                "'Burdeos', '33000', 33, 250);"
                "INSERT INTO FACE_ORG_PROPONENTE VALUES ('OC1', 'OG1', 'UT1', 'OP2', 'Diputación', NULL, NULL, NULL, "
                "28, 724);");
        q_ = t_.NewQuery();
    }
    // The administrative centres' read of their proposing bodies.
    void AbrirCentros() {
        q_->SQL().Add("SELECT O.*, P.PAIS, PR.PROVINCIA FROM FACE_ORG_PROPONENTE O");
        // Outer joins keep a body whose country or province has no row. With an inner join on
        // PROVINCIA, OP1 would vanish because code 33 is not there.
        q_->SQL().Add("LEFT OUTER JOIN PAIS P ON O.OP_PAIS=P.PAIS_");
        q_->SQL().Add("LEFT OUTER JOIN PROVINCIA PR ON O.OP_PROVINCIA=PR.PROVINCIA_");
        // The order matters to the tests, which expect OP1 on the first row and OP2 after one
        // Next.
        q_->SQL().Add("WHERE O.OC_CODIGO = :OC AND O.OG_CODIGO = :OG AND O.UT_CODIGO = :UT ORDER BY O.OP_CODIGO");
        q_->ParamByName("OC").SetString("OC1");
        q_->ParamByName("OG").SetString("OG1");
        q_->ParamByName("UT").SetString("UT1");
        q_->Open();
    }
    TestDatabase t_;
    // Declared after the database, so it is destroyed before it.
    std::unique_ptr<db::Query> q_;
};

TEST_F(OrganoProponenteTest, ReadsTheCentresJoinedRow) {
    AbrirCentros();
    TOrganoProponente o;
    o.LeerDeDataSet(*q_);
    EXPECT_EQ(o.GetCodigo(), "OP1");
    EXPECT_EQ(o.GetNombre(), "Ayuntamiento");
    EXPECT_EQ(o.GetDireccion(), "Plaza 1");
    EXPECT_EQ(o.GetPoblacion(), "Burdeos");
    EXPECT_EQ(o.GetCodPostal(), "33000");
    EXPECT_EQ(o.GetProvincia().GetCodigo(), 33);
    EXPECT_EQ(o.GetProvincia().GetNombre(), "");  // no such province row
    EXPECT_EQ(o.GetPais().GetCodigo(), 250);
    EXPECT_EQ(o.GetPais().GetNombre(), "Francia");
    // Only code and name of the country are read: its ISO codes stay.
    EXPECT_EQ(o.GetPais().GetISO3166_2(), "ES");
    EXPECT_EQ(o.GetPais().GetISO3166_3(), "ESP");

    // The same object is read again without clearing, so OP1's address must be replaced by OP2's
    // NULL and not linger.
    q_->Next();
    o.LeerDeDataSet(*q_);
    EXPECT_EQ(o.GetCodigo(), "OP2");
    EXPECT_EQ(o.GetDireccion(), "");  // NULL reads as empty
    EXPECT_EQ(o.GetProvincia().GetNombre(), "Madrid");
    EXPECT_EQ(o.GetPais().GetNombre(), "España");
}

TEST_F(OrganoProponenteTest, RowWithOnlyCodeAndNameKeepsTheDefaults) {
    q_->SQL().Add("SELECT OP_CODIGO, OP_NOMBRE FROM FACE_ORG_PROPONENTE WHERE OP_CODIGO = 'OP1'");
    q_->Open();
    TOrganoProponente o;
    o.LeerDeDataSet(*q_);
    EXPECT_EQ(o.GetCodigo(), "OP1");
    EXPECT_EQ(o.GetNombre(), "Ayuntamiento");
    EXPECT_EQ(o.GetDireccion(), "");
    // Columns absent from the row leave the starting values: province 0 and country 724, España.
    EXPECT_EQ(o.GetProvincia().GetCodigo(), 0);
    EXPECT_EQ(o.GetPais().GetCodigo(), 724);
    EXPECT_EQ(o.GetPais().GetNombre(), "España");
}

TEST_F(OrganoProponenteTest, NonNumericProvinceRaises) {
    q_->SQL().Add("SELECT 'abc' AS OP_PROVINCIA FROM RDB$DATABASE");
    q_->Open();
    TOrganoProponente o;
    EXPECT_ANY_THROW(o.LeerDeDataSet(*q_));
}

TEST_F(OrganoProponenteTest, CopyTakesEverything) {
    AbrirCentros();
    TOrganoProponente a, b;
    a.LeerDeDataSet(*q_);
    b.Asignar(a);
    EXPECT_EQ(b.GetCodigo(), "OP1");
    EXPECT_EQ(b.GetNombre(), "Ayuntamiento");
    EXPECT_EQ(b.GetDireccion(), "Plaza 1");
    EXPECT_EQ(b.GetPoblacion(), "Burdeos");
    EXPECT_EQ(b.GetCodPostal(), "33000");
    EXPECT_EQ(b.GetProvincia().GetCodigo(), 33);
    // A new object starts at country 724, so 250 can only have come from the copy.
    EXPECT_EQ(b.GetPais().GetCodigo(), 250);
    EXPECT_EQ(b.GetPais().GetNombre(), "Francia");
}

}  // namespace
