// Shipping methods: the NULL rules of the province, country and
// municipality columns, the default country, the province's country, and the
// stored province and country texts, which a load and update keep.
#include <gtest/gtest.h>

#include "business/masterdata/FormaEnvio.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// The query and statement are declared after the database they use, so they are destroyed before
// it.
class FormaEnvioTest : public ::testing::Test {
protected:
    void SetUp() override {
        q_ = t_.NewQuery();
        s_ = t_.NewStatement();
    }
    // PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, PROVINCIA, PAIS of the row,
    // NULL shown as "~".
    std::string Columnas(const std::string& codigo) {
        // Joining a NULL with || makes the whole SQL result NULL, so each column is replaced on
        // its own. The mark also keeps NULL apart from an empty text: in "~|724|~|~||España" the
        // province text is empty, not NULL.
        return t_.Scalar("SELECT COALESCE(CAST(PROVINCIA_ AS VARCHAR(10)), '~') || '|' || "
                         "COALESCE(CAST(PAIS_ AS VARCHAR(10)), '~') || '|' || "
                         "COALESCE(CAST(MUNICIPIO_ AS VARCHAR(10)), '~') || '|' || COALESCE(MUNICIPIO, '~') || '|' || "
                         "COALESCE(PROVINCIA, '~') || '|' || COALESCE(PAIS, '~') FROM FORMAENVIO WHERE FORMAENVIO_ = '" +
                         codigo + "'");
    }
    TestDatabase t_;
    std::unique_ptr<db::Query> q_;
    std::unique_ptr<db::Statement> s_;
};

TEST_F(FormaEnvioTest, NewMethodHasNoProvinceAndTheDefaultCountry) {
    TFormaEnvio f;
    EXPECT_EQ(f.GetProvincia().GetCodigo(), 0);
    EXPECT_EQ(f.GetPais().GetCodigo(), 724);
    EXPECT_EQ(f.GetPais().GetNombre(), "España");
    EXPECT_EQ(f.GetMunicipio().GetCodigo(), 0);
    f.SetCodigo("E1");
    ASSERT_EQ(f.Insertar(*s_), 1);
    // Province code 0 becomes NULL while its text is stored empty. The municipality loses both its
    // code and its name.
    EXPECT_EQ(Columnas("E1"), "~|724|~|~||España");
}

TEST_F(FormaEnvioTest, CodesOfZeroAndMunicipalitiesNotAboveZeroAreWrittenAsNull) {
    // Expected strings list the codes first and the texts after them, in the order in which
    // Columnas joins the columns.
    struct Caso {
        const char* codigo;
        int32_t provincia, pais, municipio;
        const char* esperado;
    } casos[] = {
        {"A", 28, 724, 28079, "28|724|28079|Villa|Prov|Pais"},
        {"B", 0, 0, 0, "~|~|~|~|Prov|Pais"},
        {"C", 8, 724, -1, "8|724|~|~|Prov|Pais"},
    };
    for (const auto& c : casos) {
        TFormaEnvio f;
        f.SetCodigo(c.codigo);
        // Names are given in all three cases, even where the code is 0. Case B thus shows that
        // 'Prov' and 'Pais' are stored without a code, while 'Villa' is dropped together with its
        // municipality.
        f.GetProvincia().SetCodigo(c.provincia);
        f.GetProvincia().SetNombre("Prov");
        f.GetPais().SetCodigo(c.pais);
        f.GetPais().SetNombre("Pais");
        // The municipality test is "above zero", not "other than zero": -1 in case C is written as
        // NULL just like 0.
        f.GetMunicipio().SetCodigo(c.municipio);
        f.GetMunicipio().SetNombre("Villa");
        ASSERT_EQ(f.Insertar(*s_), 1);
        EXPECT_EQ(Columnas(c.codigo), c.esperado) << "insert " << c.codigo;
        // The update follows the same rules.
        f.SetDescripcion("cambio");
        ASSERT_EQ(f.Actualizar(*s_), 1);
        EXPECT_EQ(Columnas(c.codigo), c.esperado) << "update " << c.codigo;
    }
}

