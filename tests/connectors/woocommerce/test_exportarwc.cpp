// Product, attribute and term export to a WooCommerce shop: the exact
// bodies, what an update leaves alone, the refusals, the duplicate-SKU
// guard and the additional tariff.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "shopdata/RestWC.h"
#include "tests/connectors/woocommerce/CatalogoWC.h"

using catalogowc::CatalogoWC;
using catalogowc::Rechazo;
using testsupport::Fault;
using ::testing::HasSubstr;

namespace {

// Article A1: subfamily S1 (category 15), brand M1 (shop brand 7), VAT 21 %,
// TARIFA1 12.10, TARIFA2 9.68, a CR LF in its long text, one own barcode.
const char* const kArticulo =
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_, MARCA_, TARIFA1, TARIFA2, TEXTO, "
    "TEXTOAMPLIADO, PESO) VALUES ('A1', 'Camisa lino', 1, 'S1', 'F1', 'M1', 12.10, 9.68, 'Corta', "
    "'Linea 1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Linea \"2\"', 0.25);"
    "INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('8400000000017', 'A1', 0);";

// Turns the body into the text that would be sent, so the tests compare the order of the keys and
// the quoting as well as the values.
std::string Cuerpo(const TJsonTransform::Objeto& o) { return TJsonTransform::Cuerpo(o); }

// Spanish regional settings (decimal comma) for the life of the object.
class TLocaleEspanol {
public:
    // The name is copied into a string at once, since the buffer setlocale returns may be
    // overwritten by the next call. Both old settings are saved before the body changes either.
    TLocaleEspanol() : anterior_(std::setlocale(LC_ALL, nullptr)), global_(std::locale()) {
        std::setlocale(LC_ALL, "es_ES.utf8");
        // setlocale reports a missing locale by returning null, but std::locale throws. The catch
        // lets the test go on with the settings it had on a machine without es_ES.
        try {
            std::locale::global(std::locale("es_ES.utf8"));
        } catch (const std::runtime_error&) {
        }
    }
    // Puts back the C settings and the C++ global locale, as both last for the whole process and
    // would reach the tests run afterwards.
    ~TLocaleEspanol() {
        std::setlocale(LC_ALL, anterior_.c_str());
        std::locale::global(global_);
    }
    // Not copyable, because a copy would restore the old settings at its own end, while the first
    // object is still in use.
    TLocaleEspanol(const TLocaleEspanol&) = delete;
    TLocaleEspanol& operator=(const TLocaleEspanol&) = delete;

private:
    std::string anterior_;
    std::locale global_;
};

// Has no SetUp: each test calls Preparar with its own rows and settings, and must do so before it
// loads an article or changes a row or setting.
class ExportarProductoWC : public CatalogoWC {};

TEST_F(ExportarProductoWC, NewProductBodyWithEveryOption) {
    Preparar(kArticulo, "Productos Visibles=1\nExportarCB=1\n");
    IvaIncluidoEnPreciosERP(true);
    auto a = Articulo("A1");
    // Leaves the log with just what the export asks, which is counted below.
    Shop().ClearRequests();

    const auto cuerpo = TJsonTransform::ExportarProducto(**a, *query_, false, 5.0f);

    // 12.10 with VAT into a shop without VAT: 12.10 / 1.21 = 10.
    EXPECT_EQ(Cuerpo(cuerpo),
              R"({"name":"Camisa lino","catalog_visibility":"visible","slug":"Camisa lino","tax_status":"taxable",)"
              R"("tax_class":"general","type":"simple","categories":[{"id":"15"}],"price":"10","regular_price":"10",)"
              R"("description":"Linea 1\nLinea 2","short_description":"Corta","weight":"0.25","brands":[7],)"
              R"("sku":"8400000000017","manage_stock":"true","stock_quantity":"5",)"
              R"("meta_data":[{"key":"_role_based_pricing_rules","value":[]}]})");
    // The only request asked whether the SKU is taken.
    const auto r = Shop().Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].method, "GET");
    // The query string is looked up in target; the barcode of the article is the SKU asked for.
    EXPECT_THAT(r[0].target, HasSubstr("sku=8400000000017"));
}

