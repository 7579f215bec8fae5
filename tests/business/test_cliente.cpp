/*
 * Checks how TCliente takes its values from a row and what it keeps when columns are absent, NULL
 * or unreadable. Most tests need no stored customer: Fila selects literal values under the column
 * names that LeerDeDataSet looks for. Only the last test inserts a CLIENTE row and goes through
 * Cargar. A complete read sets Cargado and clears Nuevo, whereas a failed or empty one leaves both
 * alone.
 */
#include <gtest/gtest.h>

#include "business/Cliente.h"
#include "business/Ruta.h"
#include "business/Vendedor.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// RDB$DATABASE is Firebird's system table with a single row, so the literals come back exactly
// once. The query is returned open on that row, belongs to the caller and must not outlive the
// TestDatabase.
std::unique_ptr<db::Query> Fila(TestDatabase& t, const std::string& columnas) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT " + columnas + " FROM RDB$DATABASE");
    q->Open();
    q->First();
    return q;
}

TEST(ClienteTest, NewAndClearedCustomer) {
    TCliente c;
    EXPECT_EQ(c.GetCaption(), "Cliente");
    EXPECT_EQ(c.GetTipo(), "CLIEN");
    EXPECT_EQ(c.GetTabla(), "CLIENTE");
    EXPECT_TRUE(c.GetCodigoNumerico());
    EXPECT_EQ(c.GetCodigo(), 0);
    EXPECT_EQ(c.GetTarifa(), "1");
    EXPECT_EQ(c.GetNCopiasDocs(), 1);
    EXPECT_EQ(c.GetTarifaRep(), 1);
    EXPECT_EQ(c.GetControlRiesgo(), 'N');
    EXPECT_EQ(c.GetControlRiesgoEn(), 'F');
    EXPECT_TRUE(c.GetEnvioFelicitaciones());
    EXPECT_TRUE(c.GetEnvioRecordCitas());
    EXPECT_FALSE(c.GetEnvioPromociones());
    EXPECT_EQ(c.GetPais().GetCodigo(), 724);
    EXPECT_EQ(c.GetFechaAlta(), 0);
    EXPECT_EQ(c.GetTipoOper(), "");
    // A cleared customer is not the same as a newly built one: Limpiar fills in the current date
    // and operation type "01", where the constructor leaves 0 and an empty string.
    c.SetCodigo(5);
    c.Limpiar();
    EXPECT_EQ(c.GetCodigo(), 0);
    EXPECT_NEAR(c.GetFechaAlta(), rtl::Now(), 1.0 / 24);
    EXPECT_NEAR(c.GetTimeUpdate(), rtl::Now(), 1.0 / 24);
    EXPECT_EQ(c.GetTipoOper(), "01");
    EXPECT_EQ(c.GetActivo(), 'S');
    EXPECT_EQ(c.GetCEE(), 'N');
    EXPECT_TRUE(c.GetNuevo());
}

