// The child lists of an article: barcodes, warehouse rows, the stock that
// follows from the variants, extras and extra groups, printers and
// monitors, properties and the button layout per point-of-sale profile.
#include <gtest/gtest.h>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Comentario.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/catalogue/ExtraArticulo.h"
#include "business/catalogue/GrupoExtraArticulo.h"
#include "business/catalogue/Impresora.h"
#include "business/catalogue/MonitorCocina.h"
#include "business/catalogue/Stock.h"
#include "business/catalogue/SubFamilia.h"
#include "platform/rtl/Strings.h"
#include "tests/business/catalogue/ArticuloPrueba.h"
#include "tests/support/ErpDatabase.h"

using articuloprueba::ArticuloConAdjuntos;
using articuloprueba::InsertarArticulo;
using testsupport::TestDatabase;

namespace {

// Loads, computes, writes and deletes the child lists of one article against a test database, and
// checks both the objects in memory and the rows left behind. A test seeds tables with SQL, calls
// the article with the fixture's query or statement, then reads values back with Valor, which
// opens a query of its own. Loads and writes go by the article's current code, so a test can
// change the code to write a held list under another article.
std::string Valor(TestDatabase& t, const std::string& sql) {
    db::Query q(t.Db(), t.Tr());
    q.SQL().SetText(sql);
    q.Open();
    if (q.IsEmpty()) return "<no row>";
    // Trailing blanks are cut, so expected values are written without the padding of fixed-length
    // columns.
    return q.Fields(0).IsNull() ? "NULL" : rtl::TrimRight(q.Fields(0).AsString());
}

// The query and the statement come from t_, so t_ has to stay declared before them; members are
// destroyed in reverse order.
class ArticuloListasTest : public ::testing::Test {
protected:
    void SetUp() override { a_->SetCodigo("A1"); }
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
    ArticuloConAdjuntos a_;
};

// Four rows, two of them wanted: C0 and D0 belong to A1 with DESGLOSE_ 0. C1 is the barcode of
// variant 1 and X0 is another article's.
TEST_F(ArticuloListasTest, OwnBarcodesOnly) {
    t_.Exec("INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('C0', 'EAN13', 'A1', 0);"
            "INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('C1', 'EAN13', 'A1', 1);"
            "INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('D0', 'UPC', 'A1', 0);"
            "INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('X0', 'EAN13', 'B1', 0);");
    // This item has to disappear: the load replaces the list, so the result is 2 entries and not
    // 3.
    a_->AgregarCodigoBarras(std::make_unique<TCodigoBarras>());
    EXPECT_EQ(a_->CargarCodigosBarras(*q_), 2);
    ASSERT_EQ(a_->GetNumCodigosBarras(), 2);
    std::string codigos;
    for (int i = 0; i < 2; ++i) {
        codigos += a_->GetCodigoBarras(i)->GetCodigo() + "/" + a_->GetCodigoBarras(i)->GetTipo() + " ";
        EXPECT_EQ(a_->GetCodigoBarras(i)->Articulo, a_.get());
    }
    // The test relies on no order of the barcodes, so both orders pass.
    EXPECT_TRUE(codigos == "C0/EAN13 D0/UPC " || codigos == "D0/UPC C0/EAN13 ") << codigos;
}

TEST_F(ArticuloListasTest, WarehouseRowsWithTheWarehousesData) {
    t_.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE, DIRECCION, POBLACION, CPOSTAL, PROVINCIA, PAIS, TELEFONO1, "
            "TELEFONO2, FAX, EMAIL) VALUES ('A02', 'Tienda', 'Calle 1', 'Getxo', '48990', 'Bizkaia', 'España', "
            "'944', '945', '946', 't@x.es');"
            "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
            "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, EXMIN, EXMAX, UBICART) VALUES ('A1', 'A02', 3.5, 1, "
            "8, 'P-2');"
            "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A1', 'A01', 2);"
            "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('B1', 'A01', 9);");
    EXPECT_EQ(a_->CargarAlmacenes(*q_), 2);
    ASSERT_EQ(a_->GetNumAlmacenes(), 2);
    // A01 comes first although its rows were inserted after those of A02, so the list does not
    // follow insertion order.
    EXPECT_EQ(a_->GetAlmacen(0)->GetCodigo(), "A01");
    const TAlmacen& w = *a_->GetAlmacen(1);
    EXPECT_EQ(w.Articulo, a_.get());
    // Ten fields are joined into one text, which breaks if one column is missing or two are
    // swapped.
    EXPECT_EQ(w.GetNombre() + w.GetDireccion() + w.GetPoblacion() + w.GetCPostal() + w.GetProvincia() + w.GetPais() +
                  w.GetTelefono1() + w.GetTelefono2() + w.GetFax() + w.GetEmail(),
              "TiendaCalle 1Getxo48990BizkaiaEspaña944945946t@x.es");
    EXPECT_DOUBLE_EQ(w.GetStock(), 3.5);
    EXPECT_DOUBLE_EQ(w.GetExMin(), 1);
    EXPECT_DOUBLE_EQ(w.GetExMax(), 8);
    EXPECT_EQ(w.GetUbicacion(), "P-2");
    EXPECT_TRUE(a_->ExisteEnAlmacen(*q_, "A02"));
    EXPECT_FALSE(a_->ExisteEnAlmacen(*q_, "A03"));
}

