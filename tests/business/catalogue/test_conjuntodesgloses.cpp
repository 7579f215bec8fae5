// The variants of an article as a set: the load with the completion of the
// missing combinations, the generation, the searches, the saving, the
// selection and the allocation of a quantity over free stock.
#include <gtest/gtest.h>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/sales/LineaVenta.h"
#include "business/catalogue/Stock.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "tests/business/catalogue/ArticuloPrueba.h"
#include "tests/support/ErpDatabase.h"

using articuloprueba::ArticuloConAdjuntos;
using articuloprueba::InsertarArticulo;
using testsupport::TestDatabase;

namespace {

// "AX" for a variant whose values are A and X.
std::string Valores(const TDesglose& d) {
    std::string r;
    // Trimmed so that padding in a stored value does not change the text being compared.
    for (int i = 0; i < d.GetNumValores(); ++i) r += rtl::Trim(d.GetValor(i)->GetValor());
    return r;
}

// Writes the set as number=values in list order, for example "1=AX,2=BZ", so one comparison covers
// numbering, contents and position.
std::string Numeros(const TConjuntoDesgloses& c) {
    std::string r;
    for (int i = 0; i < c.GetNumDesgloses(); ++i)
        r += (i ? "," : "") + std::to_string(c.GetDesglose(i)->GetDesglose()) + "=" + Valores(*c.GetDesglose(i));
    return r;
}

// Builds the SQL for a property and its values. ORDEN counts up from 1 in the order of the list,
// so {"X", "Y", "Z"} gets 1, 2 and 3.
std::string Propiedad(const std::string& codigo, std::initializer_list<const char*> valores) {
    std::string sql = "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('" + codigo + "', 'Nombre " + codigo + "');";
    int orden = 0;
    for (const char* v : valores)
        sql += "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('" + codigo + "', '" + v +
               "', 'Valor " + v + "', " + std::to_string(++orden) + ");";
    return sql;
}

// Builds the SQL for a stored variant with one DESG_PROP_VAL row per value. The tariff is ten
// times the number, so a loaded variant can be recognised by its price: number 2 has 20.
std::string Variante(const std::string& articulo, int numero, std::initializer_list<std::pair<const char*, const char*>> valores) {
    std::string sql = "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (" + std::to_string(numero) + ", '" +
                      articulo + "', " + std::to_string(numero * 10) + ");";
    for (const auto& [p, v] : valores)
        sql += "INSERT INTO DESG_PROP_VAL VALUES ('" + std::string(p) + "', '" + v + "', " + std::to_string(numero) +
               ", '" + articulo + "');";
    return sql;
}

// Gives the tests an article A1 with two colours and three sizes, hence six possible variants.
// Each test stores some of them with Variante, loads the set through Cargar and compares it as
// text through Numeros.
class ConjuntoDesglosesTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_.Exec(InsertarArticulo("A1") + Propiedad("COLOR", {"A", "B"}) + Propiedad("TALLA", {"X", "Y", "Z"}) +
                "INSERT INTO ART_PROP VALUES ('A1', 'COLOR');"
                "INSERT INTO ART_PROP VALUES ('A1', 'TALLA');");
        a_->SetCodigo("A1");
    }
    // The properties must be loaded first, because without them the set loads nothing. The
    // modified flag is cleared in between, so that afterwards it tells whether loading the set
    // itself changed the article. The result is that of the set's load: value rows read plus
    // variants added.
    int Cargar(bool soloExistentes) {
        a_->CargarPropiedades(*q_);
        a_->SetModificado(false);
        return a_->GetDesgloses().Cargar(*q_, soloExistentes);
    }
    // Must stay declared before the query and the statement: members are initialised in this
    // order, and both are created from the database. Destruction runs in reverse, so the database
    // goes after them.
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
    // Unlike a plain TArticulo, this article lets the set add combinations; the tests use plain
    // ones for the case without subfamily.
    ArticuloConAdjuntos a_;
};

