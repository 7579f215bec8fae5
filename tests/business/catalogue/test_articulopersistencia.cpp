// Saving and deleting an article: the whole article with its child rows and
// variants round trip, the NULL rules of the ARTICULO row, a full update
// that reconciles only the child lists the article holds in full, saves
// that fail instead of half writing, and a delete that keeps the child rows
// of an article whose own row stays.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/masterdata/Familia.h"
#include "business/catalogue/GrupoExtraArticulo.h"
#include "business/catalogue/Impresora.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/masterdata/Marca.h"
#include "business/catalogue/MonitorCocina.h"
#include "business/purchases/Proveedor.h"
#include "business/purchases/RefProveedor.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/Tasa.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "tests/business/catalogue/ArticuloPrueba.h"
#include "tests/support/ErpDatabase.h"

using articuloprueba::ArticuloConAdjuntos;
using testsupport::TestDatabase;

namespace {

// Saves, reloads, updates and deletes articles against a test database seeded before each test
// with these master rows. Completo fills an article in memory, Insertar writes it, Cargar reads it
// into another object, and Volcado turns both into text that must match; other checks read single
// columns back through Valor. Where a later step is rolled back, a commit after the first save
// makes the rollback return to the saved article. What a full update deletes depends on which
// lists the object has loaded or written itself, so the tests prepare objects with different
// loads.
const char* const kMaestros = R"(
INSERT INTO IVA VALUES (1, 21, 5.2);
INSERT INTO IVA VALUES (2, 10, 1.4);
INSERT INTO MAGNITUD VALUES ('UD', 'Unidades', 'N', 'N', 'U01');
INSERT INTO TASAS VALUES (7, 'Ecotasa', NULL, NULL, 3, 0.5, 'N', '705', '605');
INSERT INTO ALMACEN (ALMACEN_, NOMBRE, POBLACION) VALUES ('A01', 'Central', 'Bilbao');
INSERT INTO ALMACEN (ALMACEN_, NOMBRE, POBLACION) VALUES ('A02', 'Tienda', 'Getxo');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'A', 'Azul', 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'B', 'Blanco', 2);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'X', 'Grande', 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'Y', 'Mediana', 2);
INSERT INTO GRUPOEXTRA VALUES ('SALSAS', 'Salsas', 0, 2);
)";

// Looks at the first column of the first row, so queries that may find several rows fold them with
// COUNT or LIST. A missing row, a NULL and an empty text give three different results: "<no row>",
// "NULL" and "".
std::string Valor(TestDatabase& t, const std::string& sql) {
    db::Query q(t.Db(), t.Tr());
    q.SQL().SetText(sql);
    q.Open();
    if (q.IsEmpty()) return "<no row>";
    return q.Fields(0).IsNull() ? "NULL" : rtl::TrimRight(q.Fields(0).AsString());
}

