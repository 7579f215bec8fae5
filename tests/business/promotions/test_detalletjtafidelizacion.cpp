// Loyalty-card rules: the joined row they read, the NULL rules of their
// insert, copies, and errors that are reported and still reach the caller.
#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "business/promotions/DetalleTjtaFidelizacion.h"
#include "business/masterdata/Marca.h"
#include "business/catalogue/SubFamilia.h"
#include "business/promotions/TipoTarjetaFidelizacion.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Keeps errors in two parallel lists, where titles[i] belongs to texts[i]. Only Error is replaced;
// the other calls behave as in StderrReporter.
class CapturingReporter : public rtl::StderrReporter {
public:
    void Error(const std::string& title, const std::string& text, const std::string&) override {
        titles.push_back(title);
        texts.push_back(text);
    }
    std::vector<std::string> titles, texts;
};

// Gives each test its own database, query, statement and card type, with the capturing reporter
// installed between SetUp and TearDown. Tests can therefore assert both that an error was raised
// and that it was reported exactly once.
class DetalleTest : public ::testing::Test {
protected:
    void SetUp() override {
        anterior_ = rtl::SetReporter(&reporter_);
        q_ = t_.NewQuery();
        s_ = t_.NewStatement();
        // 3 is the card type key that Insertar writes as FIDE_TT_TIPO_, the first field of Fila.
        tipo_.SetCodigo(3);
    }
    // reporter_ dies with the fixture, so it must not stay installed. If the saved reporter is
    // that same object, nullptr is set instead of a pointer that would soon dangle.
    void TearDown() override { rtl::SetReporter(anterior_ == &reporter_ ? nullptr : anterior_); }

    // The columns of the stored rule, NULL shown as "~".
    std::string Fila() {
        // In SQL, joining text with NULL gives NULL, so each nullable reference and date needs its
        // COALESCE or the whole line would be lost. Points and amount have none, as the insert is
        // expected to write 0 for them. The casts fix the format: a date takes 10 characters and
        // 2.5 reads as 2.50.
        return t_.Scalar(
            "SELECT FIDE_TT_TIPO_ || '|' || COALESCE(FIDE_TT_ARTICULO_, '~') || '|' || "
            "COALESCE(FIDE_TT_SUBFAMILIA_, '~') || '|' || COALESCE(FIDE_TT_MARCA_, '~') || '|' || "
            "COALESCE(CAST(FIDE_TT_INICIO AS VARCHAR(10)), '~') || '|' || COALESCE(CAST(FIDE_TT_FIN AS VARCHAR(10)), '~') "
            "|| '|' || FIDE_TT_PTOS_ACUM || '|' || CAST(FIDE_TT_IMP_ACUM AS NUMERIC(10,2)) FROM FIDE_DETALLE_TIPO_TARJETA");
    }
    // The card type's read of its rules, with the names of article,
    // subfamily and brand next to the rule's columns.
    void AbrirReglas(const std::string& extra = "'Vino tinto' AS NOMBRE_ART, 'Vinos' AS NOMBRE_SUBF, 'Acme' AS NOMBRE_MARCA") {
        // Add appends to the query's text, so this is meant for a query that has no SQL yet. The
        // parameter lets a test leave out name columns.
        q_->SQL().Add("SELECT T.*, " + extra + " FROM FIDE_DETALLE_TIPO_TARJETA T");
        q_->Open();
    }

    // Declared before the query and the statement so that it is destroyed after them.
    TestDatabase t_;
    CapturingReporter reporter_;
    rtl::Reporter* anterior_ = nullptr;
    std::unique_ptr<db::Query> q_;
    std::unique_ptr<db::Statement> s_;
    // Rules receive its address, so they refer to the card type without owning it.
    TTipoTarjetaFidelizacion tipo_;
};

TEST_F(DetalleTest, RuleWithoutReferencesWritesNulls) {
    TDetalleTjtaFidelizacion d;
    d.SetTipoTarjeta(&tipo_);
    d.SetPuntosAcumulados(10);
    d.SetImporteAcumulado(2.5);
    ASSERT_EQ(d.Insertar(*s_), 1);
    // The five marks are article, subfamily, brand, start and end.
    EXPECT_EQ(Fila(), "3|~|~|~|~|~|10|2.50");
    EXPECT_TRUE(reporter_.texts.empty());
}