TEST_F(ConjuntoDesglosesTest, LoadCompletesTheMissingCombinationsWithTheLowestFreeNumbers) {
    t_.Exec(Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}) + Variante("A1", 2, {{"COLOR", "B"}, {"TALLA", "Z"}}));
    EXPECT_EQ(Cargar(false), 4 + 4);  // four rows read, four variants added
    TConjuntoDesgloses& c = a_->GetDesgloses();
    // The stored AX and BZ keep 1 and 2. The four missing combinations are taken with colour
    // varying slowest, AY, AZ, BX, BY, and receive the free numbers 3 to 6.
    EXPECT_EQ(Numeros(c), "1=AX,2=BZ,3=AY,4=AZ,5=BX,6=BY");
    // Adding combinations marks the article as modified; a load that adds none leaves the flag
    // alone, as the next test shows.
    EXPECT_TRUE(a_->GetModificado());
    EXPECT_FALSE(c.GetDesglose(0)->NuevaCombinacion);
    EXPECT_DOUBLE_EQ(c.GetDesglose(1)->GetTarifa1(), 20);
    const TDesglose& nuevo = *c.GetDesglose(2);
    EXPECT_TRUE(nuevo.NuevaCombinacion);
    EXPECT_TRUE(nuevo.GetNuevo());
    // An added combination is new but not modified, and saving skips it until someone marks it as
    // modified.
    EXPECT_FALSE(nuevo.GetModificado());
    EXPECT_EQ(nuevo.Articulo, a_.get());
    EXPECT_DOUBLE_EQ(nuevo.GetTarifa1(), 0);
    ASSERT_NE(nuevo.GetValor(1)->Propiedad, nullptr);
    EXPECT_EQ(rtl::Trim(nuevo.GetValor(1)->Propiedad->GetCodigo()), "TALLA");
    // The name is not part of the variant's value rows inserted here; it comes from the property
    // itself.
    EXPECT_EQ(nuevo.GetValor(1)->Propiedad->GetNombre(), "Nombre TALLA");
    // The load gave the article's properties their values.
    EXPECT_EQ(a_->GetPropiedades().GetPropiedad(1)->GetNumValores(), 3);
}

TEST_F(ConjuntoDesglosesTest, SkipFlagLoadsOnlyTheStoredVariants) {
    t_.Exec(Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}) + Variante("A1", 2, {{"COLOR", "B"}, {"TALLA", "Z"}}));
    // Two variants with two value rows each make four rows, and nothing is added to that count.
    EXPECT_EQ(Cargar(true), 4);
    EXPECT_EQ(Numeros(a_->GetDesgloses()), "1=AX,2=BZ");
    EXPECT_FALSE(a_->GetModificado());
}

TEST_F(ConjuntoDesglosesTest, NewCombinationTakesTheFirstGapInTheNumbers) {
    // Without size Z there are four combinations, and only BY is missing. Numbers 1, 2 and 5 are
    // taken, so BY gets 3 and is placed before number 5 instead of at the end.
    t_.Exec("DELETE FROM VALOR_PROP WHERE VALOR = 'Z';" + Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}) +
            Variante("A1", 2, {{"COLOR", "A"}, {"TALLA", "Y"}}) + Variante("A1", 5, {{"COLOR", "B"}, {"TALLA", "X"}}));
    Cargar(false);
    EXPECT_EQ(Numeros(a_->GetDesgloses()), "1=AX,2=AY,3=BY,5=BX");
}

TEST_F(ConjuntoDesglosesTest, WithoutPropertiesNothingIsLoaded) {
    // The variant row exists, yet it is not loaded either: an article without properties gets an
    // empty set.
    t_.Exec("DELETE FROM ART_PROP;" + Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}));
    EXPECT_EQ(Cargar(false), 0);
    EXPECT_EQ(a_->GetDesgloses().GetNumDesgloses(), 0);
}

