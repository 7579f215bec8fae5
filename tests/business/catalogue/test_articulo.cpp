// The article record: its load by code or name with the joined VAT types,
// unit, special tax and button layout, the rules of its row reader, and
// what clearing and copying leave.
#include <gtest/gtest.h>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/ConjuntoPropiedades.h"
#include "business/masterdata/Familia.h"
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
#include "platform/rtl/Strings.h"
#include "tests/business/catalogue/ArticuloPrueba.h"
#include "tests/support/ErpDatabase.h"

using articuloprueba::ArticuloConAdjuntos;
using articuloprueba::InsertarArticulo;
using testsupport::TestDatabase;

namespace {

// Supplies a database, a query, a statement and an article with its attached objects but without
// any codes. GoogleTest builds a new fixture for each test, so rows and article state do not carry
// over from one test to the next.
class ArticuloTest : public ::testing::Test {
protected:
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
    ArticuloConAdjuntos a_;
};

// One article with its columns filled, mostly with differing values so that a swapped pair of
// columns shows up. VAT types 1 and 2 serve the article's sale and purchase, 3 and 4 those of its
// special tax. The ART_PERFIL row gives profile TPV1 a button, G9 at 33, that differs from the
// article's own G1 at 4.
const char* const kArticuloCompleto = R"(
INSERT INTO IVA VALUES (1, 21, 5.2);
INSERT INTO IVA VALUES (2, 10, 1.4);
INSERT INTO IVA VALUES (3, 4, 0.5);
INSERT INTO IVA VALUES (4, 0, 0);
INSERT INTO MAGNITUD VALUES ('UD', 'Unidades', 'N', 'S', 'U01');
INSERT INTO TASAS VALUES (7, 'Ecotasa', 3, 4, 2, 0.3, 'S', '705', '605');
INSERT INTO ART_PERFIL VALUES ('TPV1', 'A1', 'G9', 33);
INSERT INTO ARTICULO (ARTICULO_, MAGNITUD_, IVA_, IVACOMPRA_, SUBFAMILIA_, FAMILIA_, NOMBRE, ARTALIAS,
  FECHAALTA, FECHABAJA, TARIFA1, TARIFA1S, TARIFA2, TARIFA2S, TARIFA3, TARIFA3S, PTP, PRECIOCOSTE, PUNTOVERDE,
  MARGENFIJO, MARGENT1, MARGENT2, MARGENT3, MARGENT1S, MARGENT2S, MARGENT3S, MARGENCOMT1, MARGENCOMT2,
  MARGENCOMT3, MARGENCOMT1S, MARGENCOMT2S, MARGENCOMT3S, FACTOR, FACTORCOMPRA, TEXTO, CTACONVEN, CTACONCOM,
  ULTPROVEEDOR, REFPROVEEDOR, GRUPO_, POSICION, POSICIONGAMV, IMAGEN, PROVEEDOR_, COLORBOTON, FONTNAME,
  FONTCOLOR, FONTSIZE, FONTSTYLE, TASA_, PORTASA, IMPTASA, CTACONTASAVEN, CTACONTASACOM, TEXTOAMPLIADO, PESO,
  PORTES, FIANZA, ART_ASOCIADO_, SINCRONIZADO, TIMEUPDATE, INTST_CN8, DTO_COMPRA, COSTE_BRUTO, DTO_MATERIALREP,
  LITROS, PORDTO_MAXIMO, ORDART, EXTRASAUTO, AFECTA_STOCK, CANJEABLE, PUNTOS_CANJE, MARCA_, FORMULASTOCK,
  ARTWEB, ART_GASTOHOTEL, FACTURABLE, REGISTRO_MAPA, IMPPARALELA, DENOMCOMUN)
VALUES ('A1', 'UD', 1, 2, 'S1', 'F1', 'Camiseta Azul', 'Camiseta',
  '2024-02-15 10:30:00', '2025-01-31', 10, 12.1, 20, 24.2, 30, 36.3, 9, 5, 0.1,
  1, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26, 2, 3, 'Texto', '7000', '6000',
  'PROV1', 'REF-9', 'G1', 4, 6, 'img/a1.png', 'PROV1', 255, 'Tahoma',
  65280, 12, 1, 7, 2.5, 0.75, '7050', '6050', 'Descripcion larga', 1.25,
  3.5, 0.2, 'A2', 'S', '2024-03-01 08:00:00', 61091010, 7.5, 6.5, 4.5,
  0.33, 15, 9, 0, 'N', 'S', 120, 'MK1', 'p1*p2',
  1, 'S', 'N', 'RM-1', 'S', 'S');
)";