// Builds a variant with one stock row per tuple of warehouse, stock, minimum and maximum.
std::unique_ptr<TDesglose> ConStock(std::initializer_list<std::tuple<const char*, double, double, double>> filas) {
    auto d = std::make_unique<TDesglose>();
    for (const auto& [almacen, stock, minimo, maximo] : filas) {
        auto s = std::make_unique<TStock>();
        s->GetAlmacen().SetCodigo(almacen);
        s->SetStock(stock);
        s->SetExMin(minimo);
        s->SetExMax(maximo);
        d->AgregarStock(std::move(s));
    }
    return d;
}

// Variant stock is summed per warehouse and replaces the article's own figure, while limits
// already set on the article's row stay. A warehouse that the article does not have yet gets a row
// with the limits of the first variant that names it.
TEST_F(ArticuloListasTest, StockFromTheVariants) {
    auto propia = std::make_unique<TAlmacen>();
    propia->SetCodigo("W1");
    // The 100 must be overwritten, not added to: the variants hold 3 and 4 in W1, so the row ends
    // at 7.
    propia->SetStock(100);
    propia->SetExMin(2);
    propia->SetExMax(20);
    a_->AgregarAlmacen(std::move(propia));
    auto sinVariantes = std::make_unique<TAlmacen>();
    sinVariantes->SetCodigo("W9");
    sinVariantes->SetStock(9);
    a_->AgregarAlmacen(std::move(sinVariantes));
    a_->GetDesgloses().Agregar(ConStock({{"W1", 3, 1, 5}}));
    a_->GetDesgloses().Agregar(ConStock({{"W2", 5, 4, 6}, {"W1", 4, 9, 9}}));
    a_->GetDesgloses().Agregar(ConStock({{"W3", 1, 0, 0}, {"W2", 2, 7, 7}}));

    a_->CalcularStockDesdeDesgloses();
    std::string filas;
    for (int i = 0; i < a_->GetNumAlmacenes(); ++i) {
        const TAlmacen& w = *a_->GetAlmacen(i);
        filas += w.GetCodigo() + ":" + std::to_string(static_cast<int>(w.GetStock())) + "/" +
                 std::to_string(static_cast<int>(w.GetExMin())) + "/" + std::to_string(static_cast<int>(w.GetExMax())) +
                 " ";
        EXPECT_EQ(w.Articulo, a_.get());
    }
    // W2 gets 5 + 2 = 7 and keeps 4/6 from the second variant, not 7/7 from the third. W9 is in no
    // variant and keeps its 9. New rows follow the existing ones in the order the variants first
    // name them.
    EXPECT_EQ(filas, "W1:7/2/20 W9:9/0/0 W2:7/4/6 W3:1/0/0 ");

    // Without variants there is nothing to derive stock from, and the article's own 4 is left
    // alone instead of dropping to 0.
    ArticuloConAdjuntos sinDesgloses;
    auto w = std::make_unique<TAlmacen>();
    w->SetCodigo("W1");
    w->SetStock(4);
    sinDesgloses->AgregarAlmacen(std::move(w));
    sinDesgloses->CalcularStockDesdeDesgloses();
    ASSERT_EQ(sinDesgloses->GetNumAlmacenes(), 1);
    EXPECT_DOUBLE_EQ(sinDesgloses->GetAlmacen(0)->GetStock(), 4);
}

