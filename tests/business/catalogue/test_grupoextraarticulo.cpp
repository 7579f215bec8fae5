// Extra groups with their extras: what a save stores (NULL rules of limits,
// articles and comments), what a load gives back, the update that rewrites
// the extras, the delete that leaves them, and the copies.
#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Comentario.h"
#include "business/catalogue/ExtraArticulo.h"
#include "business/catalogue/GrupoExtraArticulo.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/Strings.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Every EXTRAART row of a group as "ORDEN|FACTOR|INC|ARTICULO_|DESCEXTRA|COMENTARIO", by order.
std::string Extras(TestDatabase& t, const std::string& grupo) {
    // Uses a query of its own, so the fixture's q_ stays free for the loads under test.
    db::Query q(t.Db(), t.Tr());
    q.SQL().Add("SELECT ORDENEXTRA, FACTOREXTRA, INCEXTRA, ARTICULO_, DESCEXTRA, COMENTARIO FROM EXTRAART WHERE "
                "GRUPOEXTRA_ = :G ORDER BY ORDENEXTRA");
    q.ParamByName("G").SetString(grupo);
    q.Open();
    std::string r;
    for (q.First(); !q.Eof(); q.Next()) {
        for (int i = 0; i < 6; ++i) {
            db::Field& f = q.Fields(i);
            // NULL is spelled out so that it differs from a stored empty string, which would leave
            // nothing between the bars.
            r += (i ? "|" : "") + (f.IsNull() ? std::string("NULL") : f.AsString());
        }
        // Every row ends with a semicolon, so a group without extras gives an empty text.
        r += ";";
    }
    return r;
}

// The statement does the saves and deletes and the query does the loads. t_ comes first because
// the other two are made from it.
class GrupoExtraTest : public ::testing::Test {
protected:
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
};

// NuevoArticulo has to run before GetArticulo is used, as it is what gives the extra its article.
// The defaults, factor 1 and increment 0, are the values expected below for extras that set
// neither.
std::unique_ptr<TExtraArticulo> ExtraArticulo(const std::string& codigo, const std::string& nombre, int orden,
                                              double factor = 1, double incremento = 0) {
    auto e = std::make_unique<TExtraArticulo>();
    e->NuevoArticulo().SetCodigo(codigo);
    e->GetArticulo()->SetNombre(nombre);
    e->Orden = orden;
    e->Factor = factor;
    e->Incremento = incremento;
    return e;
}

// Gives the extra a comment and no article; factor and increment keep the values they were
// constructed with.
std::unique_ptr<TExtraArticulo> ExtraComentario(const std::string& texto, int orden) {
    auto e = std::make_unique<TExtraArticulo>();
    e->NuevoComentario(texto);
    e->Orden = orden;
    return e;
}