// Loads the row with a profile set, then checks the fields in groups. The rates and descriptions
// expected here are not ARTICULO columns; they come from the IVA, MAGNITUD and TASAS rows the
// article refers to.
TEST_F(ArticuloTest, FullRowLoadsEveryFieldWithTheJoinedRatesAndTheProfilesButton) {
    t_.Exec(kArticuloCompleto);
    TArticulo& a = *a_;
    a.SetCodigo("A1");
    a.SetPerfil("TPV1");
    ASSERT_EQ(a.CargarPorCodigo(*q_, false), 1);

    EXPECT_EQ(a.GetNombre(), "Camiseta Azul");
    EXPECT_EQ(a.GetAlias(), "Camiseta");
    EXPECT_DOUBLE_EQ(a.GetFechaAlta(), rtl::EncodeDateTime(2024, 2, 15, 10, 30, 0));
    EXPECT_DOUBLE_EQ(a.GetFechaBaja(), rtl::EncodeDate(2025, 1, 31));
    EXPECT_EQ(a.Magnitud->GetCodigo(), "UD");
    EXPECT_EQ(a.Magnitud->GetDescripcion(), "Unidades");
    EXPECT_EQ(a.Iva->GetCodigo(), 1);
    EXPECT_DOUBLE_EQ(a.Iva->GetIva(), 21);
    EXPECT_DOUBLE_EQ(a.Iva->GetRecargo(), 5.2);
    EXPECT_EQ(a.GetIvaCompra().GetCodigo(), 2);
    EXPECT_DOUBLE_EQ(a.GetIvaCompra().GetIva(), 10);
    EXPECT_DOUBLE_EQ(a.GetIvaCompra().GetRecargo(), 1.4);
    EXPECT_TRUE(a.GetIvaCompra().GetCargado());
    // The single FAMILIA_ column fills two places, the article's own family and the family inside
    // its subfamily.
    EXPECT_EQ(a.SubFamilia->GetCodigo(), "S1");
    EXPECT_EQ(a.Familia->GetCodigo(), "F1");
    EXPECT_EQ(a.SubFamilia->Familia->GetCodigo(), "F1");

    const double tarifas[] = {a.GetTarifa1(), a.GetTarifa1S(), a.GetTarifa2(), a.GetTarifa2S(), a.GetTarifa3(),
                              a.GetTarifa3S()};
    const double esperadas[] = {10, 12.1, 20, 24.2, 30, 36.3};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(tarifas[i], esperadas[i]) << i;
    EXPECT_TRUE(a.GetMargenFijo());
    // The margins were inserted as running numbers, so k gives the expected value: for k = 2,
    // MARGENT2 is 12, MARGENT2S is 15, MARGENCOMT2 is 22 and MARGENCOMT2S is 25.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_DOUBLE_EQ(a.GetMargenT(k), 10 + k);
        EXPECT_DOUBLE_EQ(a.GetMargenTS(k), 13 + k);
        EXPECT_DOUBLE_EQ(a.GetMargenComT(k), 20 + k);
        EXPECT_DOUBLE_EQ(a.GetMargenComTS(k), 23 + k);
    }
    EXPECT_DOUBLE_EQ(a.GetPtp(), 9);
    EXPECT_DOUBLE_EQ(a.GetPrecioCoste(), 5);
    EXPECT_DOUBLE_EQ(a.GetPuntoVerde(), 0.1);
    EXPECT_DOUBLE_EQ(a.GetFactor(), 2);
    EXPECT_DOUBLE_EQ(a.GetFactorCompra(), 3);
    EXPECT_EQ(a.GetTexto(), "Texto");
    EXPECT_EQ(a.GetCtaConVen(), "7000");
    EXPECT_EQ(a.GetCtaConCom(), "6000");
    EXPECT_EQ(a.Proveedor->GetCodigo(), "PROV1");
    EXPECT_EQ(a.GetRefProveedor(), "REF-9");
    EXPECT_EQ(a.GetImagen(), "img/a1.png");
    EXPECT_EQ(a.TextoSecundario(), "img/a1.png");
    EXPECT_EQ(a.GetGrupo(), "G9");    // the profile's button
    EXPECT_EQ(a.GetPosicion(), 33);
    // The profile replaces the group and the position but not this second position, which still
    // comes from the article's row.
    EXPECT_EQ(a.GetPosicionGAMV(), 6);
    EXPECT_DOUBLE_EQ(a.GetDtoMaterialRep(), 4.5);
    EXPECT_EQ(a.GetColorBoton(), 255);
    EXPECT_EQ(a.GetFuente().Nombre, "Tahoma");
    EXPECT_EQ(a.GetFuente().Color, 65280);
    EXPECT_EQ(a.GetFuente().Tamano, 12);
    // Style 1 reads as italic alone. The other style values are covered by the button font test
    // below.
    EXPECT_TRUE(a.GetFuente().Cursiva);
    EXPECT_FALSE(a.GetFuente().Negrita);

    ASSERT_NE(a.GetTasa(), nullptr);
    EXPECT_EQ(a.GetTasa()->GetCodigo(), 7);
    EXPECT_EQ(a.GetTasa()->GetNombre(), "Ecotasa");
    EXPECT_TRUE(a.GetTasa()->GetTasaIncluida());
    // The tax brings its own two VAT types, 3 at 4 % and 4 at 0 %, separate from the article's
    // types 1 and 2.
    EXPECT_EQ(a.GetTasa()->GetIvaVenta().GetCodigo(), 3);
    EXPECT_DOUBLE_EQ(a.GetTasa()->GetIvaVenta().GetIva(), 4);
    EXPECT_DOUBLE_EQ(a.GetTasa()->GetIvaVenta().GetRecargo(), 0.5);
    EXPECT_EQ(a.GetTasa()->GetIvaCompra().GetCodigo(), 4);
    EXPECT_DOUBLE_EQ(a.GetTasa()->GetIvaCompra().GetIva(), 0);
    // The percentage, amount and accounts come from the article's row, not from the tax: TASAS
    // holds 2, 0.3, 705 and 605, while the article holds 2.5, 0.75, 7050 and 6050.
    EXPECT_DOUBLE_EQ(a.GetPorTasa(), 2.5);
    EXPECT_DOUBLE_EQ(a.GetImpTasa(), 0.75);
    EXPECT_EQ(a.GetCtaConTasaVen(), "7050");
    EXPECT_EQ(a.GetCtaConTasaCom(), "6050");

    EXPECT_EQ(a.GetTextoAmpliado(), "Descripcion larga");
    EXPECT_DOUBLE_EQ(a.GetPeso(), 1.25);
    EXPECT_DOUBLE_EQ(a.GetPortes(), 3.5);
    EXPECT_DOUBLE_EQ(a.GetFianza(), 0.2);
    EXPECT_EQ(a.GetArtAsociado(), "A2");
    EXPECT_DOUBLE_EQ(a.GetLitros(), 0.33);
    EXPECT_DOUBLE_EQ(a.GetPorDtoMaximo(), 15);
    EXPECT_EQ(a.GetOrdArt(), 9);
    // Flags are not stored alike: EXTRASAUTO, ARTWEB and MARGENFIJO hold 0 or 1, while others such
    // as AFECTA_STOCK and CANJEABLE hold S or N.
    EXPECT_FALSE(a.GetExtrasAuto());
    EXPECT_TRUE(a.GetSincronizado());
    EXPECT_DOUBLE_EQ(a.GetTimeUpdate(), rtl::EncodeDateTime(2024, 3, 1, 8, 0, 0));
    EXPECT_EQ(a.GetIntstCn8(), 61091010);
    EXPECT_DOUBLE_EQ(a.GetDtoCompra(), 7.5);
    EXPECT_DOUBLE_EQ(a.GetCosteBruto(), 6.5);
    EXPECT_FALSE(a.GetAfectaStock());
    EXPECT_TRUE(a.GetCanjeable());
    EXPECT_EQ(a.GetPuntosCanje(), 120);
    EXPECT_EQ(a.GetMarca().GetCodigo(), "MK1");
    EXPECT_EQ(a.GetFormulaStock(), "p1*p2");
    EXPECT_TRUE(a.GetArtWeb());
    EXPECT_TRUE(a.GetArtGastoHotel());
    EXPECT_EQ(a.GetFacturable(), 'N');
    EXPECT_EQ(a.GetRegistroMapa(), "RM-1");
    EXPECT_TRUE(a.GetImpParalela());
    EXPECT_TRUE(a.GetDenomComun());

    EXPECT_TRUE(a.GetCargado());
    EXPECT_FALSE(a.GetNuevo());
    // Filling the fields from the database must not count as an edit, and the caller's query must
    // come back closed, ready for its next use.
    EXPECT_FALSE(a.GetModificado());
    EXPECT_FALSE(q_->Active());
}

