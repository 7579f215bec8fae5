/*
 * Covers the movements of a due date: the side they book on, what they write, how they are
 * numbered, when they can be deleted and how an advance's used amount is recorded. A movement
 * works through the due date it is linked to, which gives it part of its key and fallback values
 * for some columns, so the tests link the two before any database call. Stored rows are read back
 * with a helper that shows a null as "<NULL>".
 */
#include <gtest/gtest.h>

#include "business/receivables/MvtoCarteraCobro.h"
#include "business/receivables/MvtoCarteraPago.h"
#include "business/receivables/VencimientoCobro.h"
#include "business/receivables/VencimientoTPV.h"
#include "business/receivables/VtoAnticipoCobro.h"
#include "business/receivables/VtoAnticipoPago.h"
#include "tests/business/receivables/Ayudas.h"

using ayudas::Valor;
using testsupport::TestDatabase;

namespace {

TEST(MovimientoCarteraTest, KindsAndConcepts) {
    TMvtoCarteraCobro c;
    TMvtoCarteraPago p;
    TMovimientoCartera plano;
    EXPECT_EQ(c.GetCaption(), "Mvto Cartera Cliente");
    EXPECT_EQ(c.GetTipo(), 'C');
    EXPECT_EQ(p.GetTipo(), 'P');
    EXPECT_EQ(plano.GetTipo(), '\0');
    EXPECT_EQ(plano.GetConcepto(), nullptr);
    // A line feed stands for "no subtype"; the write test below expects it to be stored as null
    // for a plain invoice movement.
    EXPECT_EQ(c.GetSubtipo(), '\n');
    // Unloaded concepts book on their kind's default side.
    c.SetImporte(50);
    p.SetImporte(20);
    plano.SetImporte(7);
    EXPECT_DOUBLE_EQ(c.GetHaber(), 50);
    EXPECT_DOUBLE_EQ(p.GetDebe(), 20);
    // A plain movement has no concept and therefore no side, so its amount of 7 is booked nowhere.
    EXPECT_DOUBLE_EQ(plano.GetDebe() + plano.GetHaber(), 0);
    // Changing the side affects later amounts only: 30 goes to debit while the 50 booked earlier
    // remains on credit.
    c.GetConcepto()->SetPartida('D');
    c.SetImporte(30);
    EXPECT_DOUBLE_EQ(c.GetDebe(), 30);
    EXPECT_DOUBLE_EQ(c.GetHaber(), 50);  // the other side stays
}

TEST(MovimientoCarteraTest, SubtypeAndSalespersonWritten) {
    struct Caso {
        const char* nombre;
        // A factory, because each case needs a fresh due date of a different class.
        std::function<std::unique_ptr<TVencimiento>()> vencimiento;
        char subtipo;        // held by the movement
        const char* vendedorMov;
        const char* vendedorVto;
        const char* subtipoEscrito;
        const char* vendedorEscrito;
    } casos[] = {
        {"customer advance", [] { return std::make_unique<TVtoAnticipoCobro>(); }, 'F', "", "", "A", "<NULL>"},
        {"supplier advance", [] { return std::make_unique<TVtoAnticipoPago>(); }, '\n', "", "", "A", "<NULL>"},
        {"point of sale", [] { return std::make_unique<TVencimientoTPV>(); }, '\n', "V2", "V1", "T", "V2"},
        {"invoice applied", [] { return std::make_unique<TVencimientoCobro>(); }, 'F', "", "V1", "F", "V1"},
        {"invoice plain", [] { return std::make_unique<TVencimientoCobro>(); }, '\n', "", "", "<NULL>", "<NULL>"},
    };
    // Advances write 'A' and points of sale 'T' whatever the movement holds, so the 'F' of the
    // first case is lost; an invoice movement writes its own. For the salesperson, the movement's
    // value wins over the due date's ("V2" over "V1"), the due date's fills an empty one, and two
    // empty values give null.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TestDatabase t;
        auto v = caso.vencimiento();
        // The id is set by hand; no VENCIMIENTO row is stored for it.
        v->SetId(3);
        v->SetCodigoVendedor(caso.vendedorVto);
        auto m = v->CrearMovimiento();
        m->SetVencimiento(v.get());
        m->SetNumero(2);
        m->SetSubtipo(caso.subtipo);
        m->GetVendedor().SetVendedor(caso.vendedorMov);
        auto s = t.NewStatement();
        ASSERT_EQ(m->Insertar(*s), 1);
        EXPECT_EQ(Valor(t, "SUBTIPO", "MOVIMIENTOCARTERA"), caso.subtipoEscrito);
        EXPECT_EQ(Valor(t, "VENDEDOR_", "MOVIMIENTOCARTERA"), caso.vendedorEscrito);
        // Joining with || gives null as soon as one of the four columns is null.
        EXPECT_EQ(Valor(t, "CONTRAPARTIDA || CONCEPTO_ || VTO_REF || REMESA_", "MOVIMIENTOCARTERA"), "<NULL>");
    }
}

