// Variant properties and their values: saving and reloading, the value
// list of a dynamic property, the shared counter and the automatic values,
// and the searches by text.
#include <gtest/gtest.h>

#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Propiedad.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Takes TPropiedad, its TValorPropiedad values and the TConjuntoPropiedades set through saving,
// loading, searching and copying. Tests build values with Valor and hand them to AgregarValor,
// which takes ownership and ties the value to its property. The property writes its row to
// PROPIEDAD and its values to VALOR_PROP through s_, and a second object reads them back through
// q_. The stored counter is shared by the objects that hold the same property, so some tests
// compare the table with what an older object still remembers.
std::unique_ptr<TValorPropiedad> Valor(const std::string& valor, const std::string& descripcion, int16_t orden) {
    auto v = std::make_unique<TValorPropiedad>();
    v->SetValor(valor);
    v->SetDescripcion(descripcion);
    v->SetOrden(orden);
    return v;
}

class PropiedadTest : public ::testing::Test {
protected:
    // Declared first because the query and the statement are made from it; members are destroyed
    // in reverse order, so it also outlives them.
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
};

TEST_F(PropiedadTest, InsertedWithValuesAndReloadedInOrder) {
    TPropiedad p;
    p.SetCodigo("TALLA");
    p.SetNombre("Talla");
    p.SetDescripcion("Talla de ropa");
    p.SetImagen("talla.png");
    p.SetValoresNumericos(true);
    p.SetMascara("T<CONTADOR>");
    p.SetContador(12);
    p.SetDigitosContador(3);
    // Added in the order 3, 1, 2, so the reload has to sort by the order number to give S, M, XL.
    // The returned reference is the stored value, which lets the flag be set after the handover.
    p.AgregarValor(Valor("XL", "Muy grande", 3)).SetCombinable(true);
    p.AgregarValor(Valor("S", "Pequena", 1));
    p.AgregarValor(Valor("M", "Mediana", 2));
    // Counts the property row only; the three values are checked apart.
    EXPECT_EQ(p.Insertar(*s_), 1);
    EXPECT_EQ(t_.Count("VALOR_PROP"), 3);
    EXPECT_EQ(t_.Scalar("SELECT VALORESNUMERICOS FROM PROPIEDAD"), "1");
    EXPECT_EQ(t_.Scalar("SELECT VALCOMBINABLE FROM VALOR_PROP WHERE VALOR = 'XL'"), "1");

    TPropiedad leida;
    leida.SetCodigo("TALLA");
    // The result stays 1 with three values, unlike a pack, whose load counts its links.
    ASSERT_EQ(leida.Cargar(*q_), 1);
    EXPECT_EQ(rtl::Trim(leida.GetCodigo()), "TALLA");
    EXPECT_EQ(leida.GetNombre(), "Talla");
    // The two generic texts are the description and the image name.
    EXPECT_EQ(leida.TextoDescripcion(), "Talla de ropa");
    EXPECT_EQ(leida.TextoSecundario(), "talla.png");
    EXPECT_TRUE(leida.GetValoresNumericos());
    EXPECT_FALSE(leida.GetValoresVariables());
    EXPECT_EQ(leida.GetContador(), 12);
    EXPECT_EQ(leida.GetDigitosContador(), 3);
    EXPECT_EQ(leida.GetMascara(), "T<CONTADOR>");
    ASSERT_EQ(leida.GetNumValores(), 3);
    const char* orden[] = {"S", "M", "XL"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(leida.GetValor(i)->GetValor(), orden[i]);
        // Each loaded value points back to the object that loaded it, so that property must
        // outlive its values.
        EXPECT_EQ(leida.GetValor(i)->Propiedad, &leida);
    }
    EXPECT_TRUE(leida.GetValor(2)->GetCombinable());
    EXPECT_TRUE(leida.GetCargado());
    EXPECT_FALSE(leida.GetNuevo());
}

