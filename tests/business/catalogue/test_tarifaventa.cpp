// Sales price lists: lines by article and variant, family or subfamily
// stored under the list's code and numbered by position, read back with
// their VAT type and variant, and the NULL rules of a line.
#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/TarifaVenta.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Every line of a price list as "NUMLIN_|ARTICULO_|DESGLOSE_|FAMILIA_|SUBFAMILIA_|IVA_", by number.
std::string Lineas(TestDatabase& t, int tarifa) {
    // Uses the connection and transaction of the test database and a query of its own, so q_ is
    // left as it was.
    db::Query q(t.Db(), t.Tr());
    q.SQL().Add("SELECT NUMLIN_, ARTICULO_, DESGLOSE_, FAMILIA_, SUBFAMILIA_, IVA_ FROM TARIFASVENTA WHERE "
                "TARIFA_ = :T ORDER BY NUMLIN_");
    q.ParamByName("T").SetInteger(tarifa);
    q.Open();
    std::string r;
    for (q.First(); !q.Eof(); q.Next()) {
        for (int i = 0; i < 6; ++i) {
            db::Field& f = q.Fields(i);
            // NULL is spelt out, which keeps it apart from an empty text and from the 0 of a line
            // without variant.
            r += (i ? "|" : "") + (f.IsNull() ? std::string("NULL") : f.AsString());
        }
        r += ";";
    }
    return r;
}

class TarifaVentaTest : public ::testing::Test {
protected:
    // VAT type 1 with its rate and surcharge, which a load has to bring along with the lines that
    // use it.
    void SetUp() override { t_.Exec("INSERT INTO IVA VALUES (1, 21, 5.2);"); }

    // Price list 3 with an article line on variant 2, a family line and a
    // subfamily line, numbered 7, 8 and 9 before saving.
    void Llenar(TTarifaVenta& t) {
        t.SetCodigo(3);
        t.SetDescripcion("Mayoristas");
        TLineaTarifaVenta& art = t.NuevaLinea();
        art.GetArticulo().SetCodigo("A1");
        // The variant must be in the article's list before number 2 can be selected, and the list
        // then owns it.
        auto d = std::make_unique<TDesglose>();
        d->SetDesglose(2);
        art.GetArticulo().GetDesgloses().Agregar(std::move(d));
        art.GetArticulo().GetDesgloses().Seleccionar(2);
        art.SetPtv(9.5);
        art.SetDto(10);
        art.SetImpDto(0.95);
        // Has a time on purpose: this date is stored as its day alone, whereas the 8:00 of the
        // initial date below is kept.
        art.SetFechaAlta(rtl::EncodeDateTime(2024, 1, 10, 15, 45, 0));
        art.SetFechaInicial(rtl::EncodeDateTime(2024, 2, 1, 8, 0, 0));
        art.SetFechaFinal(rtl::EncodeDate(2024, 12, 31));
        art.SetPeriodoActivo(true);
        art.SetConcepto("Camiseta");
        art.GetIva().SetCodigo(1);
        // Has no dates, VAT or active period, so it shows what a save writes for fields left
        // alone.
        TLineaTarifaVenta& fam = t.NuevaLinea();
        fam.GetFamilia().SetCodigo("F1");
        fam.SetDto(5);
        TLineaTarifaVenta& sub = t.NuevaLinea();
        sub.GetSubFamilia().SetCodigo("S1");
        sub.SetPtv(3);
        // Numbers that a save must not keep: the lines are stored as 0, 1 and 2 by position.
        for (int i = 0; i < 3; ++i) t.GetLinea(i)->SetNumLin(7 + i);
    }

    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
};

