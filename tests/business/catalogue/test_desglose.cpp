// Variants with their stock rows and barcodes: the rows an insert and an
// update write, the extra-tax and expiry rules, the stock decrement and the
// quantity formula.
#include <gtest/gtest.h>

#include <cmath>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/Desglose.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "tests/business/catalogue/ArticuloPrueba.h"
#include "tests/support/ErpDatabase.h"

using articuloprueba::ArticuloConAdjuntos;
using testsupport::TestDatabase;

namespace {

// Shorthand for one value of a variant in a test's list. The variable switch defaults to false, so
// a case with fixed values gives three strings and a dynamic one such as a lot adds true.
struct ValorDe {
    const char* propiedad;
    const char* valor;
    const char* descripcion;
    bool variable = false;
};

// Builds a variant in memory; nothing reaches the database until a test calls an insert. The
// variant holds a plain pointer to the article, so the article must outlive it. Values are added
// in list order, which the write-order, formula and text tests depend on.
std::unique_ptr<TDesglose> NuevoDesglose(TArticulo& a, int32_t numero, std::initializer_list<ValorDe> valores) {
    auto d = std::make_unique<TDesglose>();
    d->Articulo = &a;
    d->SetDesglose(numero);
    for (const auto& v : valores) {
        auto valor = std::make_unique<TValorPropiedad>();
        valor->SetValor(v.valor);
        valor->SetDescripcion(v.descripcion);
        auto propiedad = std::make_unique<TPropiedad>();
        propiedad->SetCodigo(v.propiedad);
        // The name differs from the code on purpose: TextoPropiedades is checked against "Nombre
        // COLOR", which shows that the name is printed and not the code.
        propiedad->SetNombre(std::string("Nombre ") + v.propiedad);
        propiedad->SetValoresVariables(v.variable);
        // Both objects are handed over to the variant here, so neither local pointer may be used
        // afterwards.
        d->AgregarValor(std::move(valor), std::move(propiedad));
    }
    return d;
}

// Adds a stock row in memory. An alta of 0 means no entry date, the case in which the insert has
// to supply the current moment.
void AgregarStock(TDesglose& d, const std::string& almacen, double stock, double minimo = 0, double maximo = 0,
                  rtl::TDateTime alta = 0) {
    auto s = std::make_unique<TStock>();
    s->GetAlmacen().SetCodigo(almacen);
    s->SetStock(stock);
    s->SetExMin(minimo);
    s->SetExMax(maximo);
    s->SetFechaAlta(alta);
    d.AgregarStock(std::move(s));
}

void AgregarCodigo(TDesglose& d, const std::string& codigo, const std::string& tipo = "EAN13") {
    auto c = std::make_unique<TCodigoBarras>();
    c->SetCodigo(codigo);
    c->SetTipo(tipo);
    d.AgregarCodigoBarras(std::move(c));
}

// Shared setup for variants and barcodes. Googletest builds a new fixture object for each test, so
// the database object, query, statement and article are not carried over from one test to the
// next.
class DesgloseTest : public ::testing::Test {
protected:
    // These codes come back in the barcode row of the insert test as A1/S1/F1/1/UD, so changing
    // one here means changing that expected text too.
    void SetUp() override {
        a_->SetCodigo("A1");
        a_->Iva->SetCodigo(1);
        a_->Magnitud->SetCodigo("UD");
        a_->SubFamilia->SetCodigo("S1");
        a_->SubFamilia->Familia->SetCodigo("F1");
    }
    std::string Valor(const std::string& sql) { return t_.Scalar(sql); }
    // Scalar returns text, so the value is parsed before a numeric comparison. That keeps checks
    // such as 7.5 independent of how many decimals the database prints.
    double Numero(const std::string& sql) { return rtl::StrToFloat(t_.Scalar(sql)); }