std::string Texto(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// Every field of an article that its row and its child lists carry, one
// "name=value" per line, so that two articles compare field by field.
std::string Volcado(TArticulo& a) {
    std::ostringstream o;
    auto f = [&](const char* nombre, const auto& valor) { o << nombre << "=" << valor << "\n"; };
    f("codigo", a.GetCodigo());
    f("nombre", a.GetNombre());
    f("alias", a.GetAlias());
    f("fechaAlta", rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", a.GetFechaAlta()));
    f("fechaBaja", Texto(a.GetFechaBaja()));
    for (double t : {a.GetTarifa1(), a.GetTarifa2(), a.GetTarifa3(), a.GetTarifa1S(), a.GetTarifa2S(), a.GetTarifa3S()})
        f("tarifa", Texto(t));
    f("margenFijo", a.GetMargenFijo());
    for (int i = 1; i <= 3; ++i) {
        f("margenT", Texto(a.GetMargenT(i)));
        f("margenTS", Texto(a.GetMargenTS(i)));
        f("margenComT", Texto(a.GetMargenComT(i)));
        f("margenComTS", Texto(a.GetMargenComTS(i)));
    }
    f("ptp", Texto(a.GetPtp()));
    f("coste", Texto(a.GetPrecioCoste()));
    f("puntoVerde", Texto(a.GetPuntoVerde()));
    f("factor", Texto(a.GetFactor()));
    f("factorCompra", Texto(a.GetFactorCompra()));
    f("texto", a.GetTexto());
    f("ctaVen", a.GetCtaConVen());
    f("ctaCom", a.GetCtaConCom());
    f("refProveedor", a.GetRefProveedor());
    f("imagen", a.GetImagen());
    f("grupo", a.GetGrupo());
    f("posicion", a.GetPosicion());
    f("posicionGAMV", a.GetPosicionGAMV());
    // Supplier, family, subfamily, unit and VAT are dereferenced without a check, so the article
    // must have these objects attached. The tax further down may be null.
    f("proveedor", a.Proveedor->GetCodigo());
    f("familia", a.Familia->GetCodigo());
    f("subfamilia", a.SubFamilia->GetCodigo());
    // The subfamily has a family object of its own. It is dumped as well as the article's family,
    // since the FAMILIA_ column is written from this one.
    f("familiaSubfamilia", a.SubFamilia->Familia->GetCodigo());
    f("colorBoton", a.GetColorBoton());
    const TFuente& fu = a.GetFuente();
    // The four style flags are joined as digits in the order bold, italic, underlined, struck out:
    // the font of N1 gives Tahoma/65280/12/0100.
    f("fuente", fu.Nombre + "/" + std::to_string(fu.Color) + "/" + std::to_string(fu.Tamano) + "/" +
                    std::to_string(fu.Negrita) + std::to_string(fu.Cursiva) + std::to_string(fu.Subrayada) +
                    std::to_string(fu.Tachada));
    f("tasa", a.GetTasa() ? std::to_string(a.GetTasa()->GetCodigo()) : "none");
    f("porTasa", Texto(a.GetPorTasa()));
    f("impTasa", Texto(a.GetImpTasa()));
    f("ctaTasaVen", a.GetCtaConTasaVen());
    f("ctaTasaCom", a.GetCtaConTasaCom());
    f("textoAmpliado", a.GetTextoAmpliado());
    f("peso", Texto(a.GetPeso()));
    f("portes", Texto(a.GetPortes()));
    f("fianza", Texto(a.GetFianza()));
    f("artAsociado", a.GetArtAsociado());
    f("sincronizado", a.GetSincronizado());
    f("timeUpdate", rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", a.GetTimeUpdate()));
    f("cn8", a.GetIntstCn8());
    f("dtoCompra", Texto(a.GetDtoCompra()));
    f("costeBruto", Texto(a.GetCosteBruto()));
    f("dtoMaterial", Texto(a.GetDtoMaterialRep()));
    f("litros", Texto(a.GetLitros()));
    f("dtoMaximo", Texto(a.GetPorDtoMaximo()));
    f("ordArt", a.GetOrdArt());
    f("extrasAuto", a.GetExtrasAuto());
    f("afectaStock", a.GetAfectaStock());
    f("canjeable", a.GetCanjeable());
    f("puntosCanje", a.GetPuntosCanje());
    f("formulaStock", a.GetFormulaStock());
    f("artWeb", a.GetArtWeb());
    f("gastoHotel", a.GetArtGastoHotel());
    f("facturable", std::string(1, a.GetFacturable()));
    f("registroMapa", a.GetRegistroMapa());
    f("impParalela", a.GetImpParalela());
    f("denomComun", a.GetDenomComun());
    f("magnitud", a.Magnitud->GetCodigo());
    f("iva", a.Iva->GetCodigo());
    f("ivaCompra", a.GetIvaCompra().GetCodigo());
    f("marca", a.GetMarca().GetCodigo());
    // The child lists are dumped in list order, so a reloaded article matches when the loads
    // return the items in the order in which Completo added them.
    for (int i = 0; i < a.GetNumAlmacenes(); ++i) {
        const TAlmacen& al = *a.GetAlmacen(i);
        f("almacen", al.GetCodigo() + "/" + Texto(al.GetStock()) + "/" + Texto(al.GetExMin()) + "/" +
                         Texto(al.GetExMax()) + "/" + al.GetUbicacion());
    }
    for (int i = 0; i < a.GetNumCodigosBarras(); ++i)
        f("codigoBarras", a.GetCodigoBarras(i)->GetCodigo() + "/" + a.GetCodigoBarras(i)->GetTipo());
    for (int i = 0; i < a.GetNumGruposExtras(); ++i) {
        const TGrupoExtraArticulo& g = *a.GetGrupoExtra(i);
        f("grupoExtra", g.GetCodigo() + "/" + std::to_string(g.GetOrden()) + "/" + std::to_string(g.GetMinimo()) +
                            "/" + std::to_string(g.GetMaximo()));
    }
    for (int i = 0; i < a.GetPropiedades().GetNumPropiedades(); ++i)
        f("propiedad", rtl::Trim(a.GetPropiedades().GetPropiedad(i)->GetCodigo()));
    for (int i = 0; i < a.GetDesgloses().GetNumDesgloses(); ++i) {
        const TDesglose& d = *a.GetDesglose(i);
        std::string valores;
        // The values are trimmed, then joined without a separator: the first variant of N1 gives
        // 1/AX/10/A01:2 and a trailing blank.
        for (int v = 0; v < d.GetNumValores(); ++v) valores += rtl::Trim(d.GetValor(v)->GetValor());
        std::string stock;
        for (int s = 0; s < d.GetNumStock(); ++s)
            stock += d.GetStock(s)->GetAlmacen().GetCodigo() + ":" + Texto(d.GetStock(s)->GetStock()) + " ";
        f("desglose", std::to_string(d.GetDesglose()) + "/" + valores + "/" + Texto(d.GetTarifa1()) + "/" + stock);
    }
    // The supplier references and the barcodes of the variants are not part of the text, so tests
    // have to check them with SQL.
    return o.str();
}

std::unique_ptr<TPropiedad> Propiedad(const std::string& codigo) {
    auto p = std::make_unique<TPropiedad>();
    p->SetCodigo(codigo);
    return p;
}

// A variant with a value per property (each value carrying its property
// copy), a stock row in A01 and, optionally, a barcode.
std::unique_ptr<TDesglose> Variante(int numero, const char* color, const char* talla, double stock,
                                    const std::string& codigoBarras = "") {
    auto d = std::make_unique<TDesglose>();
    d->SetDesglose(numero);
    d->SetTarifa1(numero * 10);
    // COLOR goes in before TALLA, which fixes the order of the values: color A and talla X give AX
    // in the dump.
    for (auto [p, v] : {std::pair{"COLOR", color}, std::pair{"TALLA", talla}}) {
        auto valor = std::make_unique<TValorPropiedad>();
        valor->SetValor(v);
        d->AgregarValor(std::move(valor), Propiedad(p));
    }
    auto st = std::make_unique<TStock>();
    st->GetAlmacen().SetCodigo("A01");
    st->SetStock(stock);
    d->AgregarStock(std::move(st));
    if (!codigoBarras.empty()) {
        auto cb = std::make_unique<TCodigoBarras>();
        cb->SetCodigo(codigoBarras);
        cb->SetTipo("EAN13");
        d->AgregarCodigoBarras(std::move(cb));
    }
    return d;
}

// The location is built from the code, P-A01 or P-A02, so rows mixed up on saving or loading show
// in the dump.
std::unique_ptr<TAlmacen> Almacen(const std::string& codigo, double stock, double minimo, double maximo) {
    auto a = std::make_unique<TAlmacen>();
    a->SetCodigo(codigo);
    a->SetStock(stock);
    a->SetExMin(minimo);
    a->SetExMax(maximo);
    a->SetUbicacion("P-" + codigo);
    return a;
}

class ArticuloPersistenciaTest : public ::testing::Test {
protected:
    void SetUp() override { t_.Exec(kMaestros); }

    // A complete new article N1: every column set to a value of its own,
    // two warehouse rows, one barcode, one supplier reference, one extra
    // group, two properties and three variants.
    void Completo(TArticulo& a) {
        a.SetCodigo("N1");
        a.SetNombre("Camiseta");
        a.SetAlias("Cami");
        a.SetFechaAlta(rtl::EncodeDateTime(2024, 2, 15, 10, 30, 0));
        a.SetFechaBaja(rtl::EncodeDate(2030, 1, 31));
        a.SetTarifa1(10);
        a.SetTarifa2(20);
        a.SetTarifa3(30);
        a.SetTarifa1S(12.1);
        a.SetTarifa2S(24.2);
        a.SetTarifa3S(36.3);
        a.SetMargenFijo(true);
        for (int i = 1; i <= 3; ++i) {
            a.SetMargenT(i, 10 + i);
            a.SetMargenTS(i, 20 + i);
            a.SetMargenComT(i, 30 + i);
            a.SetMargenComTS(i, 40 + i);
        }
        a.SetPtp(9);
        a.SetPrecioCoste(5);
        a.SetPuntoVerde(0.1);
        a.SetFactor(2);
        a.SetFactorCompra(3);
        a.SetTexto("Texto");
        a.SetCtaConVen("7000");
        a.SetCtaConCom("6000");
        a.SetRefProveedor("REF-9");
        a.SetImagen("img/n1.png");
        a.SetGrupo("G1");
        a.SetPosicion(4);
        a.SetPosicionGAMV(6);
        a.Proveedor->SetCodigo("PROV1");
        a.Familia->SetCodigo("F1");
        a.SubFamilia->SetCodigo("S1");
        // FAMILIA_ is written from the subfamily's family, so both families must hold F1 for the
        // reloaded article to match.
        a.SubFamilia->Familia->SetCodigo("F1");
        a.SetColorBoton(255);
        a.GetFuente().Nombre = "Tahoma";
        a.GetFuente().Color = 65280;
        a.GetFuente().Tamano = 12;
        // Clears the style first, so that italic is the one style set. FONTSTYLE holds a single
        // style, and a second flag might not come back from a reload.
        a.GetFuente().SinEstilo();
        a.GetFuente().Cursiva = true;
        // Without a tax object attached, the percentage, amount and accounts set below would be
        // stored as NULL and the reloaded article would differ.
        auto tasa = std::make_unique<TTasa>();
        tasa->SetCodigo(7);
        a.SetTasa(std::move(tasa));
        a.SetPorTasa(2.5);
        a.SetImpTasa(0.75);
        a.SetCtaConTasaVen("7050");
        a.SetCtaConTasaCom("6050");
        a.SetTextoAmpliado("Descripcion larga");
        a.SetPeso(1.25);
        a.SetPortes(3);
        a.SetFianza(4);
        a.SetArtAsociado("N0");
        a.SetSincronizado(true);
        a.SetTimeUpdate(rtl::EncodeDateTime(2024, 3, 1, 8, 0, 5));
        a.SetIntstCn8(61091000);
        a.SetDtoCompra(7);
        a.SetCosteBruto(6);
        a.SetDtoMaterialRep(8);
        a.SetLitros(0.33);
        a.SetPorDtoMaximo(15);
        a.SetOrdArt(5);
        a.SetExtrasAuto(false);
        a.SetAfectaStock(false);
        a.SetCanjeable(true);
        a.SetPuntosCanje(50);
        a.SetFormulaStock("p1*2");
        a.SetArtWeb(true);
        a.SetArtGastoHotel(true);
        a.SetFacturable('N');
        a.SetRegistroMapa("MAPA-1");
        a.SetImpParalela(true);
        a.SetDenomComun(true);
        a.Magnitud->SetCodigo("UD");
        a.Iva->SetCodigo(1);
        a.GetIvaCompra().SetCodigo(2);
        a.GetMarca().SetCodigo("MK");

        // The variants below hold 2 + 3 + 4 = 9 in A01, but this row says 5, and the save keeps
        // the 5: saving does not run the stock calculation from the variants.
        a.AgregarAlmacen(Almacen("A01", 5, 1, 9));
        a.AgregarAlmacen(Almacen("A02", 3, 0, 4));
        auto cb = std::make_unique<TCodigoBarras>();
        cb->SetCodigo("8400000000011");
        cb->SetTipo("EAN13");
        a.AgregarCodigoBarras(std::move(cb));
        // The reference is given no VAT or family here; the insert fills them in from the article,
        // as 1 and F1.
        auto ref = std::make_unique<TRefProveedor>();
        ref->SetCodProveedor("PROV1");
        ref->SetReferencia("R-100");
        a.AgregarRefProveedor(std::move(ref));
        auto grupo = std::make_unique<TGrupoExtraArticulo>();
        grupo->SetCodigo("SALSAS");
        grupo->SetOrden(1);
        // The group itself has limits 0 and 2, so 1 and 3 after a reload prove that the article's
        // own limits were stored and read.
        grupo->SetMinimo(1);
        grupo->SetMaximo(3);
        a.AgregarGrupoExtra(std::move(grupo));
        // COLOR before TALLA is the order in which a load returns them; the other way round the
        // dumps would differ.
        a.GetPropiedades().Agregar(Propiedad("COLOR"));
        a.GetPropiedades().Agregar(Propiedad("TALLA"));
        // Three of the four combinations of A or B with X or Y are used. B with Y stays free, so a
        // test can add a variant that clashes by its number alone.
        a.GetDesgloses().Agregar(Variante(1, "A", "X", 2, "8400000000028"));
        a.GetDesgloses().Agregar(Variante(2, "A", "Y", 3));
        a.GetDesgloses().Agregar(Variante(3, "B", "X", 4));
    }

    // Loads N1 with everything that has a load of its own.
    void Cargar(TArticulo& a) {
        a.SetCodigo("N1");
        // The loads go by the current code, so it has to be set first. With true, this load also
        // brings the properties and variants; the three lists below have loads of their own. A
        // failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(a.CargarPorCodigo(*q_, true), 1);
        a.CargarAlmacenes(*q_);
        a.CargarCodigosBarras(*q_);
        a.CargarGruposExtras(*q_);
    }

    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
};

TEST_F(ArticuloPersistenciaTest, WholeArticleInsertedReloadedUpdatedAndDeleted) {
    ArticuloConAdjuntos a;
    Completo(*a);
    a->SetCargado(true);
    EXPECT_EQ(a->Insertar(*s_), 1);
    EXPECT_FALSE(a->GetNuevo());
    EXPECT_FALSE(a->GetCargado());
    t_.Tr().Commit();

    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ARTALMACEN WHERE ARTICULO_ = 'N1'"), "2");
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'N1'"), "3");
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM DESG_PROP_VAL WHERE ARTICULO_ = 'N1'"), "6");
    EXPECT_EQ(Valor(t_, "SELECT PROVEEDOR_ || '|' || REFARTICULO_ || '|' || IVA_ || '|' || FAMILIA_ FROM "
                        "REFSPROVEEDOR WHERE ARTICULO_ = 'N1'"),
              "PROV1|R-100|1|F1");
    EXPECT_EQ(Valor(t_, "SELECT ORDENEXTRA || '|' || MINEXTRAS || '|' || MAXEXTRAS FROM ARTGRUPOEXTRA WHERE "
                        "ARTICULO_ = 'N1'"),
              "1|1|3");
    EXPECT_EQ(Valor(t_, "SELECT LIST(TRIM(PROPIEDAD_)) FROM (SELECT PROPIEDAD_ FROM ART_PROP WHERE ARTICULO_ = 'N1' "
                        "ORDER BY 1)"),
              "COLOR,TALLA");
    EXPECT_EQ(Valor(t_, "SELECT GRUPO_ || POSICION FROM ARTICULO WHERE ARTICULO_ = 'N1'"), "G14");

    ArticuloConAdjuntos b;
    Cargar(*b);
    EXPECT_EQ(Volcado(*b), Volcado(*a));

    // A full update with one warehouse row fewer: that row goes, the
    // variants' barcodes and the article's own barcode stay.
    TAlmacen copia;
    // The row is copied out before the list is cleared, because the list then no longer holds the
    // item the pointer refers to.
    copia.Asignar(*b->GetAlmacen(0));
    b->LimpiarAlmacenes();
    auto a01 = std::make_unique<TAlmacen>();
    a01->Asignar(copia);
    a01->SetExMax(12);
    b->AgregarAlmacen(std::move(a01));
    b->SetNombre("Camiseta nueva");
    // b loaded its warehouse list, so the list stands for the stored rows: A02 is missing from it
    // and its row is deleted, while A01 is rewritten with maximum 12 instead of 9.
    EXPECT_EQ(b->ActualizarCompleto(*s_, *q_, false), 1);
    // Unlike the insert, a full update leaves the article marked as loaded.
    EXPECT_TRUE(b->GetCargado());
    t_.Tr().Commit();
    EXPECT_EQ(Valor(t_, "SELECT LIST(ALMACEN_) FROM ARTALMACEN WHERE ARTICULO_ = 'N1'"), "A01");
    EXPECT_EQ(Valor(t_, "SELECT CAST(EXMAX AS INTEGER) || '|' || CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE "
                        "ARTICULO_ = 'N1'"),
              "12|5");
    // The list in b holds the article's own barcodes, those with DESGLOSE_ 0. Reconciling it must
    // leave the rows of variants alone, although they share the table and the article code.
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM CODIGOBARRAS WHERE ARTICULO_ = 'N1' AND DESGLOSE_ = 1"), "1");
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM CODIGOBARRAS WHERE ARTICULO_ = 'N1' AND DESGLOSE_ = 0"), "1");
    // Cargar does not load references, so b holds none and the stored one stays.
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM REFSPROVEEDOR WHERE ARTICULO_ = 'N1'"), "1");
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ARTGRUPOEXTRA WHERE ARTICULO_ = 'N1'"), "1");
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ART_PROP WHERE ARTICULO_ = 'N1'"), "2");
    EXPECT_EQ(Valor(t_, "SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'N1'"), "Camiseta nueva");

    EXPECT_EQ(b->Eliminar(*s_), 1);
    t_.Tr().Commit();
    for (const char* tabla : {"ARTICULO", "ARTALMACEN", "CODIGOBARRAS", "REFSPROVEEDOR"})
        EXPECT_EQ(Valor(t_, std::string("SELECT COUNT(*) FROM ") + tabla + " WHERE ARTICULO_ = 'N1'"), "0") << tabla;
    // What the delete does not touch.
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM DESGLOSE WHERE ARTICULO_ = 'N1'"), "3");
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ART_PROP WHERE ARTICULO_ = 'N1'"), "2");
}

// ---------------------------------------------------------------- NULL rules

TEST_F(ArticuloPersistenciaTest, NullRulesOfTheArticleRow) {
    struct Caso {
        const char* nombre;
        std::function<void(TArticulo&)> preparar;
        const char* columna;
        const char* esperado;
    };
    // Returns a setup function that attaches tax 7. The percentage is captured by value because
    // the inner function runs after conTasa has returned.
    auto conTasa = [](double porTasa) {
        return [porTasa](TArticulo& a) {
            auto t = std::make_unique<TTasa>();
            t->SetCodigo(7);
            a.SetTasa(std::move(t));
            a.SetPorTasa(porTasa);
        };
    };
    auto nada = [](TArticulo&) {};
    // Without a tax object, the five tax columns are NULL whatever the fields hold. With one, a
    // percentage or amount of 0 becomes NULL, but an empty account stays an empty text. For the
    // maximum discount, -1 is stored as NULL and 0 is a real value. An expected "" therefore means
    // an empty string and "NULL" a missing value.
    const Caso casos[] = {
        {"no tax: code", nada, "TASA_", "NULL"},
        {"no tax: percentage", [](TArticulo& a) { a.SetPorTasa(3); }, "PORTASA", "NULL"},
        {"no tax: amount", [](TArticulo& a) { a.SetImpTasa(3); }, "IMPTASA", "NULL"},
        {"no tax: sales account", [](TArticulo& a) { a.SetCtaConTasaVen("705"); }, "CTACONTASAVEN", "NULL"},
        {"no tax: purchase account", [](TArticulo& a) { a.SetCtaConTasaCom("605"); }, "CTACONTASACOM", "NULL"},
        {"tax: code", conTasa(0), "TASA_", "7"},
        {"tax with percentage 0", conTasa(0), "PORTASA", "NULL"},
        {"tax with percentage 3", conTasa(3), "PORTASA", "3"},
        {"tax with amount 0", conTasa(3), "IMPTASA", "NULL"},
        {"tax with an empty account", conTasa(3), "CTACONTASAVEN", ""},
        {"maximum discount -1", nada, "PORDTO_MAXIMO", "NULL"},
        {"maximum discount 0", [](TArticulo& a) { a.SetPorDtoMaximo(0); }, "PORDTO_MAXIMO", "0"},
        {"CN8 0", nada, "INTST_CN8", "NULL"},
        {"CN8 set", [](TArticulo& a) { a.SetIntstCn8(42); }, "INTST_CN8", "42"},
        {"leaving date 0", nada, "FECHABAJA", "NULL"},
        {"leaving date with a time", [](TArticulo& a) { a.SetFechaBaja(rtl::EncodeDateTime(2024, 5, 6, 17, 30, 0)); },
         "FECHABAJA", "2024-05-06"},
        {"font bold and underlined",
         [](TArticulo& a) {
             // One column holds one style: bold alone gives 0, while bold with underlining gives
             // 2, so the bold is not kept.
             a.GetFuente().Negrita = true;
             a.GetFuente().Subrayada = true;
         },
         "FONTSTYLE", "2"},
        {"font bold", [](TArticulo& a) { a.GetFuente().Negrita = true; }, "FONTSTYLE", "0"},
        {"font without style", [](TArticulo& a) { a.GetFuente().SinEstilo(); }, "FONTSTYLE", "NULL"},
        {"empty button group", nada, "GRUPO_", "NULL"},
        {"empty text", nada, "TEXTO", ""},
        {"empty image", nada, "IMAGEN", ""},
        {"sales VAT 0", [](TArticulo& a) { a.Iva->SetCodigo(0); }, "IVA_", "NULL"},
        {"sales VAT -1", [](TArticulo& a) { a.Iva->SetCodigo(-1); }, "IVA_", "NULL"},
        {"sales VAT 1", [](TArticulo& a) { a.Iva->SetCodigo(1); }, "IVA_", "1"},
        {"purchase VAT of a new article", nada, "IVACOMPRA_", "NULL"},
        {"empty unit", nada, "MAGNITUD_", "NULL"},
        {"empty subfamily", nada, "SUBFAMILIA_", "NULL"},
        {"family from the subfamily's family, not the article's",
         [](TArticulo& a) {
             // The two families differ here so that the result tells which one the row takes: FS,
             // the subfamily's. The next case sets the article's family alone and gets NULL.
             a.Familia->SetCodigo("FA");
             a.SubFamilia->Familia->SetCodigo("FS");
         },
         "FAMILIA_", "FS"},
        {"article's family alone", [](TArticulo& a) { a.Familia->SetCodigo("FA"); }, "FAMILIA_", "NULL"},
        {"empty brand", nada, "MARCA_", "NULL"},
        {"empty supplier", nada, "ULTPROVEEDOR", "NULL"},
        {"supplier in both columns", [](TArticulo& a) { a.Proveedor->SetCodigo("P9"); }, "PROVEEDOR_", "P9"},
        {"second description", nada, "DESCRIPCION2N", "NULL"},
        {"synchronised flag", nada, "SINCRONIZADO", "N"},
        {"web article", [](TArticulo& a) { a.SetArtWeb(true); }, "ARTWEB", "1"},
        {"invoiceable", nada, "FACTURABLE", "S"},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ArticuloConAdjuntos a;
        a->Limpiar();
        // Each case gets a code of its own, NULO1, NULO2 and so on, so the rows can stand side by
        // side in the table.
        std::string codigo = "NULO" + std::to_string(++n);
        a->SetCodigo(codigo);
        // Runs after Limpiar, which would otherwise undo what the case sets.
        c.preparar(*a);
        ASSERT_EQ(a->Insertar(*s_), 1);
        std::string columna = c.columna;
        // The cast makes the server write the date as 2024-05-06, whatever format the client uses
        // for dates; the time of 17:30 is gone.
        std::string expresion = columna == "FECHABAJA" ? "CAST(FECHABAJA AS VARCHAR(10))" : columna;
        EXPECT_EQ(Valor(t_, "SELECT " + expresion + " FROM ARTICULO WHERE ARTICULO_ = '" + codigo + "'"), c.esperado);
    }
}

TEST_F(ArticuloPersistenciaTest, PricesOnlyUpdateWritesTheSixTariffs) {
    ArticuloConAdjuntos a;
    Completo(*a);
    ASSERT_EQ(a->Insertar(*s_), 1);
    // Both fields change in memory, but ActualizarPrecios writes the tariffs alone: the row ends
    // with 99 and still has the name Camiseta.
    a->SetTarifa2S(99);
    a->SetNombre("No se guarda");
    EXPECT_EQ(a->ActualizarPrecios(*s_), 1);
    EXPECT_TRUE(a->GetCargado());
    EXPECT_EQ(Valor(t_, "SELECT CAST(TARIFA2S AS INTEGER) || '|' || NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'N1'"), "99|Camiseta");
    a->SetCodigo("OTRO");
    // No row has this code, so 0 rows are updated.
    EXPECT_EQ(a->ActualizarPrecios(*s_), 0);
}

// ------------------------------------------------- full update of part of it

TEST_F(ArticuloPersistenciaTest, FullUpdateOfAPartlyLoadedArticleKeepsTheRowsItDidNotLoad) {
    {
        ArticuloConAdjuntos a;
        Completo(*a);
        auto imp = std::make_unique<TImpresora>();
        imp->SetCodigo("COC");
        a->AgregarImpresora(std::move(imp));
        auto mon = std::make_unique<TMonitorCocina>();
        mon->SetCodigo("M1");
        a->AgregarMonitor(std::move(mon));
        ASSERT_EQ(a->Insertar(*s_), 1);
    }
    const char* const tablas[] = {"ARTALMACEN", "CODIGOBARRAS", "REFSPROVEEDOR", "ARTGRUPOEXTRA",
                                  "ARTIMPRE",   "ARTMONITOR",   "ART_PROP"};
    auto cuenta = [&]() {
        std::string r;
        for (const char* tabla : tablas)
            r += Valor(t_, std::string("SELECT COUNT(*) FROM ") + tabla + " WHERE ARTICULO_ = 'N1'") + " ";
        return r;
    };
    const std::string antes = cuenta();
    // Warehouses 2, barcodes 2 (one own, one of variant 1), references 1, extra groups 1, printers
    // 1, monitors 1, properties 2.
    ASSERT_EQ(antes, "2 2 1 1 1 1 2 ");

    // Loaded by code only: properties and variants, no other list.
    ArticuloConAdjuntos b;
    b->SetCodigo("N1");
    ASSERT_EQ(b->CargarPorCodigo(*q_, true), 1);
    b->SetNombre("Renombrado");
    EXPECT_EQ(b->ActualizarCompleto(*s_, *q_, false), 1);
    // The lists that b did not load are empty, but that means "not known" and not "none", so their
    // rows stay. Deleting whatever is absent from the object would wipe them.
    EXPECT_EQ(cuenta(), antes);

    // Items added to lists it never loaded are written; nothing else goes.
    auto imp = std::make_unique<TImpresora>();
    imp->SetCodigo("BAR");
    b->AgregarImpresora(std::move(imp));
    auto cb = std::make_unique<TCodigoBarras>();
    cb->SetCodigo("999");
    b->AgregarCodigoBarras(std::move(cb));
    auto ref = std::make_unique<TRefProveedor>();
    ref->SetCodProveedor("PROV2");
    ref->SetReferencia("R-200");
    b->AgregarRefProveedor(std::move(ref));
    // A02 is stored already with stock 3, so this item updates its row to 7 instead of adding a
    // second one; the count of warehouses stays 2.
    b->AgregarAlmacen(Almacen("A02", 7, 0, 0));
    EXPECT_EQ(b->ActualizarCompleto(*s_, *q_, true), 1);
    // Barcodes go from 2 to 3, references from 1 to 2 and printers from 1 to 2; the other counts
    // are unchanged.
    EXPECT_EQ(cuenta(), "2 3 2 1 2 1 2 ");
    EXPECT_EQ(Valor(t_, "SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ARTICULO_ = 'N1' AND ALMACEN_ = 'A02'"),
              "7");
    // Run twice, the held items are not written twice.
    EXPECT_EQ(b->ActualizarCompleto(*s_, *q_, true), 1);
    EXPECT_EQ(cuenta(), "2 3 2 1 2 1 2 ");

    // Lists loaded and emptied stand for the stored rows: those go.
    ArticuloConAdjuntos c;
    c->SetCodigo("N1");
    ASSERT_EQ(c->CargarPorCodigo(*q_, true), 1);
    c->CargarAlmacenes(*q_);
    c->CargarCodigosBarras(*q_);
    c->CargarGruposExtras(*q_);
    c->LimpiarAlmacenes();
    c->LimpiarCodigosBarras();
    c->LimpiarGruposExtras();
    c->GetPropiedades().Limpiar();
    EXPECT_EQ(c->ActualizarCompleto(*s_, *q_, false), 1);
    // c did not load references, printers or monitors, so 2, 2 and 1 remain. Warehouses, extra
    // groups and properties were loaded and emptied and go to 0; of the three barcodes the two own
    // ones go.
    EXPECT_EQ(cuenta(), "0 1 2 0 2 1 0 ");  // the variant's barcode stays
    EXPECT_EQ(Valor(t_, "SELECT DESGLOSE_ FROM CODIGOBARRAS WHERE ARTICULO_ = 'N1'"), "1");

    // Lists loaded for another code do not stand for this one's rows.
    ArticuloConAdjuntos d;
    d->SetCodigo("OTRO");
    d->CargarCodigosBarras(*q_);
    d->CargarPropiedades(*q_);
    d->SetCodigo("N1");
    EXPECT_EQ(d->ActualizarCompleto(*s_, *q_, false), 1);
    EXPECT_EQ(cuenta(), "0 1 2 0 2 1 0 ");
}

TEST_F(ArticuloPersistenciaTest, FullUpdateOfAMissingCodeStillWritesTheChildRows) {
    ArticuloConAdjuntos a;
    a->Limpiar();
    a->SetCodigo("FALTA");
    a->AgregarAlmacen(Almacen("A01", 1, 0, 0));
    // The 0 counts ARTICULO rows and does not mean that nothing was written: the warehouse row is
    // there all the same.
    EXPECT_EQ(a->Actualizar(*s_), 0);
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ARTALMACEN WHERE ARTICULO_ = 'FALTA'"), "1");
}

TEST_F(ArticuloPersistenciaTest, SupplierReferenceIsNotRewrittenWhenItsPairStays) {
    ArticuloConAdjuntos a;
    Completo(*a);
    ASSERT_EQ(a->Insertar(*s_), 1);
    a->Iva->SetCodigo(2);  // would change the reference's VAT if it were rewritten
    // a still holds R-100 from Completo, and R-101 joins it. A pair already stored stays as it is,
    // and a new one is inserted with the article's current VAT: hence R-100 with 1 and R-101 with
    // 2.
    auto ref = std::make_unique<TRefProveedor>();
    ref->SetCodProveedor("PROV1");
    ref->SetReferencia("R-101");
    a->AgregarRefProveedor(std::move(ref));
    EXPECT_EQ(a->ActualizarCompleto(*s_, *q_, false), 1);
    EXPECT_EQ(Valor(t_, "SELECT LIST(REFARTICULO_ || ':' || IVA_) FROM (SELECT REFARTICULO_, IVA_ FROM "
                        "REFSPROVEEDOR WHERE ARTICULO_ = 'N1' ORDER BY 1)"),
              "R-100:1,R-101:2");
    // The pair is what is compared: a reference of another supplier goes.
    a->LimpiarRefsProveedor();
    auto otra = std::make_unique<TRefProveedor>();
    otra->SetCodProveedor("PROV2");
    otra->SetReferencia("R-100");
    a->AgregarRefProveedor(std::move(otra));
    // The reference text R-100 is the same as before but the supplier differs, so both pairs of
    // PROV1 are deleted and this one is inserted. a wrote its references itself, so its list
    // stands for the stored rows without a load.
    EXPECT_EQ(a->ActualizarCompleto(*s_, *q_, false), 1);
    EXPECT_EQ(Valor(t_, "SELECT LIST(PROVEEDOR_ || ':' || REFARTICULO_) FROM REFSPROVEEDOR WHERE ARTICULO_ = 'N1'"),
              "PROV2:R-100");
}

// ----------------------------------------------------- saves that must fail

TEST_F(ArticuloPersistenciaTest, FailedVariantInsertFailsTheInsert) {
    ArticuloConAdjuntos a;
    Completo(*a);
    a->GetDesgloses().Agregar(Variante(2, "B", "Y", 1));  // a second variant number 2
    // The repeated number clashes in a child insert, and the exception has to reach the caller;
    // swallowing it would leave an article with a variant missing. After the rollback no ARTICULO
    // row is left either.
    EXPECT_THROW(a->Insertar(*s_), db::Error);
    t_.Tr().Rollback();
    EXPECT_EQ(t_.Count("ARTICULO"), 0);
}

TEST_F(ArticuloPersistenciaTest, FailedPropertyRewriteFailsTheFullUpdate) {
    ArticuloConAdjuntos a;
    Completo(*a);
    ASSERT_EQ(a->Insertar(*s_), 1);
    // Commits the good article so that the rollback below undoes the failed update and not the
    // insert.
    t_.Tr().Commit();
    a->GetPropiedades().Agregar(Propiedad("DEMASIADO_LARGA"));  // longer than a property code
    a->SetNombre("Cambiado");
    EXPECT_THROW(a->ActualizarCompleto(*s_, *q_, false), db::Error);
    t_.Tr().Rollback();
    EXPECT_EQ(Valor(t_, "SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'N1'"), "Camiseta");
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ART_PROP WHERE ARTICULO_ = 'N1'"), "2");
}

TEST_F(ArticuloPersistenciaTest, FailedVariantSaveFailsTheFullUpdate) {
    ArticuloConAdjuntos a;
    Completo(*a);
    ASSERT_EQ(a->Insertar(*s_), 1);
    t_.Tr().Commit();
    auto repetida = Variante(3, "B", "Y", 1);  // number 3 is stored already
    // The flags mark the variant as new and changed, so the save tries to insert it and meets the
    // stored number 3.
    repetida->SetNuevo(true);
    repetida->SetModificado(true);
    a->GetDesgloses().Agregar(std::move(repetida));
    EXPECT_THROW(a->ActualizarCompleto(*s_, *q_, false), db::Error);
}

// ------------------------------------------------------------------- delete

class CapturingReporter : public rtl::StderrReporter {
public:
    // Collects titles and texts instead of printing them, so a test can check what was reported.
    // The third argument is ignored.
    void Error(const std::string& title, const std::string& text, const std::string&) override {
        titles.push_back(title);
        texts.push_back(text);
    }
    std::vector<std::string> titles, texts;
};

TEST_F(ArticuloPersistenciaTest, DeleteKeepsTheChildRowsOfAnArticleWhoseRowStays) {
    // Another table refers to the article: its row cannot be deleted.
    t_.Exec("CREATE TABLE REFERENCIA_ART (ARTICULO_ VARCHAR(14) REFERENCES ARTICULO (ARTICULO_));");
    ArticuloConAdjuntos a;
    Completo(*a);
    ASSERT_EQ(a->Insertar(*s_), 1);
    t_.Tr().Commit();
    t_.Exec("INSERT INTO REFERENCIA_ART VALUES ('N1');");

    CapturingReporter reporter;
    // SetReporter returns the previous reporter. It is put back before the assertions, because a
    // failed ASSERT leaves the test at once and the reporter in use would then be a destroyed
    // local.
    rtl::Reporter* anterior = rtl::SetReporter(&reporter);
    int filas = a->Eliminar(*s_);
    rtl::SetReporter(anterior);
    // The refused delete comes out as a result of 0 and a reported error, not as an exception.
    EXPECT_EQ(filas, 0);
    ASSERT_EQ(reporter.titles.size(), 1u);
    EXPECT_EQ(reporter.titles[0], "Error");
    // Tests for a prefix: rfind limited to position 0 can match at the start alone. The text after
    // the blank line is left open.
    EXPECT_EQ(reporter.texts[0].rfind("Eliminar - Artículo\n\n", 0), 0u);
    // Makes final whatever the failed delete left pending, so child rows removed on the way would
    // be missing from the counts below.
    t_.Tr().Commit();
    for (const char* tabla : {"ARTICULO", "ARTALMACEN", "CODIGOBARRAS", "REFSPROVEEDOR"})
        EXPECT_NE(Valor(t_, std::string("SELECT COUNT(*) FROM ") + tabla + " WHERE ARTICULO_ = 'N1'"), "0") << tabla;

    // No row under the code: nothing is deleted either.
    t_.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_) VALUES ('SINFILA', 'A01');");
    ArticuloConAdjuntos sinFila;
    sinFila->SetCodigo("SINFILA");
    // The article's row is what decides: none is deleted under this code, so the warehouse row is
    // kept.
    EXPECT_EQ(sinFila->Eliminar(*s_), 0);
    EXPECT_EQ(Valor(t_, "SELECT COUNT(*) FROM ARTALMACEN WHERE ARTICULO_ = 'SINFILA'"), "1");
}

}  // namespace