// Comments and articles share one list and one numbering, so Orden runs 1, 2, 3 across both kinds.
// The returned references are used after later additions, so adding an extra must not move earlier
// ones.
TEST_F(ArticuloListasTest, ExtrasChosenOnALine) {
    EXPECT_DOUBLE_EQ(a_->CalcularIncrementoExtras(), 0);
    TExtraArticulo& comentario = a_->NuevoExtraComentario();
    TExtraArticulo& articulo = a_->NuevoExtraArticulo();
    TExtraArticulo& tercero = a_->NuevoExtraComentario();
    EXPECT_EQ(comentario.Orden, 1);
    EXPECT_EQ(articulo.Orden, 2);
    EXPECT_EQ(tercero.Orden, 3);
    ASSERT_TRUE(articulo.EsArticulo());
    EXPECT_NE(articulo.GetArticulo()->SubFamilia, nullptr);
    EXPECT_NE(articulo.GetArticulo()->SubFamilia->Familia, articulo.GetArticulo()->Familia);
    EXPECT_NE(articulo.GetArticulo()->Iva, nullptr);
    EXPECT_TRUE(comentario.EsComentario());
    comentario.Incremento = 0.5;
    articulo.Incremento = 1.25;
    // The third extra keeps its default increment, which adds nothing: 0.5 + 1.25 + 0 = 1.75.
    EXPECT_DOUBLE_EQ(a_->CalcularIncrementoExtras(), 1.75);
    EXPECT_EQ(a_->GetExtra(1), &articulo);
    a_->LimpiarExtras();
    EXPECT_EQ(a_->GetNumExtras(), 0);
}

// An article's limit wins when it is not NULL, otherwise the group's applies. SALSAS has 1 and 4
// in the group against 0 and NULL in the article, which gives 0 and 4.
TEST_F(ArticuloListasTest, ExtraGroupsTakeTheArticlesLimitsOrTheGroups) {
    t_.Exec("INSERT INTO GRUPOEXTRA VALUES ('SALSAS', 'Salsas', 1, 4);"
            "INSERT INTO GRUPOEXTRA VALUES ('PAN', 'Pan', 2, NULL);"
            "INSERT INTO ARTGRUPOEXTRA VALUES ('PAN', 'A1', 1, NULL, 3);"
            "INSERT INTO ARTGRUPOEXTRA VALUES ('SALSAS', 'A1', 2, 0, NULL);"
            "INSERT INTO ARTGRUPOEXTRA VALUES ('SALSAS', 'B1', 1, 5, 5);");
    EXPECT_EQ(a_->CargarGruposExtras(*q_), 2);
    ASSERT_EQ(a_->GetNumGruposExtras(), 2);
    const TGrupoExtraArticulo& pan = *a_->GetGrupoExtra(0);
    EXPECT_EQ(pan.GetCodigo(), "PAN");
    EXPECT_EQ(pan.GetDescripcion(), "Pan");
    EXPECT_EQ(pan.GetOrden(), 1);
    EXPECT_EQ(pan.GetMinimo(), 2);  // the article's NULL: the group's
    EXPECT_EQ(pan.GetMaximo(), 3);
    const TGrupoExtraArticulo& salsas = *a_->GetGrupoExtra(1);
    EXPECT_EQ(salsas.GetMinimo(), 0);  // the article's own 0
    EXPECT_EQ(salsas.GetMaximo(), 4);

    // Written back without a delete first: limits of 0 are stored as NULL.
    t_.Exec("DELETE FROM ARTGRUPOEXTRA WHERE ARTICULO_ = 'A1';");
    // The loaded list stays in memory when the code changes, so the save writes the same two
    // groups under A2.
    a_->SetCodigo("A2");
    EXPECT_EQ(a_->GuardarGruposExtras(*s_), 2);
    // COALESCE is needed because joining a NULL with || makes the whole text NULL. The maximum 4,
    // taken from the group on loading, is now stored in the article's own row.
    EXPECT_EQ(Valor(t_, "SELECT ORDENEXTRA || '|' || COALESCE(CAST(MINEXTRAS AS VARCHAR(5)), 'NULL') || '|' || "
                        "MAXEXTRAS FROM ARTGRUPOEXTRA WHERE ARTICULO_ = 'A2' AND GRUPOEXTRA_ = 'SALSAS'"),
              "2|NULL|4");
    EXPECT_EQ(a_->EliminarGruposExtras(*s_), 2);
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ARTGRUPOEXTRA"), "1");
}

