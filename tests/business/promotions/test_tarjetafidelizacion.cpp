/*
 * Checks loyalty cards, which live in columns of the customer's row and have no table of their
 * own. The first tests work on a card in memory, or feed it a made-up row of chosen columns to see
 * what it takes from it. The later ones store two customers and follow a card through load, update
 * and delete, reading the raw row after each write. A card can be reached by its number or through
 * its customer, and both ways are driven because they identify the row differently. The
 * neighbouring customer's row is compared as well, to show that a write stays within its own row.
 */
#include <gtest/gtest.h>

#include "business/customers/Cliente.h"
#include "business/promotions/DetalleTjtaFidelizacion.h"
#include "business/promotions/TarjetaFidelizacion.h"
#include "business/promotions/TipoTarjetaFidelizacion.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// RDB$DATABASE holds exactly one row, so selecting constants from it yields a single row with just
// the columns under test. The query comes back open and placed on that row, ready for
// LeerDeDataSet, and the caller owns it.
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
    // The fields are moved off their initial values so that Limpiar has something to reset, in the
    // nested card type too.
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
    // Columns that start with TFIDE_ fill the card and those that start with FIDE_TT_ fill its
    // type, both from the same row.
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
    // The copy has a type object of its own, so changing the type of one card does not touch the
    // other.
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
        // A new card is active, so the false cases prove that the flag was written. A column that
        // is present but NULL turns it off, unlike a column that is absent, which changes nothing.
        c.LeerDeDataSet(*Fila(t, std::string(caso.valor) + " AS TFIDE_ACTIVA"));
        EXPECT_EQ(c.GetActiva(), caso.activa);
    }
}

// Customer 7 carries card T-7 of type 2 (with one rule); customer 8 carries
// the same number, as a stale copy would.
void ClientesConTarjeta(TestDatabase& t) {
    // Both rows start with SINCRONIZADO at 'S', so a write that marks its row as pending shows as
    // 'N' and an untouched row keeps its 'S'.
    t.Exec("INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_DESCRIPCION) VALUES (2, 'Oro');"
           "INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_MARCA_, FIDE_TT_PTOS_ACUM) VALUES (2, 'M1', 4);"
           "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, SINCRONIZADO, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, TFIDE_ACTIVA, "
           "TFIDE_SALDO_CONSOL, TFIDE_FECHA_CONSOL) VALUES (7, 'Ana', 'S', 'T-7', 2, 120, 'S', 100, '2025-01-31');"
           "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, SINCRONIZADO, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, TFIDE_ACTIVA) "
           "VALUES (8, 'Luis', 'S', 'T-8', 2, 5, 'S');");
}

// Joins the customer's card columns into one text, such as "Ana|N|T-7|2|90|N|100|~". In SQL a NULL
// operand makes the whole concatenation NULL, so each column that may be empty is replaced by "~"
// or -1.
std::string FilaCliente(TestDatabase& t, int cliente) {
    return t.Scalar("SELECT NOMBRE || '|' || SINCRONIZADO || '|' || COALESCE(TFIDE_NUMERO_, '~') || '|' || "
                    "COALESCE(TFIDE_TIPO_, -1) || '|' || COALESCE(TFIDE_SALDO, -1) || '|' || COALESCE(TFIDE_ACTIVA, '~') "
                    "|| '|' || COALESCE(TFIDE_SALDO_CONSOL, -1) || '|' || "
                    "COALESCE(CAST(CAST(TFIDE_FECHA_CONSOL AS DATE) AS VARCHAR(10)), '~') FROM CLIENTE WHERE CLIENTE_ = " +
                    std::to_string(cliente));
}

// A card loaded by its number has no customer object: it writes and clears
// the row it was read from, by its customer code and number.
TEST(TarjetaFidelizacionTest, CardLoadedByNumberWritesAndClearsItsOwnRow) {
    TestDatabase t;
    ClientesConTarjeta(t);
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    TTarjetaFidelizacion c;
    c.SetNumero("T-7");
    ASSERT_EQ(c.Cargar(*q), 1);
    EXPECT_EQ(c.GetCliente(), nullptr);
    // The customer's code comes from the row that was read, and the later writes depend on it.
    EXPECT_EQ(c.GetCodigoCliente(), 7);
    EXPECT_EQ(c.GetSaldo(), 120);
    EXPECT_EQ(c.GetTipoTarjeta().GetDescripcion(), "Oro");
    ASSERT_EQ(c.GetTipoTarjeta().GetNumDetalles(), 1);
    EXPECT_EQ(c.GetTipoTarjeta().GetDetalle(0).GetPuntosAcumulados(), 4);

    c.SetSaldo(90);
    c.SetActiva(false);
    c.SetFechaConsol(0);  // no consolidation: NULL
    EXPECT_EQ(c.Actualizar(*s), 1);
    // Update also sets SINCRONIZADO to 'N', while the customer's own name is left alone.
    EXPECT_EQ(FilaCliente(t, 7), "Ana|N|T-7|2|90|N|100|~");
    EXPECT_EQ(FilaCliente(t, 8), "Luis|S|T-8|2|5|S|-1|~");

    // A number changed in memory matches no row.
    c.SetNumero("T-8");
    // The card still has customer code 7, and no row has both that code and number T-8. Both calls
    // return 0, and customer 8, who does hold that number, is not touched.
    EXPECT_EQ(c.Actualizar(*s), 0);
    EXPECT_EQ(c.Eliminar(*s), 0);
    EXPECT_EQ(FilaCliente(t, 8), "Luis|S|T-8|2|5|S|-1|~");

    c.SetNumero("T-7");
    EXPECT_EQ(c.Eliminar(*s), 1);
    // Deleting a card sets its columns to NULL and keeps the customer's row.
    EXPECT_EQ(FilaCliente(t, 7), "Ana|N|~|-1|-1|~|-1|~");

    TTarjetaFidelizacion ninguna;
    ninguna.SetNumero("NO-HAY");
    EXPECT_EQ(ninguna.Cargar(*q), 0);
    EXPECT_TRUE(ninguna.GetNuevo());
}

TEST(TarjetaFidelizacionTest, CustomersCardIsClearedByTheCustomersCode) {
    TestDatabase t;
    ClientesConTarjeta(t);
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    TCliente cliente;
    cliente.SetCodigo(7);
    ASSERT_EQ(cliente.Cargar(*q), 1);
    // This is a reference to the card inside the customer, not a copy, and the card points back to
    // its owner.
    TTarjetaFidelizacion& c = cliente.GetTarjeta();
    EXPECT_EQ(c.GetCliente(), &cliente);
    c.SetSaldo(130);
    EXPECT_EQ(c.Actualizar(*s), 1);
    // The consolidated balance and date loaded with the customer are written back unchanged next
    // to the new balance.
    EXPECT_EQ(FilaCliente(t, 7), "Ana|N|T-7|2|130|S|100|2025-01-31");
    EXPECT_EQ(c.Eliminar(*s), 1);
    EXPECT_EQ(FilaCliente(t, 7), "Ana|N|~|-1|-1|~|-1|~");
    EXPECT_EQ(FilaCliente(t, 8), "Luis|S|T-8|2|5|S|-1|~");
    EXPECT_EQ(c.Insertar(*s), 0);  // a card is inserted with its customer's row
}

}  // namespace
