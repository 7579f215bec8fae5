/*
 * Checks how a payment method moves between memory and the FORMAPAGO table: clearing, insert,
 * load, update, delete, reading of partial rows, and copying. Every test gets a fresh fixture and
 * so its own TestDatabase. The objects write through a db::Statement and read through a db::Query,
 * both opened on the fixture's connection and transaction, and the result is checked either by
 * loading a second object or by asking the table directly with Valor. A recurring rule is that
 * each account is tied to the bank inside the same object, so resets of one must not disturb that
 * tie.
 */
#include <gtest/gtest.h>

#include "business/masterdata/FormaPago.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

class FormaPagoTest : public ::testing::Test {
protected:
    // Returns the first column of the first row as text. The two markers keep a missing row, a
    // NULL and an empty string apart, which AsString alone could not show.
    std::string Valor(const std::string& sql) {
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add(sql);
        q.Open();
        if (q.IsEmpty()) return "<no row>";
        return q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
    }
    TestDatabase t_;
};

// A constructed object and a cleared one differ: construction leaves the payment type empty and
// the amount type at the zero character, while Limpiar puts in the working defaults "CH", 'I', 'F'
// and 'N'.
TEST_F(FormaPagoTest, ConstructorAndLimpiar) {
    TFormaPago f;
    EXPECT_EQ(f.GetCodigo(), 0);
    EXPECT_EQ(f.GetTipoPago(), "");
    EXPECT_EQ(f.GetTipoImportes(), '\0');
    EXPECT_EQ(f.GetCaption(), "Forma Pago");
    EXPECT_EQ(f.GetTipo(), "FRMPAG");
    // Addresses are compared, not codes: an account pointing at the bank of another object could
    // still show equal codes.
    EXPECT_EQ(f.GetCuentaPago().GetBanco(), &f.GetBancoPago());
    EXPECT_EQ(f.GetCuentaCobro().GetBanco(), &f.GetBancoCobro());
    f.SetCodigo(3);
    f.SetDia(6, 30);
    f.SetTPV(true);
    f.GetBancoPago().SetEntidad(9);
    f.GetCuentaCobro().SetIban("X");
    // Lowered first so that the last check shows Limpiar raising it again.
    f.SetNuevo(false);
    f.Limpiar();
    EXPECT_EQ(f.GetCodigo(), 0);
    EXPECT_EQ(f.GetTipoPago(), "CH");
    EXPECT_EQ(f.GetTipoImportes(), 'I');
    EXPECT_EQ(f.GetVtosAlFra(), 'F');
    EXPECT_EQ(f.GetEstadoRecibos(), 'N');
    EXPECT_EQ(f.GetDia(6), 0);
    EXPECT_FALSE(f.GetTPV());
    EXPECT_EQ(f.GetBancoPago().GetEntidad(), 0u);
    EXPECT_EQ(f.GetCuentaCobro().GetIban(), "");
    EXPECT_TRUE(f.GetNuevo());
}