TEST_F(PropiedadTest, UpdateRewritesRowAndReplacesValues) {
    TPropiedad p;
    p.SetCodigo("COLOR");
    p.AgregarValor(Valor("R", "Rojo", 1));
    p.AgregarValor(Valor("V", "Verde", 2));
    p.Insertar(*s_);

    p.SetNombre("Color");
    // The update stores the list held in memory, so clearing it first is what removes R and V from
    // the table.
    p.LimpiarValores();
    p.AgregarValor(Valor("A", "Azul", 1));
    EXPECT_EQ(p.Actualizar(*s_), 1);
    EXPECT_EQ(t_.Scalar("SELECT NOMBRE FROM PROPIEDAD"), "Color");
    EXPECT_EQ(t_.Count("VALOR_PROP"), 1);
    EXPECT_EQ(t_.Scalar("SELECT VALOR FROM VALOR_PROP"), "A");
    EXPECT_TRUE(p.GetCargado());

    // Deleting the property leaves its values.
    EXPECT_EQ(p.Eliminar(*s_), 1);
    EXPECT_EQ(t_.Count("PROPIEDAD"), 0);
    EXPECT_EQ(t_.Count("VALOR_PROP"), 1);
}

// A code held with blanks around it still finds its stored values, so an
// update replaces them instead of leaving them beside the new ones.
TEST_F(PropiedadTest, UpdateDeletesTheStoredValuesOfACodeHeldWithBlanks) {
    t_.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, CONTADOR_GA) VALUES ('TALLA', 1);"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'M', 2);");
    TPropiedad p;
    p.SetCodigo(" TALLA");
    // Returns the number of values deleted: the code held as " TALLA" matches both rows stored
    // under TALLA.
    EXPECT_EQ(p.EliminarValores(*s_), 2);

    // The delete above emptied the list, so one value is put back for the update to meet.
    t_.Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);");
    TPropiedad leida;
    leida.SetCodigo("TALLA");
    ASSERT_EQ(leida.Cargar(*q_), 1);
    // Changed after the load, so the update has to find the row and its values by a code that
    // differs from the stored one in blanks.
    leida.SetCodigo(" TALLA");
    // The object now holds S, which it loaded, and L. The stored S goes and both are written,
    // which makes the 2 rows counted at the end.
    leida.AgregarValor(Valor("L", "Grande", 3));
    EXPECT_NO_THROW(leida.Actualizar(*s_));
    // Trimmed in the query, so the rows count whether they were written with the blank or without
    // it.
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM VALOR_PROP WHERE TRIM(PROPIEDAD_) = 'TALLA'"), "2");
}

TEST_F(PropiedadTest, TheStoredCounterIsNeverMovedBack) {
    TPropiedad p;
    p.SetCodigo("LOTE");
    p.SetContador(5);
    p.Insertar(*s_);

    TPropiedad vieja;
    vieja.SetCodigo("LOTE");
    // This object remembers the counter as 5 while the other one moves the stored counter on.
    ASSERT_EQ(vieja.Cargar(*q_), 1);
    // Works on the table alone: two calls take the stored counter from 5 to 7, and the object
    // still says 5.
    EXPECT_EQ(p.IncrementarContador(*s_), 1);
    p.IncrementarContador(*s_);
    EXPECT_EQ(p.GetContador(), 5);  // the one in memory stays
    EXPECT_EQ(t_.Scalar("SELECT CONTADOR_GA FROM PROPIEDAD"), "7");

    vieja.SetNombre("Lote");
    // The old object brings 5 and the table has 7, so 7 stays; the rest of the row, here the name,
    // is still written.
    vieja.Actualizar(*s_);
    EXPECT_EQ(t_.Scalar("SELECT CONTADOR_GA FROM PROPIEDAD"), "7");
    EXPECT_EQ(t_.Scalar("SELECT NOMBRE FROM PROPIEDAD"), "Lote");

    // A counter above the stored one is accepted, 20 over 7. In effect the higher of the two is
    // kept.
    vieja.SetContador(20);
    vieja.Actualizar(*s_);
    EXPECT_EQ(t_.Scalar("SELECT CONTADOR_GA FROM PROPIEDAD"), "20");
}