TEST_F(ConjuntoDesglosesTest, WithoutSubfamilyOrWithAVariablePropertyNothingIsAdded) {
    t_.Exec(Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}));
    TArticulo sinSubfamilia;
    sinSubfamilia.SetCodigo("A1");
    sinSubfamilia.CargarPropiedades(*q_);
    // The stored variant still loads, as two value rows, although the flag asks for completion.
    // Only the adding step depends on the subfamily.
    EXPECT_EQ(sinSubfamilia.GetDesgloses().Cargar(*q_, false), 2);
    EXPECT_EQ(sinSubfamilia.GetDesgloses().GetNumDesgloses(), 1);

    // One property with variable values is enough to stop the completion, even for an article that
    // otherwise allows it.
    t_.Exec("UPDATE PROPIEDAD SET VALORESVARIABLES = 1 WHERE PROPIEDAD_ = 'TALLA';");
    Cargar(false);
    EXPECT_EQ(Numeros(a_->GetDesgloses()), "1=AX");
}

TEST_F(ConjuntoDesglosesTest, StockRowsAndBarcodesOfTheStoredVariants) {
    t_.Exec(Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}) + Variante("A1", 2, {{"COLOR", "B"}, {"TALLA", "Z"}}) +
            "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX) VALUES ('A01', 2, 'A1', 3, 1, 9);"
            "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX) VALUES ('A02', 2, 'A1', 4, 0, 0);"
            "INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('CB2', 'EAN13', 'A1', 2);"
            "INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('CB9', 'EAN13', 'A1', 9);"
            "INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('CB0', 'EAN13', 'A1', 0);");
    // Variant 2 has two values and two stock rows; neither may be repeated because of the other,
    // hence the checks for "BZ" and for exactly two stock entries.
    Cargar(false);
    TConjuntoDesgloses& c = a_->GetDesgloses();
    // The search returns a position in the list, not the variant number: number 1 is at position
    // 0.
    ASSERT_EQ(c.BuscarPorNumero(1), 0);
    const TDesglose& sinStock = *c.GetDesglose(0);
    EXPECT_EQ(sinStock.GetNumStock(), 0);
    EXPECT_EQ(sinStock.GetNumValores(), 2);
    EXPECT_EQ(sinStock.GetNumCodigosBarras(), 0);
    const TDesglose& conStock = *c.GetDesglose(c.BuscarPorNumero(2));
    EXPECT_EQ(Valores(conStock), "BZ");
    ASSERT_EQ(conStock.GetNumStock(), 2);
    EXPECT_EQ(conStock.GetStock(0)->GetAlmacen().GetCodigo(), "A01");
    EXPECT_DOUBLE_EQ(conStock.GetStock(0)->GetExMax(), 9);
    EXPECT_DOUBLE_EQ(conStock.GetStock(1)->GetStock(), 4);
    ASSERT_EQ(conStock.GetNumCodigosBarras(), 1);
    EXPECT_EQ(conStock.GetCodigoBarras(0)->GetCodigo(), "CB2");
    EXPECT_EQ(conStock.GetCodigoBarras(0)->Articulo, a_.get());
    // Counts over the whole set, added combinations included. Barcodes CB9 and CB0 name variants 9
    // and 0, which the set does not have, so they must not end up on another variant.
    int codigos = 0;
    for (int i = 0; i < c.GetNumDesgloses(); ++i) codigos += c.GetDesglose(i)->GetNumCodigosBarras();
    EXPECT_EQ(codigos, 1);
}

TEST_F(ConjuntoDesglosesTest, GenerationVariesTheFirstPropertySlowest) {
    a_->CargarPropiedades(*q_);
    // Generation works from the values already in memory. The load of the set would fill them, but
    // it is not called here, so they are read by hand.
    for (int i = 0; i < 2; ++i) a_->GetPropiedades().GetPropiedad(i)->CargarValores(*q_, "");
    TConjuntoDesgloses& c = a_->GetDesgloses();
    EXPECT_EQ(c.GenerarCombinaciones(), 6);
    EXPECT_EQ(Numeros(c), "1=AX,2=AY,3=AZ,4=BX,5=BY,6=BZ");
    EXPECT_TRUE(c.GetGenerado());
    EXPECT_TRUE(c.GetDesglose(5)->NuevaCombinacion);
    EXPECT_EQ(c.GetDesglose(5)->GetValor(0)->GetDescripcion(), "Valor B");

    // The properties and values are the same as before, so the missing subfamily alone explains
    // the 0.
    TArticulo sinSubfamilia;
    sinSubfamilia.GetPropiedades().Asignar(a_->GetPropiedades());
    EXPECT_EQ(sinSubfamilia.GetDesgloses().GenerarCombinaciones(), 0);
}