TEST_F(ExportarProductoWC, UpdateLeavesProtectedFieldsAlone) {
    Preparar(kArticulo, "Productos Visibles=1\nExportarCB=1\n");
    // The reverse of the previous test: ERP prices without VAT and shop prices with it, so the
    // export multiplies: 10 * 1.21 = 12.1.
    IvaIncluidoEnPreciosERP(false);
    Ajuste("Woocommerce", "PreciosIvaIncl", "1");
    bd_->Exec("UPDATE ARTICULO SET TARIFA1 = 10 WHERE ARTICULO_ = 'A1';");
    auto a = Articulo("A1");
    Shop().ClearRequests();
    // Declared after the article is loaded, so the decimal comma applies to the exports from here
    // to the end of the test. A number formatted with it would give "12,1".
    const TLocaleEspanol espanol;

    // 10 without VAT into a shop whose prices include it: 12.1 (with a "."
    // under any regional settings). No name,
    // slug, descriptions, type or categories; no question to the shop.
    EXPECT_EQ(Cuerpo(TJsonTransform::ExportarProducto(**a, *query_, true, 2.5f)),
              R"({"catalog_visibility":"visible","tax_status":"taxable","tax_class":"general","price":"12.1",)"
              R"("regular_price":"12.1","weight":"0.25","brands":[7],"sku":"8400000000017","manage_stock":"true",)"
              R"("stock_quantity":"2.5","meta_data":[{"key":"_role_based_pricing_rules","value":[]}]})");
    // The SKU is in the body, yet the shop is not asked whether it is taken, as it is for a new
    // product.
    EXPECT_TRUE(Shop().Requests().empty());

    // With both settings on, an update sends them again.
    Ajuste("PrestaShop", "Actualizar descripciones", "1");
    // Two separate settings: the first covers the name, slug and descriptions, this one the
    // categories. Both act on the article already loaded.
    Ajuste("PrestaShop", "Actualizar categoria", "1");
    const auto completo = TJsonTransform::ExportarProducto(**a, *query_, true, 2.5f);
    for (const char* clave : {"name", "slug", "description", "short_description", "categories"})
        EXPECT_TRUE(completo.contains(clave)) << clave;
    // The type stays out even with both settings on. The variation export is what turns a simple
    // parent into a variable one, and an update must not touch that.
    EXPECT_FALSE(completo.contains("type"));
}

TEST_F(ExportarProductoWC, UnlinkedSubfamilyGivesNoCategoryNorVisibility) {
    Preparar(kArticulo, "Productos Visibles=1\n");
    // S2 exists in the ERP but has no row in PS_CATEGORIA, so there is no shop category to send.
    bd_->Exec("UPDATE ARTICULO SET SUBFAMILIA_ = 'S2' WHERE ARTICULO_ = 'A1';");
    auto a = Articulo("A1");
    const auto cuerpo = TJsonTransform::ExportarProducto(**a, *query_, false, 0);
    EXPECT_FALSE(cuerpo.contains("categories"));
    // "Productos Visibles" is on, but visibility is sent only along with a linked category.
    EXPECT_FALSE(cuerpo.contains("catalog_visibility"));
    EXPECT_FALSE(cuerpo.contains("sku"));  // "ExportarCB" off
}

