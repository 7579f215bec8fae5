/*
 * Checks a bank branch, keyed by entity and branch number, together with the list of accounts it
 * owns in memory. Insertar and Actualizar write the branch and then bring the stored accounts in
 * line with the list; how that list was built decides whether stored accounts may be deleted.
 * Cargar fills both the branch and the list, whereas LeerDeDataSet reads the branch columns and
 * leaves the accounts alone. Further tests cover keys, moving through an open query and resetting
 * the object.
 */
#include <gtest/gtest.h>

#include "business/masterdata/Banco.h"
#include "business/masterdata/CuentaBancaria.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

class BancoTest : public ::testing::Test {
protected:
    // Stored accounts of a branch, in number order.
    std::vector<std::string> Cuentas(int entidad, int sucursal) {
        // The helper shares the connection and transaction of the statements under test, so it
        // sees their changes before a commit.
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add("SELECT CUENTA_ FROM CUENTABANCARIA WHERE ENTIDAD = :E AND SUCURSAL = :S ORDER BY CUENTA_");
        q.ParamByName("E").SetInteger(entidad);
        q.ParamByName("S").SetInteger(sucursal);
        q.Open();
        std::vector<std::string> r;
        for (q.First(); !q.Eof(); q.Next()) r.push_back(q.Fields(0).AsString());
        return r;
    }
    // Returns the first column of the first row, with separate markers for a missing row and a
    // NULL, so neither is mistaken for an empty string.
    std::string Valor(const std::string& sql) {
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add(sql);
        q.Open();
        if (q.IsEmpty()) return "<no row>";
        return q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
    }
    // The values are given by position, so they depend on the table's column order. The account
    // number goes in unquoted. The default IBAN is a known text that shows later whether a save
    // rewrote the row.
    void Cuenta(int e, int s, const std::string& cuenta, const std::string& iban = "IBAN") {
        t_.Exec("INSERT INTO CUENTABANCARIA VALUES (" + std::to_string(e) + ", " + std::to_string(s) + ", " + cuenta +
                ", 10, '572', 'S', '" + iban + "');");
    }

    TestDatabase t_;
};