TEST_F(DetalleTest, DatesLoseTheirTimeAndZeroIsNull) {
    TDetalleTjtaFidelizacion d;
    d.SetTipoTarjeta(&tipo_);
    // 15.5 / 24 is half past three in the afternoon as a fraction of a day; only the whole day
    // reaches the column.
    d.SetFechaInicio(rtl::EncodeDate(2024, 1, 1) + 15.5 / 24);
    d.SetFechaFin(0.75);  // a time of day with no date: no end
    auto articulo = std::make_unique<TArticulo>();
    articulo->SetCodigo("ART1");
    d.SetArticulo(std::move(articulo));
    auto marca = std::make_unique<TMarca>();
    marca->SetCodigo("AC");
    d.SetMarca(std::move(marca));
    ASSERT_EQ(d.Insertar(*s_), 1);
    // Unset points and amount are written as 0, not NULL, unlike the missing subfamily and end
    // date.
    EXPECT_EQ(Fila(), "3|ART1|~|AC|2024-01-01|~|0|0.00");
}

TEST_F(DetalleTest, ReadsTheRuleAndTheNamesOfItsReferences) {
    t_.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA VALUES (3, 'ART1', 'S1', 'AC', '2024-01-01', '2024-12-31', 7, 1.5);"
            "INSERT INTO FIDE_DETALLE_TIPO_TARJETA VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL);");
    q_->SQL().Add("SELECT T.*, 'Vino tinto' AS NOMBRE_ART, 'Vinos' AS NOMBRE_SUBF, 'Acme' AS NOMBRE_MARCA");
    // NULLS LAST puts the ART1 rule first and the empty one second, the order the two reads below
    // rely on.
    q_->SQL().Add("FROM FIDE_DETALLE_TIPO_TARJETA T ORDER BY T.FIDE_TT_ARTICULO_ NULLS LAST");
    q_->Open();
    TDetalleTjtaFidelizacion d;
    d.LeerDeDataSet(*q_);
    ASSERT_NE(d.GetArticulo(), nullptr);
    EXPECT_EQ(d.GetArticulo()->GetCodigo(), "ART1");
    EXPECT_EQ(d.GetArticulo()->GetNombre(), "Vino tinto");
    ASSERT_NE(d.GetSubFamilia(), nullptr);
    EXPECT_EQ(d.GetSubFamilia()->GetCodigo(), "S1");
    EXPECT_EQ(d.GetSubFamilia()->GetNombre(), "Vinos");
    ASSERT_NE(d.GetMarca(), nullptr);
    EXPECT_EQ(d.GetMarca()->GetCodigo(), "AC");
    EXPECT_EQ(d.GetMarca()->GetMarca(), "Acme");
    EXPECT_EQ(d.GetPuntosAcumulados(), 7);
    EXPECT_DOUBLE_EQ(d.GetImporteAcumulado(), 1.5);
    EXPECT_DOUBLE_EQ(d.GetFechaInicio(), rtl::EncodeDate(2024, 1, 1));
    EXPECT_DOUBLE_EQ(d.GetFechaFin(), rtl::EncodeDate(2024, 12, 31));
    EXPECT_TRUE(d.GetNuevo());  // the protocol flags are not touched
    EXPECT_FALSE(d.GetCargado());

    q_->Next();
    TDetalleTjtaFidelizacion vacia;
    // A value set beforehand shows that NULL overwrites the field with 0 instead of leaving it
    // alone.
    vacia.SetPuntosAcumulados(9);
    vacia.LeerDeDataSet(*q_);
    // The name columns are constants, so this row still carries 'Vino tinto'. A reference is thus
    // created from its code and not from its name.
    EXPECT_EQ(vacia.GetArticulo(), nullptr);
    EXPECT_EQ(vacia.GetSubFamilia(), nullptr);
    EXPECT_EQ(vacia.GetMarca(), nullptr);
    EXPECT_EQ(vacia.GetPuntosAcumulados(), 0);  // NULL reads as 0
    EXPECT_EQ(vacia.GetFechaInicio(), 0);
    EXPECT_TRUE(reporter_.texts.empty());
}

// A row that lacks a column the rule needs: the error is reported and
// raised, the steps before it stay done and the later fields keep their
// values.
TEST_F(DetalleTest, FailedReadIsReportedAndRaised) {
    t_.Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA VALUES (3, 'ART1', 'S1', NULL, NULL, NULL, 7, 1.5);");
    // Leaves out NOMBRE_SUBF and NOMBRE_MARCA, so the read gets through the article and fails at
    // the subfamily.
    AbrirReglas("'Vino tinto' AS NOMBRE_ART");
    TDetalleTjtaFidelizacion d;
    d.SetPuntosAcumulados(99);
    d.SetImporteAcumulado(9.5);
    EXPECT_ANY_THROW(d.LeerDeDataSet(*q_));
    ASSERT_NE(d.GetArticulo(), nullptr);
    EXPECT_EQ(d.GetArticulo()->GetCodigo(), "ART1");
    // The row does hold S1, but the subfamily is not attached until its name has been read too.
    EXPECT_EQ(d.GetSubFamilia(), nullptr);
    // Still 99 and not the stored 7: points are read after the references, so the failure comes
    // first.
    EXPECT_EQ(d.GetPuntosAcumulados(), 99);
    EXPECT_DOUBLE_EQ(d.GetImporteAcumulado(), 9.5);
    ASSERT_EQ(reporter_.texts.size(), 1u);
    EXPECT_EQ(reporter_.titles[0], "");
}