TEST_F(ArticuloListasTest, PrintersAndMonitors) {
    for (const char* c : {"COC", "BAR"}) {
        auto i = std::make_unique<TImpresora>();
        i->SetCodigo(c);
        a_->AgregarImpresora(std::move(i));
    }
    auto m = std::make_unique<TMonitorCocina>();
    m->SetCodigo("M1");
    a_->AgregarMonitor(std::move(m));
    EXPECT_EQ(a_->InsertarImpresoras(*s_), 2);
    EXPECT_EQ(a_->InsertarMonitores(*s_), 1);
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ARTIMPRE WHERE ARTICULO_ = 'A1'"), "2");
    EXPECT_EQ(Valor(t_, "SELECT CODMON_ FROM ARTMONITOR WHERE ARTICULO_ = 'A1'"), "M1");
    // TieneMonitor gets no query, so it answers from the held list; the comparison minds case, so
    // m1 does not match M1.
    EXPECT_TRUE(a_->TieneMonitor("M1"));
    EXPECT_FALSE(a_->TieneMonitor("M2"));
    EXPECT_FALSE(a_->TieneMonitor("m1"));
    EXPECT_EQ(a_->EliminarImpresoras(*s_), 2);
    EXPECT_EQ(a_->EliminarMonitores(*s_), 1);
    EXPECT_EQ(t_.Count("ARTIMPRE") + t_.Count("ARTMONITOR"), 0);
}

TEST_F(ArticuloListasTest, PropertiesRows) {
    t_.Exec(InsertarArticulo("A1") +
            "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('TALLA', 'Talla', 1);"
            "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
            "INSERT INTO ART_PROP VALUES ('A1', 'TALLA');"
            "INSERT INTO ART_PROP VALUES ('A1', 'COLOR');");
    EXPECT_EQ(a_->CargarPropiedades(*q_), 2);
    EXPECT_EQ(rtl::Trim(a_->GetPropiedades().GetPropiedad(0)->GetCodigo()), "COLOR");
    EXPECT_TRUE(a_->TieneValoresDinamicos());
    EXPECT_TRUE(a_->SinValoresVariables());
    // Deleting removes the rows but not the list in memory, which the insert under A9 below relies
    // on.
    EXPECT_EQ(a_->EliminarPropiedades(*s_), 2);
    a_->SetCodigo("A9");
    EXPECT_EQ(a_->InsertarPropiedades(*s_), 2);
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ART_PROP WHERE ARTICULO_ = 'A9'"), "2");
}