TEST_F(TarifaVentaTest, RoundTripWithItsNumbering) {
    TTarifaVenta t;
    Llenar(t);
    // Set to show that the insert takes the mark away again.
    t.SetCargado(true);
    EXPECT_EQ(t.Insertar(*s_), 1);
    EXPECT_FALSE(t.GetNuevo());
    EXPECT_FALSE(t.GetCargado());
    EXPECT_FALSE(t.GetLinea(0)->GetNuevo());
    // Codes left blank are stored as NULL, and so is an unset VAT type, but a line without variant
    // gets 0. The last two lines show it.
    EXPECT_EQ(Lineas(t_, 3), "0|A1|2|NULL|NULL|1;1|NULL|0|F1|NULL|NULL;2|NULL|0|NULL|S1|NULL;");
    // A registration date is stored as its day; an open one as the moment.
    EXPECT_EQ(t_.Scalar("SELECT CAST(FECHAALTA AS VARCHAR(30)) FROM TARIFASVENTA WHERE NUMLIN_ = 0"),
              "2024-01-10 00:00:00.0000");
    // The family line had no registration date and the row got one, while its open period dates
    // stayed NULL.
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM TARIFASVENTA WHERE NUMLIN_ = 1 AND FECHAALTA IS NOT NULL AND "
                        "FECHAINICIAL IS NULL AND FECHAFINAL IS NULL AND PERIODOACTIVO = 'N'"),
              "1");
    // The date filled in by the save goes to the row only; the line in memory still has none.
    EXPECT_DOUBLE_EQ(t.GetLinea(1)->GetFechaAlta(), 0);

    TTarifaVenta leida;
    leida.SetCodigo(3);
    // Counts the lines, 3 here. A list without lines gives 1 and a missing one 0.
    EXPECT_EQ(leida.Cargar(*q_), 3);
    EXPECT_TRUE(leida.GetCargado());
    EXPECT_EQ(leida.GetDescripcion(), "Mayoristas");
    ASSERT_EQ(leida.GetNumLineas(), 3);
    const TLineaTarifaVenta& art = *leida.GetLinea(0);
    EXPECT_EQ(art.GetTarifa(), &leida);
    EXPECT_TRUE(art.GetCargado());
    EXPECT_EQ(art.GetArticulo().GetCodigo(), "A1");
    // The article has no loaded variants: the stored number is kept.
    EXPECT_EQ(art.GetArticulo().GetDesgloses().GetNumeroSeleccionado(), 2);
    EXPECT_DOUBLE_EQ(art.GetPtv(), 9.5);
    EXPECT_DOUBLE_EQ(art.GetDto(), 10);
    EXPECT_DOUBLE_EQ(art.GetImpDto(), 0.95);
    EXPECT_DOUBLE_EQ(art.GetFechaAlta(), rtl::EncodeDate(2024, 1, 10));
    EXPECT_NEAR(art.GetFechaInicial(), rtl::EncodeDateTime(2024, 2, 1, 8, 0, 0), 1e-9);
    EXPECT_DOUBLE_EQ(art.GetFechaFinal(), rtl::EncodeDate(2024, 12, 31));
    EXPECT_TRUE(art.GetPeriodoActivo());
    EXPECT_EQ(art.GetConcepto(), "Camiseta");
    EXPECT_EQ(art.GetIva().GetCodigo(), 1);
    // Only the code is stored with the line; the rate and the surcharge come from the IVA row.
    EXPECT_DOUBLE_EQ(art.GetIva().GetIva(), 21);
    EXPECT_DOUBLE_EQ(art.GetIva().GetRecargo(), 5.2);
    const TLineaTarifaVenta& fam = *leida.GetLinea(1);
    EXPECT_EQ(fam.GetFamilia().GetCodigo(), "F1");
    EXPECT_EQ(fam.GetArticulo().GetCodigo(), "");
    EXPECT_EQ(fam.GetArticulo().GetDesgloses().GetNumeroSeleccionado(), 0);
    EXPECT_EQ(fam.GetIva().GetCodigo(), 0);  // NULL: cleared
    EXPECT_DOUBLE_EQ(fam.GetFechaInicial(), 0);
    EXPECT_FALSE(fam.GetPeriodoActivo());
    EXPECT_EQ(leida.GetLinea(2)->GetSubFamilia().GetCodigo(), "S1");
    // The load closes the query when done, so the caller can use it again.
    EXPECT_FALSE(q_->Active());

    // Updated with a line fewer: all lines rewritten from 0, the variant kept.
    leida.SetDescripcion("Mayoristas 2024");
    // Keeps the lines alive, because LimpiarLineas below destroys those of the loaded list.
    TTarifaVenta copia;
    copia.Asignar(leida);
    leida.LimpiarLineas();
    // Taken as 2 and then 0, so the rows must be numbered by their new positions and not by the
    // numbers that were copied.
    leida.NuevaLinea().Asignar(*copia.GetLinea(2));
    leida.NuevaLinea().Asignar(*copia.GetLinea(0));
    EXPECT_EQ(leida.Actualizar(*s_), 1);
    EXPECT_TRUE(leida.GetCargado());
    EXPECT_EQ(t_.Scalar("SELECT DESCTARIFA FROM TARIFAVENTA WHERE TARIFA_ = 3"), "Mayoristas 2024");
    EXPECT_EQ(Lineas(t_, 3), "0|NULL|0|NULL|S1|NULL;1|A1|2|NULL|NULL|1;");
}

TEST_F(TarifaVentaTest, VariantNumberSurvivesAReadAndAnUpdate) {
    TTarifaVenta t;
    Llenar(t);
    ASSERT_EQ(t.Insertar(*s_), 1);
    TTarifaVenta leida;
    leida.SetCodigo(3);
    ASSERT_EQ(leida.Cargar(*q_), 3);
    // Saved back untouched. The loaded article has no variant list, only the selected number, and
    // the update must write that 2 and not a 0.
    EXPECT_EQ(leida.Actualizar(*s_), 1);
    EXPECT_EQ(Lineas(t_, 3), "0|A1|2|NULL|NULL|1;1|NULL|0|F1|NULL|NULL;2|NULL|0|NULL|S1|NULL;");
}

