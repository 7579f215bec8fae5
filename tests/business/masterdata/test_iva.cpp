/*
 * Checks the VAT rate object against the IVA table: storing and loading, choice of the next free
 * code, reading from joined rows, display text, copying and navigation. Tests share a fixture
 * whose Codigos helper refills the table, while the reader tests select literals and need no
 * stored rows. Readers take the current row of an already open query, whereas Cargar and
 * SiguienteCodigo run their own SQL on the query they receive and close it afterwards.
 */
#include <gtest/gtest.h>

#include "business/masterdata/Iva.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

class IvaTest : public ::testing::Test {
protected:
    // Replaces the whole table content, so it can be called once per case on the same database. An
    // empty list just leaves the table empty.
    void Codigos(const std::vector<int>& codigos) {
        std::string script = "DELETE FROM IVA;";
        for (int c : codigos) script += "INSERT INTO IVA VALUES (" + std::to_string(c) + ", 21, 5.2);";
        t_.Exec(script);
    }
    TestDatabase t_;
};

// A new object has code -1, but a cleared one has code 0, so the two states can be told apart by
// the code.
TEST_F(IvaTest, NewAndClearedCodes) {
    TIva i;
    EXPECT_EQ(i.GetCodigo(), -1);
    EXPECT_EQ(i.GetCaption(), "Tipo de Iva");
    EXPECT_EQ(i.GetTipo(), "TIVA");
    i.SetIva(21);
    i.SetRecargo(5.2);
    i.SetNuevo(false);
    i.Limpiar();
    EXPECT_EQ(i.GetCodigo(), 0);
    EXPECT_EQ(i.GetIva(), 0);
    EXPECT_EQ(i.GetRecargo(), 0);
    EXPECT_TRUE(i.GetNuevo());
    EXPECT_EQ(i.TextoSecundario(), "");
}

TEST_F(IvaTest, InsertLoadUpdateDelete) {
    TIva i;
    i.SetCodigo(5);
    i.SetIva(10.5);
    i.SetRecargo(1.4);
    db::Statement st(t_.Db(), t_.Tr());
    EXPECT_EQ(i.Insertar(st), 1);
    EXPECT_FALSE(i.GetNuevo() || i.GetModificado() || i.GetCargado());
    // The statement is closed after use, and st is passed again to Actualizar and Eliminar below.
    EXPECT_FALSE(st.Active());

    TIva l;
    l.SetCodigo(5);
    db::Query q(t_.Db(), t_.Tr());
    EXPECT_TRUE(l.Existe(q));
    EXPECT_EQ(l.Cargar(q), 1);
    EXPECT_FALSE(q.Active());
    EXPECT_DOUBLE_EQ(l.GetIva(), 10.5);
    EXPECT_DOUBLE_EQ(l.GetRecargo(), 1.4);
    EXPECT_TRUE(l.GetCargado());
    EXPECT_EQ(l.GetClave().AsInt64(), 5);

    l.SetIva(21);
    l.SetRecargo(5.2);
    EXPECT_EQ(l.Actualizar(st), 1);
    TIva r;
    r.SetCodigo(5);
    ASSERT_EQ(r.Cargar(q), 1);
    EXPECT_DOUBLE_EQ(r.GetIva(), 21);
    EXPECT_DOUBLE_EQ(r.GetRecargo(), 5.2);

    EXPECT_EQ(l.Eliminar(st), 1);
    EXPECT_EQ(t_.Count("IVA"), 0);
    // The row is gone, so Cargar returns 0 and this rate must stay in memory.
    r.SetIva(3);
    EXPECT_EQ(r.Cargar(q), 0);
    EXPECT_DOUBLE_EQ(r.GetIva(), 3);
    TIva otro;
    otro.SetCodigo(8);
    EXPECT_EQ(otro.Actualizar(st), 0);
}

