// Warehouses and the article stock rows they carry: the warehouse row with
// its province and country, the ARTALMACEN writes and decrement, and the
// stock computed from the movements.
#include <gtest/gtest.h>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Desglose.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "tests/business/catalogue/ArticuloPrueba.h"
#include "tests/support/ErpDatabase.h"

using articuloprueba::ArticuloConAdjuntos;
using testsupport::TestDatabase;

namespace {

// Gives each test a warehouse A01 tied to an article A1 that has its subfamily, family, VAT and
// unit codes filled in. The codes exist in memory only: SetUp stores no row, so a test that needs
// one inserts it itself.
class AlmacenTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_->SetCodigo("A1");
        a_->SubFamilia->SetCodigo("S1");
        a_->SubFamilia->Familia->SetCodigo("F1");
        a_->Iva->SetCodigo(2);
        a_->Magnitud->SetCodigo("UD");
        al_.SetCodigo("A01");
        al_.Articulo = a_.get();
    }
    // Compares amounts as numbers, so the decimals with which the database writes a value as text
    // do not matter.
    double Numero(const std::string& sql) { return rtl::StrToFloat(t_.Scalar(sql)); }

    // Members are destroyed in reverse order: al_ goes before the article it points to, and the
    // query and statement go before the database they came from.
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
    ArticuloConAdjuntos a_;
    TAlmacen al_;
};

// In SQL a NULL operand makes the whole || expression NULL. The province code therefore needs
// COALESCE, and the empty text between the two slashes shows that PROVINCIA was stored as an empty
// string and not as NULL.
TEST_F(AlmacenTest, UntouchedWarehouseIsStoredWithTheDefaultCountry) {
    TAlmacen nuevo;
    nuevo.SetCodigo("N1");
    EXPECT_EQ(nuevo.Insertar(*s_), 1);
    EXPECT_EQ(t_.Scalar("SELECT COALESCE(PROVINCIA_, -1) || '/' || PROVINCIA || '/' || PAIS_ || '/' || PAIS || '/' || "
                        "POCKETDESK FROM ALMACEN"),
              "-1//724/España/N");
    // Inserting ends the new state but does not count as loading, so both flags are false
    // afterwards.
    EXPECT_FALSE(nuevo.GetNuevo());
    EXPECT_FALSE(nuevo.GetCargado());
}

TEST_F(AlmacenTest, WarehouseRowRoundTripAndUpdate) {
    TAlmacen w;
    w.SetCodigo("W1");
    w.SetNombre("Central");
    w.SetDireccion("Calle 1");
    w.SetPoblacion("Villa");
    w.SetCPostal("28001");
    w.SetTelefono1("910000000");
    w.SetEmail("w@x.es");
    w.GetProvinciaObj().SetCodigo(28);
    w.GetProvinciaObj().SetNombre("Madrid");
    // Code 0 replaces the default country 724 and is stored as NULL, which the query below shows
    // as -1.
    w.GetPaisObj().SetCodigo(0);
    w.SetPocketDesk(true);
    w.SetIdDispositivo("PDA-7");
    w.Insertar(*s_);
    EXPECT_EQ(t_.Scalar("SELECT PROVINCIA || '/' || COALESCE(PAIS_, -1) FROM ALMACEN"), "Madrid/-1");

    TAlmacen leido;
    leido.SetCodigo("W1");
    ASSERT_EQ(leido.Cargar(*q_), 1);
    EXPECT_EQ(leido.GetNombre(), "Central");
    EXPECT_EQ(leido.GetCPostal(), "28001");
    EXPECT_EQ(leido.GetProvincia(), "Madrid");
    EXPECT_EQ(leido.GetProvinciaObj().GetCodigo(), 28);
    // The NULL country comes back as 0, not as the default 724 that a new warehouse starts with.
    // The country inside the province object reads as 0 too.
    EXPECT_EQ(leido.GetPaisObj().GetCodigo(), 0);
    EXPECT_EQ(leido.GetProvinciaObj().GetPais().GetCodigo(), 0);
    EXPECT_EQ(leido.GetProvinciaObj().GetNombre(), "");  // names are not read
    EXPECT_TRUE(leido.GetPocketDesk());
    EXPECT_EQ(leido.GetIdDispositivo(), "PDA-7");
    EXPECT_TRUE(leido.GetCargado());
    EXPECT_EQ(leido.TextoDescripcion(), "Central");

    // The update takes the province text from the province object, whose name was not read.
    // PROVINCIA therefore goes from "Madrid" to empty, which is the nothing after the last slash,
    // although GetProvincia returned "Madrid" after the load. Set the province name before
    // updating to keep it.
    leido.SetNombre("Norte");
    leido.GetPaisObj().SetNombre("Portugal");
    leido.GetPaisObj().SetCodigo(620);
    EXPECT_EQ(leido.Actualizar(*s_), 1);
    EXPECT_EQ(t_.Scalar("SELECT NOMBRE || '/' || PAIS || '/' || PAIS_ || '/' || PROVINCIA FROM ALMACEN"),
              "Norte/Portugal/620/");
}