    // The database must be declared before the query and the statement: members are initialised in
    // declaration order and both are obtained from it. Destruction runs the other way round, so
    // they go before the database does.
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
    ArticuloConAdjuntos a_;
};

TEST_F(DesgloseTest, InsertWritesTheVariantItsValuesStockRowsAndBarcodes) {
    auto d = NuevoDesglose(*a_, 3, {{"TALLA", "M", "Mediana"}, {"COLOR", "R", "Rojo"}});
    d->SetTarifa1(10);
    d->SetTarifa3S(36.3);
    d->SetFactor(2);
    d->SetImagen("m-rojo.png");
    // The first argument picks the numbered column: 2 with 4.5 is read back below from
    // MARGENCOMT2S.
    d->SetMargenComTS(2, 4.5);
    AgregarStock(*d, "A01", 5, 1, 9);
    AgregarStock(*d, "A02", 7);
    AgregarCodigo(*d, "8400000000017");
    // Both switches are raised first so that the checks after the insert prove it lowers them.
    d->SetNuevo(true);
    d->SetModificado(true);

    // The result is 1 although two values, two stock rows and a barcode are written as well, so it
    // is not a total of all rows.
    EXPECT_EQ(d->Insertar(*s_), 1);
    EXPECT_EQ(Valor("SELECT CAST(TARIFA1 AS NUMERIC(9,2)) || '/' || CAST(TARIFA3S AS NUMERIC(9,2)) || '/' || "
                    "CAST(FACTOR AS NUMERIC(9,2)) || '/' || IMAGEN || '/' || CAST(MARGENCOMT2S AS NUMERIC(9,2)) "
                    "FROM DESGLOSE WHERE ARTICULO_ = 'A1' AND DESGLOSE_ = 3"),
              "10.00/36.30/2.00/m-rojo.png/4.50");
    // The inner query sorts by property so that the joined text has a fixed order. It therefore
    // says nothing about the order of writing, which the next test covers.
    EXPECT_EQ(Valor("SELECT LIST(TRIM(PROPIEDAD_) || '=' || VALOR_, ',') FROM (SELECT * FROM DESG_PROP_VAL "
                    "WHERE ARTICULO_ = 'A1' AND DESGLOSE_ = 3 ORDER BY PROPIEDAD_)"),
              "COLOR=R,TALLA=M");
    EXPECT_EQ(Valor("SELECT LIST(ALMACEN_ || ':' || CAST(STOCK AS INTEGER) || ':' || CAST(EXMIN AS INTEGER) || ':' || "
                    "CAST(EXMAX AS INTEGER), ',') FROM (SELECT * FROM DESG_ALMACEN WHERE DESGLOSE_ = 3 ORDER BY "
                    "ALMACEN_)"),
              "A01:5:1:9,A02:7:0:0");
    // The barcode was given just a code and a type. The article, subfamily, family, tax and
    // magnitude codes come from the article, and the 3 from the variant.
    EXPECT_EQ(Valor("SELECT CODIGO_ || '/' || TIPO || '/' || ARTICULO_ || '/' || SUBFAMILIA_ || '/' || FAMILIA_ || "
                    "'/' || IVA_ || '/' || MAGNITUD_ || '/' || DESGLOSE_ FROM CODIGOBARRAS"),
              "8400000000017/EAN13/A1/S1/F1/1/UD/3");
    EXPECT_FALSE(d->GetNuevo());
    EXPECT_FALSE(d->GetModificado());
    EXPECT_FALSE(d->GetCargado());
}

TEST_F(DesgloseTest, ValuesAreWrittenFromTheLastToTheFirst) {
    // A table does not remember the order of its inserts, so a trigger logs each value row with a
    // rising sequence number that can be sorted on afterwards.
    t_.Exec("CREATE SEQUENCE ORDEN_DPV;"
            "CREATE TABLE DPV_ESCRITOS (N INTEGER, PROPIEDAD_ CHAR(8));");
    // The trigger body contains semicolons, so the script changes its terminator to ^ while the
    // trigger is defined and then restores it.
    t_.Exec("SET TERM ^ ;"
            "CREATE TRIGGER DPV_ORDEN FOR DESG_PROP_VAL AFTER INSERT AS BEGIN "
            "INSERT INTO DPV_ESCRITOS VALUES (NEXT VALUE FOR ORDEN_DPV, NEW.PROPIEDAD_); END^"
            "SET TERM ; ^");
    auto d = NuevoDesglose(*a_, 1, {{"TALLA", "M", "Mediana"}, {"COLOR", "R", "Rojo"}});
    d->Insertar(*s_);
    // TALLA was added first and COLOR second, so COLOR coming first in the log shows the list is
    // walked backwards.
    EXPECT_EQ(Valor("SELECT LIST(TRIM(PROPIEDAD_), ',') FROM (SELECT * FROM DPV_ESCRITOS ORDER BY N)"), "COLOR,TALLA");
}

TEST_F(DesgloseTest, VariantWithAVariableValueWritesNothing) {
    // One variable value is enough: TALLA is fixed, yet LOTE makes SinValoresVariables false and
    // Insertar skips the whole variant, including its stock row.
    auto d = NuevoDesglose(*a_, 1, {{"TALLA", "M", "Mediana"}, {"LOTE", "L1", "Lote", true}});
    AgregarStock(*d, "A01", 5);
    // Raised beforehand because Insertar must lower the switches even when it writes no row. A
    // caller therefore has to look at the returned 0, not at the switches, to know nothing was
    // stored.
    d->SetModificado(true);
    d->SetCargado(true);
    EXPECT_FALSE(d->SinValoresVariables());
    EXPECT_EQ(d->Insertar(*s_), 0);
    EXPECT_EQ(t_.Count("DESGLOSE"), 0);
    EXPECT_EQ(t_.Count("DESG_ALMACEN"), 0);
    EXPECT_FALSE(d->GetNuevo());
    EXPECT_FALSE(d->GetModificado());
    EXPECT_FALSE(d->GetCargado());

    // A typed dynamic value (a new lot) is stored as a variant all the same
    // when asked for by name.
    EXPECT_EQ(d->InsertarFila(*s_), 1);
    EXPECT_EQ(Valor("SELECT LIST(TRIM(PROPIEDAD_) || '=' || VALOR_, ',') FROM (SELECT * FROM DESG_PROP_VAL "
                    "WHERE ARTICULO_ = 'A1' AND DESGLOSE_ = 1 ORDER BY PROPIEDAD_)"),
              "LOTE=L1,TALLA=M");
    // InsertarFila also writes the stock row that Insertar had skipped, so it differs in leaving
    // out the variable-value check, not in storing less.
    EXPECT_EQ(t_.Count("DESG_ALMACEN"), 1);
}

TEST_F(DesgloseTest, ExtraTaxFollowsTheFormTheArticleUses) {
    // The article's two figures decide which column is filled, while the amount comes from the
    // variant. With 3 and 0.5 on the article, the percentage wins and the variant's 2 is stored
    // beside 0.0; with 0 and 0.5, its 0.7 goes to the amount column; with both at 0, neither is
    // kept.
    const struct {
        double articuloPor, articuloImp;
        const char* guardado;  // PORTASA/IMPTASA
    } casos[] = {
        {3, 0.5, "2.0/0.0"},
        {3, 0, "2.0/0.0"},
        {0, 0.5, "0.0/0.7"},
        {0, 0, "0.0/0.0"},
    };
    int numero = 0;
    for (const auto& c : casos) {
        a_->SetPorTasa(c.articuloPor);
        a_->SetImpTasa(c.articuloImp);
        // Each case takes the next variant number, so its row does not collide with earlier ones
        // and the query below can pick it out.
        auto d = NuevoDesglose(*a_, ++numero, {{"TALLA", "S", "S"}});
        d->SetPorTasa(2);
        d->SetImpTasa(0.7);
        d->Insertar(*s_);
        EXPECT_EQ(Valor("SELECT CAST(PORTASA AS NUMERIC(5,1)) || '/' || CAST(IMPTASA AS NUMERIC(5,1)) FROM DESGLOSE "
                        "WHERE DESGLOSE_ = " + std::to_string(numero)),
                  c.guardado)
            << c.articuloPor << " " << c.articuloImp;
    }
}

TEST_F(DesgloseTest, ExpiryDateIsStoredAsItsDateOrNullAndVisibilityAsOneOrZero) {
    auto sinFecha = NuevoDesglose(*a_, 1, {{"TALLA", "S", "S"}});
    sinFecha->SetVisible(false);
    sinFecha->Insertar(*s_);
    auto conHora = NuevoDesglose(*a_, 2, {{"TALLA", "M", "M"}});
    // The 18:45 must be lost on the way: the column is expected to read 2025-06-30. This variant
    // does not touch visibility either, so its 1 is the default.
    conHora->SetFechaCad(rtl::EncodeDateTime(2025, 6, 30, 18, 45, 0));
    conHora->Insertar(*s_);
    EXPECT_EQ(Valor("SELECT COALESCE(CAST(FECHACAD AS VARCHAR(10)), 'nula') || '/' || VISIBLE FROM DESGLOSE WHERE "
                    "DESGLOSE_ = 1"),
              "nula/0");
    EXPECT_EQ(Valor("SELECT CAST(FECHACAD AS VARCHAR(10)) || '/' || VISIBLE FROM DESGLOSE WHERE DESGLOSE_ = 2"),
              "2025-06-30/1");
}

TEST_F(DesgloseTest, StockRowWithoutEntryDateIsWrittenWithTheCurrentMoment) {
    // Taken before the insert, so the date supplied for A01 cannot be earlier than this apart from
    // rounding.
    const rtl::TDateTime antes = rtl::Now();
    const rtl::TDateTime fijada = rtl::EncodeDateTime(2023, 1, 2, 3, 4, 5);
    auto d = NuevoDesglose(*a_, 1, {{"TALLA", "S", "S"}});
    AgregarStock(*d, "A01", 1);
    AgregarStock(*d, "A02", 1, 0, 0, fijada);
    d->Insertar(*s_);
    auto q = t_.NewQuery();
    q->SQL().Add("SELECT ALMACEN_, DESGFECHAALTA FROM DESG_ALMACEN ORDER BY ALMACEN_");
    q->Open();
    // Date values count in days, so 1.0 / 86400 is one second of slack for a stored time that has
    // lost its fraction of a second.
    EXPECT_GE(q->FieldByName("DESGFECHAALTA").AsDateTime(), antes - 1.0 / 86400);
    q->Next();
    // A02 brought its own date, which must survive. The tolerance of 1e-6 days is a little under a
    // tenth of a second.
    EXPECT_NEAR(q->FieldByName("DESGFECHAALTA").AsDateTime(), fijada, 1e-6);

    // The stock row on its own follows the same rule.
    TStock suelto;
    // A row that is not in a variant's list needs this pointer, since the article and variant
    // number of its key are reached through it.
    suelto.Desglose = d.get();
    suelto.GetAlmacen().SetCodigo("A03");
    EXPECT_EQ(suelto.Insertar(*s_), 1);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM DESG_ALMACEN WHERE ALMACEN_ = 'A03' AND DESGFECHAALTA >= CURRENT_DATE"), "1");
}

TEST_F(DesgloseTest, UpdateKeepsOnlyTheListedWarehousesWithoutTouchingTheirStock) {
    auto d = NuevoDesglose(*a_, 1, {{"TALLA", "S", "S"}});
    AgregarStock(*d, "A01", 5);
    AgregarStock(*d, "A02", 7);
    AgregarCodigo(*d, "B1");
    AgregarCodigo(*d, "B2");
    d->Insertar(*s_);
    // Changes the stored stock from 7 to 10 without the object knowing, as a sale made elsewhere
    // would. The update must not undo it.
    t_.Exec("UPDATE DESG_ALMACEN SET STOCK = 10 WHERE ALMACEN_ = 'A02';");

    d->LimpiarStock();
    // The 99 must be ignored because A02 already has a row: it keeps 10 and takes just the new
    // limits 2 and 20. A03 has no row yet, so it is inserted with its stock of 4.
    AgregarStock(*d, "A02", 99, 2, 20);
    AgregarStock(*d, "A03", 4, 1, 8);
    // Barcodes follow the list in the same way: B1 is dropped, B2 stays and B3 is added.
    d->LimpiarCodigosBarras();
    AgregarCodigo(*d, "B2");
    AgregarCodigo(*d, "B3");
    d->SetTarifa2(15);
    EXPECT_EQ(d->Actualizar(*s_), 1);
    EXPECT_EQ(Valor("SELECT LIST(ALMACEN_ || ':' || CAST(STOCK AS INTEGER) || ':' || CAST(EXMIN AS INTEGER) || ':' || "
                    "CAST(EXMAX AS INTEGER), ',') FROM (SELECT * FROM DESG_ALMACEN ORDER BY ALMACEN_)"),
              "A02:10:2:20,A03:4:1:8");
    EXPECT_EQ(Valor("SELECT LIST(CODIGO_, ',') FROM (SELECT * FROM CODIGOBARRAS ORDER BY CODIGO_)"), "B2,B3");
    EXPECT_EQ(Valor("SELECT CAST(TARIFA2 AS INTEGER) FROM DESGLOSE"), "15");
    // An update leaves the variant marked as loaded, whereas the insert leaves that switch false.
    EXPECT_TRUE(d->GetCargado());

    // One stock row: the other warehouse goes.
    d->LimpiarStock();
    AgregarStock(*d, "A03", 0, 1, 8);
    d->Actualizar(*s_);
    EXPECT_EQ(Valor("SELECT LIST(ALMACEN_, ',') FROM DESG_ALMACEN"), "A03");

    // None: every row goes, and with no barcodes every barcode.
    d->LimpiarStock();
    d->LimpiarCodigosBarras();
    d->Actualizar(*s_);
    EXPECT_EQ(t_.Count("DESG_ALMACEN"), 0);
    EXPECT_EQ(t_.Count("CODIGOBARRAS"), 0);
    // The values are not rewritten by an update.
    EXPECT_EQ(t_.Count("DESG_PROP_VAL"), 1);
}

TEST_F(DesgloseTest, PricesOnlyUpdateLeavesTheOtherColumns) {
    auto d = NuevoDesglose(*a_, 1, {{"TALLA", "S", "S"}});
    d->SetPrecioCoste(4);
    d->Insertar(*s_);
    d->SetTarifa1(11);
    d->SetTarifa3S(33);
    // Changed in memory to show that it is not written: the cost column must still hold the 4 from
    // the insert.
    d->SetPrecioCoste(99);
    EXPECT_EQ(d->ActualizarPrecios(*s_), 1);
    EXPECT_EQ(Valor("SELECT CAST(TARIFA1 AS INTEGER) || '/' || CAST(TARIFA3S AS INTEGER) || '/' || "
                    "CAST(PRECIOCOSTE AS INTEGER) FROM DESGLOSE"),
              "11/33/4");
}

TEST_F(DesgloseTest, StockFormulaOverTheValuesDescriptions) {
    // The formula's p1 and p2 stand for the article's properties by position. The matching codes
    // here are a convenience; a later test uses p1 for a property coded LARGO.
    for (const char* c : {"P1", "P2"}) {
        auto p = std::make_unique<TPropiedad>();
        p->SetCodigo(c);
        a_->GetPropiedades().Agregar(std::move(p));
    }
    // The numbers come from the value descriptions, not the value codes A and B. Text that is no
    // number counts as 0, so "abc" plus 3.5 gives 3.5, and division keeps decimals: 5/2 + 0 is
    // 2.5.
    const struct {
        const char* formula;
        const char* d1;
        const char* d2;
        double esperado;
    } casos[] = {
        {"", "2", "3.5", 1.0},
        {"p1*p2", "2", "3.5", 7.0},
        {"p1+p2", "abc", "3.5", 3.5},
        {"p1/2 + p2", "5", "0", 2.5},
    };
    for (const auto& c : casos) {
        a_->SetFormulaStock(c.formula);
        auto d = NuevoDesglose(*a_, 1, {{"P1", "A", c.d1}, {"P2", "B", c.d2}});
        EXPECT_DOUBLE_EQ(d->CalcularFormulaStock(), c.esperado) << c.formula;
    }
    // A formula that cannot be parsed raises an exception instead of falling back to some
    // quantity, so callers must be ready for it.
    a_->SetFormulaStock("p1*(");
    auto d = NuevoDesglose(*a_, 1, {{"P1", "A", "2"}, {"P2", "B", "3"}});
    EXPECT_THROW(d->CalcularFormulaStock(), rtl::Exception);
    a_->SetFormulaStock("p3");  // the article has two properties
    EXPECT_THROW(d->CalcularFormulaStock(), rtl::Exception);
}

TEST_F(DesgloseTest, NextNumberIsOnePastTheHighestStored) {
    TDesglose d;
    d.Articulo = a_.get();
    EXPECT_EQ(d.SiguienteNumero(*q_), 1);
    // The gap from 3 to 6 is not filled: the highest number of A1 is 7, so the next is 8. The 9
    // belongs to another article and must not count.
    t_.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'A1');"
            "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (2, 'A1');"
            "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (7, 'A1');"
            "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (9, 'OTRO');");
    EXPECT_EQ(d.SiguienteNumero(*q_), 8);
    d.SetDesglose(7);
    EXPECT_TRUE(d.Existe(*q_));
    // Number 9 is stored, but under OTRO, so Existe has to match the article as well as the
    // number.
    d.SetDesglose(9);
    EXPECT_FALSE(d.Existe(*q_));

    // Without an article there is nothing to number within, and the call throws instead of
    // returning 1.
    TDesglose huerfano;
    EXPECT_THROW(huerfano.SiguienteNumero(*q_), rtl::Exception);
}