// Saves five extras, one for each mix of article and comment, checks the raw rows, and then loads
// the group into a second object to see what survives the round trip.
TEST_F(GrupoExtraTest, SaveAndLoad) {
    // The article's own name, Queso curado, differs on purpose from the extra's, Extra de queso,
    // so the load shows which one wins. The VAT and unit rows feed the article details checked
    // after the load.
    t_.Exec("INSERT INTO IVA VALUES (1, 21, 5.2);"
            "INSERT INTO MAGNITUD VALUES ('UD', 'Unidades', 'N', 'N', NULL);"
            "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, MAGNITUD_, TARIFA1, SUBFAMILIA_, FAMILIA_) VALUES "
            "('QUESO', 'Queso curado', 1, 'UD', 1.5, 'S1', 'F1');");
    TGrupoExtraArticulo g;
    g.SetCodigo("PIZZA");
    g.SetDescripcion("Ingredientes");
    g.AgregarExtra(ExtraArticulo("QUESO", "Extra de queso", 1, 2, 0.8));
    g.AgregarExtra(ExtraComentario("Poco hecha", 2));
    g.AgregarExtra(ExtraArticulo("   ", "Sin codigo", 3));  // an article made of blanks: neither stored
    g.AgregarExtra(ExtraComentario("  ", 4));              // a blank comment: NULL
    // Setting a comment does not remove the article, so this extra has both when it is saved.
    auto ambos = ExtraArticulo("QUESO", "Queso", 5);
    ambos->NuevoComentario("Nota");
    g.AgregarExtra(std::move(ambos));
    // Set by hand so that the false expected after the insert proves that Insertar resets it.
    g.SetCargado(true);
    EXPECT_EQ(g.Insertar(*s_), 1);
    EXPECT_FALSE(g.GetNuevo());
    EXPECT_FALSE(g.GetCargado());
    // No limits were set, so both are 0 and are stored as NULL. COALESCE is needed because a NULL
    // would otherwise turn the whole joined text into NULL.
    EXPECT_EQ(t_.Scalar("SELECT COALESCE(CAST(MINIMO AS VARCHAR(5)), 'NULL') || COALESCE(CAST(MAXIMO AS "
                        "VARCHAR(5)), 'NULL') FROM GRUPOEXTRA"),
              "NULLNULL");
    // The comment column takes the display text, which for an extra that
    // has both is its article's name.
    EXPECT_EQ(Extras(t_, "PIZZA"),
              "1|2|0.8|QUESO|Extra de queso|NULL;2|1|0|NULL|NULL|Poco hecha;3|1|0|NULL|NULL|NULL;"
              "4|1|0|NULL|NULL|NULL;5|1|0|QUESO|Queso|Queso;");

    TGrupoExtraArticulo leido;
    leido.SetCodigo("PIZZA");
    // The result is 1 for the group, even though five extras are read with it.
    EXPECT_EQ(leido.Cargar(*q_), 1);
    EXPECT_TRUE(leido.GetCargado());
    EXPECT_EQ(leido.GetDescripcion(), "Ingredientes");
    EXPECT_EQ(leido.GetMinimo(), 0);
    EXPECT_EQ(leido.GetMaximo(), 0);
    // Stops the test here if the count is wrong, because the lines below index the extras
    // directly.
    ASSERT_EQ(leido.GetNumExtras(), 5);
    const TExtraArticulo& queso = *leido.GetExtra(0);
    ASSERT_TRUE(queso.EsArticulo());
    // DESCEXTRA is the name, whatever the article's own.
    EXPECT_EQ(queso.GetDescripcion(), "Extra de queso");
    EXPECT_EQ(queso.GetArticulo()->GetCodigo(), "QUESO");
    // The price, VAT rate, unit and subfamily were never given to the saved extra. They come from
    // the article's own tables, by its code.
    EXPECT_DOUBLE_EQ(queso.GetArticulo()->GetTarifa1(), 1.5);
    EXPECT_EQ(queso.GetArticulo()->Iva->GetCodigo(), 1);
    EXPECT_DOUBLE_EQ(queso.GetArticulo()->Iva->GetIva(), 21);
    EXPECT_EQ(queso.GetArticulo()->Magnitud->GetCodigo(), "UD");
    EXPECT_EQ(queso.GetArticulo()->SubFamilia->GetCodigo(), "S1");
    EXPECT_DOUBLE_EQ(queso.Factor, 2);
    EXPECT_DOUBLE_EQ(queso.Incremento, 0.8);
    EXPECT_EQ(queso.Orden, 1);
    EXPECT_TRUE(leido.GetExtra(1)->EsComentario());
    EXPECT_EQ(leido.GetExtra(1)->GetDescripcion(), "Poco hecha");
    // Rows 3 and 4 have both columns NULL, so they come back as extras that are neither article
    // nor comment, but they keep their place in the list.
    for (int i : {2, 3}) {
        const TExtraArticulo& vacio = *leido.GetExtra(i);
        EXPECT_FALSE(vacio.EsArticulo());
        EXPECT_FALSE(vacio.EsComentario());
        EXPECT_EQ(vacio.GetDescripcion(), "");
    }
    // The article decides the kind. This row has Queso in its comment column, yet it loads as an
    // article only, and the text Nota does not survive the save.
    EXPECT_TRUE(leido.GetExtra(4)->EsArticulo());
    EXPECT_FALSE(leido.GetExtra(4)->EsComentario());
    // The load closes the query it was lent, so the caller can use it again.
    EXPECT_FALSE(q_->Active());
}