TEST_F(BancoTest, InsertLoadUpdateDelete) {
    TBanco b;
    b.Limpiar();
    b.SetEntidad(2100);
    b.SetSucursal(45);
    b.SetTexto("NOMBREENTIDAD", "Caixa");
    b.SetTexto("NOMBRESUCURSAL", "Urbana 3");
    b.SetTexto("EMAILCONTACTO2", "ana@banco.es");
    b.SetTexto("SUFIJOCUADERNO58", "001");
    b.SetTexto("CTACONTABLE", "5720001");
    b.SetBic("CAIXESBBXXX");
    b.SetIdCedenteCuaderno32(77);
    b.SetCodigoABA(123456789);
    b.GetProvincia().SetCodigo(28);
    b.GetProvincia().GetPais().SetCodigo(724);
    // AnadirCuenta returns a reference to the account inside the bank's list, so filling it here
    // is enough for Insertar to store it. The account gets no entity or branch of its own, yet it
    // is found under 2100 and 45, the codes of the bank.
    TCuentaBancaria& nueva = b.AnadirCuenta();
    // The number is a double because 9876543210 doesn't fit in 32 bits; a double holds whole
    // numbers of this size exactly.
    nueva.SetCuenta(9876543210.0);
    nueva.SetDC(55);
    nueva.SetIban("ES0021000045559876543210");
    db::Statement st(t_.Db(), t_.Tr());
    // One bank and one account are written, but the result is 1: the account isn't counted.
    EXPECT_EQ(b.Insertar(st), 1);
    EXPECT_FALSE(b.GetNuevo() || b.GetModificado() || b.GetCargado());
    EXPECT_EQ(Cuentas(2100, 45), std::vector<std::string>{"9876543210"});
    EXPECT_EQ(Valor("SELECT PAIS_ FROM BANCO"), "724");  // the default country, not NULL

    TBanco l;
    // The key values go in order, entity first and then branch.
    l.SetClaveBanco({rtl::Variant(int64_t(2100)), rtl::Variant(int64_t(45))});
    db::Query q(t_.Db(), t_.Tr());
    EXPECT_EQ(l.Cargar(q), 1);
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(l.GetCargado());
    EXPECT_FALSE(l.GetNuevo() || l.GetModificado());
    EXPECT_EQ(l.TextoDescripcion(), "Caixa");
    EXPECT_EQ(l.GetTexto("NOMBRESUCURSAL"), "Urbana 3");
    // Field names are matched without regard to case.
    EXPECT_EQ(l.GetTexto("emailcontacto2"), "ana@banco.es");
    EXPECT_EQ(l.GetTexto("SUFIJOCUADERNO58"), "001");
    EXPECT_EQ(l.GetTexto("CTACONTABLE"), "5720001");
    EXPECT_EQ(l.GetBic(), "CAIXESBBXXX");
    EXPECT_EQ(l.GetIdCedenteCuaderno32(), 77);
    EXPECT_EQ(l.GetCodigoABA(), 123456789);
    EXPECT_EQ(l.GetProvincia().GetCodigo(), 28);
    EXPECT_EQ(l.GetProvincia().GetNombre(), "Madrid");  // completed by its own load
    EXPECT_EQ(l.GetPais().GetNombre(), "España");
    ASSERT_EQ(l.GetNumCuentas(), 1);
    EXPECT_DOUBLE_EQ(l.GetCuenta(0).GetCuenta(), 9876543210.0);
    EXPECT_EQ(l.GetCuenta(0).GetBanco(), &l);
    EXPECT_EQ(l.GetCuenta(0).GetIban(), "ES0021000045559876543210");

    l.SetTexto("DIRECCION", "Gran Vía 1");
    // Codes of 0 mean none and are stored as NULL, unlike the untouched default country above,
    // which is stored as 724.
    l.GetProvincia().SetCodigo(0);
    l.GetPais().SetCodigo(0);
    EXPECT_EQ(l.Actualizar(st), 1);
    EXPECT_TRUE(l.GetCargado());
    EXPECT_EQ(Valor("SELECT DIRECCION FROM BANCO"), "Gran Vía 1");
    EXPECT_EQ(Valor("SELECT PROVINCIA_ FROM BANCO"), "<null>");
    EXPECT_EQ(Valor("SELECT PAIS_ FROM BANCO"), "<null>");

    l.SetBic("NEWBICXXXXX");
    // ActualizarBic writes the BIC alone, so this address stays in memory and the row keeps 'Gran
    // Vía 1'.
    l.SetTexto("DIRECCION", "no se guarda");
    EXPECT_EQ(l.ActualizarBic(st), 1);
    EXPECT_EQ(Valor("SELECT BIC FROM BANCO"), "NEWBICXXXXX");
    EXPECT_EQ(Valor("SELECT DIRECCION FROM BANCO"), "Gran Vía 1");

    EXPECT_EQ(l.Eliminar(st), 1);
    EXPECT_FALSE(l.GetNuevo() || l.GetModificado() || l.GetCargado());
    EXPECT_EQ(t_.Count("BANCO"), 0);
    EXPECT_EQ(Cuentas(2100, 45).size(), 1u);  // the accounts stay
}

// When no branch matches, Cargar returns 0 before touching anything: both the name and the account
// added in memory remain.
TEST_F(BancoTest, CargarOfAMissingBranchKeepsEverything) {
    TBanco b;
    b.SetEntidad(1);
    b.SetSucursal(2);
    b.SetTexto("NOMBREENTIDAD", "en memoria");
    b.AnadirCuenta().SetCuenta(5);
    db::Query q(t_.Db(), t_.Tr());
    EXPECT_EQ(b.Cargar(q), 0);
    EXPECT_EQ(b.GetNombreEntidad(), "en memoria");
    EXPECT_EQ(b.GetNumCuentas(), 1);
}