TEST_F(DesgloseTest, TextsOfTheValues) {
    auto p = std::make_unique<TPropiedad>();
    // The article has one property and the variant two values. The first label is the article's
    // "Talla" in place of "Nombre TALLA"; the second position has no article property, so the
    // value's own property name is used.
    p->SetNombre("Talla");
    a_->GetPropiedades().Agregar(std::move(p));
    auto d = NuevoDesglose(*a_, 1, {{"TALLA", "M", "Mediana"}, {"COLOR", "R", "Rojo"}});
    EXPECT_EQ(d->TextoPropiedades(), "Talla: Mediana, Nombre COLOR: Rojo");
    EXPECT_EQ(d->TextoValores(), "Mediana, Rojo");
    d->SetFechaCad(rtl::EncodeDate(2025, 3, 9));
    EXPECT_EQ(d->TextoPropiedades(), "Talla: Mediana, Nombre COLOR: Rojo 2025/03/09");
    EXPECT_EQ(d->TextoValores(), "Mediana, Rojo 2025/03/09");

    // With no values both texts stay empty even though an expiry date is set, so the date is an
    // addition to the values and is not printed alone.
    TDesglose vacio;
    vacio.SetFechaCad(rtl::EncodeDate(2025, 3, 9));
    EXPECT_EQ(vacio.TextoPropiedades(), "");
    EXPECT_EQ(vacio.TextoValores(), "");
}

