/*
 * Runs a bank account record against the CUENTABANCARIA table, where a row is identified by the
 * bank's entity and branch codes plus the account number. The account only points at a bank that
 * belongs to the caller, so the bank has to be set before a statement can be built. The tests
 * follow the new, modified and loaded flags through insert, load, update and delete, then read
 * joined rows and move through an attached query.
 */
#include <gtest/gtest.h>

#include "business/masterdata/Banco.h"
#include "business/masterdata/CuentaBancaria.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Holds the bank 2100/7 that the tests share. Accounts keep its address, so it has to outlive
// them, which a fixture member does.
class CuentaBancariaTest : public ::testing::Test {
protected:
    CuentaBancariaTest() {
        banco_.SetEntidad(2100);
        banco_.SetSucursal(7);
    }
    // Keeps three outcomes apart: no row, a NULL and a real text. An expected "" therefore proves
    // that an empty text was stored.
    std::string Valor(const std::string& sql) {
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add(sql);
        q.Open();
        if (q.IsEmpty()) return "<no row>";
        return q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
    }
    TestDatabase t_;
    TBanco banco_;
};

// Ten-digit account numbers (above 2,147,483,647) travel whole.
TEST_F(CuentaBancariaTest, InsertLoadUpdateDeleteOfALongNumber) {
    TCuentaBancaria c;
    c.Limpiar();
    c.SetBanco(&banco_);
    // The number travels as a double, which holds whole numbers exactly up to 2^53, far beyond ten
    // digits.
    c.SetCuenta(9123456789.0);
    c.SetDC(34);
    c.SetPropia(true);
    c.SetIban("ES7621000007349123456789");
    db::Statement st(t_.Db(), t_.Tr());
    EXPECT_EQ(c.Insertar(st), 1);
    // This is false only when all three flags are off: an insert ends the new state but does not
    // count as a load.
    EXPECT_FALSE(c.GetNuevo() || c.GetModificado() || c.GetCargado());
    EXPECT_EQ(Valor("SELECT CUENTA_ FROM CUENTABANCARIA"), "9123456789");
    EXPECT_EQ(Valor("SELECT CTACONTABLE FROM CUENTABANCARIA"), "");  // empty text, not NULL
    EXPECT_EQ(Valor("SELECT PROPIA FROM CUENTABANCARIA"), "S");

    TCuentaBancaria l;
    l.SetBanco(&banco_);
    l.SetCuenta(9123456789.0);
    db::Query q(t_.Db(), t_.Tr());
    EXPECT_EQ(l.Cargar(q), 1);
    // The load closes the query itself, so the same object can be used again further down.
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(l.GetDC(), 34);
    EXPECT_TRUE(l.GetPropia());
    EXPECT_EQ(l.GetIban(), "ES7621000007349123456789");
    EXPECT_TRUE(l.GetCargado());

    l.SetDC(35);
    l.SetCtaContable("572");
    l.SetPropia(false);
    EXPECT_EQ(l.Actualizar(st), 1);
    EXPECT_EQ(Valor("SELECT DC || '/' || CTACONTABLE || '/' || PROPIA FROM CUENTABANCARIA"), "35/572/N");

    // The IBAN update writes a narrower set of columns: the check digits become 99 and the IBAN
    // changes, while CTACONTABLE stays 572 although the object now holds another text.
    l.SetIban("NUEVO");
    l.SetDC(99);
    l.SetCtaContable("no se guarda");
    EXPECT_EQ(l.ActualizarIban(st), 1);
    EXPECT_EQ(Valor("SELECT DC || '/' || CTACONTABLE || '/' || IBAN FROM CUENTABANCARIA"), "99/572/NUEVO");

    // The object keeps its key after the delete, so the load below looks for the same account and
    // finds no row.
    EXPECT_EQ(l.Eliminar(st), 1);
    EXPECT_EQ(t_.Count("CUENTABANCARIA"), 0);
    EXPECT_FALSE(l.GetNuevo() || l.GetModificado() || l.GetCargado());

    // Without a row: nothing read, nothing written.
    l.SetIban("sin fila");
    EXPECT_EQ(l.Cargar(q), 0);
    EXPECT_EQ(l.GetIban(), "sin fila");
    EXPECT_EQ(l.ActualizarIban(st), 0);
    EXPECT_EQ(l.Actualizar(st), 0);
}

// Only a capital S counts as yes. Loading and saving a row that holds 's' therefore changes the
// stored value to N.
TEST_F(CuentaBancariaTest, LowerCaseOwnFlagReadsNoAndIsWrittenBackAsN) {
    t_.Exec("INSERT INTO CUENTABANCARIA VALUES (2100, 7, 55, 1, '', 's', '');");
    TCuentaBancaria c;
    c.SetBanco(&banco_);
    c.SetCuenta(55);
    db::Query q(t_.Db(), t_.Tr());
    ASSERT_EQ(c.Cargar(q), 1);
    EXPECT_FALSE(c.GetPropia());
    db::Statement st(t_.Db(), t_.Tr());
    ASSERT_EQ(c.Actualizar(st), 1);
    EXPECT_EQ(Valor("SELECT PROPIA FROM CUENTABANCARIA"), "N");
}

