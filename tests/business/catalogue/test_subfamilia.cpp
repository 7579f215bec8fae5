// Subfamilies: loading with the family, saving with their properties, and
// what a failed rewrite of the property rows leaves behind.
#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "business/masterdata/Familia.h"
#include "business/catalogue/SubFamilia.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Saves and loads TSubFamilia together with the family it points to and the property rows it keeps
// in SUBF_PROP. The family is not owned: a test attaches a TFamilia, whose code goes into the
// saved row and which a load fills in turn. The properties are owned, built here by Propiedad and
// handed to the subfamily's set, and an update replaces their stored rows as a whole.
// PropiedadesGuardadas reads those rows back to show what a save or a failed save left.
std::unique_ptr<TPropiedad> Propiedad(const std::string& codigo) {
    auto p = std::make_unique<TPropiedad>();
    p->SetCodigo(codigo);
    return p;
}

class SubFamiliaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // S1 has its family F1, while S9 names a family FX that is not stored, for the test of the
        // missing family.
        t_.Exec("INSERT INTO FAMILIA VALUES ('F1', 'Ropa', '700', '600');"
                "INSERT INTO SUBFAMILIA VALUES ('S1', 'F1', 'Camisas', '701', 'p1*2', '601');"
                "INSERT INTO SUBFAMILIA VALUES ('S9', 'FX', 'Huerfana', '709', NULL, '609');");
        // A plain pointer to the fixture's own family, so loads, clears and copies of sf_ act on
        // familia_.
        sf_.Familia = &familia_;
    }
    std::vector<std::string> PropiedadesGuardadas(const std::string& subfamilia) {
        auto q = t_.NewQuery();
        // Trimmed and sorted, so the result compares directly with a list of codes in alphabetical
        // order.
        q->SQL().Add("SELECT TRIM(PROPIEDAD_) FROM SUBF_PROP WHERE SUBFAMILIA_ = '" + subfamilia +
                     "' ORDER BY PROPIEDAD_");
        q->Open();
        std::vector<std::string> r;
        for (q->First(); !q->Eof(); q->Next()) r.push_back(q->Fields(0).AsString());
        return r;
    }
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
    // Declared before sf_, which points to it, so it is destroyed after it.
    TFamilia familia_;
    TSubFamilia sf_;
};

TEST_F(SubFamiliaTest, SavedWithPropertiesAndLoadedWithItsFamilysName) {
    familia_.SetCodigo("F1");
    sf_.SetCodigo("S2");
    sf_.SetNombre("Pantalones");
    sf_.SetCtaVentas("702");
    sf_.SetCtaCompras("602");
    sf_.SetFormulaStock("p1");
    // Each property is moved into the set, which owns it from then on.
    for (const char* c : {"TALLA", "COLOR", "LARGO"}) sf_.Propiedades.Agregar(Propiedad(c));
    EXPECT_EQ(sf_.Insertar(*s_), 1);
    EXPECT_EQ(t_.Count("SUBF_PROP"), 3);
    // As with a pack, an insert does not mark the object as loaded.
    EXPECT_FALSE(sf_.GetCargado());

    // A second family, so the name and account checked below must come from the tables: the one
    // used for saving had only its code.
    TFamilia familia;
    TSubFamilia leida;
    leida.Familia = &familia;
    leida.SetCodigo("S2");
    ASSERT_EQ(leida.Cargar(*q_), 1);
    EXPECT_EQ(leida.GetNombre(), "Pantalones");
    EXPECT_EQ(leida.GetCtaVentas(), "702");
    EXPECT_EQ(leida.GetCtaCompras(), "602");
    EXPECT_EQ(leida.GetFormulaStock(), "p1");
    EXPECT_EQ(familia.GetCodigo(), "F1");
    EXPECT_EQ(familia.GetNombre(), "Ropa");
    EXPECT_EQ(familia.GetCtaVentas(), "700");
    EXPECT_TRUE(leida.GetCargado());
    // Properties are not loaded with the subfamily.
    EXPECT_EQ(leida.Propiedades.GetNumPropiedades(), 0);
}

TEST_F(SubFamiliaTest, WithoutPropertiesOnlyTheRowIsWritten) {
    familia_.SetCodigo("F1");
    sf_.SetCodigo("S3");
    EXPECT_EQ(sf_.Insertar(*s_), 1);
    EXPECT_EQ(t_.Count("SUBF_PROP"), 0);
    // The family is stored by the code of the attached object.
    EXPECT_EQ(t_.Scalar("SELECT FAMILIA_ FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'S3'"), "F1");
}

TEST_F(SubFamiliaTest, SavingWithoutFamilyIsRefused) {
    TSubFamilia sola;
    sola.SetCodigo("S4");
    // With no family attached there is no code to store, so the insert throws, and the count shows
    // that no row was left.
    EXPECT_THROW(sola.Insertar(*s_), rtl::Exception);
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'S4'"), "0");
}

TEST_F(SubFamiliaTest, UpdateReplacesThePropertyRows) {
    familia_.SetCodigo("F1");
    sf_.SetCodigo("S1");
    sf_.Propiedades.Agregar(Propiedad("TALLA"));
    sf_.Propiedades.Agregar(Propiedad("COLOR"));
    // Writes only the property rows; the row of S1 is there from SetUp.
    sf_.InsertarPropiedades(*s_);

    sf_.SetNombre("Camisetas");
    // The update writes the set held in memory, so clearing it first is what drops TALLA and
    // COLOR.
    sf_.Propiedades.Limpiar();
    sf_.Propiedades.Agregar(Propiedad("MANGA"));
    EXPECT_EQ(sf_.Actualizar(*s_), 1);
    EXPECT_EQ(PropiedadesGuardadas("S1"), std::vector<std::string>{"MANGA"});
    EXPECT_EQ(t_.Scalar("SELECT NOMBRE FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'S1'"), "Camisetas");
    EXPECT_TRUE(sf_.GetCargado());
}

