// Credit vouchers: the next free number, and the expiry and cancellation
// dates that only the ERP sets.
#include <gtest/gtest.h>

#include <string>

#include "business/promotions/Vale.h"
#include "platform/rtl/DateTime.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Only numbers from 1 up are considered: with -2, 0 and 2 stored the answer is 1, and with -1, 0,
// 1 and 2 it is 3. Gaps are filled before the sequence grows, so 1, 2, 4 gives 3.
TEST(ValeTest, NextNumberIsTheLowestFreeOneUpTo9999) {
    struct Caso {
        const char* numeros;
        int siguiente;
    } casos[] = {{"", 1}, {"1,2,4", 3}, {"1,2,3", 4}, {"-2,0,2", 1}, {"-1,0,1,2", 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numeros);
        TestDatabase t;
        std::string script, numeros = c.numeros;
        for (size_t pos = 0; !numeros.empty();) {
            // After the last comma find returns npos, and substr then cuts the count to what is
            // left, so the last number is still inserted before the loop ends.
            size_t coma = numeros.find(',', pos);
            script += "INSERT INTO VALE (VALE_) VALUES (" + numeros.substr(pos, coma - pos) + ");";
            if (coma == std::string::npos) break;
            pos = coma + 1;
        }
        if (!script.empty()) t.Exec(script);
        auto q = t.NewQuery();
        TVale v;
        EXPECT_EQ(v.SiguienteCodigo(*q).AsInteger(), c.siguiente);
    }
    TestDatabase t;
    auto bloque = t.NewStatement();
    bloque->SetParamCheck(false);
    // Stores 1 to 9998, which leaves 9999 as the only free number in the range.
    bloque->SQL().Add("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I < 9999) DO BEGIN "
                      "INSERT INTO VALE (VALE_) VALUES (:I); I = I + 1; END END");
    bloque->ExecQuery();
    auto q = t.NewQuery();
    TVale v;
    EXPECT_EQ(v.SiguienteCodigo(*q).AsInteger(), 9999);
}

TEST(ValeTest, UpdateKeepsTheDatesOnlyTheErpSetsAndInsertLeavesThemEmpty) {
    TestDatabase t;
    t.Exec("INSERT INTO VALE (VALE_, CLIENTE_, IMPORTE, FECHAEXPED, CADUCIDAD, FECHACANCELACION, CAJA_, SINCRONIZADO, "
           "TIMEUPDATE, DELEGACION, OBSERVACIONES) VALUES (5, 7, 12.5, '2025-03-01', '2025-06-30', '2025-04-02', 3, "
           "'S', '2025-03-01 10:15:00', 2, 'Devolución');");
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    TVale v;
    v.SetClave(rtl::Variant(static_cast<int64_t>(5)));
    ASSERT_EQ(v.Cargar(*q), 1);
    EXPECT_EQ(v.GetCliente(), 7);
    EXPECT_EQ(v.GetImporte(), 12.5);
    EXPECT_EQ(v.GetCaducidad(), rtl::EncodeDate(2025, 6, 30));
    EXPECT_EQ(v.GetCaja().GetCodigo(), 3);
    EXPECT_TRUE(v.GetSincronizado());
    EXPECT_EQ(v.GetObservaciones(), "Devolución");

    // The row changes behind the loaded object. The update must put back the amount of 12.5 but
    // leave the new expiry date, although the object still holds 30 June.
    t.Exec("UPDATE VALE SET IMPORTE = 1, CADUCIDAD = '2025-07-31' WHERE VALE_ = 5;");
    EXPECT_EQ(v.Actualizar(*s), 1);
    EXPECT_EQ(t.Scalar("SELECT CAST(IMPORTE * 10 AS INTEGER) || '|' || CADUCIDAD || '|' || FECHACANCELACION || '|' || "
                       "TIMEUPDATE FROM VALE WHERE VALE_ = 5"),
              "125|2025-07-31|2025-04-02|2025-03-01 10:15:00.0000");

    // With a new key the loaded voucher is inserted as a second row. Its customer, issue date and
    // branch are written, while the two dates it still holds in memory are not.
    v.SetClave(rtl::Variant(static_cast<int64_t>(6)));
    EXPECT_EQ(v.Insertar(*s), 1);
    EXPECT_EQ(t.Scalar("SELECT CLIENTE_ || '|' || COALESCE(CADUCIDAD, '~') || '|' || COALESCE(FECHACANCELACION, '~') "
                       "|| '|' || FECHAEXPED || '|' || DELEGACION FROM VALE WHERE VALE_ = 6"),
              "7|~|~|2025-03-01|2");

    // Only voucher 6 is deleted, so voucher 5 is the one left.
    EXPECT_EQ(v.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("VALE"), 1);

    TVale ninguno;
    ninguno.SetClave(rtl::Variant(static_cast<int64_t>(40)));
    EXPECT_EQ(ninguno.Cargar(*q), 0);
    EXPECT_EQ(ninguno.GetCodigo(), 40);
}

}  // namespace