TEST_F(ExportarProductoWC, Refusals) {
    // Neither special tax is included in the price ('N'). They differ in the amount, 0.5 against
    // 0, and that alone decides whether the article is refused.
    Preparar(std::string(kArticulo) +
                 "INSERT INTO TASAS (TASA_, NOMBRE_TASA, PORCENTAJE_TASA, IMPORTE_TASA, TASA_INCLUIDA) "
                 "VALUES (1, 'Eco', 0, 0.5, 'N');"
                 "INSERT INTO TASAS (TASA_, NOMBRE_TASA, PORCENTAJE_TASA, IMPORTE_TASA, TASA_INCLUIDA) "
                 "VALUES (2, 'Nula', 0, 0, 'N');",
             "ExportarCB=1\n");
    // One export of a new product: a change to the article's rows, a step on settings or shop, and
    // the message expected.
    struct Caso {
        const char* nombre;
        const char* sql;
        std::function<void()> preparar;
        std::string mensaje;  // empty: exported
    };
    const std::string duplicado =
        "No es posible exportar el producto ya que existe uno con el mismo SKU (código de barras) en WooCommerce. Se "
        "debe de realizar una asociación para evitar duplicados en la tienda online.";
    // In the order of the list: links and special taxes first, then the SKU guard with the SKU
    // taken, with the guard off, and with a shop that cannot answer.
    const Caso casos[] = {
        {"VAT not linked", "UPDATE ARTICULO SET IVA_ = 2 WHERE ARTICULO_ = 'A1'", [] {},
         "Error al exportar. El IVA 2 no esta asociado a WooCommerce."},
        {"special tax not in the price", "UPDATE ARTICULO SET TASA_ = 1 WHERE ARTICULO_ = 'A1'", [] {},
         "No es posible exportar el artículo A1. La tasa no tiene importe incluido en precio."},
        {"special tax of nothing", "UPDATE ARTICULO SET TASA_ = 2 WHERE ARTICULO_ = 'A1'", [] {}, ""},
        // CAM-001 is the SKU of the shop's product 1201.
        {"SKU taken", "UPDATE CODIGOBARRAS SET CODIGO_ = 'CAM-001' WHERE ARTICULO_ = 'A1'", [] {}, duplicado},
        {"SKU taken, guard off", "UPDATE CODIGOBARRAS SET CODIGO_ = 'CAM-001' WHERE ARTICULO_ = 'A1'",
         [&] { Ajuste("PrestaShop", "EvitarArticulosDuplicados", "0"); }, ""},
        {"SKU not checked: the shop failed", "UPDATE CODIGOBARRAS SET CODIGO_ = 'NUEVO-1' WHERE ARTICULO_ = 'A1'",
         [&] {
             // The shop answers the SKU question with an error. Not knowing counts as a refusal,
             // with a message of its own, because going on could create a duplicate. This is the
             // last case, so the fault cannot reach another one.
             Fault f;
             f.status = 500;
             f.body = R"({"code":"internal_server_error","message":"Error","data":{"status":500}})";
             Shop().AddFault(f);
         },
         "No es posible exportar el producto: no se ha podido comprobar si existe uno con el mismo SKU (NUEVO-1) en "
         "WooCommerce."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case starts from the same rows: linked VAT, no special tax and the free barcode.
        // The change of the case comes after this reset in the same batch.
        bd_->Exec("UPDATE ARTICULO SET IVA_ = 1, TASA_ = NULL WHERE ARTICULO_ = 'A1';"
                  "UPDATE CODIGOBARRAS SET CODIGO_ = '8400000000017' WHERE ARTICULO_ = 'A1';" +
                  std::string(c.sql) + ";");
        // Turns the guard on again after the case that switched it off. It has to come before
        // preparar, which would otherwise be overruled.
        Ajuste("PrestaShop", "EvitarArticulosDuplicados", "1");
        c.preparar();
        // Loaded once the rows are final, because the export works on the values the object holds.
        auto a = Articulo("A1");
        EXPECT_EQ(Rechazo([&] { TJsonTransform::ExportarProducto(**a, *query_, false, 1); }),
                  c.mensaje.empty() ? "(accepted)" : c.mensaje);
    }
}

// A creation that gets past the guard (guard off) is refused by the shop
// as the real interface refuses a duplicate SKU.
TEST_F(ExportarProductoWC, ShopRefusesDuplicateSkuOnCreation) {
    // The article takes the SKU of shop product 1201 from the start, and with the guard off the
    // export builds the body without objecting.
    Preparar(std::string(kArticulo) + "UPDATE CODIGOBARRAS SET CODIGO_ = 'CAM-001' WHERE ARTICULO_ = 'A1';",
             "ExportarCB=1\nEvitarArticulosDuplicados=0\n");
    auto a = Articulo("A1");
    const auto cuerpo = TJsonTransform::ExportarProducto(**a, *query_, false, 1);

    const RestWC::TAjustes ajustes = RestWC::LeerAjustes(*dm_);
    net::HttpClient cliente;
    const RestWC::TPeticion p = RestWC::PrepararEscritura(*dm_, cliente, ajustes);
    // The body goes out as a real POST. An answer of 400 comes back as a result to inspect and is
    // not thrown as an exception.
    const auto r = RestWC::Enviar(cliente, p, net::Method::Post, RestWC::Direccion(ajustes, "products", true),
                                  TJsonTransform::Cuerpo(cuerpo));
    EXPECT_EQ(r.status, 400);
    const auto error = RestWC::LeerJson(r.body);
    EXPECT_EQ(RestWC::Texto(error, "code"), "product_invalid_sku");
    // The shop names the product that already has the SKU, 1201, the one holding CAM-001.
    EXPECT_EQ(RestWC::Texto(error["data"], "resource_id"), "1201");
}

// --- additional tariff --------------------------------------------------------------

TEST_F(ExportarProductoWC, AdditionalTariffEntry) {
    // "TarifaAdicional=2" selects TARIFA2: 9.68 in the article and 12.1 in its variant 1. The
    // group "mayorista" becomes the key of the rule.
    Preparar(std::string(kArticulo) +
             "INSERT INTO PROPIEDAD (PROPIEDAD_) VALUES ('TALLA');"
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);"
             "INSERT INTO ART_PROP VALUES ('A1', 'TALLA');"
             "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA2) VALUES (1, 'A1', 12.1);"
             "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'A1');",
             "TraspasarTarifaAdicional=1\nGrupoClienteTarifaAdicional=mayorista\nTarifaAdicional=2\n");
    IvaIncluidoEnPreciosERP(true);
    auto a = Articulo("A1");
    struct Caso {
        const char* nombre;
        int desglose;
        const char* precio;
    };
    // -1 stands for the article itself. A variant that does not exist is no error here: the price
    // falls back to the article's.
    const Caso casos[] = {
        {"article", -1, "8"},       // 9.68 / 1.21
        {"variant 1", 1, "10"},     // 12.1 / 1.21
        {"no variant 9", 9, "8"},   // the article's own
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(Cuerpo(TJsonTransform::MetaTarifaAdicional(*query_, **a, c.desglose)),
                  std::string(R"({"key":"_role_based_pricing_rules","value":{"mayorista":)") +
                      R"({"pricing_type":"flat","regular_price":")" + c.precio + R"("}}})");
    }
    (*a)->SetTarifa2(0);
    // The tariff was set to 0 in the loaded object alone, so the refusal shows that the price is
    // taken from the object and not read again from the database.
    EXPECT_THAT(Rechazo([&] { TJsonTransform::MetaTarifaAdicional(*query_, **a, -1); }),
                HasSubstr("es necesario especificar una tarifa mayor que 0"));
}

