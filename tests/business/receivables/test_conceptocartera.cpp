/*
 * Checks portfolio concepts, which customers and suppliers keep in one table, told apart by a kind
 * letter, 'C' or 'P'. The same number can exist once for each kind, so reading, updating, deleting
 * and the search for a free code must all stay within the object's own kind. The tests prepare
 * rows with SQL or through the objects, then compare both the object and the stored rows.
 */
#include <gtest/gtest.h>

#include "business/receivables/ConceptoCarteraCliente.h"
#include "business/receivables/ConceptoCarteraProveedor.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Joins one insert per code and runs them together, so the list should not be empty. The
// description is built from the code: 3 gives 'C3', whichever kind is stored.
void Conceptos(TestDatabase& t, const std::string& tipo, std::initializer_list<int> codigos) {
    std::string sql;
    for (int c : codigos)
        sql += "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (" + std::to_string(c) +
               ", '" + tipo + "', 'C" + std::to_string(c) + "', 'H');";
    t.Exec(sql);
}

TEST(ConceptoCarteraTest, KindsAndDefaults) {
    TConceptoCarteraCliente c;
    TConceptoCarteraProveedor p;
    EXPECT_EQ(c.GetCaption(), "Concepto Cartera Cliente");
    // This text is not the kind letter stored in TIPO_, which is 'C' or 'P' in the queries below.
    EXPECT_EQ(c.GetTipo(), "CCARCL");
    EXPECT_EQ(p.GetCaption(), "Concepto Cartera Proveedor");
    EXPECT_EQ(p.GetTipo(), "CCARPR");
    EXPECT_EQ(c.GetTabla(), "CONCEPTOCARTERA");
    EXPECT_EQ(c.GetPartida(), 'H');
    EXPECT_EQ(p.GetPartida(), 'D');
    c.SetCodigo(5);
    c.SetPartida('D');
    c.SetDescripcion("x");
    // Limpiar brings back the default side of the kind, 'H' for customers, instead of keeping the
    // 'D' set above.
    c.Limpiar();
    EXPECT_EQ(c.GetCodigo(), 0);
    EXPECT_EQ(c.GetPartida(), 'H');
    EXPECT_EQ(c.GetDescripcion(), "");
    EXPECT_TRUE(c.GetNuevo());
}

TEST(ConceptoCarteraTest, NextCodeIsTheFirstGapOfTheKind) {
    struct Caso {
        const char* nombre;
        std::vector<int> clientes;
        int esperado;
    } casos[] = {
        {"none", {}, 1},
        {"gap at 3", {1, 2, 4}, 3},
        {"gap at 1", {2, 3}, 1},
        {"no gap", {1, 2, 3}, 4},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TestDatabase t;
        // Supplier codes never count for customer concepts.
        Conceptos(t, "P", {1, 2, 3, 4, 5});
        // An initializer_list cannot be made from a vector, so each code goes in a call of its
        // own, and an empty vector inserts nothing.
        for (int c : caso.clientes) Conceptos(t, "C", {c});
        TConceptoCarteraCliente concepto;
        auto q = t.NewQuery();
        EXPECT_EQ(concepto.SiguienteCodigo(*q).AsInteger(), caso.esperado);
    }
}

TEST(ConceptoCarteraTest, NextCodeStopsAt9999) {
    TestDatabase t;
    auto s = t.NewStatement();
    s->SetParamCheck(false);
    s->SQL().Add("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 9999) DO BEGIN "
                 "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_) VALUES (:I, 'C'); I = I + 1; END END");
    s->ExecQuery();
    TConceptoCarteraCliente concepto;
    auto q = t.NewQuery();
    // With 1 to 9999 all stored the answer stays at 9999 instead of going on to 10000, so here it
    // is a code that already exists.
    EXPECT_EQ(concepto.SiguienteCodigo(*q).AsInteger(), 9999);
}

TEST(ConceptoCarteraTest, WritesAndLoadsOnlyItsOwnKind) {
    TestDatabase t;
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    TConceptoCarteraProveedor p;
    p.SetCodigo(7);
    p.SetDescripcion("Pago proveedor");
    p.SetContrapartida("5720001");
    ASSERT_EQ(p.Insertar(*s), 1);

    // Customer concept 7 does not exist: nothing found, nothing changed.
    TConceptoCarteraCliente c;
    c.SetCodigo(7);
    c.SetDescripcion("antes");
    EXPECT_EQ(c.Cargar(*q), 0);
    EXPECT_EQ(c.GetDescripcion(), "antes");
    EXPECT_EQ(c.Actualizar(*s), 0);
    EXPECT_EQ(c.Eliminar(*s), 0);

    // The same number as a customer concept is a separate row.
    c.SetDescripcion("Cobro cliente");
    c.SetPartida('H');
    ASSERT_EQ(c.Insertar(*s), 1);
    EXPECT_FALSE(c.GetNuevo());
    // Inserting ends the "new" state but does not count as loading; only the object read with
    // Cargar below reports itself as loaded.
    EXPECT_FALSE(c.GetCargado());

    TConceptoCarteraProveedor leido;
    leido.SetCodigo(7);
    ASSERT_EQ(leido.Cargar(*q), 1);
    EXPECT_EQ(leido.GetDescripcion(), "Pago proveedor");
    EXPECT_EQ(leido.GetContrapartida(), "5720001");
    EXPECT_EQ(leido.GetPartida(), 'D');
    EXPECT_TRUE(leido.GetCargado());

    leido.SetDescripcion("Pago");
    EXPECT_EQ(leido.Actualizar(*s), 1);
    // Both rows have number 7, so this shows that the update also filtered by kind.
    EXPECT_EQ(t.Scalar("SELECT DESCRIPCION FROM CONCEPTOCARTERA WHERE CONCEPTO_=7 AND TIPO_='C'"), "Cobro cliente");
    EXPECT_EQ(t.Scalar("SELECT DESCRIPCION FROM CONCEPTOCARTERA WHERE CONCEPTO_=7 AND TIPO_='P'"), "Pago");
    EXPECT_EQ(leido.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("CONCEPTOCARTERA"), 1);
}

TEST(ConceptoCarteraTest, EmptySideReadsAsNone) {
    TestDatabase t;
    // An empty side is not replaced by the customer default 'H'; it loads as the null character.
    t.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (3, 'C', 'Sin partida', '')");
    TConceptoCarteraCliente c;
    c.SetCodigo(3);
    auto q = t.NewQuery();
    ASSERT_EQ(c.Cargar(*q), 1);
    EXPECT_EQ(c.GetPartida(), '\0');
}

}  // namespace