TEST_F(DesgloseTest, StockDecrementOfAFixedValueVariant) {
    auto d = NuevoDesglose(*a_, 1, {{"TALLA", "S", "S"}});
    AgregarStock(*d, "A01", 10);
    d->Insertar(*s_);
    TAlmacen a01, a02;
    a01.SetCodigo("A01");
    a02.SetCodigo("A02");

    EXPECT_TRUE(d->DescontarStock(*s_, a01, 2.5));
    EXPECT_DOUBLE_EQ(Numero("SELECT STOCK FROM DESG_ALMACEN"), 7.5);
    // A02 has no stock row, and the decrement reports false instead of creating one.
    EXPECT_FALSE(d->DescontarStock(*s_, a02, 1));

    // When the article does not affect stock the call succeeds without writing, even for A02,
    // which has no row. True therefore does not prove that stock was taken, and the stored figure
    // stays at 7.5.
    a_->SetAfectaStock(false);
    EXPECT_TRUE(d->DescontarStock(*s_, a01, 2.5));
    EXPECT_TRUE(d->DescontarStock(*s_, a02, 2.5));
    EXPECT_DOUBLE_EQ(Numero("SELECT STOCK FROM DESG_ALMACEN"), 7.5);
}

TEST_F(DesgloseTest, VariableValueVariantTakesFromTheArticlesRowByTheFormula) {
    auto p = std::make_unique<TPropiedad>();
    p->SetCodigo("LARGO");
    a_->GetPropiedades().Agregar(std::move(p));
    a_->SetFormulaStock("p1*2");
    // The stock is put on the article's own warehouse row, because Insertar stores no row for a
    // variant with a variable value.
    t_.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A1', 'A01', 20);");
    auto d = NuevoDesglose(*a_, 1, {{"LARGO", "1.5", "1.5", true}});
    TAlmacen a01, a02;
    a01.SetCodigo("A01");
    a02.SetCodigo("A02");
    // The formula gives 1.5 * 2 = 3 for one unit, so two units take 6 and leave 20 - 6 = 14.
    EXPECT_TRUE(d->DescontarStock(*s_, a01, 2));
    EXPECT_DOUBLE_EQ(Numero("SELECT STOCK FROM ARTALMACEN"), 14);
    // The warehouse passed in must come back with no article attached to it, as the caller gave
    // it.
    EXPECT_EQ(a01.Articulo, nullptr);
    EXPECT_FALSE(d->DescontarStock(*s_, a02, 2));
}