TEST_F(FormaPagoTest, InsertLoadUpdateDelete) {
    TFormaPago f;
    // Supplies the defaults 'I', 'F' and 'N' that are never set below but are expected back after
    // the load.
    f.Limpiar();
    f.SetCodigo(4);
    f.SetDescripcion("Recibo 30/60");
    f.SetNVencimientos(2);
    f.SetTipoPago("RE");
    f.SetDia(1, 30);
    f.SetDia(2, 60);
    f.SetPor(1, 50);
    f.SetPor(2, 50);
    f.GetBancoPago().SetEntidad(2100);
    f.GetBancoPago().SetSucursal(45);
    // Too large for a 32-bit integer, whose unsigned limit is 4294967295, yet exact in a double,
    // so the comparison after loading loses no digit.
    f.GetCuentaPago().SetCuenta(9876543210.0);
    f.GetBancoCobro().SetEntidad(49);
    f.GetBancoCobro().SetSucursal(1);
    f.GetCuentaCobro().SetCuenta(123);
    f.SetCtaContable("5720001");
    db::Statement st(t_.Db(), t_.Tr());
    EXPECT_EQ(f.Insertar(st), 1);
    // Inserting does not count as loading: the loaded flag stays down until Cargar has read a row.
    EXPECT_FALSE(f.GetNuevo() || f.GetModificado() || f.GetCargado());

    TFormaPago l;
    l.SetCodigo(4);
    db::Query q(t_.Db(), t_.Tr());
    EXPECT_EQ(l.Cargar(q), 1);
    // Cargar closes the query it was given, which lets the same q serve Existe and the later
    // Cargar.
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(l.GetCargado());
    EXPECT_EQ(l.TextoDescripcion(), "Recibo 30/60");
    EXPECT_EQ(l.GetNVencimientos(), 2);
    EXPECT_EQ(l.GetTipoPago(), "RE");
    EXPECT_EQ(l.GetTipoImportes(), 'I');
    EXPECT_EQ(l.GetVtosAlFra(), 'F');
    EXPECT_EQ(l.GetEstadoRecibos(), 'N');
    EXPECT_EQ(l.GetDia(2), 60);
    EXPECT_EQ(l.GetPor(1), 50);
    EXPECT_EQ(l.GetBancoPago().GetEntidad(), 2100u);
    EXPECT_EQ(l.GetBancoPago().GetSucursal(), 45u);
    EXPECT_DOUBLE_EQ(l.GetCuentaPago().GetCuenta(), 9876543210.0);
    EXPECT_EQ(l.GetBancoCobro().GetEntidad(), 49u);
    EXPECT_DOUBLE_EQ(l.GetCuentaCobro().GetCuenta(), 123);
    EXPECT_EQ(l.GetCtaContable(), "5720001");
    EXPECT_FALSE(l.GetTPV());
    EXPECT_EQ(l.GetClave().AsInt64(), 4);

    l.SetTPV(true);
    // Clearing sets the codes to zero in memory, and the update then writes them as NULL.
    l.GetCuentaCobro().Limpiar();
    l.GetBancoCobro().Limpiar();
    EXPECT_EQ(l.Actualizar(st), 1);
    EXPECT_TRUE(l.GetCargado());
    EXPECT_EQ(Valor("SELECT TPV FROM FORMAPAGO"), "1");
    // COALESCE returns the first value that is not NULL, so a single "<null>" proves that all
    // three columns are empty.
    EXPECT_EQ(Valor("SELECT COALESCE(ENTIDAD_COBRO, SUCURSAL_COBRO, CUENTA_COBRO) FROM FORMAPAGO"), "<null>");
    // No row has code 5, so the update reports 0 rows instead of inserting one or throwing. The
    // code goes back to 4 before the delete.
    l.SetCodigo(5);
    EXPECT_EQ(l.Actualizar(st), 0);

    l.SetCodigo(4);
    EXPECT_TRUE(l.Existe(q));
    EXPECT_EQ(l.Eliminar(st), 1);
    EXPECT_EQ(t_.Count("FORMAPAGO"), 0);
    // A load that finds no row returns 0 and leaves the fields as they were, so this text must
    // survive.
    l.SetDescripcion("sigue");
    EXPECT_EQ(l.Cargar(q), 0);
    EXPECT_EQ(l.GetDescripcion(), "sigue");
}