TEST(ClienteTest, LeerDeDataSetRules) {
    TestDatabase t;
    {
        TCliente c;
        // The code 1 is there to be replaced by the row's 9. Columns missing from the row, such as
        // the rate, keep their defaults.
        c.SetCodigo(1);
        auto q = Fila(t, "9 AS CLIENTE_, 'Ana' AS NOMBRE");
        c.LeerDeDataSet(*q);
        EXPECT_EQ(c.GetCodigo(), 9);
        EXPECT_EQ(c.GetNombre(), "Ana");
        EXPECT_EQ(c.GetTarifa(), "1");
        EXPECT_EQ(c.GetIntstTipo(), 'E');
        EXPECT_TRUE(c.GetCargado());
        EXPECT_FALSE(c.GetNuevo());
    }
    // With previo, the same object reads two rows, which separates a value that is reset from one
    // that is kept. A NULL risk control resets both fields to N and F and ignores the X beside it,
    // while a row without the scope column keeps the earlier Z. For the consent, 2 counts as true
    // and -1 as false, so being non-zero is not enough.
    struct Case {
        const char* name;
        std::string previo;  // a row read before, when not empty
        std::string columnas;
        bool recargo;
        char riesgo, riesgoEn;
        std::string tipoOper;
        bool lopd;
    } cases[] = {
        {"lower-case flag", "", "'s' AS CONRECARGO", false, 'N', 'F', "", false},
        {"upper-case flag", "", "'S' AS CONRECARGO", true, 'N', 'F', "", false},
        {"null risk control", "'S' AS CONTROL_RIESGO, 'A' AS CONTROL_RIESGO_EN",
         "CAST(NULL AS CHAR(1)) AS CONTROL_RIESGO, 'X' AS CONTROL_RIESGO_EN", false, 'N', 'F', "", false},
        {"risk control without its scope", "'N' AS CONTROL_RIESGO, 'Z' AS CONTROL_RIESGO_EN", "'S' AS CONTROL_RIESGO",
         false, 'S', 'Z', "", false},
        {"risk control with its scope", "", "'S' AS CONTROL_RIESGO, 'A' AS CONTROL_RIESGO_EN", false, 'S', 'A', "",
         false},
        {"operation type trimmed", "", "' 01 ' AS TIPOOPER", false, 'N', 'F', "01", false},
        {"consent 2", "", "2 AS LOPD_FIRMADO", false, 'N', 'F', "", true},
        {"consent -1", "", "-1 AS LOPD_FIRMADO", false, 'N', 'F', "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCliente cli;
        if (!c.previo.empty()) cli.LeerDeDataSet(*Fila(t, c.previo));
        cli.LeerDeDataSet(*Fila(t, c.columnas));
        EXPECT_EQ(cli.GetConRecargo(), c.recargo);
        EXPECT_EQ(cli.GetControlRiesgo(), c.riesgo);
        EXPECT_EQ(cli.GetControlRiesgoEn(), c.riesgoEn);
        EXPECT_EQ(cli.GetTipoOper(), c.tipoOper);
        EXPECT_EQ(cli.GetLopdFirmado(), c.lopd);
    }
}

TEST(ClienteTest, AFailedReadKeepsWhatItReadAndTheFlags) {
    TestDatabase t;
    TCliente c;
    // 'no' cannot be read as a discount, and the error does not reach the caller. EMAIL follows
    // DTO in this SELECT and is still read, so the order that counts is the one inside
    // LeerDeDataSet.
    auto q = Fila(t, "'Ana' AS NOMBRE, 'no' AS DTO, 'x@y' AS EMAIL, 'Beta' AS NOMCOMERCIAL");
    c.LeerDeDataSet(*q);
    EXPECT_EQ(c.GetNombre(), "Ana");
    EXPECT_EQ(c.GetEmail(), "x@y");      // read before the failing column
    EXPECT_EQ(c.GetNomComercial(), "");  // after it
    EXPECT_FALSE(c.GetCargado());
    EXPECT_TRUE(c.GetNuevo());
}

TEST(ClienteTest, CargarReadsTheCustomerRow) {
    TestDatabase t;
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NIF, PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, VENDEDOR_CLI, "
           "RUTA_, SALDO, ACTIVO) VALUES (30, 'Cafés Luna', 'B30', 8, 724, 19, 'Barcelona', 'V1', 'R3', 12.5, 'N');");
    TCliente c;
    c.SetCodigo(30);
    auto q = t.NewQuery();
    EXPECT_EQ(c.Cargar(*q), 1);
    // The query is closed again after loading, so the second customer below can reuse it.
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(c.GetNombre(), "Cafés Luna");
    EXPECT_EQ(c.GetProvincia().GetCodigo(), 8);
    // PAIS_ also sets the country inside the province, as it does for a salesperson.
    EXPECT_EQ(c.GetProvincia().GetPais().GetCodigo(), 724);
    EXPECT_EQ(c.GetMunicipio().GetNombre(), "Barcelona");
    EXPECT_EQ(c.GetVendedor().GetVendedor(), "V1");
    EXPECT_EQ(c.GetRuta().GetCodigo(), "R3");
    EXPECT_DOUBLE_EQ(c.GetSaldo(), 12.5);
    EXPECT_EQ(c.GetActivo(), 'N');
    EXPECT_TRUE(c.GetCargado());

    // No row has code 31, so Cargar returns 0 and the customer remains new and not loaded.
    TCliente otro;
    otro.SetCodigo(31);
    EXPECT_EQ(otro.Cargar(*q), 0);
    EXPECT_TRUE(otro.GetNuevo());
    EXPECT_FALSE(otro.GetCargado());
}

}  // namespace