TEST_F(CuentaBancariaTest, LeerDeDataSetPrefersTheJoinedAccountingAccount) {
    struct Case {
        const char* name;
        std::string select;
        std::string cta;
        double cuenta;
    } cases[] = {
        {"two CTACONTABLE columns: the second",
         "SELECT 'banco' AS CTACONTABLE, 'cuenta' AS CTACONTABLE, 12 AS CUENTA_ FROM RDB$DATABASE", "cuenta", 12},
        {"one column", "SELECT 'unica' AS CTACONTABLE FROM RDB$DATABASE", "unica", 1},
        {"no column", "SELECT 3 AS DC FROM RDB$DATABASE", "antes", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add(c.select);
        q.Open();
        TCuentaBancaria cuenta;
        // These starting values show what the row did not supply: an expected 1 or "antes" means
        // the column was missing and the field was left as it was.
        cuenta.SetCuenta(1);
        cuenta.SetCtaContable("antes");
        cuenta.SetBanco(&banco_);
        cuenta.LeerDeDataSet(q);
        EXPECT_EQ(cuenta.GetCtaContable(), c.cta);
        EXPECT_DOUBLE_EQ(cuenta.GetCuenta(), c.cuenta);
        EXPECT_EQ(cuenta.GetBanco(), &banco_);
        EXPECT_TRUE(cuenta.GetCargado());
    }
}

TEST_F(CuentaBancariaTest, LimpiarAndAsignarKeepTheBank) {
    TBanco otro;
    TCuentaBancaria origen;
    origen.SetBanco(&otro);
    origen.SetCuenta(123);
    origen.SetDC(4);
    origen.SetCtaContable("572");
    origen.SetPropia(true);
    origen.SetIban("ES");
    TCuentaBancaria destino;
    destino.SetBanco(&banco_);
    // The source is still new, so a false flag here afterwards shows that the copy does not take
    // it over.
    destino.SetNuevo(false);
    destino.Asignar(origen);
    EXPECT_EQ(destino.GetBanco(), &banco_);
    EXPECT_FALSE(destino.GetNuevo());
    EXPECT_DOUBLE_EQ(destino.GetCuenta(), 123);
    EXPECT_EQ(destino.GetDC(), 4);
    EXPECT_EQ(destino.GetCtaContable(), "572");
    EXPECT_TRUE(destino.GetPropia());
    EXPECT_EQ(destino.GetIban(), "ES");
    destino.Limpiar();
    EXPECT_EQ(destino.GetBanco(), &banco_);
    EXPECT_DOUBLE_EQ(destino.GetCuenta(), 0);
    EXPECT_EQ(destino.GetDC(), 0);
    EXPECT_EQ(destino.GetCtaContable(), "");
    EXPECT_FALSE(destino.GetPropia());
    EXPECT_EQ(destino.GetIban(), "");
    EXPECT_TRUE(destino.GetNuevo());
    // Clearing the account must not reach through the pointer and empty the bank, which other
    // accounts may share.
    EXPECT_EQ(banco_.GetEntidad(), 2100u);
}

TEST_F(CuentaBancariaTest, NavigationTakesTheAccountNumber) {
    // Number 3000000002 exists in branches 7 and 8, so the account number alone does not identify
    // a row.
    t_.Exec("INSERT INTO CUENTABANCARIA VALUES (2100, 7, 3000000001, 1, '', 'S', '');"
            "INSERT INTO CUENTABANCARIA VALUES (2100, 7, 3000000002, 1, '', 'S', '');"
            "INSERT INTO CUENTABANCARIA VALUES (2100, 8, 3000000002, 1, '', 'S', '');");
    db::Query browse(t_.Db(), t_.Tr());
    browse.SQL().Add("SELECT * FROM CUENTABANCARIA ORDER BY SUCURSAL, CUENTA_");
    browse.Open();
    TCuentaBancaria c;
    c.SetBanco(&banco_);
    c.SetDataSet(&browse);
    EXPECT_TRUE(c.Primero());
    EXPECT_DOUBLE_EQ(c.GetCuenta(), 3000000001.0);
    EXPECT_TRUE(c.Siguiente());
    EXPECT_DOUBLE_EQ(c.GetCuenta(), 3000000002.0);
    EXPECT_TRUE(c.Anterior());
    EXPECT_DOUBLE_EQ(c.GetCuenta(), 3000000001.0);
    // The object now pairs number 3000000002 with the bank of branch 7, although the cursor stands
    // on the row of branch 8.
    EXPECT_TRUE(c.Ultimo());
    EXPECT_DOUBLE_EQ(c.GetCuenta(), 3000000002.0);  // branch 8's row; the bank codes are not taken
    EXPECT_EQ(banco_.GetSucursal(), 7u);
    // Located by all three key values: branch 7's 3000000002, then back.
    c.SetCuenta(3000000002.0);
    // The move starts from the row matching the object's key, not from where the cursor was left.
    // From the last row, one step back would have given 3000000002 again instead of 3000000001.
    EXPECT_TRUE(c.Anterior());
    EXPECT_DOUBLE_EQ(c.GetCuenta(), 3000000001.0);
    EXPECT_TRUE(c.BuscarPrimero());
    EXPECT_DOUBLE_EQ(c.GetCuenta(), 3000000001.0);
}

// Without a bank there are no entity and branch codes for the key, so insert and load throw
// instead of working with part of it.
TEST_F(CuentaBancariaTest, AnAccountWithoutABankBuildsNoStatement) {
    TCuentaBancaria c;
    db::Statement st(t_.Db(), t_.Tr());
    db::Query q(t_.Db(), t_.Tr());
    EXPECT_THROW(c.Insertar(st), rtl::Exception);
    EXPECT_THROW(c.Cargar(q), rtl::Exception);
}

}  // namespace