// The ERP stores the province and country texts next to their codes: a
// method loaded and saved at once writes back what it was stored with, also
// for a country other than the default one.
TEST_F(FormaEnvioTest, LoadAndUpdateKeepTheStoredProvinceAndCountryTexts) {
    // M2 leaves the municipality columns NULL, so its round trip also shows that a NULL read from
    // the table goes back as NULL and not as 0 or an empty text.
    t_.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION, PROVINCIA, PAIS, PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, ROPO) "
            "VALUES ('M1', 'Mensajero', 'Madrid', 'España', 28, 724, 28079, 'Madrid', 'R-1');"
            "INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION, PROVINCIA, PAIS, PROVINCIA_, PAIS_) "
            "VALUES ('M2', 'Transporte', 'Gironde', 'Francia', 33, 250);");
    struct Caso {
        const char *codigo, *esperado;
    } casos[] = {{"M1", "28|724|28079|Madrid|Madrid|España"}, {"M2", "33|250|~|~|Gironde|Francia"}};
    for (const auto& c : casos) {
        TFormaEnvio f;
        f.SetCodigo(c.codigo);
        ASSERT_EQ(f.Cargar(*q_), 1);
        // No setter runs between the load and the update, so the modified flag is raised by hand.
        f.SetModificado(true);
        ASSERT_EQ(f.Actualizar(*s_), 1);
        EXPECT_EQ(Columnas(c.codigo), c.esperado) << c.codigo;
    }
}

// The row has a single PAIS_ value, and the load puts it in two places: the method's own country
// and the country inside its province. If only the first were filled, the province 33 would not
// carry the 250 of its row.
TEST_F(FormaEnvioTest, CountryCodeGoesToTheProvincesCountryToo) {
    t_.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION, PROVINCIA_, PAIS_) VALUES ('M2', 'x', 33, 250);");
    TFormaEnvio f;
    f.SetCodigo("M2");
    ASSERT_EQ(f.Cargar(*q_), 1);
    EXPECT_EQ(f.GetProvincia().GetCodigo(), 33);
    EXPECT_EQ(f.GetPais().GetCodigo(), 250);
    EXPECT_EQ(f.GetProvincia().GetPais().GetCodigo(), 250);
}

// The country is not set here, so the default 724 'España' is what gets written, read back and
// copied.
TEST_F(FormaEnvioTest, FullRowRoundTripAndCopy) {
    TFormaEnvio f;
    f.SetCodigo("C1");
    f.SetDescripcion("Correo");
    f.SetRazonSocial("Correos SA");
    f.SetNif("A0000000");
    f.SetDireccion("Calle 1");
    f.SetPoblacion("Madrid");
    f.SetCPostal("28001");
    f.SetTlf1("910000000");
    f.SetTlf2("910000001");
    f.SetEmail("a@b.es");
    f.SetFax("910000002");
    f.SetRopo("ROPO-9");
    f.GetProvincia().SetCodigo(28);
    f.GetProvincia().SetNombre("Madrid");
    f.GetMunicipio().SetCodigo(28079);
    f.GetMunicipio().SetNombre("Madrid");
    ASSERT_EQ(f.Insertar(*s_), 1);

    TFormaEnvio leida;
    leida.SetCodigo("C1");
    ASSERT_EQ(leida.Cargar(*q_), 1);
    // The copy comes from the object that was read back, so a field lost in the insert, the load
    // or the copy fails one of the checks below.
    TFormaEnvio copia;
    copia.Asignar(leida);
    for (TFormaEnvio* x : {&leida, &copia}) {
        EXPECT_EQ(x->GetDescripcion(), "Correo");
        EXPECT_EQ(x->GetRazonSocial(), "Correos SA");
        EXPECT_EQ(x->GetNif(), "A0000000");
        EXPECT_EQ(x->GetDireccion(), "Calle 1");
        EXPECT_EQ(x->GetPoblacion(), "Madrid");
        EXPECT_EQ(x->GetCPostal(), "28001");
        EXPECT_EQ(x->GetTlf1(), "910000000");
        EXPECT_EQ(x->GetTlf2(), "910000001");
        EXPECT_EQ(x->GetEmail(), "a@b.es");
        EXPECT_EQ(x->GetFax(), "910000002");
        EXPECT_EQ(x->GetRopo(), "ROPO-9");
        EXPECT_EQ(x->GetProvincia().GetCodigo(), 28);
        EXPECT_EQ(x->GetProvincia().GetNombre(), "Madrid");
        EXPECT_EQ(x->GetPais().GetCodigo(), 724);
        EXPECT_EQ(x->GetPais().GetNombre(), "España");
        EXPECT_EQ(x->GetMunicipio().GetCodigo(), 28079);
        EXPECT_EQ(x->GetMunicipio().GetNombre(), "Madrid");
    }
    // The source has been loaded, but the copy still counts as new: the new flag is not among the
    // copied values.
    EXPECT_TRUE(copia.GetNuevo());
}