TEST_F(DesgloseTest, StockAndBarcodesReload) {
    auto d = NuevoDesglose(*a_, 4, {{"TALLA", "S", "S"}});
    AgregarStock(*d, "A01", 3, 1, 6);
    AgregarCodigo(*d, "B1", "EAN8");
    d->Insertar(*s_);
    // Variant number 0 marks a barcode of the article itself. Loading variant 4 must leave this
    // one out, hence the count of 1 below.
    t_.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('PROPIO', 'A1', 0);");

    TDesglose leido;
    leido.Articulo = a_.get();
    leido.SetDesglose(4);
    EXPECT_EQ(leido.CargarStock(*q_), 1);
    ASSERT_EQ(leido.GetNumStock(), 1);
    EXPECT_EQ(leido.GetStock(0)->GetAlmacen().GetCodigo(), "A01");
    EXPECT_DOUBLE_EQ(leido.GetStock(0)->GetExMax(), 6);
    // Loading has to point each row back at its variant, since the row's own writes find their key
    // through that pointer.
    EXPECT_EQ(leido.GetStock(0)->Desglose, &leido);
    EXPECT_EQ(leido.CargarCodigosBarras(*q_), 1);
    ASSERT_EQ(leido.GetNumCodigosBarras(), 1);
    EXPECT_EQ(leido.GetCodigoBarras(0)->GetTipo(), "EAN8");
    EXPECT_EQ(leido.GetCodigoBarras(0)->Articulo, a_.get());
    TAlmacen a01;
    a01.SetCodigo("A01");
    EXPECT_TRUE(leido.ExisteEnAlmacen(*q_, a01));
    EXPECT_EQ(leido.BuscarStock(a01), 0);
}