// A failed insert inside the card type's save (delete all, insert each) must
// not pass for a success: it is reported and raised so the caller rolls back.
TEST_F(DetalleTest, FailedInsertIsReportedAndRaised) {
    // With the table gone, the insert fails in the database itself and not in a check of the rule.
    t_.Exec("DROP TABLE FIDE_DETALLE_TIPO_TARJETA;");
    TDetalleTjtaFidelizacion d;
    d.SetTipoTarjeta(&tipo_);
    EXPECT_ANY_THROW(d.Insertar(*s_));
    ASSERT_EQ(reporter_.texts.size(), 1u);
    EXPECT_EQ(reporter_.titles[0], "");
    EXPECT_FALSE(reporter_.texts[0].empty());
}

TEST_F(DetalleTest, InsertWithoutCardTypeIsReportedAndRaised) {
    TDetalleTjtaFidelizacion d;
    // The card type supplies the mandatory key, so a rule without one is refused and no row is
    // written.
    EXPECT_ANY_THROW(d.Insertar(*s_));
    EXPECT_EQ(reporter_.texts.size(), 1u);
    EXPECT_EQ(t_.Count("FIDE_DETALLE_TIPO_TARJETA"), 0);
}

TEST_F(DetalleTest, CopyReplacesReferencesAndKeepsTheCardType) {
    TDetalleTjtaFidelizacion origen, destino;
    auto articulo = std::make_unique<TArticulo>();
    articulo->SetCodigo("ART1");
    articulo->SetNombre("Vino");
    origen.SetArticulo(std::move(articulo));
    auto sf = std::make_unique<TSubFamilia>();
    sf->SetCodigo("S1");
    origen.SetSubFamilia(std::move(sf));
    origen.SetPuntosAcumulados(5);
    origen.SetImporteAcumulado(3);
    origen.SetFechaInicio(100);
    origen.SetFechaFin(200);
    origen.SetTipoTarjeta(&tipo_);

    auto marca = std::make_unique<TMarca>();
    marca->SetCodigo("OLD");
    destino.SetMarca(std::move(marca));
    // The target starts with a brand the source lacks, so the copy has to clear references as well
    // as set them.
    destino.Asignar(origen);
    EXPECT_EQ(destino.GetMarca(), nullptr);  // the source has no brand
    ASSERT_NE(destino.GetArticulo(), nullptr);
    // The article is a separate object with equal contents. Each rule owns its references through
    // a unique_ptr, and sharing one would destroy it twice.
    EXPECT_NE(destino.GetArticulo(), origen.GetArticulo());
    EXPECT_EQ(destino.GetArticulo()->GetCodigo(), "ART1");
    EXPECT_EQ(destino.GetArticulo()->GetNombre(), "Vino");
    ASSERT_NE(destino.GetSubFamilia(), nullptr);
    EXPECT_EQ(destino.GetSubFamilia()->GetCodigo(), "S1");
    EXPECT_EQ(destino.GetPuntosAcumulados(), 5);
    EXPECT_DOUBLE_EQ(destino.GetImporteAcumulado(), 3);
    EXPECT_DOUBLE_EQ(destino.GetFechaInicio(), 100);
    EXPECT_DOUBLE_EQ(destino.GetFechaFin(), 200);
    // The source had a card type, but the copy does not take it over. It has to be given one
    // before Insertar, which raises otherwise.
    EXPECT_EQ(destino.GetTipoTarjeta(), nullptr);
}

// A rule is saved and read through its card type, so the generic operations are empty: Limpiar
// keeps the points, the three database calls answer 0 without needing any SQL in the query, and
// the key is null.
TEST_F(DetalleTest, ProtocolOperationsDoNothing) {
    TDetalleTjtaFidelizacion d;
    d.SetPuntosAcumulados(4);
    d.Limpiar();
    EXPECT_EQ(d.GetPuntosAcumulados(), 4);
    EXPECT_EQ(d.Cargar(*q_), 0);
    EXPECT_EQ(d.Eliminar(*s_), 0);
    EXPECT_EQ(d.Actualizar(*s_), 0);
    EXPECT_TRUE(d.GetClave().IsNull());
    EXPECT_EQ(d.TextoDescripcion(), "");
}

}  // namespace