TEST_F(TarifaVentaTest, CopyStoresEveryLineUnderItsOwnCode) {
    TTarifaVenta origen;
    Llenar(origen);
    TTarifaVenta copia;
    copia.Asignar(origen);
    // Changed after the copy. The lines belong to the copy and take its code when they are saved,
    // so all three go under 4 and none under 3.
    copia.SetCodigo(4);
    EXPECT_EQ(copia.GetLinea(0)->GetTarifa(), &copia);
    EXPECT_NE(&copia.GetLinea(0)->GetArticulo(), &origen.GetLinea(0)->GetArticulo());
    EXPECT_EQ(copia.Insertar(*s_), 1);
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM TARIFASVENTA WHERE TARIFA_ = 4"), "3");
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM TARIFASVENTA WHERE TARIFA_ = 3"), "0");
}

TEST_F(TarifaVentaTest, ListWithoutLinesDeleteAndExistence) {
    TTarifaVenta vacia;
    vacia.SetCodigo(8);
    vacia.SetDescripcion("Vacia");
    EXPECT_EQ(vacia.Insertar(*s_), 1);
    TTarifaVenta leida;
    leida.SetCodigo(8);
    // An unsaved line that the load has to discard, although the stored list has none.
    leida.NuevaLinea();
    // The header alone counts as 1, so the result cannot be read as the number of lines.
    EXPECT_EQ(leida.Cargar(*q_), 1);
    EXPECT_EQ(leida.GetNumLineas(), 0);
    EXPECT_EQ(leida.GetDescripcion(), "Vacia");
    EXPECT_TRUE(leida.Existe(*q_));

    TTarifaVenta t;
    Llenar(t);
    ASSERT_EQ(t.Insertar(*s_), 1);
    EXPECT_EQ(t.Eliminar(*s_), 1);
    EXPECT_FALSE(t.Existe(*q_));
    // Deleting the list removes its header and leaves its lines; EliminarLineas is the separate
    // call that removes them and returns how many.
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM TARIFASVENTA WHERE TARIFA_ = 3"), "3");
    EXPECT_EQ(t.EliminarLineas(*s_), 3);
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM TARIFASVENTA"), "0");

    TTarifaVenta nada;
    nada.SetCodigo(99);
    // Nothing is found, and the object still counts as new.
    EXPECT_EQ(nada.Cargar(*q_), 0);
    EXPECT_TRUE(nada.GetNuevo());
}

TEST_F(TarifaVentaTest, ActivePeriodReadsTrueOnlyForS) {
    // One line each with a small s, a capital S and NULL; only the capital one reads as active.
    t_.Exec("INSERT INTO TARIFAVENTA VALUES (5, 'T');"
            "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, PERIODOACTIVO) VALUES (5, 0, 's');"
            "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, PERIODOACTIVO) VALUES (5, 1, 'S');"
            "INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_, PERIODOACTIVO) VALUES (5, 2, NULL);");
    TTarifaVenta t;
    t.SetCodigo(5);
    ASSERT_EQ(t.Cargar(*q_), 3);
    EXPECT_FALSE(t.GetLinea(0)->GetPeriodoActivo());
    EXPECT_TRUE(t.GetLinea(1)->GetPeriodoActivo());
    EXPECT_FALSE(t.GetLinea(2)->GetPeriodoActivo());
}

TEST_F(TarifaVentaTest, IdentityClearAndALineWithoutList) {
    TTarifaVenta t;
    EXPECT_EQ(t.GetTabla(), "TARIFAVENTA");
    EXPECT_EQ(t.GetCamposClave(), "TARIFA_");
    EXPECT_EQ(t.GetCaption(), "Tarifa venta");
    EXPECT_EQ(t.GetTipo(), "TARVEN");
    EXPECT_TRUE(t.GetCodigoNumerico());
    t.SetCodigo(4);
    t.NuevaLinea();
    EXPECT_EQ(t.GetClave().AsInteger(), 4);
    // Marked as loaded so that the clear has a flag to reset as well as the code and the line.
    t.SetCargado(true);
    t.Limpiar();
    EXPECT_EQ(t.GetCodigo(), 0);
    EXPECT_EQ(t.GetNumLineas(), 0);
    EXPECT_TRUE(t.GetNuevo());
    EXPECT_FALSE(t.GetCargado());
    // The key is the numeric code, so setting it through a variant is the same as SetCodigo.
    t.SetClave(rtl::Variant(6));
    EXPECT_EQ(t.GetCodigo(), 6);

    TLineaTarifaVenta suelta;
    // A fresh line has VAT code -1, while a line read with a NULL type has 0.
    EXPECT_EQ(suelta.GetIva().GetCodigo(), -1);
    EXPECT_TRUE(suelta.GetNuevo());
    // The row takes its code from the list, so a line that belongs to none cannot be stored and
    // throws.
    EXPECT_THROW(suelta.Insertar(*s_), rtl::Exception);
}

}  // namespace