TEST_F(DesgloseTest, CopyKeepsTheTargetsBarcodesAndGivesValuesNoProperty) {
    auto origen = NuevoDesglose(*a_, 2, {{"TALLA", "S", "Pequena"}});
    origen->SetTarifa1(5);
    origen->Seleccionado = true;
    origen->SetModificado(true);
    AgregarStock(*origen, "A01", 3);
    TDesglose copia;
    // The target gets a barcode before the copy and the source has none, so the count of 1
    // afterwards shows that Asignar neither clears nor replaces this list.
    AgregarCodigo(copia, "PROPIO");
    copia.Asignar(*origen);
    EXPECT_EQ(copia.GetDesglose(), 2);
    EXPECT_DOUBLE_EQ(copia.GetTarifa1(), 5);
    EXPECT_TRUE(copia.Seleccionado);
    EXPECT_TRUE(copia.GetModificado());
    EXPECT_EQ(copia.Articulo, a_.get());
    EXPECT_EQ(copia.GetNumCodigosBarras(), 1);
    ASSERT_EQ(copia.GetNumValores(), 1);
    EXPECT_EQ(copia.GetValor(0)->GetDescripcion(), "Pequena");
    // Copied values lose their property, so code that works on a copy must not follow this pointer
    // unchecked. The pointer to the variant, in contrast, is set to the copy.
    EXPECT_EQ(copia.GetValor(0)->Propiedad, nullptr);
    EXPECT_EQ(copia.GetValor(0)->Desglose, &copia);
    ASSERT_EQ(copia.GetNumStock(), 1);
    EXPECT_EQ(copia.GetStock(0)->Desglose, &copia);
    // The two still count as equal although the copy has a barcode the source lacks, so Distinto
    // does not take barcodes into account.
    EXPECT_FALSE(copia.Distinto(origen.get()));
    copia.SetCosteBruto(1);
    EXPECT_TRUE(copia.Distinto(origen.get()));
    EXPECT_TRUE(copia.Distinto(nullptr));
}