TEST_F(PropiedadTest, AutomaticValueReplacesTheTokensOfTheMask) {
    const rtl::TDateTime ahora = rtl::Now();
    const std::string fecha = rtl::FormatDateTime("yyyymmdd", ahora);
    // Rules shown by the cases: the digits are a minimum width, so 12345 stays whole with 4 and 7
    // has no zeros with 0; a token counts only in capitals; a repeated token is replaced each
    // time; an empty mask gives an empty value.
    const struct {
        const char* mascara;
        int32_t contador;
        int16_t digitos;
        std::string esperado;
    } casos[] = {
        {"L<ANO><MES><DIA>-<CONTADOR>", 7, 4, "L" + fecha + "-0007"},
        {"<CONTADOR>", 12345, 4, "12345"},
        {"<CONTADOR>", 7, 0, "7"},
        {"<ano>-<CONTADOR>", 7, 2, "<ano>-07"},
        {"<CONTADOR>/<CONTADOR>", 3, 2, "03/03"},
        {"", 7, 4, ""},
    };
    for (const auto& c : casos) {
        TPropiedad p;
        p.SetMascara(c.mascara);
        p.SetContador(c.contador);
        p.SetDigitosContador(c.digitos);
        EXPECT_EQ(p.GenerarValorAutomatico(), c.esperado) << c.mascara;
    }

    TPropiedad p;
    // The number of digits is left unset here, and the counter still comes out as 0007, so the
    // default width is 4.
    p.SetMascara("<ANO><MES><DIA><HORA><MIN><CONTADOR>");
    p.SetContador(7);
    std::string valor = p.GenerarValorAutomatico();
    // Eight characters of date, four of hour and minute and four of counter. The check has to stop
    // the test, because substr throws when it starts beyond the end.
    ASSERT_EQ(valor.size(), 16u);
    EXPECT_EQ(valor.substr(0, 8), fecha);
    // The hour and minute at positions 8 to 11 are not compared, as the clock may move on between
    // the two readings.
    EXPECT_EQ(valor.substr(12), "0007");
}

TEST_F(PropiedadTest, DynamicPropertyLoadedForAnArticleListsTheValuesItsVariantsUse) {
    // DIN is dynamic with the values A, B and C, and the variants of ART1 use B twice and C once.
    // FIJA is not dynamic, so its list should not depend on the article.
    t_.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, VALORESDINAMICOS) VALUES ('DIN', 1);"
            "INSERT INTO PROPIEDAD (PROPIEDAD_, VALORESDINAMICOS) VALUES ('FIJA', 0);"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('DIN', 'A', 1);"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('DIN', 'B', 2);"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('DIN', 'C', 3);"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('FIJA', 'X', 1);"
            "INSERT INTO DESG_PROP_VAL VALUES ('DIN', 'B', 1, 'ART1');"
            "INSERT INTO DESG_PROP_VAL VALUES ('DIN', 'B', 2, 'ART1');"
            "INSERT INTO DESG_PROP_VAL VALUES ('DIN', 'C', 3, 'ART1');"
            "INSERT INTO DESG_PROP_VAL VALUES ('FIJA', 'X', 1, 'ART1');");
    // B comes twice because there is one value per variant row, with repeats kept. An article
    // without variants gives an empty list, an empty article code gives the full list, and a fixed
    // property gives its own list for any article.
    const struct {
        const char* propiedad;
        const char* articulo;
        std::vector<std::string> valores;
    } casos[] = {
        {"DIN", "ART1", {"B", "B", "C"}},
        {"DIN", "ART2", {}},
        {"DIN", "", {"A", "B", "C"}},
        {"FIJA", "ART2", {"X"}},
    };
    for (const auto& c : casos) {
        TPropiedad p;
        p.SetCodigo(c.propiedad);
        // Returns 1 for the property found, even when its list of values ends up empty.
        ASSERT_EQ(p.CargarParaArticulo(*q_, c.articulo), 1);
        std::vector<std::string> valores;
        for (int i = 0; i < p.GetNumValores(); ++i) valores.push_back(p.GetValor(i)->GetValor());
        EXPECT_EQ(valores, c.valores) << c.propiedad << " " << c.articulo;
    }
}