// With an empty code the load searches by name, ignoring letter case, and fills in the code it
// finds. No profile is set here, so the button is the article's own, G1 at 4, although TPV1 has
// one for it.
TEST_F(ArticuloTest, FoundByNameInAnotherLetterCaseAndWithoutProfileKeepsItsOwnButton) {
    t_.Exec(kArticuloCompleto);
    a_->SetNombre("camiseta AZUL");
    ASSERT_EQ(a_->CargarPorCodigo(*q_, true), 1);
    EXPECT_EQ(a_->GetCodigo(), "A1");
    EXPECT_EQ(a_->GetGrupo(), "G1");
    EXPECT_EQ(a_->GetPosicion(), 4);

    ArticuloConAdjuntos otro;
    // "Camiseta" is both the alias of A1 and the beginning of its name, so a miss shows that
    // neither the alias nor a partial name is enough.
    otro->SetNombre("Camiseta");  // the code is empty: searched by name, not found
    EXPECT_EQ(otro->CargarPorCodigo(*q_, true), 0);
    EXPECT_EQ(otro->GetCodigo(), "");
}

// The code set has 17 characters, A to Q; the first 14, A to N, match the stored one. After the
// load the article holds the stored code, not the longer one it was asked for.
TEST_F(ArticuloTest, CodeLongerThanTheColumnIsSearchedByItsFirstFourteenCharacters) {
    t_.Exec(InsertarArticulo("ABCDEFGHIJKLMN", "Largo"));
    a_->SetCodigo("ABCDEFGHIJKLMNOPQ");
    ASSERT_EQ(a_->CargarPorCodigo(*q_, true), 1);
    EXPECT_EQ(a_->GetCodigo(), "ABCDEFGHIJKLMN");
    EXPECT_EQ(a_->GetNombre(), "Largo");
}

