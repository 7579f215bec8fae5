// Variation export: the update body, and a creation that reads the terms
// and turns the parent product into a variable product offering them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "shopdata/RestWC.h"
#include "tests/connectors/woocommerce/CatalogoWC.h"

using catalogowc::CatalogoWC;
using catalogowc::Rechazo;
using nlohmann::ordered_json;
using ::testing::HasSubstr;

namespace {

// Properties TALLA (shop attribute 3: S is term 120, M term 121) and COLOR
// (attribute 4: AZUL is term 123, "Azul marino" in the shop); MATERIAL is
// not linked. Article A2 (product 1500) has TALLA and COLOR: variant 1
// S/AZUL without a price of its own, variant 2 M/AZUL at 24.20. Article A3
// has all three properties.
const char* const kVariantes =
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('MATERIAL', 'Material');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'M', 2);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'AZUL', 'Azul marino', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('MATERIAL', 'LINO', 1);"
    "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (3, 'TALLA');"
    "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (4, 'COLOR');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (120, 'TALLA', 'S');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (121, 'TALLA', 'M');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (123, 'COLOR', 'AZUL');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1) VALUES ('A2', 'Polo', 1, 12.10);"
    "INSERT INTO ART_PROP VALUES ('A2', 'TALLA');"
    "INSERT INTO ART_PROP VALUES ('A2', 'COLOR');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (1, 'A2', 0);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (2, 'A2', 24.20);"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'A2');"
    "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'AZUL', 1, 'A2');"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'M', 2, 'A2');"
    "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'AZUL', 2, 'A2');"
    "INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('8400000000024', 'A2', 2);"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (1500, 'A2', 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1) VALUES ('A3', 'Chaqueta', 1, 50);"
    "INSERT INTO ART_PROP VALUES ('A3', 'TALLA');"
    "INSERT INTO ART_PROP VALUES ('A3', 'COLOR');"
    "INSERT INTO ART_PROP VALUES ('A3', 'MATERIAL');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'A3');"
    "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'AZUL', 1, 'A3');"
    "INSERT INTO DESG_PROP_VAL VALUES ('MATERIAL', 'LINO', 1, 'A3');"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'A3');"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (1501, 'A3', 'S');";

// Tail of a variation body when the fixture sets no additional tariff: the key is still sent, with
// an empty array as its value.
const char* const kMeta = R"("meta_data":[{"key":"_role_based_pricing_rules","value":[]}])";

class ExportarCombinacionWC : public CatalogoWC {
protected:
    // Preparar comes first because the VAT setting is a row in the database it creates. The shop's
    // product 1500 offers TALLA with M and has no COLOR, so creating variant S/AZUL must both
    // extend an attribute and add one.
    void SetUp() override {
        Preparar(kVariantes, "ExportarCB=1\n");
        IvaIncluidoEnPreciosERP(true);
        // A simple product that already offers size M.
        Shop().Put("products", ordered_json{{"id", 1500},
                                            {"name", "Polo"},
                                            {"type", "simple"},
                                            {"description", "<p>Polo</p>"},
                                            {"categories", ordered_json::array({{{"id", 15}}})},
                                            {"images", ordered_json::array()},
                                            {"yoast_head", "<meta>"},
                                            {"attributes", ordered_json::array({{{"id", 3},
                                                                                 {"name", "Talla"},
                                                                                 {"visible", true},
                                                                                 {"variation", true},
                                                                                 {"options", {"M"}}}})}});
        // Empties the log so that the tests count the requests of the export and nothing from the
        // setup.
        Shop().ClearRequests();
    }
    // Returns copies in the order of arrival, so a result stays valid after ClearRequests.
    std::vector<testsupport::StandInRequest> Peticiones(const std::string& metodo) {
        std::vector<testsupport::StandInRequest> r;
        for (const auto& q : Shop().Requests())
            if (q.method == metodo) r.push_back(q);
        return r;
    }
    net::HttpClient cliente_;
};