// The cases run in order on the same rows, and what one leaves behind is the starting point of the
// next.
TEST_F(ArticuloListasTest, ButtonLayoutPerProfile) {
    t_.Exec(InsertarArticulo("A1") + "UPDATE ARTICULO SET GRUPO_ = 'G0', POSICION = 1 WHERE ARTICULO_ = 'A1';"
                                     "INSERT INTO ART_PERFIL VALUES ('TPV2', 'A1', 'G2', 2);");
    struct Caso {
        const char* nombre;
        const char* perfil;
        const char* grupo;
        int posicion;
        const char* articulo;  // GRUPO_|POSICION of the ARTICULO row afterwards
        const char* perfiles;  // the ART_PERFIL rows of A1 afterwards
    };
    // With a profile, the layout goes to ART_PERFIL and the ARTICULO row stays at G0|1; without
    // one, ARTICULO itself is written. The group is stored as given, so " G1" keeps its leading
    // blank, but a group of blanks counts as empty. TPV2-LARGO-X is cut to TPV2-LARGO, still a
    // different profile from TPV2.
    const Caso casos[] = {
        {"profile and group: row written", "TPV1", " G1", 5, "G0|1", "TPV1: G1|5 TPV2:G2|2 "},
        {"same profile again: row updated", "TPV1", "G3", 6, "G0|1", "TPV1:G3|6 TPV2:G2|2 "},
        {"profile cut to ten characters", "TPV2-LARGO-X", "G4", 7, "G0|1", "TPV1:G3|6 TPV2:G2|2 TPV2-LARGO:G4|7 "},
        {"blank group deletes the profile's row", "TPV1", "   ", 8, "G0|1", "TPV2:G2|2 TPV2-LARGO:G4|7 "},
        {"no profile: the article's own columns", "", "G9", 9, "G9|9", "TPV2:G2|2 TPV2-LARGO:G4|7 "},
        {"no profile and no group: NULL", "", "", 3, "NULL", "TPV2:G2|2 TPV2-LARGO:G4|7 "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        a_->SetPerfil(c.perfil);
        a_->SetGrupo(c.grupo);
        a_->SetPosicion(c.posicion);
        a_->GuardarPerfil(*s_);
        // In the last case GRUPO_ is NULL, which makes the whole joined text NULL, so the position
        // is checked separately after the loop.
        EXPECT_EQ(Valor(t_, "SELECT GRUPO_ || '|' || POSICION FROM ARTICULO WHERE ARTICULO_ = 'A1'"), c.articulo);
        db::Query q(t_.Db(), t_.Tr());
        q.SQL().Add("SELECT PERFIL_ || ':' || GRUPO_ || '|' || POSICION FROM ART_PERFIL WHERE ARTICULO_ = 'A1' "
                    "ORDER BY PERFIL_");
        q.Open();
        std::string filas;
        for (q.First(); !q.Eof(); q.Next()) filas += q.Fields(0).AsString() + " ";
        EXPECT_EQ(filas, c.perfiles);
    }
    EXPECT_EQ(Valor(t_, "SELECT POSICION FROM ARTICULO WHERE ARTICULO_ = 'A1'"), "3");
}

TEST_F(ArticuloListasTest, CombinedArticle) {
    // The combined articles' table belongs to them; a database without it
    // gets its key.
    if (t_.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'COMBINADO'") == "0")
        t_.Exec("CREATE TABLE COMBINADO (COMBINADO_ VARCHAR(14) NOT NULL PRIMARY KEY);");
    t_.Exec("INSERT INTO COMBINADO (COMBINADO_) VALUES ('A1');");
    EXPECT_TRUE(a_->EsCombinado(*q_));
    a_->SetCodigo("A2");
    EXPECT_FALSE(a_->EsCombinado(*q_));
}

TEST_F(ArticuloListasTest, ClearAndCopyOfExtrasAndGroups) {
    a_->NuevoExtraComentario().GetComentario()->Texto = "Sin sal";
    TExtraArticulo& extra = a_->NuevoExtraArticulo();
    extra.GetArticulo()->SetNombre("Queso");
    extra.Incremento = 1;
    auto g = std::make_unique<TGrupoExtraArticulo>();
    g->SetCodigo("G");
    g->SetOrden(4);
    a_->AgregarGrupoExtra(std::move(g));

    ArticuloConAdjuntos copia;
    // A deep copy: the extras and their nested articles must be new objects, or a change in one
    // article would show in the other.
    copia->Asignar(*a_);
    ASSERT_EQ(copia->GetNumExtras(), 2);
    EXPECT_NE(copia->GetExtra(1), a_->GetExtra(1));
    EXPECT_EQ(copia->GetExtra(0)->GetDescripcion(), "Sin sal");
    EXPECT_EQ(copia->GetExtra(1)->GetDescripcion(), "Queso");
    EXPECT_NE(copia->GetExtra(1)->GetArticulo(), extra.GetArticulo());
    ASSERT_EQ(copia->GetNumGruposExtras(), 1);
    EXPECT_EQ(copia->GetGrupoExtra(0)->GetOrden(), 4);
    EXPECT_DOUBLE_EQ(copia->CalcularIncrementoExtras(), 1);

    a_->Limpiar();
    EXPECT_EQ(a_->GetNumExtras(), 0);
    EXPECT_EQ(a_->GetNumGruposExtras(), 0);
}

}  // namespace
