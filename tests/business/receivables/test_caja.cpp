/*
 * Checks tills, coin counts, cash movement concepts and the cash movements of a shift, mostly by
 * writing rows and reading them back. A cash movement does not carry its own till or series: it
 * reaches them through the set it was added to, which belongs to a shift or to a till. Inserting
 * one takes a number from the series, advances the counter, and stores the split by payment method
 * and the portfolio movements settled with it. A movement must therefore be added to a shift's set
 * before it is stored.
 */
#include <gtest/gtest.h>

#include "business/receivables/Caja.h"
#include "business/receivables/ConceptoMovimientoCaja.h"
#include "business/receivables/MovimientoCaja.h"
#include "business/receivables/MvtoCarteraCobro.h"
#include "business/receivables/RecuentoSaldoFinal.h"
#include "business/receivables/Turno.h"
#include "business/receivables/VencimientoCobro.h"
#include "tests/business/receivables/Ayudas.h"

using ayudas::Valor;
using testsupport::TestDatabase;

namespace {

// Works in memory only. Clearing restores defaults rather than zeros: the till becomes active and
// new again, and its first closing number is 1.
TEST(CajaTest, ClearedTill) {
    TCaja c;
    EXPECT_EQ(c.GetCaption(), "Caja");
    EXPECT_EQ(c.GetTabla(), "CAJA");
    c.SetCodigo(4);
    c.SetNombre("Caja 4");
    c.SetActivo(false);
    c.SetNumIniCierre(9);
    c.SetTexto("FmtCita", "cita.rep");
    c.AnadirTurno(std::make_unique<TTurno>());
    c.GetMovimientos().Anadir(std::make_unique<TMovimientoCaja>());
    c.Limpiar();
    EXPECT_EQ(c.GetCodigo(), 0);
    EXPECT_TRUE(c.GetActivo());
    EXPECT_EQ(c.GetNumIniCierre(), 1);
    // The text was set as FmtCita and is read as fmtcita, so column names are matched without
    // regard to case.
    EXPECT_EQ(c.GetTexto("fmtcita"), "");
    EXPECT_TRUE(c.GetNuevo());
    // Clearing keeps the shifts and the cash movements.
    EXPECT_EQ(c.GetNumTurnos(), 1);
    EXPECT_EQ(c.GetMovimientos().GetNumMovimientos(), 1);
    // Names outside the known columns are refused with an exception instead of being stored.
    EXPECT_THROW(c.SetTexto("NOEXISTE", "x"), rtl::Exception);
}

TEST(CajaTest, TillRowRoundTrips) {
    TestDatabase t;
    TCaja c;
    c.SetCodigo(2);
    c.SetNombre("Mostrador");
    c.SetCtaContable("5700002");
    c.GetSerie().SetCodigo(5);
    c.GetAlmacen().SetCodigo("A1");
    c.SetNumIniCierre(100);
    // Each column receives a value built from its own name, so two swapped columns would show up
    // on reading back. For example, FmtResumenIVA holds FmtResumenIVA.rep.
    for (const char* f : TCaja::ColumnasFormato()) c.SetTexto(f, std::string(f) + ".rep");
    for (const char* a : TCaja::ColumnasCuenta()) c.SetTexto(a, std::string("57") + a);
    auto s = t.NewStatement();
    ASSERT_EQ(c.Insertar(*s), 1);
    // A successful insert clears the new flag, marking the till as stored.
    EXPECT_FALSE(c.GetNuevo());
    EXPECT_EQ(Valor(t, "ACTIVO || '|' || FMTRESUMENIVA || '|' || CCCONTADO_RET", "CAJA"),
              "1|FmtResumenIVA.rep|57CCContado_Ret");

    TCaja leida;
    // The code is the only thing set before loading, so the values compared below come from the
    // row.
    leida.SetCodigo(2);
    auto q = t.NewQuery();
    ASSERT_EQ(leida.Cargar(*q), 1);
    EXPECT_EQ(leida.GetNombre(), "Mostrador");
    EXPECT_EQ(leida.GetCtaContable(), "5700002");
    EXPECT_EQ(leida.GetSerie().GetCodigo(), 5);
    EXPECT_EQ(leida.GetAlmacen().GetCodigo(), "A1");
    EXPECT_EQ(leida.GetNumIniCierre(), 100);
    EXPECT_TRUE(leida.GetActivo());
    for (const char* f : TCaja::ColumnasFormato()) EXPECT_EQ(leida.GetTexto(f), std::string(f) + ".rep");
    for (const char* a : TCaja::ColumnasCuenta()) EXPECT_EQ(leida.GetTexto(a), std::string("57") + a);

    // Active flag: 0 inactive, anything above 0 active; written as 1 or 0.
    struct Caso {
        // Any positive number reads as active, which is why 3 is tried along with 1.
        int almacenado;
        bool activo;
    } casos[] = {{0, false}, {1, true}, {3, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.almacenado);
        t.Exec("UPDATE CAJA SET ACTIVO=" + std::to_string(caso.almacenado));
        // The same object is loaded again for each case, so loading must overwrite the flag left
        // by the previous one.
        leida.Cargar(*q);
        EXPECT_EQ(leida.GetActivo(), caso.activo);
    }
    leida.SetActivo(false);
    leida.GetAlmacen().SetCodigo("");
    EXPECT_EQ(leida.Actualizar(*s), 1);
    // An emptied warehouse is stored as an empty string. Had it been NULL, the whole concatenation
    // would be NULL and Valor would return its marker text.
    EXPECT_EQ(Valor(t, "ACTIVO || '|' || ALMACEN_ || '|'", "CAJA"), "0||");
    TCaja ninguna;
    ninguna.SetCodigo(8);
    // Updating a till with no row reports 0 rows and does not throw.
    EXPECT_EQ(ninguna.Actualizar(*s), 0);
}

// Denominations are indexed from the smallest up: position 0 is the one-cent coin and position 14
// the 500 note, matching the value table at the same index.
TEST(CajaTest, CountsClear) {
    TRecuentoSaldoFinal r;
    r.SetCant001C(3);
    r.SetCant500E(2);
    EXPECT_EQ(r.GetCantidad(0), 3);
    EXPECT_EQ(r.GetCantidad(14), 2);
    r.Limpiar();
    for (int i = 0; i < TRecuentoSaldoFinal::NDenominaciones; ++i) EXPECT_EQ(r.GetCantidad(i), 0);
    EXPECT_DOUBLE_EQ(TRecuentoSaldoFinal::Valores()[14], 500);
}

TEST(CajaTest, CashMovementConcepts) {
    TestDatabase t;
    TConceptoMovimientoCaja c;
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    // With no concepts stored the next code is 1; once code 1 exists it is 2. Asking for the code
    // does not reserve it, since the test sets the code itself.
    EXPECT_EQ(c.SiguienteCodigo(*q).AsInteger(), 1);
    c.SetCodigo(1);
    c.SetTipoMovimiento(2);
    c.SetDescripcion("Retirada");
    c.SetCtaContable("5700009");
    ASSERT_EQ(c.Insertar(*s), 1);
    EXPECT_EQ(c.SiguienteCodigo(*q).AsInteger(), 2);
    TConceptoMovimientoCaja leido;
    leido.SetCodigo(1);
    ASSERT_EQ(leido.Cargar(*q), 1);
    EXPECT_EQ(leido.GetTipoMovimiento(), 2);
    EXPECT_EQ(leido.GetDescripcion(), "Retirada");
    EXPECT_EQ(leido.GetCtaContable(), "5700009");
    leido.SetDescripcion("Salida");
    EXPECT_EQ(leido.Actualizar(*s), 1);
    EXPECT_EQ(Valor(t, "DESCRIPCIONCONCEPTO", "CONCEPTOMOVIMIENTOCAJA"), "Salida");
    EXPECT_EQ(leido.Eliminar(*s), 1);
    // After the deletion, loading reports 0 rows instead of failing.
    EXPECT_EQ(leido.Cargar(*q), 0);
}

// Provides shift 3 of till 2, tied to series 5 and warehouse A1, with the payment methods and the
// concept that its movements refer to.
class MovimientoCajaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The series counter starts at 1, so the first movement of an otherwise empty series gets
        // that number. Concept 1 has type 4 and account 4300000, which a loaded movement is
        // expected to show.
        t.Exec("INSERT INTO SERIE (SERIE_, SIGMOVIMIENTOCAJA) VALUES (5, 1);"
               "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (1, 'Bizum', '5720001');"
               "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (2, 'Vale', '4380000');"
               "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, CTACONTABLE) VALUES (3, 'Transferencia', '5720003');"
               "INSERT INTO CONCEPTOMOVIMIENTOCAJA VALUES (1, 4, 'Cobro de deuda', '4300000')");
        TCaja& caja = turno.GetCaja();
        caja.SetCodigo(2);
        caja.GetSerie().SetCodigo(5);
        caja.GetAlmacen().SetCodigo("A1");
        turno.SetNumero(3);
        turno.SetFechaApertura(rtl::EncodeDateTime(2026, 7, 1, 9, 0, 0, 0));
    }

    // A payment method read from its row, with an account that may be blank.
    void Forma(TMovimientoCaja& m, int codigo, const std::string& cuenta, double importe) {
        auto q = t.NewQuery();
        // The account comes from the parameter instead of the table, which lets a test pass a
        // blank one for a method that has its own. The cast gives the parameter a type.
        q->SQL().Add("SELECT FORMAPAGO_, DESCRIPCION, CAST(:CTA AS VARCHAR(15)) AS CTACONTABLE FROM FORMAPAGO "
                     "WHERE FORMAPAGO_=:FP");
        q->ParamByName("CTA").SetString(cuenta);
        q->ParamByName("FP").SetInteger(codigo);
        q->Open();
        // The amount is added from the row the query stands on, so the query must be placed on it
        // first.
        q->First();
        m.GetImportesFP().AnadirImporte(*q, importe);
    }

    // The movement belongs to the shift's set, and the caller gets a reference to it. Its amount
    // is 60, and tests that need a split add the parts themselves.
    TMovimientoCaja& Nuevo() {
        TMovimientoCaja& m = turno.GetMovimientos().Anadir(std::make_unique<TMovimientoCaja>());
        m.SetFechaHora(rtl::EncodeDateTime(2026, 7, 1, 10, 30, 0, 0));
        m.GetConcepto().SetCodigo(1);
        m.SetImporte(60);
        return m;
    }

    // Declared before the shift, so the database is destroyed after it.
    TestDatabase t;
    TTurno turno;
};