TEST_F(AlmacenTest, HandheldFlagIsTrueOnlyForAnUpperCaseS) {
    t_.Exec("INSERT INTO ALMACEN (ALMACEN_, POCKETDESK) VALUES ('P1', 's');"
            "INSERT INTO ALMACEN (ALMACEN_, POCKETDESK) VALUES ('P2', NULL);"
            "INSERT INTO ALMACEN (ALMACEN_, POCKETDESK) VALUES ('P3', 'S');");
    // P1 has a lower-case letter and P2 a NULL; both must load as false without an error. These
    // rows also lack a province, which reads as code 0.
    const struct { const char* codigo; bool pocket; } casos[] = {{"P1", false}, {"P2", false}, {"P3", true}};
    for (const auto& c : casos) {
        TAlmacen w;
        w.SetCodigo(c.codigo);
        ASSERT_EQ(w.Cargar(*q_), 1);
        EXPECT_EQ(w.GetPocketDesk(), c.pocket) << c.codigo;
        EXPECT_EQ(w.GetProvinciaObj().GetCodigo(), 0);
    }
}

// Follows one ARTALMACEN row through insert, update without stock, update with stock, and an
// update that finds no row. The first expected text opens with the codes run together: S1, F1, VAT
// 2 and UD give "S1F12UD".
TEST_F(AlmacenTest, ArticleStockRowInsertedAndUpdatedWithOrWithoutItsStock) {
    al_.SetStock(10);
    al_.SetExMin(1);
    al_.SetExMax(20);
    al_.SetUbicacion("Pasillo 3");
    al_.SetSincronizado(true);
    EXPECT_FALSE(al_.ExisteStockArticulo(*q_));
    EXPECT_EQ(al_.InsertarStockArticulo(*s_), 1);
    EXPECT_TRUE(al_.ExisteStockArticulo(*q_));
    EXPECT_EQ(t_.Scalar("SELECT SUBFAMILIA_ || FAMILIA_ || IVA_ || MAGNITUD_ || '/' || CAST(STOCK AS INTEGER) || '/' || "
                        "CAST(EXMIN AS INTEGER) || '/' || CAST(EXMAX AS INTEGER) || '/' || UBICART || '/' || "
                        "SINCRONIZADO_ARTALM FROM ARTALMACEN"),
              "S1F12UD/10/1/20/Pasillo 3/S");

    // 99 is set in memory only. The update called with false must leave the stored 10 alone while
    // it still writes the new maximum 30 and the flag N.
    al_.SetStock(99);
    al_.SetExMax(30);
    al_.SetSincronizado(false);
    // VAT code 0 and an empty unit code are written as NULL, hence -1 and "nula" in the expected
    // text.
    a_->Iva->SetCodigo(0);
    a_->Magnitud->SetCodigo("");
    EXPECT_EQ(al_.ActualizarStockArticulo(*s_, false), 1);
    EXPECT_EQ(t_.Scalar("SELECT CAST(STOCK AS INTEGER) || '/' || CAST(EXMAX AS INTEGER) || '/' || "
                        "COALESCE(IVA_, -1) || '/' || COALESCE(MAGNITUD_, 'nula') || '/' || SINCRONIZADO_ARTALM "
                        "FROM ARTALMACEN"),
              "10/30/-1/nula/N");
    EXPECT_EQ(al_.ActualizarStockArticulo(*s_, true), 1);
    EXPECT_DOUBLE_EQ(Numero("SELECT STOCK FROM ARTALMACEN"), 99);

    // No row exists for A09, so the update returns 0 and does not insert one; the count stays at
    // 1.
    al_.SetCodigo("A09");
    EXPECT_EQ(al_.ActualizarStockArticulo(*s_, true), 0);
    EXPECT_EQ(t_.Count("ARTALMACEN"), 1);
}