TEST_F(PropiedadTest, MissingPropertyLeavesTheObjectAsItWas) {
    TPropiedad p;
    p.SetCodigo("NOHAY");
    p.SetNombre("mio");
    p.AgregarValor(Valor("A", "a", 1));
    // The row is looked for before anything is cleared, so the name and the value added by hand
    // survive a load that finds nothing.
    EXPECT_EQ(p.Cargar(*q_), 0);
    EXPECT_FALSE(p.Existe(*q_));
    EXPECT_EQ(p.GetNombre(), "mio");
    EXPECT_EQ(p.GetNumValores(), 1);
}

TEST_F(PropiedadTest, FlagsReadTrueOnlyForOneAndExistsReadsTheRow) {
    // Three different contents for the flags: 2, 1 and NULL. Only the 1 reads as true.
    t_.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESVARIABLES, VALORESFECHA, VALORESFECHACAD) "
            "VALUES ('P', 'Lote', 2, 1, NULL);");
    TPropiedad p;
    p.SetCodigo("P");
    // Besides answering, Existe fills the fields from the row it found, but it does not bring the
    // values.
    ASSERT_TRUE(p.Existe(*q_));
    EXPECT_EQ(p.GetNombre(), "Lote");
    EXPECT_FALSE(p.GetValoresVariables());
    EXPECT_TRUE(p.GetValoresFecha());
    EXPECT_FALSE(p.GetValoresFechaCad());
    EXPECT_EQ(p.GetNumValores(), 0);
}

TEST(ValorPropiedadTest, SearchesCompareTrimmedTextsWithLetterCase) {
    TPropiedad p;
    p.AgregarValor(Valor("ROJO", "Rojo vivo", 1));
    p.AgregarValor(Valor("AZUL", "Azul", 2));
    p.AgregarValor(Valor("rojo", "minusculas", 3));
    // Blanks and tabs around the text are ignored, but the case is not: ROJO is at 0, rojo at 2
    // and Rojo is not found as a value.
    EXPECT_EQ(p.BuscarValor("  ROJO\t"), 0);
    EXPECT_EQ(p.BuscarValor("Rojo"), -1);
    EXPECT_EQ(p.BuscarValor("rojo"), 2);

    TValorPropiedad buscado;
    // The text searched for is taken from the description of this object; its own value text is
    // left empty.
    buscado.SetDescripcion(" AZUL ");
    // Trimmed, it equals the value text at position 1, while the description there is Azul and
    // would not match.
    EXPECT_EQ(p.BuscarValorTexto(buscado), 1);  // by value text
    buscado.SetDescripcion("Rojo vivo");
    EXPECT_EQ(p.BuscarValorTexto(buscado), 0);  // by description
    buscado.SetDescripcion("Verde");
    EXPECT_EQ(p.BuscarValorTexto(buscado), -1);
}

TEST_F(PropiedadTest, ValueReadsOnlyTheColumnsTheRowHas) {
    // RDB$DATABASE is Firebird's system table with a single row, handy for building a row with
    // just the wanted columns. The value arrives here as VALOR_, not under the VALOR of its table.
    q_->SQL().Add("SELECT CAST('X' AS VARCHAR(5)) AS VALOR_, CAST(4 AS SMALLINT) AS ORDEN FROM RDB$DATABASE");
    q_->Open();
    TValorPropiedad v;
    v.SetValor("antes");
    v.SetDescripcion("descripcion");
    v.SetCombinable(true);
    v.LeerDeDataSet(*q_);
    EXPECT_EQ(v.GetValor(), "X");
    EXPECT_EQ(v.GetOrden(), 4);
    // The row has no such column, so the earlier text stays, and so does the combinable mark.
    EXPECT_EQ(v.GetDescripcion(), "descripcion");
    EXPECT_TRUE(v.GetCombinable());
}