// Splits 60 into 10 in cash and 20, 25 and 5 by other methods, then stores it, loads it and
// updates it.
TEST_F(MovimientoCajaTest, ThreePaymentMethods) {
    TMovimientoCaja& m = Nuevo();
    m.SetDescripcion("Pago a cuenta");
    m.SetContado(10);
    m.GetRecuento().SetCant010E(1);
    Forma(m, 1, "5720001", 20);
    // An account made only of spaces must count as missing, although method 2 has account 4380000
    // in its own row.
    Forma(m, 2, "   ", 25);
    Forma(m, 3, "5720003", 5);
    auto s = t.NewStatement();
    ASSERT_EQ(m.Insertar(*s), 1);
    EXPECT_EQ(m.GetCodigo(), 1);
    // The number given is 1 and the counter moves to 2, both in the SERIE row and in the series
    // object held by the till. If the two differed, later reads of the object would be stale.
    EXPECT_EQ(Valor(t, "SIGMOVIMIENTOCAJA", "SERIE WHERE SERIE_=5"), "2");
    EXPECT_EQ(m.GetCaja().GetSerie().GetContador("SIGMOVIMIENTOCAJA"), 2);
    // OTRASFP is the sum of the non-cash parts, 20 + 25 + 5 = 50. The missing customer is shown as
    // 0 so that its NULL does not blank the whole text.
    EXPECT_EQ(Valor(t, "CAJA_ || '|' || TURNO_ || '|' || ALMACEN_ || '|' || SERIE_ || '|' || FECHA_APERTURA_ || '|' || "
                       "MOVIMIENTO_ || '|' || OTRASFP || '|' || SINCRONIZADO || CONTABILIZADO || '|' || "
                       "COALESCE(CLIENTE_, 0) || '|' || CANT010E",
                    "MOVIMIENTOCAJA"),
              "2|3|A1|5|2026-07-01 09:00:00.0000|1|50.00000000000000|NN|0|1");
    // Split rows are numbered from 0 in the order they were added. The blank account of the second
    // one is stored as NULL.
    EXPECT_EQ(Valor(t, "LIST(NUMERO || ':' || FORMAPAGO_ || ':' || DESCFORMAPAGO || ':' || COALESCE(CTACONTABLEFP, "
                       "'<NULL>') || ':' || IMPORTE, ' ')",
                    "(SELECT * FROM MOVIMIENTOCAJA_FP ORDER BY NUMERO)"),
              "0:1:Bizum:5720001:20.00000000000000 1:2:Vale:<NULL>:25.00000000000000 "
              "2:3:Transferencia:5720003:5.000000000000000");

    // Loaded back: the blank account takes the payment method's own.
    TMovimientoCaja& leido = turno.GetMovimientos().Anadir(std::make_unique<TMovimientoCaja>());
    // The new object shares the shift's set, so the code is enough to complete the key and find
    // the row.
    leido.SetCodigo(1);
    auto q = t.NewQuery();
    ASSERT_EQ(leido.Cargar(*q), 1);
    EXPECT_EQ(leido.GetDescripcion(), "Pago a cuenta");
    EXPECT_EQ(leido.GetTipoMovimiento(), 4);
    EXPECT_EQ(leido.GetConcepto().GetCtaContable(), "4300000");
    // Position 9 is the ten-euro note counted before the insert.
    EXPECT_EQ(leido.GetRecuento().GetCantidad(9), 1);
    EXPECT_EQ(leido.GetCliente(), nullptr);
    ASSERT_EQ(leido.GetImportesFP().GetNumItems(), 3);
    EXPECT_DOUBLE_EQ(leido.GetImportesFP().GetTotal(), 50);
    // The stored NULL is replaced by the account of payment method 2, so this differs from what
    // the split row holds.
    EXPECT_EQ(leido.GetImportesFP().GetItem(1).FormaPago->GetCtaContable(), "4380000");

    // An update with an emptied split leaves no split rows.
    leido.GetImportesFP().Limpiar();
    // The split was emptied just above, so the update must delete the old rows as well as
    // recompute OTRASFP from 50 to 0.
    EXPECT_EQ(leido.Actualizar(*s), 1);
    EXPECT_EQ(t.Count("MOVIMIENTOCAJA_FP"), 0);
    EXPECT_EQ(Valor(t, "OTRASFP", "MOVIMIENTOCAJA"), "0.000000000000000");

    TMovimientoCaja& nadie = turno.GetMovimientos().Anadir(std::make_unique<TMovimientoCaja>());
    nadie.SetCodigo(99);
    EXPECT_EQ(nadie.Cargar(*q), 0);
}