// A property row that cannot be written (a code longer than the column)
// must not leave the subfamily without the property rows it had.
TEST_F(SubFamiliaTest, FailedRewriteKeepsTheStoredPropertyRows) {
    familia_.SetCodigo("F1");
    sf_.SetCodigo("S1");
    sf_.Propiedades.Agregar(Propiedad("TALLA"));
    sf_.Propiedades.Agregar(Propiedad("COLOR"));
    sf_.InsertarPropiedades(*s_);
    // Commits the two rows, so they are the stored state that the failed update has to leave.
    t_.Tr().Commit();

    sf_.Propiedades.Limpiar();
    // Placed before the bad code so that one row can be written before the failure. MANGA missing
    // from the result shows that the partial work was undone too.
    sf_.Propiedades.Agregar(Propiedad("MANGA"));
    // Fifteen characters, more than the column takes, so this row makes the update throw.
    sf_.Propiedades.Agregar(Propiedad("DEMASIADO_LARGA"));
    EXPECT_ANY_THROW(sf_.Actualizar(*s_));
    EXPECT_EQ(PropiedadesGuardadas("S1"), (std::vector<std::string>{"COLOR", "TALLA"}));

    // The caller's transaction is still usable.
    sf_.Propiedades.Limpiar();
    sf_.Propiedades.Agregar(Propiedad("MANGA"));
    EXPECT_EQ(sf_.Actualizar(*s_), 1);
    EXPECT_EQ(PropiedadesGuardadas("S1"), std::vector<std::string>{"MANGA"});
}

TEST_F(SubFamiliaTest, SubfamilyWhoseFamilyIsMissingIsNotFound) {
    sf_.SetCodigo("S9");
    sf_.SetNombre("antes");
    // The load needs the family's row as well. With FX missing it returns 0, as if S9 did not
    // exist, and changes nothing in the object.
    EXPECT_EQ(sf_.Cargar(*q_), 0);
    EXPECT_EQ(sf_.GetNombre(), "antes");
    EXPECT_FALSE(sf_.GetCargado());
}

TEST_F(SubFamiliaTest, PlainRowFillsNameAndAccountsAndKeepsAMissingFormula) {
    // The formula column is left out on purpose: S1 has one stored, but a row that lacks the
    // column must not touch the one in memory.
    q_->SQL().Add("SELECT SUBFAMILIA_, NOMBRE, CTACON, CTACON_COMPRAS FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'S1'");
    q_->Open();
    sf_.SetFormulaStock("anterior");
    sf_.LeerDeDataSet(*q_);
    EXPECT_EQ(sf_.GetNombre(), "Camisas");
    EXPECT_EQ(sf_.GetCtaVentas(), "701");
    EXPECT_EQ(sf_.GetCtaCompras(), "601");
    EXPECT_EQ(sf_.GetFormulaStock(), "anterior");
}

TEST_F(SubFamiliaTest, ClearingKeepsTheFamilyAttachedAndEmptiesIt) {
    familia_.SetCodigo("F1");
    familia_.SetNombre("Ropa");
    sf_.SetCodigo("S1");
    sf_.Propiedades.Agregar(Propiedad("TALLA"));
    // The subfamily owns its articles, so clearing it destroys this one.
    sf_.Articulos.push_back(TArticulo::CrearConAdjuntos());
    sf_.Limpiar();
    EXPECT_EQ(sf_.Familia, &familia_);
    // The clear goes through the pointer and empties the attached family itself, so a family
    // shared with other objects would be emptied for them too.
    EXPECT_EQ(familia_.GetCodigo(), "");
    EXPECT_EQ(familia_.GetNombre(), "");
    EXPECT_EQ(sf_.GetCodigo(), "");
    EXPECT_EQ(sf_.Propiedades.GetNumPropiedades(), 0);
    EXPECT_TRUE(sf_.Articulos.empty());
    EXPECT_TRUE(sf_.GetNuevo());
    EXPECT_EQ(sf_.TextoSecundario(), "");
}

TEST_F(SubFamiliaTest, CopyIsDeepAndCopiesTheFamilyOnlyWhenBothHaveOne) {
    TFamilia fo;
    fo.SetCodigo("F2");
    fo.SetNombre("Calzado");
    TSubFamilia origen;
    origen.Familia = &fo;
    origen.SetCodigo("S5");
    origen.SetNombre("Botas");
    origen.SetFormulaStock("p1+p2");
    origen.Propiedades.Agregar(Propiedad("TALLA"));

    // The family's contents are copied into familia_ and the pointer stays; taking over the
    // source's pointer would tie sf_ to fo, which ends with this test.
    sf_.Asignar(origen);
    EXPECT_EQ(sf_.GetCodigo(), "S5");
    EXPECT_EQ(sf_.GetFormulaStock(), "p1+p2");
    EXPECT_EQ(familia_.GetNombre(), "Calzado");
    EXPECT_EQ(sf_.Familia, &familia_);
    ASSERT_EQ(sf_.Propiedades.GetNumPropiedades(), 1);
    // Different objects for the same property, so either side can be changed or destroyed alone.
    EXPECT_NE(sf_.Propiedades.GetPropiedad(0), origen.Propiedades.GetPropiedad(0));

    TSubFamilia sinFamilia;
    // The target has no family to copy into, so that part is skipped and its pointer stays null.
    EXPECT_NO_THROW(sinFamilia.Asignar(origen));
    EXPECT_EQ(sinFamilia.Familia, nullptr);
}

}  // namespace