// A miss returns 0 before any field is touched, so values typed into a new article survive a
// lookup that finds nothing.
TEST_F(ArticuloTest, CodeThatDoesNotExistLeavesEveryFieldAsItWas) {
    a_->SetCodigo("NOHAY");
    a_->SetNombre("Mio");
    a_->SetTarifa1(3);
    EXPECT_EQ(a_->Cargar(*q_), 0);
    EXPECT_EQ(a_->GetNombre(), "Mio");
    EXPECT_DOUBLE_EQ(a_->GetTarifa1(), 3);
    EXPECT_TRUE(a_->GetNuevo());
    EXPECT_FALSE(a_->GetCargado());
    EXPECT_FALSE(a_->Existe(*q_));
}

TEST_F(ArticuloTest, NullAndEmptyColumnsReadAsTheirStatedValues) {
    // The helper's INSERT leaves FACTURABLE out, so an UPDATE sets it to an empty string, which
    // has no first character and must read as '\0'.
    t_.Exec(InsertarArticulo("N1", "Nulos") + "UPDATE ARTICULO SET FACTURABLE = '' WHERE ARTICULO_ = 'N1';");
    a_->SetCodigo("N1");
    ASSERT_EQ(a_->CargarPorCodigo(*q_, true), 1);
    EXPECT_EQ(a_->GetColorBoton(), TArticulo::ColorBotonNulo);
    EXPECT_DOUBLE_EQ(a_->GetPorDtoMaximo(), -1);
    EXPECT_EQ(a_->GetFacturable(), '\0');
    EXPECT_EQ(a_->GetFechaBaja(), 0);
    EXPECT_EQ(a_->GetMarca().GetCodigo(), "");
    // No special tax, but its amounts and accounts are read all the same.
    EXPECT_EQ(a_->GetTasa(), nullptr);
    EXPECT_EQ(a_->Iva->GetCodigo(), 0);
    EXPECT_EQ(a_->GetIvaCompra().GetCodigo(), 0);

    // A new article and one read from NULL columns are not the same: the purchase VAT code is -1
    // when new and 0 after reading, and FACTURABLE starts as S. The maximum discount is -1 in both
    // cases.
    TArticulo nuevo;
    EXPECT_EQ(nuevo.GetColorBoton(), TArticulo::ColorBotonNuevo);
    EXPECT_EQ(nuevo.GetFacturable(), 'S');
    EXPECT_DOUBLE_EQ(nuevo.GetPorDtoMaximo(), -1);
    EXPECT_EQ(nuevo.GetIvaCompra().GetCodigo(), -1);
    EXPECT_TRUE(nuevo.GetNuevo());
    EXPECT_EQ(nuevo.GetCaption(), "Artículo");
    EXPECT_EQ(nuevo.GetLongitudCodigo(), 14);
}