// The number is searched among the movements of the series, across shifts: the rows here belong to
// shift 1 and the new movement to shift 3.
TEST_F(MovimientoCajaTest, NumberIsTheFirstGapOfTheSeries) {
    // Series 5 holds 1, 2 and 4, so 3 is free. The 3 in series 6 must not count as taken.
    t.Exec("INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, SERIE_, MOVIMIENTO_) VALUES (2, 1, 5, 1);"
           "INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, SERIE_, MOVIMIENTO_) VALUES (2, 1, 5, 2);"
           "INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, SERIE_, MOVIMIENTO_) VALUES (2, 1, 5, 4);"
           "INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, SERIE_, MOVIMIENTO_) VALUES (2, 1, 6, 3)");
    TMovimientoCaja& m = Nuevo();
    auto s = t.NewStatement();
    ASSERT_EQ(m.Insertar(*s), 1);
    EXPECT_EQ(m.GetCodigo(), 3);
    // The counter becomes the number given plus one, 3 + 1 = 4, whatever its earlier value of 1.
    EXPECT_EQ(Valor(t, "SIGMOVIMIENTOCAJA", "SERIE WHERE SERIE_=5"), "4");
}

// Covers three incomplete surroundings: a shift whose series has no row, a till without a shift,
// and no set at all. In none of them may a movement row remain.
TEST_F(MovimientoCajaTest, MissingSeriesOrShiftFailsCleanly) {
    auto s = t.NewStatement();
    {
        TTurno otro;
        // The exception must come before the movement is written, as the count that follows is 0.
        otro.GetCaja().GetSerie().SetCodigo(77);  // no such series row
        TMovimientoCaja& m = otro.GetMovimientos().Anadir(std::make_unique<TMovimientoCaja>());
        EXPECT_THROW(m.Insertar(*s), rtl::Exception);
        EXPECT_EQ(t.Count("MOVIMIENTOCAJA"), 0);
    }
    // A till's own set: the movement reaches its till for reads, but cannot
    // be stored without a shift.
    TCaja caja;
    caja.GetSerie().SetCodigo(5);
    TMovimientoCaja& m = caja.GetMovimientos().Anadir(std::make_unique<TMovimientoCaja>());
    m.SetCodigo(1);
    auto q = t.NewQuery();
    // The till is enough to run the search, so a movement that does not exist gives 0 instead of
    // an exception.
    EXPECT_EQ(m.Cargar(*q), 0);
    EXPECT_EQ(m.GetSerieCaja(), 5);
    // Storing needs the shift as part of the row, so both the insert and the update are refused.
    EXPECT_THROW(m.Insertar(*s), rtl::Exception);
    EXPECT_THROW(m.Actualizar(*s), rtl::Exception);
    // Outside any set.
    TMovimientoCaja suelto;
    // Without a set there is no till to search by, so even reading throws.
    EXPECT_THROW(suelto.Cargar(*q), rtl::Exception);
    EXPECT_EQ(t.Count("MOVIMIENTOCAJA"), 0);
}