// Saving makes the stored accounts of the branch match a list loaded from
// them; a list that was never loaded deletes nothing.
TEST_F(BancoTest, GuardarCuentas) {
    // The ways a list can come about before the save; the switch below carries each one out.
    enum class Como { CargadoYVaciado, CargadoSinLaTercera, SoloLeidoDeUnaFila, SoloPropias, NuevoConCuenta };
    struct Case {
        const char* name;
        Como como;
        std::vector<std::string> quedan;
    } cases[] = {
        {"loaded, then emptied: every account goes", Como::CargadoYVaciado, {}},
        {"loaded 1 and 2, 3 stored later: 3 goes", Como::CargadoSinLaTercera, {"1", "2"}},
        {"read from another table's row: nothing goes", Como::SoloLeidoDeUnaFila, {"1", "2", "3"}},
        {"own accounts only: the others stay", Como::SoloPropias, {"1", "2", "3"}},
        {"new list on a stored branch: added, nothing goes", Como::NuevoConCuenta, {"1", "2", "3", "4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on the fixture's one database, so both tables are emptied first.
        t_.Exec("DELETE FROM BANCO; DELETE FROM CUENTABANCARIA;"
                "INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD) VALUES (10, 20, 'B');");
        Cuenta(10, 20, "1");
        Cuenta(10, 20, "2");
        // In this case account 3 is stored after the load, so the loaded list doesn't know it.
        if (c.como != Como::CargadoSinLaTercera) Cuenta(10, 20, "3");
        Cuenta(10, 21, "1");  // another branch of the same bank
        // Account 3 isn't an own account, which is why loading own accounts only gives 2. Where it
        // hasn't been stored yet, this changes nothing.
        t_.Exec("UPDATE CUENTABANCARIA SET PROPIA = 'N' WHERE CUENTA_ = 3;");

        TBanco b;
        db::Query q(t_.Db(), t_.Tr());
        b.SetEntidad(10);
        b.SetSucursal(20);
        switch (c.como) {
            case Como::CargadoYVaciado:
                ASSERT_EQ(b.Cargar(q), 1);
                // LimpiarCuentas returns how many accounts it removed. The list still counts as
                // loaded, so an empty one means that all three stored accounts go.
                EXPECT_EQ(b.LimpiarCuentas(), 3);
                break;
            case Como::CargadoSinLaTercera:
                ASSERT_EQ(b.Cargar(q), 1);
                ASSERT_EQ(b.GetNumCuentas(), 2);
                Cuenta(10, 20, "3");
                b.GetCuenta(0).SetIban("no marcada");
                b.GetCuenta(1).SetIban("marcada");
                // Changing the IBAN doesn't mark an account as modified. Without this call the
                // save would skip it, as it skips account 1, whose row keeps 'IBAN' although the
                // object says 'no marcada'.
                b.GetCuenta(1).SetModificado(true);
                break;
            case Como::SoloLeidoDeUnaFila:
                q.SQL().Add("SELECT * FROM BANCO WHERE ENTIDAD = 10");
                q.Open();
                b.Limpiar();
                // This reads just the bank's row. The list is empty because it was never loaded,
                // so the save must not take it as an order to delete.
                b.LeerDeDataSet(q);
                q.Close();
                break;
            case Como::SoloPropias:
                ASSERT_EQ(b.Cargar(q), 1);
                // Reloading with own accounts only replaces the full list by a partial one.
                // Account 3 is absent because it was filtered out, so the save has to leave it
                // stored.
                EXPECT_EQ(b.CargarCuentas(q, true), 2);
                break;
            case Como::NuevoConCuenta:
                b.AnadirCuenta().SetCuenta(4);
                break;
        }
        db::Statement st(t_.Db(), t_.Tr());
        EXPECT_EQ(b.Actualizar(st), 1);
        EXPECT_EQ(Cuentas(10, 20), c.quedan);
        // Account 1 exists in both branches; deleting or updating by account number alone would
        // damage this one.
        EXPECT_EQ(Cuentas(10, 21), std::vector<std::string>{"1"});
        if (c.como == Como::CargadoSinLaTercera) {
            EXPECT_EQ(Valor("SELECT IBAN FROM CUENTABANCARIA WHERE ENTIDAD = 10 AND SUCURSAL = 20 AND CUENTA_ = 1"), "IBAN");
            EXPECT_EQ(Valor("SELECT IBAN FROM CUENTABANCARIA WHERE ENTIDAD = 10 AND SUCURSAL = 20 AND CUENTA_ = 2"),
                      "marcada");
        }
    }
}

TEST_F(BancoTest, LeerDeDataSetTakesPresentColumnsAndLeavesTheAccounts) {
    TBanco b;
    b.SetTexto("BIC", "ANTES");
    b.SetTexto("FAX", "fax");
    b.AnadirCuenta().SetCuenta(7);
    db::Query q(t_.Db(), t_.Tr());
    // The two lines form one statement, and its row has no FAX column. The BIC is therefore
    // replaced while 'fax' stays, and account 7 remains in the list.
    q.SQL().Add("SELECT 3 AS ENTIDAD, 4 AS SUCURSAL, 'Nombre' AS NOMBREENTIDAD, 'BICX' AS BIC, 8 AS PROVINCIA_,");
    q.SQL().Add("250 AS PAIS_ FROM RDB$DATABASE");
    q.Open();
    b.LeerDeDataSet(q);
    EXPECT_EQ(b.GetEntidad(), 3u);
    EXPECT_EQ(b.GetSucursal(), 4u);
    EXPECT_EQ(b.GetNombreEntidad(), "Nombre");
    EXPECT_EQ(b.GetBic(), "BICX");
    EXPECT_EQ(b.GetTexto("FAX"), "fax");
    EXPECT_EQ(b.GetProvincia().GetCodigo(), 8);
    EXPECT_EQ(b.GetProvincia().GetPais().GetCodigo(), 250);
    EXPECT_EQ(b.GetPais().GetCodigo(), 250);
    EXPECT_EQ(b.GetNumCuentas(), 1);
    EXPECT_TRUE(b.GetCargado());
}

TEST_F(BancoTest, KeysAndNavigation) {
    TBanco b;
    b.SetClave(rtl::Variant(int64_t(9)));  // one value: both codes
    EXPECT_EQ(b.GetEntidad(), 9u);
    EXPECT_EQ(b.GetSucursal(), 9u);
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so the key travels as a
    // 64-bit integer and the code is unsigned.
    b.SetClaveBanco({rtl::Variant(int64_t(4000000000)), rtl::Variant(int64_t(2))});
    EXPECT_EQ(b.GetEntidad(), 4000000000u);  // unsigned codes
    EXPECT_EQ(b.GetClaveBanco(), (std::vector<rtl::Variant>{rtl::Variant(int64_t(4000000000)), rtl::Variant(int64_t(2))}));
    // Two codes don't fit in a single value, so the simple key reads as null even when both are
    // set.
    EXPECT_TRUE(b.GetClave().IsNull());

    t_.Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD) VALUES (1, 1, 'a');"
            "INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD) VALUES (1, 2, 'b');"
            "INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD) VALUES (2, 1, 'c');");
    db::Query browse(t_.Db(), t_.Tr());
    browse.SQL().Add("SELECT * FROM BANCO ORDER BY ENTIDAD, SUCURSAL");
    browse.Open();
    TBanco n;
    n.SetDataSet(&browse);
    auto clave = [&n] { return std::make_pair(n.GetEntidad(), n.GetSucursal()); };
    EXPECT_TRUE(n.Primero());
    EXPECT_EQ(clave(), std::make_pair(1u, 1u));
    EXPECT_TRUE(n.Siguiente());
    EXPECT_EQ(clave(), std::make_pair(1u, 2u));
    EXPECT_TRUE(n.Siguiente());
    EXPECT_EQ(clave(), std::make_pair(2u, 1u));
    EXPECT_TRUE(n.Siguiente());  // on the last row: true, key kept
    EXPECT_EQ(clave(), std::make_pair(2u, 1u));
    // Going back from the last row gives (1, 2), which shows that the extra Siguiente didn't lose
    // the position.
    EXPECT_TRUE(n.Anterior());
    EXPECT_EQ(clave(), std::make_pair(1u, 2u));
    EXPECT_TRUE(n.Ultimo());
    EXPECT_EQ(clave(), std::make_pair(2u, 1u));
    // The name proves that the row itself is read, not just its key.
    EXPECT_TRUE(n.BuscarPrimero());
    EXPECT_EQ(n.GetNombreEntidad(), "a");

    db::Query vacio(t_.Db(), t_.Tr());
    vacio.SQL().Add("SELECT * FROM BANCO WHERE 1 = 0");
    vacio.Open();
    // On a result without rows, moving to either end returns false.
    n.SetDataSet(&vacio);
    EXPECT_FALSE(n.Primero());
    EXPECT_FALSE(n.Ultimo());
}

TEST_F(BancoTest, LimpiarResetsEverything) {
    TBanco b;
    b.SetEntidad(1);
    b.SetTexto("NOMBRECONTACTO1", "x");
    b.SetCodigoABA(3);
    b.GetProvincia().SetCodigo(8);
    b.GetPais().SetCodigo(250);
    b.AnadirCuenta();
    // Set to false first, so that the true expected below can only come from Limpiar.
    b.SetNuevo(false);
    b.Limpiar();
    EXPECT_EQ(b.GetEntidad(), 0u);
    EXPECT_EQ(b.GetTexto("NOMBRECONTACTO1"), "");
    EXPECT_EQ(b.GetCodigoABA(), 0);
    EXPECT_EQ(b.GetProvincia().GetCodigo(), 0);
    EXPECT_EQ(b.GetPais().GetCodigo(), 724);
    EXPECT_EQ(b.GetNumCuentas(), 0);
    EXPECT_TRUE(b.GetNuevo());
    // GetTexto serves the text fields; ENTIDAD is a number and makes it throw.
    EXPECT_THROW(b.GetTexto("ENTIDAD"), rtl::Exception);
}

}  // namespace