TEST_F(PropiedadTest, ValueWithoutPropertyIsNotWrittenAndExistsNeedsIt) {
    TValorPropiedad v;
    v.SetValor("A");
    // Without a property there is no code to store the value under, so nothing is written and the
    // result is 0. Existe has no such quiet answer and throws.
    EXPECT_EQ(v.Insertar(*s_), 0);
    EXPECT_EQ(t_.Count("VALOR_PROP"), 0);
    EXPECT_ANY_THROW(v.Existe(*q_));

    TPropiedad p;
    p.SetCodigo("P");
    // Adding the value ties it to P, and that is enough to save and find it, even though P itself
    // was never inserted.
    TValorPropiedad& dinamico = p.AgregarValor(Valor("NUEVO", "Nuevo", 1));
    EXPECT_FALSE(dinamico.Existe(*q_));
    EXPECT_EQ(dinamico.Insertar(*s_), 1);
    EXPECT_TRUE(dinamico.Existe(*q_));
}

TEST(ConjuntoPropiedadesTest, EmptySetAnswersAndCopyIsDeep) {
    TConjuntoPropiedades vacio;
    // An empty set has neither variable nor dynamic values, and asking for an element throws
    // instead of giving a null pointer.
    EXPECT_TRUE(vacio.SinValoresVariables());
    EXPECT_FALSE(vacio.TieneValoresDinamicos());
    EXPECT_THROW(vacio.GetElemento(0), std::out_of_range);

    TConjuntoPropiedades origen;
    auto p = std::make_unique<TPropiedad>();
    p->SetCodigo("TALLA");
    p->SetValoresDinamicos(true);
    p->AgregarValor(Valor("S", "s", 1));
    // The set takes ownership, so p is empty from here on and the property is reached through the
    // set.
    origen.Agregar(std::move(p));
    auto q = std::make_unique<TPropiedad>();
    q->SetCodigo("COLOR");
    q->SetValoresVariables(true);
    origen.Agregar(std::move(q));
    // One property is enough to change each answer: COLOR has the variable values and TALLA the
    // dynamic ones.
    EXPECT_FALSE(origen.SinValoresVariables());
    EXPECT_TRUE(origen.TieneValoresDinamicos());

    TConjuntoPropiedades copia;
    copia.Asignar(origen);
    ASSERT_EQ(copia.GetNumElementos(), 2);
    EXPECT_NE(copia.GetPropiedad(0), origen.GetPropiedad(0));
    ASSERT_EQ(copia.GetPropiedad(0)->GetNumValores(), 1);
    // The copied value must point to the copied property; a pointer to the source would dangle
    // once the source is gone.
    EXPECT_EQ(copia.GetPropiedad(0)->GetValor(0)->Propiedad, copia.GetPropiedad(0));

    TPropiedad buscada;
    // The code is compared without its outer blanks but with its letter case, so the lower-case
    // one below finds nothing.
    buscada.SetCodigo(" COLOR   ");
    EXPECT_EQ(copia.BuscarPropiedad(buscada), 1);
    buscada.SetCodigo("color");
    EXPECT_EQ(copia.BuscarPropiedad(buscada), -1);
    // Returns how many properties were removed.
    EXPECT_EQ(copia.Limpiar(), 2);
    EXPECT_EQ(copia.GetNumElementos(), 0);
}

TEST_F(PropiedadTest, SetLoadsEveryPropertyInCodeOrderWithoutValues) {
    // Inserted as B and then A, so the expected order comes from the code and not from the
    // insertion.
    t_.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('B', 'Be');"
            "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('A', 'A');"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('A', 'X', 1);");
    TConjuntoPropiedades c;
    EXPECT_EQ(c.Cargar(*q_), 2);
    ASSERT_EQ(c.GetNumPropiedades(), 2);
    EXPECT_EQ(rtl::Trim(c.GetPropiedad(0)->GetCodigo()), "A");
    EXPECT_EQ(c.GetPropiedad(1)->GetNombre(), "Be");
    // A has a stored value, yet the set brings the properties alone; values need a load of the
    // property itself.
    EXPECT_EQ(c.GetPropiedad(0)->GetNumValores(), 0);
}

}  // namespace