TEST_F(ConjuntoDesglosesTest, TooManyCombinationsAreRefused) {
    // Three properties of 25 values make 25 x 25 x 25 = 15625 combinations. They exist in memory
    // only, and each object is handed over to its owner by move.
    for (const char* codigo : {"P1", "P2", "P3"}) {
        auto p = std::make_unique<TPropiedad>();
        p->SetCodigo(codigo);
        for (int v = 0; v < 25; ++v) {
            auto valor = std::make_unique<TValorPropiedad>();
            valor->SetValor(std::to_string(v));
            p->AgregarValor(std::move(valor));
        }
        a_->GetPropiedades().Agregar(std::move(p));
    }
    TConjuntoDesgloses& c = a_->GetDesgloses();
    // The refusal comes before anything is added, so the set stays empty and can be generated
    // again after the values are reduced.
    EXPECT_THROW(c.GenerarCombinaciones(), rtl::Exception);
    EXPECT_EQ(c.GetNumDesgloses(), 0);

    // Cutting the third property to 16 values gives 25 x 25 x 16 = 10000, a total that is still
    // accepted.
    a_->GetPropiedades().GetPropiedad(2)->Valores.resize(16);
    EXPECT_EQ(c.GenerarCombinaciones(), 10000);
}

TEST_F(ConjuntoDesglosesTest, SearchByValuesStopsAtTheFirstVariantOfAnotherSize) {
    t_.Exec(Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}) + Variante("A1", 2, {{"COLOR", "B"}, {"TALLA", "Z"}}));
    Cargar(true);
    TConjuntoDesgloses& c = a_->GetDesgloses();
    TConjuntoDesgloses copia;
    // The searched variants come from a copy, so a match has to rest on the values and not on the
    // same object.
    copia.Asignar(c);
    EXPECT_EQ(c.BuscarPorValores(copia.GetDesglose(1)), 1);
    EXPECT_EQ(c.BuscarPorValores(nullptr), -1);

    // Spaces around a value are ignored when comparing.
    copia.GetDesglose(1)->GetValor(0)->SetValor("  B ");
    EXPECT_EQ(c.BuscarPorValores(copia.GetDesglose(1)), 1);
    // Equal values are not enough; the property codes must agree as well. The change touches the
    // copy only, because copying a set also copies the properties its values point to.
    copia.GetDesglose(1)->GetValor(0)->Propiedad->SetCodigo("OTRA");
    EXPECT_EQ(c.BuscarPorValores(copia.GetDesglose(1)), -1);

    auto corto = std::make_unique<TDesglose>();
    auto valor = std::make_unique<TValorPropiedad>();
    valor->SetValor("A");
    corto->AgregarValor(std::move(valor));
    // Goes to position 2, behind two variants of two values each. A search for one value meets a
    // different size at position 0 and gives up, so the identical variant is not reached. Callers
    // can rely on this search only when all variants have the same number of values.
    c.Agregar(std::move(corto));
    TDesglose buscado;
    buscado.Asignar(*c.GetDesglose(2));
    EXPECT_EQ(c.BuscarPorValores(&buscado), -1);  // the first variant has two values
}

TEST_F(ConjuntoDesglosesTest, CopyIsDeepWithPropertyCopies) {
    t_.Exec(Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}));
    Cargar(true);
    TConjuntoDesgloses copia;
    copia.Asignar(a_->GetDesgloses());
    ASSERT_EQ(copia.GetNumDesgloses(), 1);
    EXPECT_NE(copia.GetDesglose(0), a_->GetDesglose(0));
    // The article is the exception to the deep copy: the copied set keeps pointing at the original
    // article, which must therefore outlive it.
    EXPECT_EQ(copia.Articulo, a_.get());
    ASSERT_NE(copia.GetDesglose(0)->GetValor(0)->Propiedad, nullptr);
    EXPECT_NE(copia.GetDesglose(0)->GetValor(0)->Propiedad, a_->GetDesglose(0)->GetValor(0)->Propiedad);
    EXPECT_EQ(rtl::Trim(copia.GetDesglose(0)->GetValor(0)->Propiedad->GetCodigo()), "COLOR");
}