TEST_F(ExportarCombinacionWC, CreationReadsTheTermsAndMakesTheParentVariable) {
    auto a = Articulo("A2");
    // Variant 1, creation, stock 3. The stock appears in the body as the string "3", like the
    // prices and ids there.
    const auto cuerpo = TJsonTransform::ExportarCombinacion(cliente_, *query_, **a, 1, false, 3);

    // Variant 1 has no price of its own: the article's 12.10 less VAT.
    EXPECT_EQ(TJsonTransform::Cuerpo(cuerpo),
              std::string(R"({"attributes":[{"id":"4","option":"Azul marino"},{"id":"3","option":"S"}],)") +
                  R"("price":"10","regular_price":"10","manage_stock":"true","stock_quantity":"3",)" + kMeta + "}");

    const auto gets = Peticiones("GET");
    // Stops the test on another count, since the three entries are indexed below.
    ASSERT_EQ(gets.size(), 3u);
    // The values come in the article's property order (COLOR, TALLA).
    EXPECT_EQ(gets[0].path, "/wp-json/wc/v3/products/attributes/4/terms/123");
    EXPECT_EQ(gets[1].path, "/wp-json/wc/v3/products/attributes/3/terms/120");
    // The parent is read after the terms, whose shop names are needed to complete its options.
    // That order is also why an unlinked parent costs two reads in the Refusals test.
    EXPECT_EQ(gets[2].path, "/wp-json/wc/v3/products/1500");

    const auto puts = Peticiones("PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].path, "/wp-json/wc/v3/products/1500");
    const auto enviado = nlohmann::json::parse(puts[0].body);
    EXPECT_EQ(enviado["type"], "variable");
    // SetUp gives the shop's product these five fields, so their absence shows that the product
    // read is not sent back whole.
    for (const char* quitado : {"name", "description", "categories", "images", "yoast_head"})
        EXPECT_FALSE(enviado.contains(quitado)) << quitado;
    ASSERT_EQ(enviado["attributes"].size(), 2u);
    // The option already offered keeps its place and the new one goes after it: M, then S.
    EXPECT_EQ(enviado["attributes"][0]["options"], nlohmann::json({"M", "S"}));
    // An attribute the parent lacked is added with its id and flags as strings. The comparison is
    // strict about that: the number 4 or a bare true would not match.
    EXPECT_EQ(enviado["attributes"][1],
              nlohmann::json({{"id", "4"}, {"visible", "true"}, {"variation", "true"}, {"options", {"Azul marino"}}}));
    // The shop keeps it: the product is variable now.
    EXPECT_EQ(Shop().Item("products", 1500)->at("type"), "variable");

    // A second variant adds no second copy of an option already there.
    Shop().ClearRequests();
    // Variant 2 is M/AZUL, and both options are in the parent by now. The log was emptied just
    // before, otherwise the first PUT found below would be the one of variant 1.
    TJsonTransform::ExportarCombinacion(cliente_, *query_, **a, 2, false, 1);
    // at(0) throws when there is no PUT, so this also requires the parent to be written when no
    // option is new.
    const auto segundo = nlohmann::json::parse(Peticiones("PUT").at(0).body);
    EXPECT_EQ(segundo["attributes"][0]["options"], nlohmann::json({"M", "S"}));
    EXPECT_EQ(segundo["attributes"][1]["options"], nlohmann::json({"Azul marino"}));
}

TEST_F(ExportarCombinacionWC, UpdateAsksTheShopNothing) {
    // Variant 2's picture was uploaded as media item 55.
    bd_->Exec("UPDATE DESGLOSE SET IMAGEN = 'polo-m.jpg' WHERE ARTICULO_ = 'A2' AND DESGLOSE_ = 2;"
              "INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (1500, 55, 'polo-m.jpg');");
    auto a = Articulo("A2");
    // Variant 2: its own 24.20 less VAT; its picture; its barcode as the SKU.
    EXPECT_EQ(TJsonTransform::Cuerpo(TJsonTransform::ExportarCombinacion(cliente_, *query_, **a, 2, true, 1.5f)),
              std::string(R"({"price":"20","regular_price":"20","image":{"id":"55"},"manage_stock":"true",)") +
                  R"("stock_quantity":"1.5","sku":"8400000000024",)" + kMeta + "}");
    EXPECT_TRUE(Shop().Requests().empty());

    // The same loaded article is exported again, so the setting must be read at each export and
    // not when the article is loaded.
    Ajuste("PrestaShop", "Imagenes Combinaciones", "0");
    EXPECT_FALSE(TJsonTransform::ExportarCombinacion(cliente_, *query_, **a, 2, true, 1).contains("image"));
}

// A creation rounds the variant's own price to 2 decimals before moving it
// to the shop's side of VAT; an update takes it as it stands.
TEST_F(ExportarCombinacionWC, CreationRoundsTheVariantPriceFirst) {
    // 12.105 is chosen because the moment of rounding shows in the result: a price with two
    // decimals would give the same figure both ways.
    bd_->Exec("UPDATE DESGLOSE SET TARIFA1 = 12.105 WHERE ARTICULO_ = 'A2' AND DESGLOSE_ = 1;");
    auto a = Articulo("A2");
    // 12.11 / 1.21 = 10.008..., but 12.105 / 1.21 = 10.004...
    EXPECT_EQ(TJsonTransform::ExportarCombinacion(cliente_, *query_, **a, 1, false, 1)["price"], "10.01");
    // 10.004... rounds to 10.00 and is written "10", without the trailing zeros.
    EXPECT_EQ(TJsonTransform::ExportarCombinacion(cliente_, *query_, **a, 1, true, 1)["price"], "10");
}

TEST_F(ExportarCombinacionWC, Refusals) {
    // One refused creation: the article and variant to export, a change made to the database
    // before it, the message expected and how far the export got, measured in shop reads.
    struct Caso {
        const char* nombre;
        const char* articulo;
        int desglose;
        // Empty for no change; otherwise without a closing semicolon, which the loop adds.
        const char* sql;
        std::string mensaje;
        size_t lecturas;  // terms read before the refusal
    };
    // The read counts follow from the order of the checks. A missing variant stops before any
    // read. For A2 the COLOR term is read before TALLA fails, hence 1, and an unlinked parent
    // shows up once both terms are read, hence 2. For A3 the refusal names the number of
    // properties, although its MATERIAL is not linked either.
    const Caso casos[] = {
        {"three properties", "A3", 1, "", "El desglose 1 del artículo A3 posee más de 2 propiedades y por el momento "
                                          "no es compatible.", 1},
        {"no such variant", "A2", 7, "", "El desglose 7 del artículo A2 no existe.", 0},
        {"parent not linked", "A2", 1, "DELETE FROM PS_ARTICULO WHERE ARTICULO_ = 'A2'",
         "El artículo A2 no está enlazado con la tienda online.", 2},
        {"link row without a term id", "A2", 1,
         "UPDATE PS_VALOR_PROP SET ID_PRODUCT_OPTION_VALUE = NULL WHERE ID_PRODUCT_OPTION_VALUE = 120",
         "La propiedad - valor TALLA - S no está enlazada a la tienda online.", 1},
        {"value without a term", "A2", 1, "DELETE FROM PS_VALOR_PROP WHERE PROPIEDAD_ = 'TALLA' AND VALOR = 'S'",
         "La propiedad - valor TALLA - S no está enlazada a la tienda online.", 1},
    };
    // In this order: each case keeps the changes of those before it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The deletion of the parent's link stays in force for the two cases after it. They still
        // get their own message because the terms are checked before the parent.
        if (*c.sql) bd_->Exec(std::string(c.sql) + ";");
        auto a = Articulo(c.articulo);
        // Resets the count for this case; without it the reads of earlier cases would add up.
        Shop().ClearRequests();
        // Rechazo turns a creation that goes through into "(accepted)", so a missing refusal fails
        // here as a different text.
        EXPECT_EQ(Rechazo([&] { TJsonTransform::ExportarCombinacion(cliente_, *query_, **a, c.desglose, false, 1); }),
                  c.mensaje);
        EXPECT_EQ(Peticiones("GET").size(), c.lecturas);
        // A refused creation must leave the parent as it was, with no attribute or type written.
        EXPECT_TRUE(Peticiones("PUT").empty());
    }
}

TEST_F(ExportarCombinacionWC, ParentTheShopDoesNotHaveFailsWithTheStatusLine) {
    // The article is linked, but to a product the shop lacks. The terms are fine, so the failure
    // comes from reading the parent, and the shop's status line becomes the message.
    bd_->Exec("UPDATE PS_ARTICULO SET ID_PRODUCT = 1999 WHERE ARTICULO_ = 'A2';");
    auto a = Articulo("A2");
    EXPECT_EQ(Rechazo([&] { TJsonTransform::ExportarCombinacion(cliente_, *query_, **a, 1, false, 1); }),
              "HTTP/1.1 404 Not Found");
    // No write may follow the failed read, as there is no product to complete.
    EXPECT_TRUE(Peticiones("PUT").empty());
}

}  // namespace
