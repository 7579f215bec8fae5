#include <gtest/gtest.h>

#include "business/promotions/TarjetaFidelizacion.h"
#include "business/promotions/TipoTarjetaFidelizacion.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

std::unique_ptr<db::Query> Fila(TestDatabase& t, const std::string& columnas) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT " + columnas + " FROM RDB$DATABASE");
    q->Open();
    q->First();
    return q;
}

TEST(TarjetaFidelizacionTest, NewAndClearedCards) {
    TTarjetaFidelizacion c;
    EXPECT_EQ(c.GetCaption(), "Tarjeta fidelización");
    EXPECT_EQ(c.GetTipo(), "TARFID");
    EXPECT_EQ(c.GetLongitudCodigo(), 15);
    EXPECT_TRUE(c.GetActiva());
    EXPECT_TRUE(c.GetTipoTarjeta().GetCanjeArt());
    c.SetNumero("N");
    c.SetActiva(false);
    c.GetTipoTarjeta().SetCodigo(3);
    c.Limpiar();
    EXPECT_EQ(c.GetNumero(), "");
    EXPECT_TRUE(c.GetActiva());
    EXPECT_EQ(c.GetTipoTarjeta().GetCodigo(), 0);
    // A cleared type, unlike a new one, does not exchange points for articles.
    EXPECT_FALSE(c.GetTipoTarjeta().GetCanjeArt());
    EXPECT_TRUE(c.GetNuevo());
}

TEST(TarjetaFidelizacionTest, ReadsTheCardAndItsTypeFromOneRow) {
    TestDatabase t;
    TTarjetaFidelizacion c;
    c.LeerDeDataSet(*Fila(t, "'T1' AS TFIDE_NUMERO_, 40 AS TFIDE_SALDO, 30 AS TFIDE_SALDO_CONSOL, "
                             "CAST('2024-02-03' AS DATE) AS TFIDE_FECHA_CONSOL, 'S' AS TFIDE_ACTIVA, 9 AS CLIENTE_, "
                             "4 AS TFIDE_TIPO_, 4 AS FIDE_TT_TIPO_, 'Plata' AS FIDE_TT_DESCRIPCION, "
                             "'N' AS FIDE_TT_TODOS_ART, 3 AS FIDE_TT_PUNTOS_ACUM, 12.5 AS FIDE_TT_IMP_MIN_VENTA"));
    EXPECT_TRUE(c.GetCargado());
    EXPECT_EQ(c.GetNumero(), "T1");
    EXPECT_EQ(c.GetSaldo(), 40);
    EXPECT_EQ(c.GetSaldoConsol(), 30);
    EXPECT_EQ(c.GetFechaConsol(), rtl::EncodeDate(2024, 2, 3));
    EXPECT_TRUE(c.GetActiva());
    EXPECT_EQ(c.GetCodigoCliente(), 9);
    const auto& tipo = c.GetTipoTarjeta();
    EXPECT_EQ(tipo.GetCodigo(), 4);
    EXPECT_EQ(tipo.GetDescripcion(), "Plata");
    EXPECT_FALSE(tipo.GetTodosArt());
    EXPECT_EQ(tipo.GetPuntosAcum(), 3);
    EXPECT_EQ(tipo.GetImpMinVenta(), 12.5);
    EXPECT_TRUE(tipo.GetCanjeDto());  // absent columns keep their values

    TTarjetaFidelizacion copia;
    copia.Asignar(c);
    EXPECT_EQ(copia.GetNumero(), "T1");
    EXPECT_EQ(copia.GetCodigoCliente(), 9);
    EXPECT_EQ(copia.GetTipoTarjeta().GetDescripcion(), "Plata");
    EXPECT_NE(&copia.GetTipoTarjeta(), &c.GetTipoTarjeta());
    EXPECT_EQ(copia.GetCliente(), nullptr);
}

TEST(TarjetaFidelizacionTest, ActiveFlagReadsTrueOnlyForS) {
    TestDatabase t;
    struct Caso {
        const char* valor;
        bool activa;
    } casos[] = {{"'S'", true}, {"'N'", false}, {"'s'", false}, {"CAST(NULL AS CHAR(1))", false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor);
        TTarjetaFidelizacion c;
        c.LeerDeDataSet(*Fila(t, std::string(caso.valor) + " AS TFIDE_ACTIVA"));
        EXPECT_EQ(c.GetActiva(), caso.activa);
    }
}

}  // namespace