// Follows one group through insert, update and delete, counting the extras' rows separately from
// the group's at each step.
TEST_F(GrupoExtraTest, UpdateRewritesTheExtrasAndDeleteLeavesThem) {
    TGrupoExtraArticulo g;
    g.SetCodigo("PAN");
    g.SetMinimo(1);
    g.SetMaximo(2);
    g.AgregarExtra(ExtraComentario("Tostado", 1));
    g.AgregarExtra(ExtraComentario("Sin gluten", 2));
    ASSERT_EQ(g.Insertar(*s_), 1);
    // Limits above 0 are stored as they are; compare the NULL that a 0 becomes after the update
    // below.
    EXPECT_EQ(t_.Scalar("SELECT MINIMO || '-' || MAXIMO FROM GRUPOEXTRA"), "1-2");

    g.SetDescripcion("Pan");
    g.SetMaximo(0);
    // Empties only the list in memory. The two stored rows stay until Actualizar replaces them.
    g.LimpiarExtras();
    g.AgregarExtra(ExtraComentario("Integral", 1));
    // Returns 1 for the group row, whatever happens to the extras. The group ends up marked as
    // loaded, whereas Insertar leaves that mark off.
    EXPECT_EQ(g.Actualizar(*s_), 1);
    EXPECT_TRUE(g.GetCargado());
    EXPECT_EQ(t_.Scalar("SELECT DESCGRUPOEXTRA || '|' || COALESCE(CAST(MAXIMO AS VARCHAR(5)), 'NULL') FROM "
                        "GRUPOEXTRA"),
              "Pan|NULL");
    // Tostado also had order 1, so a leftover row would show up here beside Integral.
    EXPECT_EQ(Extras(t_, "PAN"), "1|1|0|NULL|NULL|Integral;");

    // Removes the group row and nothing else. To leave no orphan extras a caller must also call
    // EliminarExtras, which still works afterwards because the group keeps its code.
    EXPECT_EQ(g.Eliminar(*s_), 1);
    EXPECT_EQ(t_.Count("GRUPOEXTRA"), 0);
    EXPECT_EQ(t_.Count("EXTRAART"), 1);
    EXPECT_EQ(g.EliminarExtras(*s_), 1);
    EXPECT_EQ(t_.Count("EXTRAART"), 0);
}

// A load that finds nothing returns 0 and keeps the description and limits, but the extras held
// before are gone. Do not count on a failed load leaving the object untouched.
TEST_F(GrupoExtraTest, LoadOfAnUnknownGroup) {
    TGrupoExtraArticulo g;
    g.SetCodigo("NADA");
    g.SetDescripcion("Se queda");
    g.SetMinimo(3);
    g.AgregarExtra(ExtraComentario("x", 1));
    EXPECT_EQ(g.Cargar(*q_), 0);
    EXPECT_EQ(g.GetNumExtras(), 0);
    EXPECT_EQ(g.GetDescripcion(), "Se queda");
    EXPECT_EQ(g.GetMinimo(), 3);
    EXPECT_TRUE(g.GetNuevo());
}