// On insert, zero bank and account codes become NULL, and so does an accounting account that is
// empty or all blanks. An account with other characters is stored untrimmed: " 57 " keeps both its
// blanks.
TEST_F(FormaPagoTest, InsertNullRules) {
    struct Case {
        const char* name;
        std::string cta;
        std::string ctaGuardada;
        bool cuentas;
        std::string pago;  // ENTIDAD_PAGO || '/' || SUCURSAL_PAGO || '/' || CUENTA_PAGO
    } cases[] = {
        {"accounts reset, empty account", "", "<null>", false, "<null>"},
        {"blank accounting account", "   ", "<null>", false, "<null>"},
        {"accounts set", " 57 ", " 57 ", true, "2100/45/9876543210"},
    };
    // Rows of earlier cases stay in the table, so each case takes its own key: 1, 2 and 3.
    int codigo = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFormaPago f;
        f.Limpiar();
        f.SetCodigo(static_cast<int16_t>(++codigo));
        f.SetCtaContable(c.cta);
        if (c.cuentas) {
            f.GetBancoPago().SetEntidad(2100);
            f.GetBancoPago().SetSucursal(45);
            f.GetCuentaPago().SetCuenta(9876543210.0);
        }
        db::Statement st(t_.Db(), t_.Tr());
        ASSERT_EQ(f.Insertar(st), 1);
        EXPECT_EQ(f.GetCtaContable(), c.cta);  // memory keeps the blanks
        std::string where = " FROM FORMAPAGO WHERE FORMAPAGO_ = " + std::to_string(codigo);
        EXPECT_EQ(Valor("SELECT CTACONTABLE" + where), c.ctaGuardada);
        // Concatenation with a NULL operand gives NULL in SQL, so "<null>" here only says that at
        // least one part is missing. The loop below checks the columns one by one.
        EXPECT_EQ(Valor("SELECT ENTIDAD_PAGO || '/' || SUCURSAL_PAGO || '/' || CUENTA_PAGO" + where), c.pago);
        if (!c.cuentas) {
            for (const char* col : {"ENTIDAD_PAGO", "SUCURSAL_PAGO", "CUENTA_PAGO", "ENTIDAD_COBRO", "SUCURSAL_COBRO",
                                    "CUENTA_COBRO"})
                EXPECT_EQ(Valor(std::string("SELECT ") + col + where), "<null>") << col;
        }
    }
}