TEST_F(ExportarProductoWC, AdditionalTariffFailureIsLoggedAndTheProductGoesOn) {
    // This role makes the tariff entry fail with a message on the user role. The failure must stay
    // inside the product export.
    Preparar(kArticulo, "TraspasarTarifaAdicional=1\nGrupoClienteTarifaAdicional=cliente vip\n");
    auto a = Articulo("A1");
    const auto cuerpo = TJsonTransform::ExportarProducto(**a, *query_, true, 1);
    // The whole key is left out. Sending the usual empty array instead would clear the rules the
    // shop has for the product.
    EXPECT_FALSE(cuerpo.contains("meta_data"));
    EXPECT_TRUE(cuerpo.contains("price"));
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    // Level 0, where a warning has level 1.
    EXPECT_EQ(log[0].nivel, 0);
    EXPECT_EQ(log[0].usuario, "Sistema");
    EXPECT_THAT(log[0].mensaje, HasSubstr("Error al traspasar la tarifa adicional del artículo A1: El rol de usuarios"));
    // The same failure also leaves one entry in the user's log.
    EXPECT_EQ(LogUsuario().size(), 1u);
}

// --- attributes and terms -------------------------------------------------------------

class ExportarPropiedadWC : public CatalogoWC {};

TEST_F(ExportarPropiedadWC, AttributeAndTermBodies) {
    // The link row for TALLA is needed by the term exports further down, which refuse a property
    // without a shop id.
    Preparar("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
             "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (3, 'TALLA');");
    TPropiedad talla;
    talla.SetCodigo("TALLA  ");  // a stored code keeps its blanks; the slug goes without them
    talla.SetNombre("Talla");
    EXPECT_EQ(Cuerpo(TJsonTransform::ExportarPropiedad(talla)),
              R"({"name":"Talla","slug":"TALLA","type":"select"})");

    struct Caso {
        const char* valor;
        const char* descripcion;
        const char* cuerpo;
    };
    // The name is the description, or the value when there is none. The slug is always the value
    // without its trailing blanks, while a name taken from the value keeps them, as "XS  " shows.
    const Caso casos[] = {
        {"XL", "", R"({"name":"XL","slug":"XL","description":""})"},
        {"M", "Mediana", R"({"name":"Mediana","slug":"M","description":"Mediana"})"},
        {"XS  ", "", R"({"name":"XS  ","slug":"XS","description":""})"},
    };
    for (const Caso& c : casos) {
        TValorPropiedad v;
        // The value points to the property and does not own it, so talla is declared outside the
        // loop and outlives each v.
        v.Propiedad = &talla;
        v.SetValor(c.valor);
        v.SetDescripcion(c.descripcion);
        EXPECT_EQ(Cuerpo(TJsonTransform::ExportarValorPropiedad(v, *query_)), c.cuerpo);
    }
}