TEST_F(ArticuloTest, WithoutSpecialTaxTheTaxAmountsAndAccountsAreStillRead) {
    // Extra columns and values are appended directly after the helper's fixed ones, so both texts
    // must begin with a comma.
    t_.Exec(InsertarArticulo("T1", "Sin tasa", ", IMPTASA, PORTASA, CTACONTASAVEN, CTACONTASACOM",
                             ", 0.4, 1.5, '705', '605'"));
    // Starting with a tax in place shows that the load removes it when the row has none, instead
    // of leaving the one from before.
    a_->SetTasa(std::make_unique<TTasa>());
    a_->SetCodigo("T1");
    ASSERT_EQ(a_->CargarPorCodigo(*q_, true), 1);
    EXPECT_EQ(a_->GetTasa(), nullptr);
    EXPECT_DOUBLE_EQ(a_->GetImpTasa(), 0.4);
    EXPECT_DOUBLE_EQ(a_->GetPorTasa(), 1.5);
    EXPECT_EQ(a_->GetCtaConTasaVen(), "705");
    EXPECT_EQ(a_->GetCtaConTasaCom(), "605");
}

TEST_F(ArticuloTest, ButtonFontFromItsColumns) {
    // Without a font name, empty or NULL, the rest is ignored: size 20 and the stored style give
    // way to Arial, 7, bold. With a name, the style is one choice and not a set of bits: 2 is
    // underlined, 3 struck out and nothing else, 4 plain, and NULL bold.
    const struct {
        const char* codigo;
        const char* valores;  // FONTNAME, FONTCOLOR, FONTSIZE, FONTSTYLE
        const char* nombre;
        int tamano;
        bool negrita, cursiva, subrayada, tachada;
    } casos[] = {
        {"F1", "'', 255, 20, 2", "Arial", 7, true, false, false, false},
        {"F2", "NULL, 255, 20, 3", "Arial", 7, true, false, false, false},
        {"F3", "'Verdana', 255, 9, 4", "Verdana", 9, false, false, false, false},
        {"F4", "'Verdana', 255, 9, NULL", "Verdana", 9, true, false, false, false},
        {"F5", "'Verdana', 255, 9, 2", "Verdana", 9, false, false, true, false},
        {"F6", "'Verdana', 255, 9, 3", "Verdana", 9, false, false, false, true},
    };
    for (const auto& c : casos) {
        t_.Exec(InsertarArticulo(c.codigo, "Fuente", ", FONTNAME, FONTCOLOR, FONTSIZE, FONTSTYLE",
                                 std::string(", ") + c.valores));
        // A new article for each case keeps one case's font from passing as the result of the
        // next.
        ArticuloConAdjuntos a;
        a->SetCodigo(c.codigo);
        ASSERT_EQ(a->CargarPorCodigo(*q_, true), 1);
        const TFuente& f = a->GetFuente();
        EXPECT_EQ(f.Nombre, c.nombre) << c.codigo;
        EXPECT_EQ(f.Tamano, c.tamano) << c.codigo;
        EXPECT_EQ(f.Negrita, c.negrita) << c.codigo;
        EXPECT_EQ(f.Cursiva, c.cursiva) << c.codigo;
        EXPECT_EQ(f.Subrayada, c.subrayada) << c.codigo;
        EXPECT_EQ(f.Tachada, c.tachada) << c.codigo;
    }
}

// Every ARTICULO column but the optional ones of a test: the reader keeps
// what it held for a column the result lacks.
TEST_F(ArticuloTest, OptionalColumnsMissingFromTheResultKeepTheirValues) {
    // The row does hold N, 5 and p1. If the reader got at them in spite of the shorter column
    // list, the expectations below would fail.
    t_.Exec(InsertarArticulo("O1", "Opcional", ", FACTURABLE, ORDART, FORMULASTOCK", ", 'N', 5, 'p1'"));
    auto columnas = t_.NewQuery();
    // The column list is taken from Firebird's system tables, so the test follows the table when
    // columns are added. TRIM removes the padding of the stored field names.
    columnas->SQL().Add("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ARTICULO' "
                        "AND RDB$FIELD_NAME NOT IN ('FACTURABLE', 'ORDART', 'FORMULASTOCK', 'ARTALIAS') "
                        "ORDER BY RDB$FIELD_POSITION");
    columnas->Open();
    std::string lista;
    for (columnas->First(); !columnas->Eof(); columnas->Next())
        lista += (lista.empty() ? "" : ", ") + columnas->Fields(0).AsString();
    q_->SQL().Add("SELECT " + lista + " FROM ARTICULO WHERE ARTICULO_ = 'O1'");
    q_->Open();
    a_->SetAlias("alias");
    a_->SetFormulaStock("antes");
    // The reader is called directly on an open query, because CargarPorCodigo would run its own
    // SELECT with its own columns. FACTURABLE and ORDART keep a new article's S and 1; the alias
    // and the formula keep what was set just above.
    a_->LeerDeDataSet(*q_);
    EXPECT_EQ(a_->GetNombre(), "Opcional");
    EXPECT_EQ(a_->GetFacturable(), 'S');
    EXPECT_EQ(a_->GetOrdArt(), 1);
    EXPECT_EQ(a_->GetFormulaStock(), "antes");
    EXPECT_EQ(a_->GetAlias(), "alias");
}

