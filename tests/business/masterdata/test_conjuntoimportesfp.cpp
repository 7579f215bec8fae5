/*
 * Checks a collection of payment amounts filled from query rows: an accepted row becomes one item,
 * and its amount is added to a running total that callers may also set directly. The query must be
 * open and standing on a row when it is handed over, because the current row is what gets read.
 * Rows are built with selects over RDB$DATABASE, Firebird's one-row system table, so each case
 * decides exactly which columns the reader sees.
 */
#include <gtest/gtest.h>

#include "business/masterdata/ConjuntoImportesFP.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

TEST(ConjuntoImportesFPTest, TotalsAndClearing) {
    TestDatabase t;
    TConjuntoImportesFP c;
    // Clearing returns how many items were dropped: 0 for a new collection, 1 at the end of this
    // test.
    EXPECT_EQ(c.Limpiar(), 0);
    EXPECT_EQ(c.GetTotal(), 0);
    // The total set here is a starting value that the next add builds on: 5 + 2.5 = 7.5.
    c.SetTotal(5);
    db::Query q(t.Db(), t.Tr());
    q.SQL().Add("SELECT 1 AS FORMAPAGO_, 'Efectivo' AS DESCRIPCION FROM RDB$DATABASE");
    q.Open();
    c.AnadirImporte(q, 2.5);
    EXPECT_DOUBLE_EQ(c.GetTotal(), 7.5);
    // Overwriting the total leaves the items alone, so the total need not equal the sum of the
    // amounts.
    c.SetTotal(1);
    EXPECT_EQ(c.GetNumItems(), 1);
    EXPECT_DOUBLE_EQ(c.GetItem(0).Importe, 2.5);
    EXPECT_THROW(c.GetItem(1), std::out_of_range);
    EXPECT_THROW(c.GetItem(-1), std::out_of_range);
    EXPECT_EQ(c.GetNumItems(), 1);
    EXPECT_EQ(c.Limpiar(), 1);
    EXPECT_EQ(c.GetTotal(), 0);
    EXPECT_EQ(c.GetNumItems(), 0);
}

// The owners load their payment lines joined with FORMAPAGO, the line's
// values first: the item carries the line's description and account.
TEST(ConjuntoImportesFPTest, LoadedLinesKeepTheirOwnTexts) {
    TestDatabase t;
    t.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, TPV, CTACONTABLE) "
           "VALUES (1, 'Efectivo', 0, 'CH', 1, '570');"
           "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, TPV, CTACONTABLE) "
           "VALUES (2, 'Tarjeta', 0, 'TA', 1, '572');");
    db::Query q(t.Db(), t.Tr());
    // L and F both supply FORMAPAGO_, DESCRIPCION and CTACONTABLE, so reading by name must land on
    // L's columns, which come first. TPV exists only in F.
    q.SQL().Add("SELECT L.FORMAPAGO_, L.DESCRIPCION, L.IMPORTE, L.CTACONTABLE, F.* FROM (");
    // The casts make the text columns VARCHAR; plain literals are CHAR, and a union would pad the
    // shorter ones with blanks.
    q.SQL().Add("  SELECT 1 AS N, 2 AS FORMAPAGO_, CAST('Visa' AS VARCHAR(20)) AS DESCRIPCION, 10.25 AS IMPORTE,");
    q.SQL().Add("  CAST('5721' AS VARCHAR(15)) AS CTACONTABLE FROM RDB$DATABASE");
    q.SQL().Add("  UNION ALL SELECT 2, 1, 'Efectivo', 4.75, '570' FROM RDB$DATABASE");
    q.SQL().Add("  UNION ALL SELECT 3, 2, 'Visa', 5, '5721' FROM RDB$DATABASE");
    q.SQL().Add(") L JOIN FORMAPAGO F ON F.FORMAPAGO_ = L.FORMAPAGO_ ORDER BY L.N");
    q.Open();
    TConjuntoImportesFP c;
    c.Limpiar();
    c.SetTotal(0);
    for (q.First(); !q.Eof(); q.Next()) c.AnadirImporte(q, q.FieldByName("IMPORTE").AsFloat());
    ASSERT_EQ(c.GetNumItems(), 3);
    EXPECT_DOUBLE_EQ(c.GetTotal(), 20);
    struct Esperado {
        int16_t codigo;
        std::string descripcion, cta;
        double importe;
    } esperado[] = {{2, "Visa", "5721", 10.25}, {1, "Efectivo", "570", 4.75}, {2, "Visa", "5721", 5}};
    for (int i = 0; i < 3; ++i) {
        const TImporteFP& item = c.GetItem(i);
        EXPECT_EQ(item.FormaPago->GetCodigo(), esperado[i].codigo);
        EXPECT_EQ(item.FormaPago->GetDescripcion(), esperado[i].descripcion);
        EXPECT_EQ(item.FormaPago->GetCtaContable(), esperado[i].cta);
        EXPECT_DOUBLE_EQ(item.Importe, esperado[i].importe);
        EXPECT_TRUE(item.FormaPago->GetTPV());
    }
}

TEST(ConjuntoImportesFPTest, ARowThatCannotBeReadAddsNothing) {
    TestDatabase t;
    TConjuntoImportesFP c;
    db::Query q(t.Db(), t.Tr());
    q.SQL().Add("SELECT 'abc' AS FORMAPAGO_ FROM RDB$DATABASE");
    q.Open();
    // The failed read must leave the total at 3, not 5, so nothing is added before the row has
    // been read.
    c.SetTotal(3);
    EXPECT_THROW(c.AnadirImporte(q, 2), std::exception);
    EXPECT_EQ(c.GetNumItems(), 0);
    EXPECT_DOUBLE_EQ(c.GetTotal(), 3);

    // A row with few columns: the rest keep the constructor's values.
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT 6 AS FORMAPAGO_ FROM RDB$DATABASE");
    q.Open();
    c.AnadirImporte(q, 1);
    const TFormaPago& f = *c.GetItem(0).FormaPago;
    EXPECT_EQ(f.GetCodigo(), 6);
    EXPECT_EQ(f.GetTipoPago(), "");
    EXPECT_EQ(f.GetTipoImportes(), '\0');
    EXPECT_EQ(f.GetDescripcion(), "");
}

}  // namespace