TEST_F(DesgloseTest, ClearingLeavesNumberPricesAndValues) {
    auto d = NuevoDesglose(*a_, 3, {{"TALLA", "S", "S"}});
    d->SetTarifa1(5);
    d->SetMargenT(1, 9);
    d->SetFechaCad(rtl::EncodeDate(2025, 1, 1));
    d->SetVisible(false);
    AgregarCodigo(*d, "B1");
    // This is a partial reset: an object reused after it still carries its number, its price of 5
    // and its values until they are set again, while margins, expiry date and barcodes go and
    // visibility returns to true.
    d->Limpiar();
    EXPECT_EQ(d->GetDesglose(), 3);
    EXPECT_DOUBLE_EQ(d->GetTarifa1(), 5);
    EXPECT_EQ(d->GetNumValores(), 1);
    EXPECT_DOUBLE_EQ(d->GetMargenT(1), 0);
    EXPECT_EQ(d->GetFechaCad(), 0);
    EXPECT_TRUE(d->GetVisible());
    EXPECT_EQ(d->GetNumCodigosBarras(), 0);
    EXPECT_TRUE(d->GetNuevo());
}

TEST_F(DesgloseTest, StockRowWithoutVariantWritesNothingAndDecrementActsOnTheStoredValue) {
    TStock suelto;
    // With no variant there is no key to write under, and the three calls report 0 rows instead of
    // throwing.
    EXPECT_EQ(suelto.Insertar(*s_), 0);
    EXPECT_EQ(suelto.ActualizarMinMax(*s_), 0);
    EXPECT_EQ(suelto.DescontarStock(*s_, 1), 0);

    t_.Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK, EXMIN, EXMAX) "
            "VALUES ('A01', 1, 'A1', 10, 0, 0);");
    // Its number is not set, yet it matches the row stored above as variant 1, so a new variant
    // starts out with number 1.
    TDesglose d;
    d.Articulo = a_.get();
    TStock fila;
    fila.Desglose = &d;
    fila.GetAlmacen().SetCodigo("A01");
    // Deliberately far from the stored 10. The decrement must work on the database figure, 10 -
    // 2.5 = 7.5, and the limits update must leave STOCK alone.
    fila.SetStock(1000);
    fila.SetExMin(2);
    fila.SetExMax(3);
    EXPECT_EQ(fila.DescontarStock(*s_, 2.5), 1);
    EXPECT_EQ(fila.ActualizarMinMax(*s_), 1);
    EXPECT_EQ(Valor("SELECT STOCK || '/' || EXMIN || '/' || EXMAX FROM DESG_ALMACEN"), "7.500/2.000/3.000");
    EXPECT_DOUBLE_EQ(fila.GetStock(), 1000);
    // A negative quantity puts stock back: 7.5 + 2.5 = 10.
    EXPECT_EQ(fila.DescontarStock(*s_, -2.5), 1);
    EXPECT_DOUBLE_EQ(Numero("SELECT STOCK FROM DESG_ALMACEN"), 10);
}