TEST_F(GrupoExtraTest, ArticleLimitsOverrideTheGroups) {
    // The group allows 1 to 5, while its link to article A1 has order 3, minimum 2 and no maximum.
    t_.Exec("INSERT INTO GRUPOEXTRA VALUES ('G', 'Grupo', 1, 5);"
            "INSERT INTO ARTGRUPOEXTRA VALUES ('G', 'A1', 3, 2, NULL);");
    // The row carries both pairs of limits, so the reader has to choose: MINEXTRAS and MAXEXTRAS
    // win over MINIMO and MAXIMO when the row has them.
    q_->SQL().Add("SELECT G.GRUPOEXTRA_, G.DESCGRUPOEXTRA, G.MINIMO, G.MAXIMO, AG.ORDENEXTRA, AG.MINEXTRAS, "
                  "AG.MAXEXTRAS FROM GRUPOEXTRA G JOIN ARTGRUPOEXTRA AG ON AG.GRUPOEXTRA_ = G.GRUPOEXTRA_");
    q_->Open();
    TGrupoExtraArticulo g;
    g.LeerDeDataSet(*q_);
    EXPECT_EQ(g.GetOrden(), 3);
    EXPECT_EQ(g.GetMinimo(), 2);
    // The article's NULL does not fall back to the group's 5.
    EXPECT_EQ(g.GetMaximo(), 0);  // a NULL limit reads as 0
    EXPECT_TRUE(g.GetCargado());
}

// Covers what Asignar takes over, what it leaves in the target, and that the copied extras share
// no article with their source.
TEST_F(GrupoExtraTest, CopiesAndClear) {
    TGrupoExtraArticulo origen;
    origen.SetCodigo("G");
    origen.SetDescripcion("Grupo");
    origen.SetOrden(7);
    origen.SetMinimo(1);
    origen.SetMaximo(2);
    auto e = ExtraArticulo("A", "Articulo", 1, 3, 0.5);
    e->GrupoExtra = "G";
    e->Marca = 9;
    // The list takes ownership and e is empty from here on, so the source extra is reached through
    // GetExtra(0).
    origen.AgregarExtra(std::move(e));

    TGrupoExtraArticulo copia;
    // The target starts with its own order and an old extra, to show that the first is kept and
    // the second replaced.
    copia.SetOrden(2);
    copia.AgregarExtra(ExtraComentario("viejo", 1));
    copia.Asignar(origen);
    EXPECT_EQ(copia.GetCodigo(), "G");
    EXPECT_EQ(copia.GetDescripcion(), "Grupo");
    // The order is not copied: the source has 7 and the target keeps its 2. Only Limpiar, further
    // down, puts it back to 1.
    EXPECT_EQ(copia.GetOrden(), 2);
    // Checks both limits at once: 1 * 10 + 2 = 12.
    EXPECT_EQ(copia.GetMinimo() * 10 + copia.GetMaximo(), 12);
    ASSERT_EQ(copia.GetNumExtras(), 1);
    const TExtraArticulo& c = *copia.GetExtra(0);
    // Different addresses prove a deep copy, so changing or destroying one group does not touch
    // the other's article.
    EXPECT_NE(c.GetArticulo(), origen.GetExtra(0)->GetArticulo());
    EXPECT_EQ(c.GetArticulo()->GetCodigo(), "A");
    EXPECT_NE(c.GetArticulo()->SubFamilia, nullptr);
    EXPECT_EQ(c.GrupoExtra, "G");
    EXPECT_EQ(c.Marca, 9);
    EXPECT_DOUBLE_EQ(c.Factor, 3);
    EXPECT_DOUBLE_EQ(c.Incremento, 0.5);
    EXPECT_FALSE(c.EsComentario());

    // A copy of a comment extra drops the article the target had.
    TExtraArticulo destino;
    destino.NuevoArticulo();
    TExtraArticulo comentario;
    comentario.NuevoComentario("Nota");
    destino.Asignar(comentario);
    EXPECT_FALSE(destino.EsArticulo());
    EXPECT_EQ(destino.GetDescripcion(), "Nota");

    copia.Limpiar();
    EXPECT_EQ(copia.GetCodigo(), "");
    EXPECT_EQ(copia.GetOrden(), 1);
    EXPECT_EQ(copia.GetNumExtras(), 0);
    EXPECT_TRUE(copia.GetNuevo());
    EXPECT_EQ(copia.GetTabla(), "GRUPOEXTRA");
    EXPECT_EQ(copia.GetCaption(), "Grupo Extras");
}

}  // namespace
