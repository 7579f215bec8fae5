// Sale types and delivery routes: comparison, row reading and the code rules
// that the round trip in test_maestros.cpp does not cover.
#include <gtest/gtest.h>

#include "business/masterdata/Ruta.h"
#include "business/masterdata/TipoVenta.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

TEST(TipoVentaTest, EqualityTrimsDescriptionsButNotCodes) {
    struct Caso {
        const char *codigoA, *descA, *codigoB, *descB;
        bool igual;
    } casos[] = {
        {"", "", "", "", true},                          // two new sale types
        {"TV1", "  Mayorista\t", "TV1", "Mayorista", true},
        {"TV1", "Mayorista", "tv1", "Mayorista", false},  // case counts in codes
        {"TV1", "Mayorista", "TV1", "Minorista", false},
        {"TV1", "May orista", "TV1", "Mayorista", false},  // inner blanks count
    };
    for (const auto& c : casos) {
        TTipoVenta a, b;
        a.SetCodigo(c.codigoA);
        a.SetDescripcion(c.descA);
        b.SetCodigo(c.codigoB);
        b.SetDescripcion(c.descB);
        EXPECT_EQ(a.EsIgual(b), c.igual) << c.codigoA << "/" << c.descA << " vs " << c.codigoB << "/" << c.descB;
        EXPECT_EQ(a.EsDistinto(b), !c.igual);
    }
}

TEST(TipoVentaTest, RowReadingRequiresBothColumns) {
    TestDatabase t;
    t.Exec("INSERT INTO TIPOVENTA VALUES ('TV1', 'Mayorista');");
    auto q = t.NewQuery();
    q->SQL().Add("SELECT TIPOVENTA_ FROM TIPOVENTA");
    q->Open();
    TTipoVenta tv;
    tv.SetDescripcion("antes");
    EXPECT_ANY_THROW(tv.LeerDeDataSet(*q));
    EXPECT_FALSE(tv.GetCargado());
}

TEST(TipoVentaTest, DatabaseErrorsReachTheCaller) {
    TestDatabase t;
    t.Exec("INSERT INTO TIPOVENTA VALUES ('TV1', 'Mayorista');");
    auto s = t.NewStatement();
    TTipoVenta tv;
    tv.SetCodigo("tv1");  // stored upper-cased: the key is taken
    EXPECT_ANY_THROW(tv.Insertar(*s));
    tv.SetCodigo("DEMASIADOLARGO");
    EXPECT_ANY_THROW(tv.Insertar(*s));
}

// A customer's load joins RUTA: the route takes its columns from that row
// and leaves its fields alone when the row has none.
TEST(RutaTest, ReadsOnlyTheRouteColumnsItFinds) {
    TestDatabase t;
    t.Exec("INSERT INTO RUTA VALUES ('r1', 'Norte');");
    auto q = t.NewQuery();
    TRuta ruta;
    ruta.SetCodigo("X");
    ruta.SetDescripcion("previa");

    q->SQL().Add("SELECT 1 AS CLIENTE_ FROM RDB$DATABASE");
    q->Open();
    ruta.LeerDeDataSet(*q);
    EXPECT_EQ(ruta.GetCodigo(), "X");
    EXPECT_EQ(ruta.GetDescripcion(), "previa");
    EXPECT_TRUE(ruta.GetCargado());
    EXPECT_FALSE(ruta.GetNuevo());
    q->Close();

    q->SQL().Clear();
    q->SQL().Add("SELECT 1 AS CLIENTE_, R.* FROM RUTA R");
    q->Open();
    ruta.LeerDeDataSet(*q);
    EXPECT_EQ(ruta.GetCodigo(), "r1");
    EXPECT_EQ(ruta.GetDescripcion(), "Norte");
}

TEST(RutaTest, CopyKeepsTheTargetsFlags) {
    TRuta origen, destino;
    origen.SetCodigo("R2");
    origen.SetDescripcion("Sur");
    origen.SetCargado(true);
    destino.Asignar(origen);
    EXPECT_EQ(destino.GetCodigo(), "R2");
    EXPECT_EQ(destino.TextoDescripcion(), "Sur");
    EXPECT_FALSE(destino.GetCargado());
}

}  // namespace