TEST_F(ConjuntoDesglosesTest, SavingInsertsNewModifiedVariantsAndUpdatesModifiedOnes) {
    t_.Exec(Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}) + Variante("A1", 2, {{"COLOR", "B"}, {"TALLA", "Z"}}));
    Cargar(false);
    TConjuntoDesgloses& c = a_->GetDesgloses();
    // Changing the tariff does not mark the variant as modified, so the flag has to be set
    // separately. The variant at position 3 shows the other side: its new price is not saved.
    c.GetDesglose(0)->SetTarifa1(99);
    c.GetDesglose(0)->SetModificado(true);
    c.GetDesglose(2)->SetModificado(true);  // a new combination
    c.GetDesglose(3)->SetTarifa1(55);       // new, not modified: left alone
    // One update, number 1, and one insert, number 3. The table grows from two rows to three, and
    // the inserted variant brings its two value rows along.
    EXPECT_EQ(c.Guardar(*s_), 2);
    EXPECT_EQ(t_.Count("DESGLOSE"), 3);
    EXPECT_EQ(t_.Scalar("SELECT CAST(TARIFA1 AS INTEGER) FROM DESGLOSE WHERE DESGLOSE_ = 1"), "99");
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM DESG_PROP_VAL WHERE DESGLOSE_ = 3"), "2");

    a_->SetNuevo(true);
    EXPECT_EQ(c.InsertarDesgloses(*s_), 0);
    // A set without an article has nothing to work on: saving and loading return 0 without
    // failing.
    TConjuntoDesgloses sinArticulo;
    EXPECT_EQ(sinArticulo.Guardar(*s_), 0);
    EXPECT_EQ(sinArticulo.Cargar(*q_, false), 0);
}

TEST_F(ConjuntoDesglosesTest, SelectionMarksByNumber) {
    TConjuntoDesgloses& c = a_->GetDesgloses();
    // Number 2 appears twice on purpose, and each variant carries its number as assigned quantity,
    // so the sums below show which ones were counted.
    for (int n : {1, 2, 2}) {
        auto d = std::make_unique<TDesglose>();
        d->SetDesglose(n);
        d->CantidadAsignada = n;
        c.Agregar(std::move(d));
    }
    EXPECT_EQ(c.GetDesglose(0)->Articulo, a_.get());
    c.Seleccionar(2);
    // Both variants numbered 2 are marked, and the first of them is returned. The allocated
    // quantity adds the selected ones only: 2 + 2 = 4, without the 1 of the first variant.
    EXPECT_EQ(c.GetSeleccionado(), c.GetDesglose(1));
    EXPECT_TRUE(c.GetDesglose(2)->Seleccionado);
    EXPECT_EQ(c.GetNumeroSeleccionado(), 2);
    EXPECT_DOUBLE_EQ(c.CantidadRepartida(), 4);
    // Selecting an unknown number still removes the previous selection.
    c.Seleccionar(7);
    EXPECT_EQ(c.GetSeleccionado(), nullptr);
    EXPECT_EQ(c.GetNumeroSeleccionado(), 0);
    c.Seleccionar(1);
    // With true the assigned quantities are cleared as well, also on variants that were not
    // selected: position 2 still held 2 at this point.
    c.LimpiarSeleccion(true);
    EXPECT_EQ(c.GetSeleccionado(), nullptr);
    EXPECT_DOUBLE_EQ(c.GetDesglose(2)->CantidadAsignada, 0);
}