// Reuses the variant fixture for its database and its article with every code filled in; a
// separate name groups the barcode tests.
class CodigoBarrasTest : public DesgloseTest {};

TEST_F(CodigoBarrasTest, ArticlesOwnBarcodeUsesVariantZeroAndNullsForMissingCodes) {
    // Has an article code and nothing else, unlike the fixture's article, so the other four codes
    // have to be stored as NULL, each shown as an n below.
    ArticuloConAdjuntos vacio;
    vacio->SetCodigo("A9");
    TCodigoBarras c;
    c.Articulo = vacio.get();
    c.SetCodigo("CB1");
    EXPECT_EQ(c.Insertar(*s_), 1);
    EXPECT_EQ(Valor("SELECT COALESCE(SUBFAMILIA_, 'n') || COALESCE(FAMILIA_, 'n') || COALESCE(IVA_, 'n') || "
                    "COALESCE(MAGNITUD_, 'n') || '/' || TIPO || '/' || DESGLOSE_ FROM CODIGOBARRAS"),
              "nnnn//0");
    EXPECT_TRUE(c.Existe(*q_));

    // Moved to a variant by the update: found by article and code.
    TDesglose d;
    d.Articulo = vacio.get();
    d.SetDesglose(5);
    // Existe compares the variant too, so it turns false once the barcode points at variant 5
    // while the row still says 0. Actualizar finds the row by article and code, moves it to 5, and
    // Existe is true again.
    c.Desglose = &d;
    EXPECT_FALSE(c.Existe(*q_));
    EXPECT_EQ(c.Actualizar(*s_), 1);
    EXPECT_TRUE(c.Existe(*q_));
}

TEST_F(CodigoBarrasTest, EmptyCodeIsNeverInsertedButCanBeUpdated) {
    TCodigoBarras c;
    c.Articulo = a_.get();
    EXPECT_EQ(c.Insertar(*s_), 0);
    EXPECT_EQ(t_.Count("CODIGOBARRAS"), 0);
    // Put in by SQL because Insertar refuses a barcode with no code. The update has no such check
    // and finds this row.
    t_.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('', 'A1', 0);");
    c.SetTipo("X");
    EXPECT_EQ(c.Actualizar(*s_), 1);

    // A missing article is treated as an error and throws, whereas a missing code is skipped
    // quietly with 0.
    TCodigoBarras sinDueno;
    sinDueno.SetCodigo("CB");
    EXPECT_THROW(sinDueno.Insertar(*s_), rtl::Exception);
}

TEST_F(CodigoBarrasTest, SearchByCodeFindsOnlyACodeStoredOnce) {
    t_.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('UNO', 'A1', 3);"
            "INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('DOS', 'A1', 0);"
            "INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('DOS', 'A2', 0);");
    TCodigoBarras c;
    EXPECT_TRUE(c.BuscarPorCodigo(*q_, "UNO"));
    EXPECT_EQ(c.GetArticuloEncontrado(), "A1");
    EXPECT_EQ(c.GetDesgloseEncontrado(), 3);
    // DOS is stored for two articles, so the search cannot choose and fails. It must also wipe the
    // A1 and 3 left by the search for UNO, or a caller could use the earlier match.
    EXPECT_FALSE(c.BuscarPorCodigo(*q_, "DOS"));
    EXPECT_EQ(c.GetArticuloEncontrado(), "");
    EXPECT_EQ(c.GetDesgloseEncontrado(), 0);
    EXPECT_FALSE(c.BuscarPorCodigo(*q_, "TRES"));
}

}  // namespace