TEST_F(FormaEnvioTest, RowWithOnlyCodeAndDescriptionLeavesTheRest) {
    t_.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION, NIF, PAIS_) VALUES ('M1', 'Mensajero', 'B1', 250);");
    q_->SQL().Add("SELECT FORMAENVIO_, DESCRIPCION FROM FORMAENVIO");
    q_->Open();
    TFormaEnvio f;
    // The starting values differ from both the defaults and the stored row, which holds 'B1' and
    // 250. Seeing 'previo' and 620 afterwards proves that columns absent from the select are left
    // alone, neither reset nor fetched.
    f.SetNif("previo");
    f.GetPais().SetCodigo(620);
    f.GetMunicipio().SetCodigo(5);
    f.LeerDeDataSet(*q_);
    EXPECT_EQ(f.GetCodigo(), "M1");
    EXPECT_EQ(f.GetDescripcion(), "Mensajero");
    EXPECT_EQ(f.GetNif(), "previo");
    EXPECT_EQ(f.GetPais().GetCodigo(), 620);
    EXPECT_EQ(f.GetMunicipio().GetCodigo(), 5);
    EXPECT_TRUE(f.GetCargado());
    q_->Close();

    q_->SQL().Clear();
    // NIF may be absent but DESCRIPCION may not: the same object that accepted the shorter row
    // above now throws.
    q_->SQL().Add("SELECT FORMAENVIO_, NIF FROM FORMAENVIO");
    q_->Open();
    EXPECT_ANY_THROW(f.LeerDeDataSet(*q_));  // the description is required
}

TEST_F(FormaEnvioTest, ClearRestoresTheDefaults) {
    TFormaEnvio f;
    f.SetCodigo("X");
    f.SetRopo("R");
    f.GetProvincia().SetCodigo(8);
    // Both code and name are changed because the clear has to restore both; resetting the code
    // alone would leave 'Francia' next to 724.
    f.GetPais().SetCodigo(250);
    f.GetPais().SetNombre("Francia");
    f.GetMunicipio().SetCodigo(3);
    f.SetCargado(true);
    // Clearing goes back to the state of a new method, so the country returns to 724 rather than
    // 0, while province and municipality return to 0. The nested objects are reset through their
    // owner, without separate calls.
    f.Limpiar();
    EXPECT_EQ(f.GetCodigo(), "");
    EXPECT_EQ(f.GetRopo(), "");
    EXPECT_EQ(f.GetProvincia().GetCodigo(), 0);
    EXPECT_EQ(f.GetPais().GetCodigo(), 724);
    EXPECT_EQ(f.GetPais().GetNombre(), "España");
    EXPECT_EQ(f.GetMunicipio().GetCodigo(), 0);
    EXPECT_TRUE(f.GetNuevo());
    EXPECT_FALSE(f.GetCargado());
}

}  // namespace