// Two variants of two values each in warehouse A01: number 1 the older one,
// number 2 the newer one.
class RepartoTest : public ConjuntoDesglosesTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because the variants belong to the article and properties
        // it inserts.
        ConjuntoDesglosesTest::SetUp();
        // Warehouse A01 holds 4 units of variant 1 and 8 of variant 2, so 12 is the most that any
        // quantity can be given from these rows.
        t_.Exec(Variante("A1", 1, {{"COLOR", "A"}, {"TALLA", "X"}}) + Variante("A1", 2, {{"COLOR", "B"}, {"TALLA", "Z"}}) +
                "INSERT INTO DESG_ALMACEN VALUES ('A01', 1, 'A1', 4, 0, 0, '2024-01-10 10:00:00');"
                "INSERT INTO DESG_ALMACEN VALUES ('A01', 2, 'A1', 8, 0, 0, '2024-06-10 10:00:00');");
        Cargar(true);
        almacen_.SetCodigo("A01");
    }
    // Lists the selected variants as number:quantity, for example "1:4,2:6". A variant that
    // received nothing must not be selected, so it would show up here if it were.
    std::string Reparto() {
        std::string r;
        const TConjuntoDesgloses& c = a_->GetDesgloses();
        for (int i = 0; i < c.GetNumDesgloses(); ++i) {
            const TDesglose& d = *c.GetDesglose(i);
            if (d.Seleccionado) r += (r.empty() ? "" : ",") + std::to_string(d.GetDesglose()) + ":" +
                                     std::to_string(static_cast<int>(d.CantidadAsignada));
        }
        return r;
    }
    TAlmacen almacen_;
};

TEST_F(RepartoTest, OrderTypeOneTakesTheOlderStockFirstAndTypeTwoTheNewer) {
    TConjuntoDesgloses& c = a_->GetDesgloses();
    // Type 1 empties variant 1 with 4 units and takes the other 6 from variant 2. Type 2 starts
    // with the 8 of variant 2 and needs only 2 of variant 1.
    EXPECT_DOUBLE_EQ(c.RepartirCantidad(*q_, almacen_, 10, 1), 10);
    EXPECT_EQ(Reparto(), "1:4,2:6");
    // Each allocation has to start from a set without selection or quantities left by the one
    // before.
    c.LimpiarSeleccion(true);
    EXPECT_DOUBLE_EQ(c.RepartirCantidad(*q_, almacen_, 10, 2), 10);
    EXPECT_EQ(Reparto(), "1:2,2:8");
    c.LimpiarSeleccion(true);
    // A request above the free stock is met in part, and the result is what was really allocated:
    // 4 + 8 = 12 of 20.
    EXPECT_DOUBLE_EQ(c.RepartirCantidad(*q_, almacen_, 20, 1), 12);
    EXPECT_EQ(Reparto(), "1:4,2:8");
}

TEST_F(RepartoTest, ExpiryDateGoesBeforeTheEntryDate) {
    // Written after the set was loaded, so the allocation has to read the dates from the database.
    // By entry date variant 1 would go first; the expiry date puts variant 2 ahead with its 8
    // units.
    t_.Exec("UPDATE DESGLOSE SET FECHACAD = '2023-05-01' WHERE DESGLOSE_ = 2;");
    EXPECT_DOUBLE_EQ(a_->GetDesgloses().RepartirCantidad(*q_, almacen_, 10, 1), 10);
    EXPECT_EQ(Reparto(), "1:2,2:8");
}

TEST_F(RepartoTest, NothingToAllocateWithoutWarehouseOrQuantity) {
    TConjuntoDesgloses& c = a_->GetDesgloses();
    TAlmacen sinCodigo;
    // A blank warehouse code, a zero and a negative quantity all give 0, and no variant becomes
    // selected.
    EXPECT_DOUBLE_EQ(c.RepartirCantidad(*q_, sinCodigo, 10, 1), 0);
    EXPECT_DOUBLE_EQ(c.RepartirCantidad(*q_, almacen_, 0, 1), 0);
    EXPECT_DOUBLE_EQ(c.RepartirCantidad(*q_, almacen_, -3, 1), 0);
    EXPECT_EQ(Reparto(), "");
}

