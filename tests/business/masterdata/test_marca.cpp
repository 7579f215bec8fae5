// Brands: the display text, the reserved integers that copies carry, the
// required columns and the errors that reach the caller.
#include <gtest/gtest.h>

#include "business/masterdata/Marca.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Derives from TMarca to reach its two reserved integers, so a test can put known values in them
// and look for the same values in a copy.
class TMarcaVista : public TMarca {
public:
    void SetEnteros(int32_t a, int32_t b) {
        FEntero1 = a;
        FEntero2 = b;
    }
    int32_t Entero1() const { return FEntero1; }
    int32_t Entero2() const { return FEntero2; }
};

// Stores titles and texts in parallel, so entry 0 of both belongs to the same error. The third
// argument is dropped and nothing is passed on to the base class.
class CapturingReporter : public rtl::StderrReporter {
public:
    void Error(const std::string& title, const std::string& text, const std::string&) override {
        titles.push_back(title);
        texts.push_back(text);
    }
    std::vector<std::string> titles, texts;
};

TEST(MarcaTest, DisplayTextIsTheDescriptionNotTheName) {
    TMarca m;
    m.SetMarca("Acme");
    EXPECT_EQ(m.TextoDescripcion(), "");
    m.SetDescripcion("Herramientas Acme");
    EXPECT_EQ(m.TextoDescripcion(), "Herramientas Acme");
    EXPECT_EQ(m.TextoSecundario(), "");
}

TEST(MarcaTest, CopyCarriesTheReservedIntegersAndClearZeroesThem) {
    TMarcaVista a, b;
    a.SetCodigo("AC");
    a.SetMarca("Acme");
    a.SetDescripcion("desc");
    a.SetEnteros(7, -3);
    a.SetCargado(true);
    b.Asignar(a);
    EXPECT_EQ(b.GetCodigo(), "AC");
    EXPECT_EQ(b.GetMarca(), "Acme");
    EXPECT_EQ(b.GetDescripcion(), "desc");
    EXPECT_EQ(b.Entero1(), 7);
    EXPECT_EQ(b.Entero2(), -3);
    // The source was marked as loaded but its copy is not: Asignar carries the data and leaves
    // that flag behind.
    EXPECT_FALSE(b.GetCargado());
    b.Limpiar();
    EXPECT_EQ(b.Entero1(), 0);
    EXPECT_EQ(b.Entero2(), 0);
    EXPECT_EQ(b.GetMarca(), "");
}

TEST(MarcaTest, RowWithoutDescriptionFails) {
    TestDatabase t;
    t.Exec("INSERT INTO MARCA VALUES ('AC', 'Acme', 'desc');");
    auto q = t.NewQuery();
    q->SQL().Add("SELECT MARCA_, MARCA FROM MARCA");
    q->Open();
    TMarca m;
    EXPECT_ANY_THROW(m.LeerDeDataSet(*q));
    // The row lacks DESCRIPCION, so reading throws and the object must not pass for loaded
    // afterwards.
    EXPECT_FALSE(m.GetCargado());
}

TEST(MarcaTest, InsertErrorsReachTheCaller) {
    TestDatabase t;
    t.Exec("INSERT INTO MARCA VALUES ('AC', 'Acme', 'desc');");
    auto s = t.NewStatement();
    TMarca m;
    m.SetCodigo("AC");
    // AC is already stored, so the insert clashes on the key. The exception must come out of
    // Insertar, not be turned into a 0.
    EXPECT_ANY_THROW(m.Insertar(*s));
    m.SetCodigo("ac");  // stored as given: no clash with AC
    EXPECT_EQ(m.Insertar(*s), 1);
    EXPECT_EQ(t.Count("MARCA"), 2);
}

// Load and delete are the protocol's: their errors are reported under the
// caption and the caller gets 0.
TEST(MarcaTest, ProtocolLoadReportsErrorsUnderTheCaption) {
    TestDatabase t;
    t.Exec("DROP TABLE MARCA;");
    CapturingReporter reporter;
    rtl::Reporter* anterior = rtl::SetReporter(&reporter);
    auto q = t.NewQuery();
    TMarca m;
    m.SetCodigo("AC");
    EXPECT_EQ(m.Cargar(*q), 0);
    // Restored before the first ASSERT, which could leave the test early with a pointer to this
    // local reporter still installed. Null stands in if the former reporter was this same object.
    rtl::SetReporter(anterior == &reporter ? nullptr : anterior);
    ASSERT_EQ(reporter.texts.size(), 1u);
    EXPECT_EQ(reporter.titles[0], "Error");
    // The comparison is exact: nothing follows the blank line.
    EXPECT_EQ(reporter.texts[0], "Consulta - Marca\n\n");
}

}  // namespace
