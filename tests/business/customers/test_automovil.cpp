/*
 * Takes vehicles through insert, load, update, delete and copy, checking above all who owns them.
 * The owner is either the customer held by the vehicle or an optional sub-account that has a
 * customer of its own; when loading, the NUMERO column tells which, and when saving, an existing
 * sub-account wins. Loading takes a query and writing takes a statement, both obtained from the
 * test database. Results of writes are read back with SQL, so a mistake in loading cannot hide one
 * in saving.
 */
#include <gtest/gtest.h>

#include "business/customers/Automovil.h"
#include "business/customers/Cliente.h"
#include "business/customers/Subcuenta.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Gives a column as text, so numbers, dates and nulls can be compared with plain literals. The
// cast comes before COALESCE because the '<NULL>' mark needs a text type beside it. Both arguments
// are pasted into the SQL, so the matricula must not contain an apostrophe.
std::string Columna(TestDatabase& t, const std::string& columna, const std::string& matricula) {
    return t.Scalar("SELECT COALESCE(CAST(" + columna + " AS VARCHAR(40)), '<NULL>') FROM AUTOMOVIL WHERE MATRICULA_ = '" +
                    matricula + "'");
}

// The customer exists from the start with code 0, while the sub-account is a null pointer until
// one is created or loaded.
TEST(AutomovilTest, NewVehicle) {
    TAutomovil a;
    EXPECT_EQ(a.GetCaption(), "Automóvil");
    EXPECT_EQ(a.GetTipo(), "AUTOM");
    EXPECT_EQ(a.GetTabla(), "AUTOMOVIL");
    EXPECT_EQ(a.GetLongitudCodigo(), 18);
    EXPECT_FALSE(a.GetCodigoNumerico());
    EXPECT_EQ(a.GetSubcuenta(), nullptr);
    EXPECT_EQ(a.GetCliente().GetCodigo(), 0);
    a.SetMatricula("1234ABC");
    a.SetModelo("Furgoneta");
    EXPECT_EQ(a.GetClave().AsString(), "1234ABC");
    EXPECT_EQ(a.TextoDescripcion(), "Furgoneta");
}

TEST(AutomovilTest, TheRowDecidesBetweenCustomerAndSubaccount) {
    TestDatabase t;
    t.Exec("INSERT INTO AUTOMOVIL (CLIENTE_, NUMERO, MATRICULA_, MODELO, TEXTO_GARANTIA, FECHACOMPRA) "
           "VALUES (25, NULL, 'CLI-1', 'Turismo', 'Dos años', '2022-03-04');"
           "INSERT INTO AUTOMOVIL (CLIENTE_, NUMERO, MATRICULA_, MODELO) VALUES (25, 3, 'SUB-1', 'Camión');");
    struct Caso {
        const char* matricula;
        int cliente;     // the owned customer's code
        int numero;      // the sub-account's number, 0 without sub-account
        int clienteSub;  // the sub-account's customer code
    } casos[] = {{"CLI-1", 25, 0, 0}, {"SUB-1", 0, 3, 25}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.matricula);
        TAutomovil a;
        // A leftover code that loading must replace. For SUB-1 the expected customer is 0, so the
        // load has to clear it and not just fill in the sub-account.
        a.GetCliente().SetCodigo(99);
        a.SetMatricula(caso.matricula);
        auto q = t.NewQuery();
        ASSERT_EQ(a.Cargar(*q), 1);
        EXPECT_TRUE(a.GetCargado());
        EXPECT_EQ(a.GetCliente().GetCodigo(), caso.cliente);
        if (caso.numero == 0) {
            EXPECT_EQ(a.GetSubcuenta(), nullptr);
        } else {
            // ASSERT rather than EXPECT, since the next lines dereference the pointer.
            ASSERT_NE(a.GetSubcuenta(), nullptr);
            EXPECT_EQ(a.GetSubcuenta()->GetNumero(), caso.numero);
            EXPECT_EQ(a.GetSubcuenta()->GetCliente().GetCodigo(), caso.clienteSub);
        }
    }
    TAutomovil a;
    a.SetMatricula("CLI-1");
    auto q = t.NewQuery();
    a.Cargar(*q);
    EXPECT_EQ(a.GetTextoGarantia(), "Dos años");
    EXPECT_EQ(a.GetFechaCompra(), rtl::EncodeDate(2022, 3, 4));

    // Without a matching row the load returns 0 and leaves the object as it was, still marked as
    // new.
    TAutomovil nadie;
    nadie.SetMatricula("NADA");
    nadie.SetModelo("sin cambios");
    EXPECT_EQ(nadie.Cargar(*q), 0);
    EXPECT_EQ(nadie.GetModelo(), "sin cambios");
    EXPECT_TRUE(nadie.GetNuevo());
}