TEST_F(RepartoTest, ParkedTicketsAndGivenLinesHoldPartOfTheStock) {
    // A parked line of variant 2 with its two value rows holds 3 units, once.
    t_.Exec("INSERT INTO TICKET_APARCADO (TICKET_, CAJA_, SERIE_, ALMACEN_) VALUES (1, 1, 1, 'A01');"
            "INSERT INTO LINEAVENTA_APARCADO (TICKET_, CAJA_, SERIE_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (1, 1, 1, 0, 'A1', 3);"
            "INSERT INTO VAL_PROP_LINEAVENTA_APARCADO VALUES (1, 1, 1, 0, 'COLOR', 2, 'A1', 'B', 'B');"
            "INSERT INTO VAL_PROP_LINEAVENTA_APARCADO VALUES (1, 1, 1, 0, 'TALLA', 2, 'A1', 'Z', 'Z');"
            "INSERT INTO TICKET_APARCADO (TICKET_, CAJA_, SERIE_, ALMACEN_) VALUES (2, 1, 1, 'A02');"
            "INSERT INTO LINEAVENTA_APARCADO (TICKET_, CAJA_, SERIE_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (2, 1, 1, 0, 'A1', 50);"
            "INSERT INTO VAL_PROP_LINEAVENTA_APARCADO VALUES (1, 1, 2, 0, 'COLOR', 2, 'A1', 'B', 'B');");
    // This line takes 1 unit of variant 1. The second line is for article A2, so its 100 units
    // must not reduce the stock of A1.
    TLineaVenta linea;
    linea.GetArticulo().SetCodigo("A1");
    auto elegido = std::make_unique<TDesglose>();
    elegido->SetDesglose(1);
    elegido->Seleccionado = true;
    linea.GetArticulo().GetDesgloses().Agregar(std::move(elegido));
    linea.SetCantidad(1);
    TLineaVenta otraArticulo;
    otraArticulo.GetArticulo().SetCodigo("A2");
    otraArticulo.SetCantidad(100);
    // The list holds plain pointers to local lines, which must live until the allocation returns.
    std::vector<TLineaVenta*> lineas = {&linea, &otraArticulo};

    // Variant 1 has 4 - 1 = 3 free and variant 2 has 8 - 3 = 5, together 8. Counting the parked
    // line once per value row would leave only 2 of variant 2, and the 50 units parked in A02 do
    // not touch A01.
    EXPECT_DOUBLE_EQ(a_->GetDesgloses().RepartirCantidad(*q_, almacen_, 20, 1, &lineas), 8);
    EXPECT_EQ(Reparto(), "1:3,2:5");
}

TEST_F(RepartoTest, EverySelectedVariantOfAGivenLineHoldsItsQuantity) {
    // A line of 5 over variants 1 and 2: both have 5 fewer free units, so
    // variant 1 (4) has none left and variant 2 (8) has 3.
    TLineaVenta linea;
    linea.GetArticulo().SetCodigo("A1");
    for (int32_t numero : {1, 2}) {
        auto elegido = std::make_unique<TDesglose>();
        elegido->SetDesglose(numero);
        elegido->Seleccionado = true;
        linea.GetArticulo().GetDesgloses().Agregar(std::move(elegido));
    }
    linea.SetCantidad(5);
    std::vector<TLineaVenta*> lineas = {&linea};

    // Variant 1 would fall to 4 - 5 = -1, but the shortage is not taken off the total: the result
    // is 3, not 2, and variant 1 stays unselected.
    EXPECT_DOUBLE_EQ(a_->GetDesgloses().RepartirCantidad(*q_, almacen_, 20, 1, &lineas), 3);
    EXPECT_EQ(Reparto(), "2:3");
}

TEST_F(RepartoTest, LargeStocksAreAllocated) {
    // The set was loaded with a stock of 4, so allocating 120 shows that the free stock is read
    // from the database at the time of the call. Variant 1 covers everything and variant 2 is not
    // selected.
    t_.Exec("UPDATE DESG_ALMACEN SET STOCK = 150 WHERE DESGLOSE_ = 1;");
    EXPECT_DOUBLE_EQ(a_->GetDesgloses().RepartirCantidad(*q_, almacen_, 120, 1), 120);
    EXPECT_EQ(Reparto(), "1:120");
}

}  // namespace