// The next code is the smallest free one from 1 upwards: {1, 2, 3, 5} gives 4 and {2, 3} gives 1.
// Code 0 does not count as taken or free. With 1 to 99 all in use the answer is still 99.
TEST_F(IvaTest, SiguienteCodigo) {
    std::vector<int> hasta98, hasta99;
    for (int k = 1; k <= 98; ++k) hasta98.push_back(k);
    hasta99 = hasta98;
    hasta99.push_back(99);
    struct Case {
        const char* name;
        std::vector<int> codigos;
        int64_t esperado;
    } cases[] = {
        {"empty", {}, 1},
        {"gap", {1, 2, 3, 5}, 4},
        {"code 0 left out", {0, 1, 2}, 3},
        {"smallest not 1", {2, 3}, 1},
        {"1 to 98", hasta98, 99},
        {"1 to 99: never above 99", hasta99, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Codigos(c.codigos);
        TIva i;
        db::Query q(t_.Db(), t_.Tr());
        rtl::Variant r = i.SiguienteCodigo(q);
        // The code comes back as a number, not as text.
        EXPECT_EQ(r.kind(), rtl::Variant::Kind::Integer);
        EXPECT_EQ(r.AsInt64(), c.esperado);
        EXPECT_FALSE(q.Active());
    }
    // 99 is then taken: the insert fails in the database.
    TIva i;
    // Relies on the last case above having left 1 to 99 in the table; reordering the cases would
    // change what this insert meets.
    i.SetCodigo(99);
    db::Statement st(t_.Db(), t_.Tr());
    EXPECT_THROW(i.Insertar(st), std::exception);
}

// A joined row names its repeated columns iva, iva1, iva2 ... in order.
TEST_F(IvaTest, JoinedReadersTakeTheirOwnColumns) {
    db::Query q(t_.Db(), t_.Tr());
    // The e0 suffix makes the literals double precision. The order of the groups matters, because
    // it decides the numbering of the repeated names: the second group becomes iva1 and rec1, so
    // LeerIvaCompra must give code 2 with 10 and 1.4.
    q.SQL().Add("SELECT 1 AS iva_, 21e0 AS iva, 5.2e0 AS rec, 2 AS ivacompra_, 10e0 AS iva, 1.4e0 AS rec,");
    q.SQL().Add("3 AS ivacompra_tasa_, 4e0 AS iva, 0.5e0 AS rec, 4 AS ivaventa_tasa_, 7e0 AS iva, 0.25e0 AS rec");
    q.SQL().Add("FROM RDB$DATABASE");
    q.Open();
    struct Case {
        const char* name;
        // A pointer to member lets readers with the same signature share one set of checks.
        void (TIva::*lector)(db::Query&);
        int32_t codigo;
        double iva, recargo;
    } cases[] = {
        {"own columns", &TIva::LeerDeDataSet, 1, 21, 5.2},
        {"purchase VAT", &TIva::LeerIvaCompra, 2, 10, 1.4},
        {"tax purchase VAT", &TIva::LeerIvaCompraTasa, 3, 4, 0.5},
        {"tax sales VAT", &TIva::LeerIvaVentaTasa, 4, 7, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIva i;
        (i.*c.lector)(q);
        EXPECT_EQ(i.GetCodigo(), c.codigo);
        EXPECT_DOUBLE_EQ(i.GetIva(), c.iva);
        EXPECT_DOUBLE_EQ(i.GetRecargo(), c.recargo);
        EXPECT_TRUE(i.GetCargado());
        EXPECT_FALSE(i.GetNuevo());
    }
}

// A missing rate or surcharge keeps the preset 3 or 0.5. LeerIvaCompra does not fall back on the
// plain iva column: it takes code 9 and keeps 3, although the row holds 21.
TEST_F(IvaTest, MissingColumnsKeepTheirFieldsButTheCodeIsRequired) {
    db::Query q(t_.Db(), t_.Tr());
    q.SQL().Add("SELECT 6 AS iva_, 21e0 AS iva, 9 AS ivacompra_ FROM RDB$DATABASE");
    q.Open();
    struct Case {
        const char* name;
        void (TIva::*lector)(db::Query&);
        int32_t codigo;
        double iva;
    } cases[] = {
        {"no rec", &TIva::LeerDeDataSet, 6, 21},
        {"no iva1 nor rec1", &TIva::LeerIvaCompra, 9, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIva i;
        i.SetIva(3);
        i.SetRecargo(0.5);
        (i.*c.lector)(q);
        EXPECT_EQ(i.GetCodigo(), c.codigo);
        EXPECT_DOUBLE_EQ(i.GetIva(), c.iva);
        EXPECT_DOUBLE_EQ(i.GetRecargo(), 0.5);
    }
    TIva sinCodigo;
    // Neither ivacompra_tasa_ nor ivaventa_tasa_ is in the select, and the code column is
    // mandatory for both readers.
    EXPECT_THROW(sinCodigo.LeerIvaCompraTasa(q), std::exception);
    EXPECT_THROW(sinCodigo.LeerIvaVentaTasa(q), std::exception);
}

// The text has a decimal point and no trailing zeros: 21 gives "21%" and 10.5 gives "10.5%".
TEST_F(IvaTest, TextoDescripcion) {
    struct Case {
        double iva;
        const char* texto;
    } cases[] = {{21, "21%"}, {10.5, "10.5%"}, {0, "0%"}, {5.25, "5.25%"}, {7.1, "7.1%"}, {100, "100%"}};
    for (const auto& c : cases) {
        TIva i;
        i.SetIva(c.iva);
        EXPECT_EQ(i.TextoDescripcion(), c.texto) << c.iva;
    }
}

TEST_F(IvaTest, AsignarCopiesValuesNotFlags) {
    TIva a;
    a.SetCodigo(3);
    a.SetIva(10);
    a.SetRecargo(1.4);
    // Lowered in the source only, so b still being new shows that the flag was not copied.
    a.SetNuevo(false);
    TIva b;
    b.Asignar(a);
    EXPECT_EQ(b.GetCodigo(), 3);
    EXPECT_DOUBLE_EQ(b.GetIva(), 10);
    EXPECT_DOUBLE_EQ(b.GetRecargo(), 1.4);
    EXPECT_TRUE(b.GetNuevo());
}

TEST_F(IvaTest, NavigationTakesTheCode) {
    Codigos({1, 2, 4});
    db::Query browse(t_.Db(), t_.Tr());
    browse.SQL().Add("SELECT * FROM IVA ORDER BY IVA_");
    browse.Open();
    TIva i;
    // The object navigates this query by pointer, so browse must outlive its use; being declared
    // first, it is destroyed after i.
    i.SetDataSet(&browse);
    EXPECT_TRUE(i.Primero());
    EXPECT_EQ(i.GetCodigo(), 1);
    EXPECT_TRUE(i.Siguiente());
    EXPECT_EQ(i.GetCodigo(), 2);
    EXPECT_TRUE(i.Siguiente());
    EXPECT_EQ(i.GetCodigo(), 4);
    // At the last row Siguiente still returns true and the code stays 4, so the result alone
    // cannot end a loop.
    EXPECT_TRUE(i.Siguiente());
    EXPECT_EQ(i.GetCodigo(), 4);
    // One step back from 4 reaches 2: the extra Siguiente left no additional step to undo.
    EXPECT_TRUE(i.Anterior());
    EXPECT_EQ(i.GetCodigo(), 2);
    EXPECT_TRUE(i.Ultimo());
    EXPECT_EQ(i.GetCodigo(), 4);
    EXPECT_TRUE(i.BuscarPrimero());
    EXPECT_EQ(i.GetCodigo(), 1);
    EXPECT_DOUBLE_EQ(i.GetIva(), 21);
}

}  // namespace