// The subfamily starts without a family, and reading points it at the article's own object instead
// of creating one. The family must therefore outlive both; here they are locals declared before
// the article.
TEST_F(ArticuloTest, ReadingMakesASubfamilyWithoutFamilyShareTheArticlesFamily) {
    t_.Exec(InsertarArticulo("R1"));
    TSubFamilia sf;
    TFamilia familia;
    TArticulo a;
    a.SubFamilia = &sf;
    a.Familia = &familia;
    a.SetCodigo("R1");
    ASSERT_EQ(a.CargarPorCodigo(*q_, true), 1);
    EXPECT_EQ(sf.Familia, &familia);
    EXPECT_EQ(familia.GetCodigo(), "F1");
    EXPECT_EQ(sf.GetCodigo(), "S1");
}

// The existence check also writes to the article: here the name, empty until then, is filled from
// the row. Call it on a scratch article if the fields must not change.
TEST_F(ArticuloTest, ExistsCopiesTheStoredCodeAndName) {
    t_.Exec(InsertarArticulo("E1", "Existe"));
    a_->SetCodigo("E1");
    EXPECT_TRUE(a_->Existe(*q_));
    EXPECT_EQ(a_->GetNombre(), "Existe");
}

// An article that could not load its variants is not an article with
// fewer variants: a later full save would write that part back as the
// whole.
TEST_F(ArticuloTest, FailedVariantLoadLeavesTheArticleNotLoadedAndRaises) {
    t_.Exec(InsertarArticulo("V1") +
            "INSERT INTO PROPIEDAD (PROPIEDAD_) VALUES ('TALLA');"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);"
            "INSERT INTO ART_PROP VALUES ('V1', 'TALLA');"
            "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'V1');"
            "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'V1');");
    a_->SetCodigo("V1");
    // The first load has to succeed with one variant; otherwise the 0 expected after the failure
    // would prove nothing.
    ASSERT_EQ(a_->CargarPorCodigo(*q_, true), 1);
    ASSERT_EQ(a_->GetDesgloses().GetNumDesgloses(), 1);

    // Firebird can refuse to drop a table that a prepared statement still uses, so the statement
    // left from the first load is released first.
    q_->Unprepare();
    t_.Exec("DROP TABLE VALOR_PROP;");
    // The variant already in memory from the first load must be gone as well. The article ends up
    // not loaded and without variants, and the query is closed even though the load raised.
    EXPECT_ANY_THROW(a_->CargarPorCodigo(*q_, true));
    EXPECT_FALSE(a_->GetCargado());
    EXPECT_EQ(a_->GetDesgloses().GetNumDesgloses(), 0);
    EXPECT_FALSE(q_->Active());
}

// TALLA has the values S and M but only S is stored as a variant. Loading with false adds the
// missing combination, giving 2 variants of which the one at index 1 is marked NuevaCombinacion.
// Loading with true gives just the stored one.
TEST_F(ArticuloTest, LoadBringsPropertiesAndCompletesTheVariants) {
    t_.Exec(InsertarArticulo("V2") +
            "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);"
            "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'M', 2);"
            "INSERT INTO ART_PROP VALUES ('V2', 'TALLA');"
            "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'V2');"
            "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'V2');");
    a_->SetCodigo("V2");
    ASSERT_EQ(a_->CargarPorCodigo(*q_, false), 1);
    ASSERT_EQ(a_->GetPropiedades().GetNumPropiedades(), 1);
    EXPECT_EQ(a_->GetPropiedades().GetPropiedad(0)->GetNombre(), "Talla");
    ASSERT_EQ(a_->GetDesgloses().GetNumDesgloses(), 2);
    EXPECT_TRUE(a_->GetDesglose(1)->NuevaCombinacion);
    // The added combination is not an edit, so merely opening an article does not make it look
    // changed.
    EXPECT_FALSE(a_->GetModificado());

    ArticuloConAdjuntos solo;
    solo->SetCodigo("V2");
    ASSERT_EQ(solo->CargarPorCodigo(*q_, true), 1);
    EXPECT_EQ(solo->GetDesgloses().GetNumDesgloses(), 1);
}