TEST_F(ExportarPropiedadWC, UnlinkedPropertyRefusesWithoutCommittingTheCallersWork) {
    // The two ways of not being linked: COLOR has a link row with a NULL shop id, TALLA has no
    // row. Both must give the same message.
    Preparar("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
             "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (NULL, 'COLOR');");
    const std::string mensaje = "Error al exportar el valor de propiedad Rojo. La propiedad no está enlazada a WooCommerce.";
    for (const char* codigo : {"COLOR", "TALLA"}) {  // a row without shop id; no row
        SCOPED_TRACE(codigo);
        // Work of the caller, not yet committed.
        query_->Close();
        // Pending work in the transaction of the query that the export is about to use.
        query_->SQL().SetText("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('PEND', 'Pendiente')");
        query_->ExecSQL();

        TPropiedad p;
        p.SetCodigo(codigo);
        TValorPropiedad v;
        v.Propiedad = &p;
        v.SetValor("Rojo");
        EXPECT_EQ(Rechazo([&] { TJsonTransform::ExportarValorPropiedad(v, *query_); }), mensaje);
        // The rollback removes the pending brand only if the refusal has not committed it. A
        // commit inside the export would leave PEND in the table and fail the check below.
        bd_->Tr().Rollback();
        EXPECT_TRUE(Filas("SELECT MARCA_ FROM MARCA WHERE MARCA_ = 'PEND'").empty());
    }
}

}  // namespace
