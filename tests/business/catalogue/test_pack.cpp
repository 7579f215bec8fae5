// Packs: insert with the own article only when missing, the full reload of
// the components with their articles and quantities, cost, update, delete,
// the stored component list, copies, links to articles that are gone, and
// a pack whose load failed that is not saved back.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Pack.h"
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "platform/rtl/Exception.h"
#include "tests/business/catalogue/CompuestoPrueba.h"

namespace {

// Moves TPack between memory and the tables PACK, ARTPACK and ARTICULO and checks both ends. A
// test fills a pack with LlenarPack or seeds rows by SQL, runs one load or save call, then reads
// the tables with Valor, Numero and Enlaces or asks the object for its fields and flags. The query
// q_ serves the loads and the statement s_ the saves. GetNuevo, GetCargado and GetCargaIncompleta
// are checked beside the data, because a later save depends on how the last load ended.
class PackTest : public compuestoprueba::CompuestoTest {
protected:
    // Pack P1 "Picnic" at 12 of C1 x1, C2 x2 and C3 x4, with the
    // components' cost prices as stored.
    void LlenarPack(TPack& p) {
        // Reaches the own article too, which is why an insert can write an ARTICULO row under P1;
        // SetClave changes the pack's code alone.
        p.SetCodigo("P1");
        p.SetNombre("Picnic");
        p.SetPrecio(12);
        // Only the first entry names std::tuple; the others are bare braces that take their type
        // from it. The cost that the tests expect comes from these rows: 2.0 x 1 + 3.5 x 2 + 0.25
        // x 4 = 10.
        for (auto [codigo, coste, factor] : {std::tuple{"C1", 2.0, 1.0}, {"C2", 3.5, 2.0}, {"C3", 0.25, 4.0}}) {
            // The pack keeps the new component and hands out a reference, so the setters below
            // fill it in place.
            TArticulo& c = p.NuevoComponente();
            c.SetCodigo(codigo);
            c.SetPrecioCoste(coste);
            c.SetFactor(factor);
        }
    }
    std::string Enlaces() {
        std::string texto;
        db::Query q(t_.Db(), t_.Tr());
        // The fixed order lets a test compare the whole text, whatever order the links were
        // written in.
        q.SQL().SetText("SELECT ARTICULO_, FACTOR FROM ARTPACK WHERE PACK_ = 'P1' ORDER BY ARTICULO_");
        q.Open();
        // std::to_string gives six decimals, and the cut to four characters turns 2.000000 into
        // 2.00. Each link ends in a blank, so the expected texts do as well.
        for (q.First(); !q.Eof(); q.Next())
            texto += q.Fields(0).AsString() + "x" + std::to_string(q.Fields(1).AsFloat()).substr(0, 4) + " ";
        return texto;
    }
};

// The return value is 1 although three links and an article row are written along with the pack
// row.
TEST_F(PackTest, InsertWritesTheOwnArticleThePackAndOneLinkPerComponent) {
    TPack p;
    LlenarPack(p);
    EXPECT_EQ(p.Insertar(*s_), 1);
    // An inserted pack is no longer new, yet it does not count as loaded either.
    EXPECT_FALSE(p.GetNuevo());
    EXPECT_FALSE(p.GetCargado());

    EXPECT_EQ(Valor("SELECT NOMBRE FROM PACK WHERE PACK_ = 'P1'"), "Picnic");
    EXPECT_EQ(Enlaces(), "C1x1.00 C2x2.00 C3x4.00 ");
    // The own article: the pack's code, name and price, its cost and the
    // pack defaults.
    EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'P1'"), "Picnic");
    // The pack's price lands in the first price column of its own article.
    EXPECT_DOUBLE_EQ(Numero("SELECT TARIFA1 FROM ARTICULO WHERE ARTICULO_ = 'P1'"), 12);
    // Nobody sets this cost: it is worked out from the components, each cost times its quantity.
    EXPECT_DOUBLE_EQ(Numero("SELECT PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'P1'"), 2 + 7 + 1);
    // Joined with || a NULL in one of the five columns makes the whole result NULL, so the text
    // matches only when all five were written.
    EXPECT_EQ(Valor("SELECT FAMILIA_ || '/' || SUBFAMILIA_ || '/' || IVA_ || '/' || IVACOMPRA_ || '/' || MAGNITUD_ "
                    "FROM ARTICULO WHERE ARTICULO_ = 'P1'"),
              "PAC/PACK/21/21/U");
}

TEST_F(PackTest, InsertLeavesAnExistingOwnArticleAlone) {
    // The cost 99 differs from the 10 the pack would work out, so an overwritten article would
    // show in the name and in the cost.
    t_.Exec(articuloprueba::InsertarArticulo("P1", "Ya estaba", ", PRECIOCOSTE", ", 99"));
    TPack p;
    LlenarPack(p);
    EXPECT_EQ(p.Insertar(*s_), 1);
    EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'P1'"), "Ya estaba");
    EXPECT_DOUBLE_EQ(Numero("SELECT PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'P1'"), 99);
    EXPECT_EQ(t_.Count("PACK"), 1);
}

TEST_F(PackTest, ReloadGivesEachComponentItsFullArticleAndQuantity) {
    {
        // The writing pack ends with this block, so what the next one holds can only come from the
        // tables.
        TPack p;
        LlenarPack(p);
        p.Insertar(*s_);
    }
    TPack p;
    p.SetCodigo("P1");
    ASSERT_TRUE(p.Existe(*q_));
    // The result follows the links: 3 here, 1 for a pack without links and 0 when there is no pack
    // row.
    EXPECT_EQ(p.Cargar(*q_), 3);
    EXPECT_TRUE(p.GetCargado());
    EXPECT_FALSE(p.GetNuevo());
    EXPECT_EQ(p.GetNombre(), "Picnic");
    EXPECT_DOUBLE_EQ(p.GetPrecio(), 12);
    EXPECT_EQ(p.GetArticulo().GetNombre(), "Picnic");
    ASSERT_EQ(p.GetNumComponentes(), 3);
    // Looked up by code, so the test does not depend on the order in which Cargar delivers the
    // components.
    std::map<std::string, const TArticulo*> porCodigo;
    for (int i = 0; i < 3; ++i) porCodigo[p.GetComponente(i)->GetCodigo()] = p.GetComponente(i);
    // Two components with one code would share an entry; the check stops the test before the
    // lookups below, where a missing code would give a null pointer.
    ASSERT_EQ(porCodigo.size(), 3u);
    // LlenarPack sets no name, price or VAT for a component, so these come from the stored
    // articles and only the factor from the link.
    EXPECT_EQ(porCodigo["C1"]->GetNombre(), "Queso");
    EXPECT_DOUBLE_EQ(porCodigo["C2"]->GetFactor(), 2);
    EXPECT_DOUBLE_EQ(porCodigo["C2"]->GetTarifa1(), 7);
    EXPECT_FALSE(porCodigo["C2"]->GetAfectaStock());
    EXPECT_DOUBLE_EQ(porCodigo["C3"]->Iva->GetIva(), 10);
    EXPECT_DOUBLE_EQ(porCodigo["C3"]->GetFactor(), 4);
    EXPECT_DOUBLE_EQ(p.CalcularCoste(), 2 * 1 + 3.5 * 2 + 0.25 * 4);
    // This cost was written by the insert and agrees with the sum worked out again from the
    // reloaded components.
    EXPECT_DOUBLE_EQ(p.GetArticulo().GetPrecioCoste(), 10);
}

TEST_F(PackTest, PacksWithoutLinksOrWithoutRow) {
    t_.Exec("INSERT INTO PACK VALUES ('P2', 'Vacio');");
    TPack vacio;
    vacio.SetCodigo("P2");
    // A leftover component that the load has to throw away, even though the stored pack brings
    // none of its own.
    vacio.NuevoComponente().SetCodigo("XX");
    EXPECT_EQ(vacio.Cargar(*q_), 1);
    EXPECT_EQ(vacio.GetNombre(), "Vacio");
    EXPECT_EQ(vacio.GetNumComponentes(), 0);
    EXPECT_DOUBLE_EQ(vacio.CalcularCoste(), 0);

    TPack ausente;
    // Set beforehand to show that a load without a row leaves the fields and the flags as they
    // were.
    ausente.SetCodigo("NOHAY");
    ausente.SetNombre("Sin cambios");
    EXPECT_FALSE(ausente.Existe(*q_));
    EXPECT_EQ(ausente.Cargar(*q_), 0);
    EXPECT_EQ(ausente.GetCodigo(), "NOHAY");
    EXPECT_EQ(ausente.GetNombre(), "Sin cambios");
    EXPECT_TRUE(ausente.GetNuevo());
    EXPECT_FALSE(ausente.GetCargado());
}

TEST_F(PackTest, UpdateRewritesTheOwnArticleAndLinksButNotItsStock) {
    // The seed holds values the update must replace (name, cost 99, link C3 x9) and one it must
    // leave, the stock of 5.
    t_.Exec(articuloprueba::InsertarArticulo("P1", "Viejo", ", PRECIOCOSTE", ", 99") +
            "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('P1', 'A01', 5);"
            "INSERT INTO PACK VALUES ('P1', 'Viejo');"
            "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('P1', 'C3', 9);");
    TPack p;
    p.SetCodigo("P1");
    ASSERT_EQ(p.Cargar(*q_), 1);
    // Memory says 1 and the table says 5. The update rewrites the article but not its stock, so
    // units moved by others meanwhile are not undone by an old figure.
    p.GetArticulo().GetAlmacen(0)->SetStock(1);
    p.SetNombre("Nuevo");
    // The update stores the components held in memory, so without this C3 would be written back
    // beside C1.
    p.LimpiarComponentes();
    TArticulo& c = p.NuevoComponente();
    c.SetCodigo("C1");
    c.SetPrecioCoste(2);
    c.SetFactor(3);
    EXPECT_EQ(p.Actualizar(*s_), 1);
    EXPECT_TRUE(p.GetCargado());
    EXPECT_EQ(Valor("SELECT NOMBRE FROM PACK WHERE PACK_ = 'P1'"), "Nuevo");
    EXPECT_EQ(Enlaces(), "C1x3.00 ");
    EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'P1'"), "Nuevo");
    // One component at cost 2 with quantity 3 gives 6, in place of the stored 99.
    EXPECT_DOUBLE_EQ(Numero("SELECT PRECIOCOSTE FROM ARTICULO WHERE ARTICULO_ = 'P1'"), 6);
    EXPECT_DOUBLE_EQ(Numero("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'P1'"), 5);
}

TEST_F(PackTest, DeleteKeepsTheOwnArticle) {
    TPack p;
    LlenarPack(p);
    p.Insertar(*s_);
    EXPECT_EQ(p.Eliminar(*s_), 1);
    // The delete empties the components in memory as well, but the flags keep saying loaded and
    // not new.
    EXPECT_EQ(p.GetNumComponentes(), 0);
    EXPECT_TRUE(p.GetCargado());
    EXPECT_FALSE(p.GetNuevo());
    EXPECT_EQ(t_.Count("PACK"), 0);
    EXPECT_EQ(t_.Count("ARTPACK"), 0);
    EXPECT_EQ(Valor("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'P1'"), "Picnic");
}

TEST_F(PackTest, StoredComponentListByCodeWithoutArticlesThatAreGone) {
    t_.Exec("INSERT INTO PACK VALUES ('P1', 'Picnic');"
            "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('P1', 'C3', 4);"
            "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('P1', 'GONE', 1);"
            "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('P1', 'C2', 2);");
    TPack p;
    p.SetCodigo("P1");
    // Reads the links without a previous Cargar; the code alone is enough.
    p.CargarComponentes(*q_);
    // Three links are stored, but GONE has no article and is left out.
    ASSERT_EQ(p.GetNumComponentes(), 2);
    // Stored as C3, GONE, C2 and returned by code, so C2 comes first.
    EXPECT_EQ(p.GetComponente(0)->GetCodigo(), "C2");
    EXPECT_FALSE(p.GetComponente(0)->GetAfectaStock());
    EXPECT_DOUBLE_EQ(p.GetComponente(0)->GetFactor(), 2);
    EXPECT_EQ(p.GetComponente(1)->GetCodigo(), "C3");
    EXPECT_TRUE(p.GetComponente(1)->GetAfectaStock());
    // Only code, quantity and stock mark: the cost prices are the defaults.
    EXPECT_DOUBLE_EQ(p.CalcularCoste(), 0);
    // Reading only the component list does not turn the pack into a loaded one.
    EXPECT_TRUE(p.GetNuevo());
    EXPECT_FALSE(p.GetCargado());
}

TEST_F(PackTest, ALinkToAnArticleThatIsGoneIsWrittenBackAsItWas) {
    t_.Exec("INSERT INTO PACK VALUES ('P1', 'Picnic');"
            "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('P1', 'GONE', 2);"
            "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('P1', 'C1', 1);");
    TPack p;
    p.SetCodigo("P1");
    // Cargar counts and keeps the link to the missing article, where CargarComponentes drops it.
    EXPECT_EQ(p.Cargar(*q_), 2);
    // The update rewrites all the links from memory, so a link lost in the load would vanish from
    // the table here.
    p.Actualizar(*s_);
    EXPECT_EQ(Enlaces(), "C1x1.00 GONEx2.00 ");
}

TEST_F(PackTest, KeyAndCodeAndCopy) {
    TPack p;
    p.SetCodigo("P1");
    // Moves the pack to P9 while its own article stays on P1.
    p.SetClave(rtl::Variant(std::string("P9")));
    EXPECT_EQ(p.GetCodigo(), "P9");
    EXPECT_EQ(p.GetArticulo().GetCodigo(), "P1");
    EXPECT_EQ(p.GetClave().AsString(), "P9");

    TPack copia;
    {
        TPack origen;
        LlenarPack(origen);
        origen.GetArticulo().Familia->SetNombre("Packs");
        copia.Asignar(origen);
        // Changed after the copy, and the source is destroyed at the end of the block, so a copy
        // that shared components would show it.
        origen.GetComponente(0)->SetCodigo("CAMBIADO");
    }
    EXPECT_EQ(copia.GetCodigo(), "P1");
    EXPECT_EQ(copia.GetNombre(), "Picnic");
    EXPECT_DOUBLE_EQ(copia.GetPrecio(), 12);
    EXPECT_EQ(copia.GetArticulo().Familia->GetNombre(), "Packs");
    ASSERT_EQ(copia.GetNumComponentes(), 3);
    EXPECT_EQ(copia.GetComponente(0)->GetCodigo(), "C1");
    EXPECT_DOUBLE_EQ(copia.CalcularCoste(), 10);
}

TEST_F(PackTest, ClearRestoresThePackDefaults) {
    TPack p;
    LlenarPack(p);
    // Moves the family off its default, so the clear has something to restore.
    p.GetArticulo().Familia->SetCodigo("OTR");
    p.Limpiar();
    EXPECT_EQ(p.GetCodigo(), "");
    EXPECT_EQ(p.GetNumComponentes(), 0);
    EXPECT_DOUBLE_EQ(p.GetPrecio(), 0);
    EXPECT_EQ(p.GetArticulo().Familia->GetCodigo(), "PAC");
    EXPECT_EQ(p.GetArticulo().SubFamilia->GetCodigo(), "PACK");
    // The subfamily points to the very family object of the article, and clearing must keep that
    // tie, not just equal codes.
    EXPECT_EQ(p.GetArticulo().SubFamilia->Familia, p.GetArticulo().Familia);
    EXPECT_EQ(p.GetArticulo().Iva->GetCodigo(), 21);
    EXPECT_EQ(p.GetArticulo().Magnitud->GetCodigo(), "U");
    EXPECT_TRUE(p.GetNuevo());
}

TEST_F(PackTest, PlainRowsAndHeaderRows) {
    t_.Exec("INSERT INTO PACK VALUES ('P1', 'Picnic');"
            "INSERT INTO BONO VALUES ('B1', 'Diez cafes', 30);");
    // A browse row of the table: the code reaches the own article too.
    q_->SQL().SetText("SELECT * FROM PACK");
    q_->Open();
    TPack p;
    // Fills the own article from the pack's row, with no ARTICULO row for P1 stored by this test,
    // and marks the pack as loaded.
    p.LeerDeDataSet(*q_);
    EXPECT_EQ(p.GetCodigo(), "P1");
    EXPECT_EQ(p.GetArticulo().GetNombre(), "Picnic");
    EXPECT_TRUE(p.GetCargado());
    // A header row: the composite alone, the flags as they were.
    TPack cabecera;
    cabecera.LeerCabeceraDeDataSet(*q_);
    EXPECT_EQ(cabecera.GetNombre(), "Picnic");
    EXPECT_EQ(cabecera.GetArticulo().GetCodigo(), "");
    EXPECT_TRUE(cabecera.GetNuevo());
    // Closed before the same query gets another SQL text.
    q_->Close();

    q_->SQL().SetText("SELECT * FROM BONO");
    q_->Open();
    TBono b;
    b.LeerDeDataSet(*q_);
    EXPECT_EQ(b.GetCodigo(), "B1");
    EXPECT_EQ(b.GetDiasCaducidad(), 30);
    TBono bc;
    // A header row behaves for a TBono as for a pack: its own fields are filled and the article
    // stays blank.
    bc.LeerCabeceraDeDataSet(*q_);
    EXPECT_EQ(bc.GetDiasCaducidad(), 30);
    EXPECT_EQ(bc.GetArticulo().GetCodigo(), "");
    q_->Close();
}

TEST_F(PackTest, APackWhoseLoadFailedIsNotSavedBack) {
    // With ART_PROP dropped, the load breaks while the pack row and its link are still there to be
    // read.
    t_.Exec("INSERT INTO PACK VALUES ('P1', 'Picnic');"
            "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('P1', 'C1', 1);" +
            articuloprueba::InsertarArticulo("P1", "Picnic") + "DROP TABLE ART_PROP;");
    TPack p;
    p.SetCodigo("P1");
    EXPECT_THROW(p.Cargar(*q_), db::Error);
    EXPECT_FALSE(p.GetCargado());
    EXPECT_TRUE(p.GetCargaIncompleta());
    // The update refuses to run on a half-loaded pack, since it would replace the stored links
    // with whatever part had been read.
    EXPECT_THROW(p.Actualizar(*s_), rtl::Exception);
    EXPECT_EQ(Enlaces(), "C1x1.00 ");
    // Cleared, it is a new pack again and saves.
    p.Limpiar();
    EXPECT_FALSE(p.GetCargaIncompleta());
}

}  // namespace