TEST(AutomovilTest, InsertAndUpdateWriteOwnerAndDates) {
    struct Caso {
        const char* nombre;
        int cliente;
        int numeroSub;  // 0: no sub-account
        // The whole part counts days from 1899-12-30 and the fraction is the time of day, so 0.5
        // is noon on day zero and counts as no date when inserting.
        double fecha;
        const char* clienteCol;
        const char* numeroCol;
        const char* fechaInsertada;
        const char* fechaActualizada;
    } casos[] = {
        {"customer without code", 0, 0, 0, "<NULL>", "<NULL>", "<NULL>", "1899-12-30"},
        {"customer", 25, 0, rtl::EncodeDate(2021, 6, 7) + 0.75, "25", "<NULL>", "2021-06-07", "2021-06-07"},
        {"sub-account", 25, 3, 0.5, "26", "3", "<NULL>", "1899-12-30"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A fresh database for each case, so the same matricula can be inserted every time.
        TestDatabase t;
        TAutomovil a;
        a.SetMatricula("M-1");
        a.SetModelo("Modelo");
        a.GetCliente().SetCodigo(caso.cliente);
        if (caso.numeroSub) {
            TSubcuenta& sc = a.CrearSubcuenta();
            // Differs from the vehicle's own customer, 25, to show which of the two codes reaches
            // CLIENTE_: with a sub-account it must be 26.
            sc.GetCliente().SetCodigo(26);
            sc.SetNumero(caso.numeroSub);
        }
        a.SetFechaCompra(caso.fecha);
        auto s = t.NewStatement();
        ASSERT_EQ(a.Insertar(*s), 1);
        // Inserting ends the new state but does not mark the vehicle as loaded; the update below
        // does.
        EXPECT_FALSE(a.GetNuevo());
        EXPECT_FALSE(a.GetCargado());
        EXPECT_EQ(Columna(t, "CLIENTE_", "M-1"), caso.clienteCol);
        EXPECT_EQ(Columna(t, "NUMERO", "M-1"), caso.numeroCol);
        EXPECT_EQ(Columna(t, "FECHACOMPRA", "M-1"), caso.fechaInsertada);
        EXPECT_EQ(Columna(t, "FECHA_FIN_GARANTIA", "M-1"), "<NULL>");
        EXPECT_EQ(Columna(t, "MODELO", "M-1"), "Modelo");
        a.SetModelo("Otro");
        ASSERT_EQ(a.Actualizar(*s), 1);
        EXPECT_TRUE(a.GetCargado());
        EXPECT_EQ(Columna(t, "FECHACOMPRA", "M-1"), caso.fechaActualizada);
        // This date is never set. Inserting stores an unset date as null, whereas updating writes
        // day zero, so the column changes although the object did not.
        EXPECT_EQ(Columna(t, "FECHA_FIN_GARANTIA", "M-1"), "1899-12-30");
        EXPECT_EQ(Columna(t, "CLIENTE_", "M-1"), caso.clienteCol);
        EXPECT_EQ(Columna(t, "MODELO", "M-1"), "Otro");
    }
}

// The matricula alone identifies the row; no load is needed before deleting.
TEST(AutomovilTest, DeleteUsesTheBaseProtocol) {
    TestDatabase t;
    t.Exec("INSERT INTO AUTOMOVIL (MATRICULA_) VALUES ('BORRAR');");
    TAutomovil a;
    a.SetMatricula("BORRAR");
    auto s = t.NewStatement();
    EXPECT_EQ(a.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("AUTOMOVIL"), 0);
}

TEST(AutomovilTest, AsignarCopiesTheOwner) {
    TAutomovil b;
    b.SetMatricula("B");
    b.SetColor("Rojo");
    b.SetFechaFinGarantia(100);
    b.GetCliente().SetCodigo(5);
    TSubcuenta& sc = b.CrearSubcuenta();
    sc.GetCliente().SetCodigo(6);
    sc.SetNumero(2);
    // Only the customer code and number of the sub-account are expected in the copy; this text is
    // here to prove that the description stays behind.
    sc.Descripcion = "no se copia";

    TAutomovil a;
    a.Asignar(b);
    EXPECT_EQ(a.GetMatricula(), "B");
    EXPECT_EQ(a.GetColor(), "Rojo");
    EXPECT_EQ(a.GetFechaFinGarantia(), 100);
    EXPECT_EQ(a.GetCliente().GetCodigo(), 5);
    ASSERT_NE(a.GetSubcuenta(), nullptr);
    // The copy must own a separate sub-account, so that changing or clearing one vehicle does not
    // touch the other.
    EXPECT_NE(a.GetSubcuenta(), b.GetSubcuenta());
    EXPECT_EQ(a.GetSubcuenta()->GetCliente().GetCodigo(), 6);
    EXPECT_EQ(a.GetSubcuenta()->GetNumero(), 2);
    EXPECT_EQ(a.GetSubcuenta()->Descripcion, "");

    // A source without sub-account leaves this vehicle's own.
    TAutomovil sinSub;
    a.Asignar(sinSub);
    EXPECT_NE(a.GetSubcuenta(), nullptr);
    // Clearing is what removes the sub-account, and it returns the vehicle to the new state.
    a.Limpiar();
    EXPECT_EQ(a.GetSubcuenta(), nullptr);
    EXPECT_EQ(a.GetMatricula(), "");
    EXPECT_TRUE(a.GetNuevo());
}

}  // namespace