TEST(MovimientoCarteraTest, LoadUpdateAndNextNumber) {
    TestDatabase t;
    t.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (4, 'C', 'Cobro banco', 'H');"
           "INSERT INTO MOVIMIENTOCARTERA (FECHA, TIPO_, CONCEPTO_, VENCIMIENTO_, NUMERO, CONCEPTO, DEBE, HABER, "
           "CONTABILIZADO, SUBTIPO, USADO, VTO_REF, NUM_REF, VENDEDOR_, REMESA_) VALUES "
           "('2026-01-02', 'C', 4, 8, 2, 'Cobro', 0, 25, 'N', 'F', 0, 11, 2, 'V1', 6)");
    TVencimientoCobro v;
    v.SetId(8);
    auto q = t.NewQuery();
    TMvtoCarteraCobro m;
    m.SetVencimiento(&v);
    // Only movement 2 is stored, so the first free number is 1, not 3.
    EXPECT_EQ(m.SiguienteNumero(*q), 1);
    // The row is found by the due date's id, 8, plus this number, so both must be set before
    // loading.
    m.SetNumero(2);
    ASSERT_EQ(m.Cargar(*q), 1);
    EXPECT_EQ(m.GetCodigoConcepto(), 4);
    EXPECT_DOUBLE_EQ(m.GetHaber(), 25);
    EXPECT_EQ(m.GetSubtipo(), 'F');
    EXPECT_EQ(m.GetVtoRef(), 11);
    EXPECT_EQ(m.GetRemesa(), 6);
    EXPECT_EQ(m.GetVendedor().GetVendedor(), "V1");
    EXPECT_EQ(v.CargarMovimientos(*q), 1);
    // Loading through the due date also fills in the concept's description and side, not just its
    // code.
    EXPECT_EQ(v.GetMovimientos()[0]->GetConcepto()->GetDescripcion(), "Cobro banco");
    EXPECT_EQ(v.GetMovimientos()[0]->GetConcepto()->GetPartida(), 'H');

    m.SetRemesa(0);
    m.SetHaber(26);
    auto s = t.NewStatement();
    EXPECT_EQ(m.Actualizar(*s), 1);
    // COALESCE lets a cleared remittance pass whether it is stored as 0 or as null. The subtype
    // was not touched and has to survive the update.
    EXPECT_EQ(Valor(t, "HABER || '|' || COALESCE(REMESA_, 0) || '|' || SUBTIPO", "MOVIMIENTOCARTERA"),
              "26.00000000000000|0|F");
    t.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO) VALUES (8, 1)");
    // Numbers 1 and 2 are now both taken, so the search moves on to 3.
    EXPECT_EQ(m.SiguienteNumero(*q), 3);
}

TEST(MovimientoCarteraTest, DeleteRefusals) {
    // Movement 1 of a paid due date is refused, while a later one with a concept can go. On a
    // remitted due date it depends on the concept: 0 refuses, 4 deletes. A posted movement is
    // refused even where the same movement, not posted, would be deleted.
    struct Caso {
        const char* nombre;
        int numero;
        char cobrado;
        bool remesado;
        int concepto;
        bool contabilizado;
        const char* aviso;  // nullptr: deleted
    } casos[] = {
        {"first of a paid due date", 1, 'S', false, 0, false,
         "No se puede eliminar un movimiento de un vencimiento cobrado (0000008)"},
        {"later of a paid due date", 2, 'S', false, 4, false, nullptr},
        {"remitted without concept", 2, 'N', true, 0, false,
         "No se puede eliminar un movimiento de un vencimiento remesado (0000008)"},
        {"remitted with concept", 2, 'N', true, 4, false, nullptr},
        {"posted", 2, 'S', false, 4, true, "No se puede eliminar un movimiento contabilizado"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TestDatabase t;
        // The row holds only its key; paid, remitted and posted are set on the objects, and the
        // decision is taken from those.
        t.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO) VALUES (8, " + std::to_string(caso.numero) + ")");
        TVencimientoCobro v;
        v.SetId(8);
        v.SetCobrado(caso.cobrado);
        v.SetRemesado(caso.remesado);
        TMvtoCarteraCobro m;
        m.SetVencimiento(&v);
        m.SetNumero(caso.numero);
        m.SetCodigoConcepto(caso.concepto);
        m.SetContabilizado(caso.contabilizado);
        // Has to exist before Eliminar runs, so that the refusal message lands in its lists.
        ayudas::AvisosCapturados avisos;
        auto s = t.NewStatement();
        EXPECT_EQ(m.Eliminar(*s), caso.aviso ? 0 : 1);
        EXPECT_EQ(t.Count("MOVIMIENTOCARTERA"), caso.aviso ? 1 : 0);
        if (caso.aviso) {
            ASSERT_EQ(avisos.textos.size(), 1u);
            EXPECT_EQ(avisos.titulos[0], "Eliminar movimiento");
            EXPECT_EQ(avisos.textos[0], caso.aviso);
        }
    }
}

// The row with number 1 must stay at 0 and the one with number 2 must grow from 20 to 20 + 30 =
// 50, although the movement was never given a number. The object keeps its old 20, so callers that
// go on using it must refresh the amount themselves.
TEST(MovimientoCarteraTest, UsedAmountGoesToThePaymentMovement) {
    TestDatabase t;
    t.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, USADO, SUBTIPO) VALUES (8, 1, 0, 'A');"
           "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, USADO, SUBTIPO) VALUES (8, 2, 20, 'A')");
    TVtoAnticipoCobro v;
    v.SetId(8);
    TMvtoCarteraCobro m;
    m.SetVencimiento(&v);
    m.SetUsado(20);
    auto s = t.NewStatement();
    EXPECT_EQ(m.ActualizarUsado(*s, 30), 1);
    EXPECT_DOUBLE_EQ(m.GetUsado(), 20);
    EXPECT_EQ(Valor(t, "LIST(USADO)", "MOVIMIENTOCARTERA"), "0.000000000000000,50.00000000000000");
}

}  // namespace