TEST_F(AlmacenTest, EmptyCodesOfTheArticleAreStoredAsNull) {
    ArticuloConAdjuntos vacio;
    vacio->SetCodigo("A2");
    // VAT code -1 is stored as NULL, just as 0 is in the update test above.
    vacio->Iva->SetCodigo(-1);
    al_.Articulo = vacio.get();
    al_.InsertarStockArticulo(*s_);
    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM ARTALMACEN WHERE SUBFAMILIA_ IS NULL AND FAMILIA_ IS NULL AND "
                        "IVA_ IS NULL AND MAGNITUD_ IS NULL"),
              "1");

    // The row takes its article code from Articulo, so inserting without an article raises.
    // DescontarStock, in the same situation, returns 0 instead.
    TAlmacen sinArticulo;
    sinArticulo.SetCodigo("A01");
    EXPECT_THROW(sinArticulo.InsertarStockArticulo(*s_), rtl::Exception);
}

// The subtraction works on the stored quantity, not on the stock held by al_, which this test
// never sets: 10 - 2.5 = 7.5. A negative quantity adds: 7.5 + 5 = 12.5.
TEST_F(AlmacenTest, DecrementLowersTheStoredStockAndMarksTheRow) {
    t_.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('A1', 'A01', 10, 'S');");
    al_.SetSincronizado(false);
    EXPECT_EQ(al_.DescontarStock(*s_, 2.5), 1);
    EXPECT_DOUBLE_EQ(Numero("SELECT STOCK FROM ARTALMACEN"), 7.5);
    EXPECT_EQ(t_.Scalar("SELECT SINCRONIZADO_ARTALM FROM ARTALMACEN"), "N");
    EXPECT_EQ(al_.DescontarStock(*s_, -5), 1);
    EXPECT_DOUBLE_EQ(Numero("SELECT STOCK FROM ARTALMACEN"), 12.5);

    // An article that does not affect stock and a warehouse without an article both give 0 rows
    // and leave 12.5 stored.
    a_->SetAfectaStock(false);
    EXPECT_EQ(al_.DescontarStock(*s_, 1), 0);
    TAlmacen sinArticulo;
    sinArticulo.SetCodigo("A01");
    EXPECT_EQ(sinArticulo.DescontarStock(*s_, 1), 0);
    EXPECT_DOUBLE_EQ(Numero("SELECT STOCK FROM ARTALMACEN"), 12.5);

    // Stock handling is switched back on so that the next 0 can only come from A02 having no row.
    // The decrement does not create one.
    a_->SetAfectaStock(true);
    al_.SetCodigo("A02");
    EXPECT_EQ(al_.DescontarStock(*s_, 1), 0);
    EXPECT_EQ(t_.Count("ARTALMACEN"), 1);
}

// Entries (E) add and exits (S) subtract: 10 + 5 - 3 = 12. The four rows of 100 each break one
// condition, being not stocked, after the date, in another warehouse or of another article, so
// counting one by mistake would shift the result by 100.
TEST_F(AlmacenTest, StockAtADateCountsTheStockedMovementsUpToThatDate) {
    t_.Exec("INSERT INTO VIEW_MOVIMIENTOS_ES VALUES ('A1', 'A01', 1, 'E', '2024-01-10', 'S', 10);"
            "INSERT INTO VIEW_MOVIMIENTOS_ES VALUES ('A1', 'A01', 2, 'E', '2024-01-11', 'S', 5);"
            "INSERT INTO VIEW_MOVIMIENTOS_ES VALUES ('A1', 'A01', 1, 'S', '2024-01-12', 'S', 3);"
            "INSERT INTO VIEW_MOVIMIENTOS_ES VALUES ('A1', 'A01', 1, 'E', '2024-01-12', 'N', 100);"
            "INSERT INTO VIEW_MOVIMIENTOS_ES VALUES ('A1', 'A01', 1, 'E', '2024-02-01', 'S', 100);"
            "INSERT INTO VIEW_MOVIMIENTOS_ES VALUES ('A1', 'A02', 1, 'E', '2024-01-10', 'S', 100);"
            "INSERT INTO VIEW_MOVIMIENTOS_ES VALUES ('A2', 'A01', 1, 'E', '2024-01-10', 'S', 100);");
    // The time of day is late on purpose: the exit dated that same day has to be counted.
    const rtl::TDateTime dia = rtl::EncodeDateTime(2024, 1, 12, 23, 0, 0);
    EXPECT_DOUBLE_EQ(al_.CalcularStockAFecha(*q_, "A1", dia), 12);
    // The computed figure is also left in the warehouse object, replacing the stock it held.
    EXPECT_DOUBLE_EQ(al_.GetStock(), 12);
    TDesglose d;
    // Limited to variant 1, the entry of 5 for variant 2 drops out: 10 - 3 = 7.
    d.SetDesglose(1);
    EXPECT_DOUBLE_EQ(al_.CalcularStockAFecha(*q_, "A1", dia, &d), 7);
    EXPECT_DOUBLE_EQ(al_.CalcularStockAFecha(*q_, "A1", rtl::EncodeDate(2023, 12, 31)), 0);
    EXPECT_DOUBLE_EQ(al_.CalcularStockAFecha(*q_, "A9", dia), 0);
}