TEST_F(ArticuloTest, ClearingResetsTheRecordButKeepsColourFontAndProfile) {
    t_.Exec(kArticuloCompleto);
    TArticulo& a = *a_;
    a.SetCodigo("A1");
    a.SetPerfil("TPV1");
    a.SetIncPrecio(1.5);
    ASSERT_EQ(a.CargarPorCodigo(*q_, true), 1);
    // An empty warehouse and an empty barcode are added so that the zero counts below show that
    // clearing removes them.
    a.AgregarAlmacen(std::make_unique<TAlmacen>());
    a.AgregarCodigoBarras(std::make_unique<TCodigoBarras>());
    a.Limpiar();
    EXPECT_EQ(a.GetCodigo(), "");
    EXPECT_EQ(a.GetNombre(), "");
    EXPECT_DOUBLE_EQ(a.GetFactor(), 1.0);
    EXPECT_DOUBLE_EQ(a.GetPorDtoMaximo(), -1);
    EXPECT_EQ(a.GetTasa(), nullptr);
    EXPECT_EQ(a.GetNumAlmacenes(), 0);
    EXPECT_EQ(a.GetNumCodigosBarras(), 0);
    // The attached objects stay in place and are emptied themselves, so pointers to them remain
    // valid. The VAT codes become 0, unlike a new article, whose purchase VAT starts at -1.
    EXPECT_EQ(a.Iva->GetCodigo(), 0);
    EXPECT_EQ(a.GetIvaCompra().GetCodigo(), 0);
    EXPECT_EQ(a.Magnitud->GetCodigo(), "");
    EXPECT_EQ(a.SubFamilia->GetCodigo(), "");
    EXPECT_EQ(a.GetMarca().GetCodigo(), "");
    EXPECT_TRUE(a.GetAfectaStock());
    EXPECT_TRUE(a.GetExtrasAuto());
    EXPECT_EQ(a.GetFacturable(), 'S');
    EXPECT_EQ(a.GetOrdArt(), 1);
    EXPECT_TRUE(a.GetNuevo());
    EXPECT_FALSE(a.GetCargado());
    // Kept.
    EXPECT_EQ(a.GetColorBoton(), 255);
    EXPECT_EQ(a.GetFuente().Nombre, "Tahoma");
    EXPECT_EQ(a.GetPerfil(), "TPV1");
    EXPECT_DOUBLE_EQ(a.GetIncPrecio(), 1.5);
}