TEST_F(MovimientoCajaTest, PortfolioMovementsSettledThroughTheTill) {
    TVencimientoCobro v;
    v.SetImporte(60);
    auto s = t.NewStatement();
    // Inserting the due date also writes its first movement, which is why the receipt below is
    // number 2.
    v.Insertar(*s);
    TMovimientoCaja& m = Nuevo();
    auto cobro = std::make_unique<TMvtoCarteraCobro>();
    cobro->SetHaber(60);
    cobro->SetTexto("Cobro en caja");
    // The cash movement takes ownership of the receipt. The returned reference is what allows the
    // due date to be set afterwards.
    TMovimientoCartera& mc = m.AnadirMovimientoCartera(std::move(cobro), nullptr);
    mc.SetVencimiento(&v);
    ASSERT_EQ(m.Insertar(*s), 1);
    // Inserting the cash movement stored the receipt too, tied to it by series 5 and movement 1.
    EXPECT_EQ(Valor(t, "NUMERO || '|' || SERIE_MOV_ || '|' || MOVIMIENTOCAJA_ || '|' || HABER",
                    "MOVIMIENTOCARTERA WHERE NUMERO=2"),
              "2|5|1|60.00000000000000");
    auto q = t.NewQuery();
    // The receipt's credit of 60 covers the due date's 60, so nothing is left to collect.
    EXPECT_TRUE(v.EstaLiquidado(*q));

    TMovimientoCaja& leido = turno.GetMovimientos().Anadir(std::make_unique<TMovimientoCaja>());
    leido.SetCodigo(1);
    leido.Cargar(*q);
    ASSERT_EQ(leido.GetMovimientosCartera().size(), 1u);
    EXPECT_EQ(leido.GetMovimientosCartera()[0]->GetVencimiento()->GetId(), v.GetId());
    // A loaded receipt must point back to the object that loaded it, not to the earlier movement
    // with the same code.
    EXPECT_EQ(leido.GetMovimientosCartera()[0]->GetMovimientoCaja(), &leido);

    // Deleting the cash movement keeps the receipt, untied.
    EXPECT_EQ(leido.Eliminar(*s), 1);
    // The receipt's row survives with its link emptied, shown here as 0, so the collection itself
    // is not lost.
    EXPECT_EQ(Valor(t, "COALESCE(MOVIMIENTOCAJA_, 0)", "MOVIMIENTOCARTERA WHERE NUMERO=2"), "0");
}

}  // namespace