// The article pointer is a link that neither clearing nor copying may redirect. Clearing also
// brings the country back to the default 724 instead of leaving it at 0.
TEST_F(AlmacenTest, ClearingKeepsTheArticleAndCopyingCopiesIntoIt) {
    al_.SetNombre("Central");
    al_.SetStock(4);
    al_.GetPaisObj().SetCodigo(250);
    al_.Limpiar();
    EXPECT_EQ(al_.Articulo, a_.get());
    EXPECT_EQ(al_.GetNombre(), "");
    EXPECT_DOUBLE_EQ(al_.GetStock(), 0);
    EXPECT_EQ(al_.GetPaisObj().GetCodigo(), 724);
    EXPECT_TRUE(al_.GetNuevo());

    ArticuloConAdjuntos otroArticulo;
    otroArticulo->SetCodigo("B7");
    otroArticulo->SetNombre("Otro");
    TAlmacen otro;
    otro.SetCodigo("A05");
    otro.SetUbicacion("Estante");
    otro.SetStock(3);
    otro.GetProvinciaObj().SetCodigo(8);
    otro.Articulo = otroArticulo.get();
    // The source's article is copied into the object al_.Articulo already points to. The pointer
    // stays the same, yet a_ itself becomes B7, so anyone else holding that article sees the
    // change.
    al_.Asignar(otro);
    EXPECT_EQ(al_.GetCodigo(), "A05");
    EXPECT_EQ(al_.GetUbicacion(), "Estante");
    EXPECT_DOUBLE_EQ(al_.GetStock(), 3);
    EXPECT_EQ(al_.GetProvinciaObj().GetCodigo(), 8);
    EXPECT_EQ(al_.Articulo, a_.get());
    EXPECT_EQ(a_->GetCodigo(), "B7");
    EXPECT_EQ(a_->GetNombre(), "Otro");
}

// Articulos points to a list owned by the caller. Copying replaces its contents, so VIEJO
// disappears and the size stays 1, and the new element has a Familia object distinct from the
// source's.
TEST_F(AlmacenTest, CopyRefillsTheArticleListWithArticlesOfTheirOwn) {
    std::vector<std::unique_ptr<TArticulo>> origen, destino;
    origen.push_back(TArticulo::CrearConAdjuntos());
    origen.back()->SetCodigo("X1");
    origen.back()->Familia->SetCodigo("F9");
    destino.push_back(TArticulo::CrearConAdjuntos());
    destino.back()->SetCodigo("VIEJO");
    TAlmacen de, a;
    de.Articulos = &origen;
    a.Articulos = &destino;
    a.Asignar(de);
    ASSERT_EQ(destino.size(), 1u);
    EXPECT_EQ(destino[0]->GetCodigo(), "X1");
    EXPECT_NE(destino[0]->Familia, origen[0]->Familia);
    EXPECT_EQ(destino[0]->Familia->GetCodigo(), "F9");
    // Destroying the unique_ptr does not free the attached objects, so they are released
    // explicitly for both lists, the copied articles included.
    for (auto* lista : {&origen, &destino})
        for (auto& articulo : *lista) TArticulo::LiberarAdjuntos(*articulo);
}

}  // namespace