// Fills a source with one item of each list and copies it into an article that already has
// attached objects and a font of its own. A second copy, from a source without attached objects,
// checks the opposite case.
TEST_F(ArticuloTest, CopyIsDeepAndLeavesBarcodesReferencesOffersAndFontBehind) {
    ArticuloConAdjuntos origen;
    TArticulo& o = *origen;
    o.SetCodigo("O1");
    o.SetNombre("Origen");
    o.SetTarifa2S(8);
    o.SetColorBoton(42);
    o.GetFuente().Nombre = "Courier";
    o.Familia->SetCodigo("F2");
    o.SubFamilia->SetCodigo("S2");
    o.Iva->SetCodigo(1);
    o.Iva->SetIva(21);
    o.GetIvaCompra().SetCodigo(2);
    o.Magnitud->SetCodigo("KG");
    o.Proveedor->SetCodigo("PROV");
    o.GetMarca().SetCodigo("MK");
    auto tasa = std::make_unique<TTasa>();
    tasa->SetCodigo(3);
    o.SetTasa(std::move(tasa));
    auto almacen = std::make_unique<TAlmacen>();
    almacen->SetCodigo("A01");
    almacen->SetStock(5);
    o.AgregarAlmacen(std::move(almacen));
    o.AgregarCodigoBarras(std::make_unique<TCodigoBarras>());
    o.AgregarRefProveedor(std::make_unique<TRefProveedor>());
    // Only the number of offers is checked, so an empty TMarca serves as the element.
    o.AgregarOferta(std::make_unique<TMarca>());
    auto impresora = std::make_unique<TImpresora>();
    impresora->SetCodigo("COC");
    o.AgregarImpresora(std::move(impresora));
    o.AgregarMonitor(std::make_unique<TMonitorCocina>());
    auto propiedad = std::make_unique<TPropiedad>();
    propiedad->SetCodigo("TALLA");
    o.GetPropiedades().Agregar(std::move(propiedad));
    o.GetDesgloses().Agregar(std::make_unique<TDesglose>());

    TArticulo& c = *a_;
    // The copy gets its own font name first, so that finding "Propia" afterwards shows the
    // source's "Courier" was not copied, although the button colour 42 was.
    c.GetFuente().Nombre = "Propia";
    c.Asignar(o);
    EXPECT_EQ(c.GetCodigo(), "O1");
    EXPECT_DOUBLE_EQ(c.GetTarifa2S(), 8);
    EXPECT_EQ(c.GetColorBoton(), 42);
    EXPECT_EQ(c.GetFuente().Nombre, "Propia");
    // Attached objects keep being the copy's own, with the source's data.
    EXPECT_NE(c.Familia, o.Familia);
    EXPECT_EQ(c.Familia->GetCodigo(), "F2");
    EXPECT_EQ(c.SubFamilia->GetCodigo(), "S2");
    EXPECT_EQ(c.Iva->GetCodigo(), 1);
    EXPECT_DOUBLE_EQ(c.Iva->GetIva(), 21);
    EXPECT_EQ(c.GetIvaCompra().GetCodigo(), 2);
    EXPECT_EQ(c.Magnitud->GetCodigo(), "KG");
    EXPECT_EQ(c.Proveedor->GetCodigo(), "PROV");
    EXPECT_EQ(c.GetMarca().GetCodigo(), "MK");
    ASSERT_NE(c.GetTasa(), nullptr);
    // The tax has to be a separate object: the article owns it through a unique_ptr, so sharing
    // one would free it twice.
    EXPECT_NE(c.GetTasa(), o.GetTasa());
    EXPECT_EQ(c.GetTasa()->GetCodigo(), 3);
    ASSERT_EQ(c.GetNumAlmacenes(), 1);
    // Back pointers must lead to the copy. If the copied warehouse or variants still pointed at
    // the source, they would dangle once the source is destroyed.
    EXPECT_EQ(c.GetAlmacen(0)->Articulo, &c);
    EXPECT_DOUBLE_EQ(c.GetAlmacen(0)->GetStock(), 5);
    ASSERT_EQ(c.GetNumImpresoras(), 1);
    EXPECT_EQ(c.GetImpresora(0)->GetCodigo(), "COC");
    EXPECT_EQ(c.GetNumMonitores(), 1);
    EXPECT_EQ(c.GetPropiedades().GetNumPropiedades(), 1);
    ASSERT_EQ(c.GetDesgloses().GetNumDesgloses(), 1);
    EXPECT_EQ(c.GetDesgloses().Articulo, &c);
    EXPECT_EQ(c.GetDesglose(0)->Articulo, &c);
    EXPECT_EQ(c.GetNumCodigosBarras(), 0);
    EXPECT_EQ(c.GetNumRefsProveedor(), 0);
    EXPECT_EQ(c.GetNumOfertas(), 0);

    // A source without attached objects drops the copy's references; the
    // objects stay with their holder.
    TArticulo sinAdjuntos;
    sinAdjuntos.SetCodigo("X");
    // Assigning from a bare article sets these five pointers to null without freeing the objects,
    // so they are saved first.
    TSubFamilia* subfamilia = c.SubFamilia;
    TFamilia* familia = c.Familia;
    TIva* iva = c.Iva;
    TMagnitud* magnitud = c.Magnitud;
    TProveedor* proveedor = c.Proveedor;
    c.Asignar(sinAdjuntos);
    EXPECT_EQ(c.SubFamilia, nullptr);
    EXPECT_EQ(c.Familia, nullptr);
    EXPECT_EQ(c.Iva, nullptr);
    EXPECT_EQ(c.Magnitud, nullptr);
    EXPECT_EQ(c.Proveedor, nullptr);
    // Putting the pointers back lets the destructor of a_ release the objects through
    // LiberarAdjuntos; left null, they would leak.
    c.SubFamilia = subfamilia;
    c.Familia = familia;
    c.Iva = iva;
    c.Magnitud = magnitud;
    c.Proveedor = proveedor;
}

// Copying differs from reading here. A load makes the subfamily share the article's family,
// whereas a copy creates a separate object with the same code, F7.
TEST_F(ArticuloTest, CopyGivesASubfamilyWithoutFamilyAFamilyOfItsOwn) {
    ArticuloConAdjuntos origen;
    origen->Familia->SetCodigo("F7");
    TSubFamilia sf;
    TFamilia familia;
    TArticulo copia;
    copia.SubFamilia = &sf;
    copia.Familia = &familia;
    copia.Asignar(*origen);
    ASSERT_NE(sf.Familia, nullptr);
    EXPECT_NE(sf.Familia, &familia);
    EXPECT_EQ(sf.Familia->GetCodigo(), "F7");
    // Neither the subfamily nor the article frees the family created by the copy, so the test
    // deletes it. The pointer is then cleared so that the subfamily does not keep a dangling one.
    delete sf.Familia;
    sf.Familia = nullptr;
}

}  // namespace