TEST_F(FormaPagoTest, LeerDeDataSetRules) {
    // State of the object before the read, needed because some results depend on it when a column
    // is absent.
    struct Antes {
        bool tpv;
        int16_t vencimientos;
    };
    struct Case {
        const char* name;
        // RDB$DATABASE is Firebird's one-row system table, so each select yields exactly one row
        // of literals and can leave out columns at will.
        std::string select;
        Antes antes;
        // A point of sale has no instalments: TPV 1 with a count of 3 gives 0. Without a TPV
        // column the flag already in the object decides, so 3 is kept when it is clear and becomes
        // 0 when it is set. With neither column the earlier 2 remains.
        int16_t vencimientos;
        bool tpv;
        uint32_t entidad, sucursal;
        double cuenta;
        // The row never carries this value. The preset 9 survives when an account number is read
        // and drops to 0 when the account is NULL or absent.
        int32_t dc;
        char tipoImportes;
    } cases[] = {
        {"point of sale: no instalments", "SELECT 1 AS TPV, 3 AS NVENCIMIENTOS FROM RDB$DATABASE", {false, 2}, 0, true,
         0, 0, 0, 0, 'I'},
        {"no TPV column, flag clear: count kept", "SELECT 3 AS NVENCIMIENTOS FROM RDB$DATABASE", {false, 2}, 3, false,
         0, 0, 0, 0, 'I'},
        {"no TPV column, flag set: count 0", "SELECT 3 AS NVENCIMIENTOS FROM RDB$DATABASE", {true, 2}, 0, true, 0, 0,
         0, 0, 'I'},
        {"bank NULL: bank reset, branch included",
         "SELECT CAST(NULL AS INTEGER) AS ENTIDAD_PAGO, 5 AS SUCURSAL_PAGO, 77 AS CUENTA_PAGO FROM RDB$DATABASE",
         {false, 2}, 2, false, 0, 5, 77, 9, 'I'},
        {"branch NULL: branch kept",
         "SELECT 30 AS ENTIDAD_PAGO, CAST(NULL AS INTEGER) AS SUCURSAL_PAGO, 77 AS CUENTA_PAGO FROM RDB$DATABASE",
         {false, 2}, 2, false, 30, 7, 77, 9, 'I'},
        {"account NULL: account reset, not its bank",
         "SELECT 30 AS ENTIDAD_PAGO, 8 AS SUCURSAL_PAGO, CAST(NULL AS BIGINT) AS CUENTA_PAGO FROM RDB$DATABASE",
         {false, 2}, 2, false, 30, 8, 0, 0, 'I'},
        {"empty code reads as the zero character", "SELECT '' AS TIPOIMPORTES FROM RDB$DATABASE", {false, 2}, 2, false,
         0, 0, 0, 0, '\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFormaPago f;
        f.Limpiar();
        f.SetTPV(c.antes.tpv);
        f.SetNVencimientos(c.antes.vencimientos);
        // Distinct non-zero presets tell kept, reset and read values apart. With a NULL branch the
        // 7 stays, with a NULL bank the 1 becomes 0, and a branch present in the row replaces the
        // 7 with 5.
        f.GetBancoPago().SetEntidad(1);
        f.GetBancoPago().SetSucursal(7);
        f.GetCuentaPago().SetCuenta(55);
        f.GetCuentaPago().SetDC(9);
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add(c.select);
        q.Open();
        f.LeerDeDataSet(q);
        EXPECT_EQ(f.GetNVencimientos(), c.vencimientos);
        EXPECT_EQ(f.GetTPV(), c.tpv);
        EXPECT_EQ(f.GetBancoPago().GetEntidad(), c.entidad);  // absent column: reset as well
        EXPECT_EQ(f.GetBancoPago().GetSucursal(), c.sucursal);
        EXPECT_DOUBLE_EQ(f.GetCuentaPago().GetCuenta(), c.cuenta);
        EXPECT_EQ(f.GetCuentaPago().GetDC(), c.dc);
        // Resetting the account must not cut its link to the bank of the same object.
        EXPECT_EQ(f.GetCuentaPago().GetBanco(), &f.GetBancoPago());
        EXPECT_EQ(f.GetTipoImportes(), c.tipoImportes);
        EXPECT_TRUE(f.GetCargado());
    }
}

// Asignar copies the descriptive fields, instalment days and percentages, account numbers and
// IBAN, but not the TPV flag, the paying bank's code or the new flag's state.
TEST_F(FormaPagoTest, AsignarKeepsPointOfSaleFlagAndBankCodes) {
    TFormaPago origen;
    origen.Limpiar();
    origen.SetCodigo(2);
    origen.SetDescripcion("Tarjeta");
    origen.SetNVencimientos(1);
    origen.SetTipoPago("TA");
    origen.SetEstadoRecibos('S');
    origen.SetDia(3, 15);
    origen.SetPor(3, 100);
    origen.SetTPV(true);
    origen.SetCtaContable("570");
    origen.GetBancoPago().SetEntidad(11);
    origen.GetCuentaPago().SetCuenta(99);
    origen.GetCuentaPago().SetIban("ES99");
    origen.GetCuentaCobro().SetCuenta(88);
    TFormaPago destino;
    destino.Limpiar();
    // Differs from the source's 11, so finding 22 afterwards proves that the bank code was not
    // copied.
    destino.GetBancoPago().SetEntidad(22);
    destino.Asignar(origen);
    EXPECT_EQ(destino.GetCodigo(), 2);
    EXPECT_EQ(destino.GetDescripcion(), "Tarjeta");
    EXPECT_EQ(destino.GetNVencimientos(), 1);
    EXPECT_EQ(destino.GetTipoPago(), "TA");
    EXPECT_EQ(destino.GetEstadoRecibos(), 'S');
    EXPECT_EQ(destino.GetDia(3), 15);
    EXPECT_EQ(destino.GetPor(3), 100);
    EXPECT_EQ(destino.GetCtaContable(), "570");
    EXPECT_FALSE(destino.GetTPV());
    EXPECT_EQ(destino.GetBancoPago().GetEntidad(), 22u);
    EXPECT_DOUBLE_EQ(destino.GetCuentaPago().GetCuenta(), 99);
    EXPECT_EQ(destino.GetCuentaPago().GetIban(), "ES99");
    EXPECT_DOUBLE_EQ(destino.GetCuentaCobro().GetCuenta(), 88);
    EXPECT_TRUE(destino.GetNuevo());
}

}  // namespace
