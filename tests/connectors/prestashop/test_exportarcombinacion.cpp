// The exports of options, option values and combinations: the fields each
// document gets, the order of a combination's option values, its price
// impact over the article, and the refusals; what goes to the stand-in shop
// is taken there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"

using catalogoprueba::ArticuloPrueba;
using catalogoprueba::Campo;
using catalogoprueba::CatalogoPrueba;
using catalogoprueba::Idioma;

namespace {

// Article CAM (tariff 10, VAT 21) with the properties COLOR and TALLA, its
// stored variant 6 (Blanco, L) at 12.5 with its picture and barcode, and
// variant 5 (Blanco, M) at 8; linked as product 7 with picture 55.
const char* const kCamiseta = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1) VALUES ('CAM', 'Camiseta', 1, 10);
INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'COLOR');
INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'TALLA');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1, IMAGEN) VALUES (6, 'CAM', 12.5, 'C:\fotos\cam-6.jpg');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'B', 6, 'CAM');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'L', 6, 'CAM');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (5, 'CAM', 8);
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'B', 5, 'CAM');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 5, 'CAM');
INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_) VALUES ('8412345000024', 'EAN13', 'CAM', 6);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (7, 'CAM', 'S');
INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (7, 55, 'cam-6.jpg');
)";

class ExportarCombinacion : public CatalogoPrueba {
protected:
    // Loads CAM with the variants the database holds at that moment, so rows added later need a
    // new article. It returns void because the ASSERT_ macros only compile in functions that do.
    void Cargar(ArticuloPrueba& a) {
        a->SetCodigo("CAM");
        ASSERT_GT(a->Cargar(*query_), 0);
    }
    // Collects the ids in document order, so comparing with a vector checks order and number as
    // well as content. With no associations node pugixml yields empty nodes, and the result is an
    // empty vector.
    static std::vector<std::string> Valores(pugi::xml_node combinacion) {
        std::vector<std::string> ids;
        for (pugi::xml_node v :
             combinacion.child("associations").child("product_option_values").children("product_option_value"))
            ids.push_back(Campo(v, "id"));
        return ids;
    }
};

TEST_F(ExportarCombinacion, ANewCombinationCarriesProductValuesPriceImpactPictureAndBarcode) {
    // The barcode is only exported with "ExportarCB" on; the update test below leaves the setting
    // out and expects an empty ean13.
    Preparar("ExportarCB=1\n", kCamiseta);
    ArticuloPrueba a;
    Cargar(a);
    pugi::xml_document doc;
    pugi::xml_node raiz =
        TXmlTransform::ExportarCombinacion(Documento(doc, "combinations?schema=blank"), *query_, *a, 6, false);
    pugi::xml_node k = raiz.child("combination");
    EXPECT_EQ(Campo(k, "id_product"), "7");
    EXPECT_EQ(Campo(k, "minimal_quantity"), "1");
    // The second property's value comes first.
    EXPECT_EQ(Valores(k), (std::vector<std::string>{"27", "41"}));
    // Variant 6 costs 12.5 and the article 10, so the impact is 12.5 - 10 = 2.5; these prices
    // carry no VAT.
    EXPECT_EQ(Campo(k, "price"), "2.5");
    // The variant stores a full path, C:\fotos\cam-6.jpg, and the picture link only cam-6.jpg, so
    // picture 55 is found by the file name without its folder.
    EXPECT_EQ(Campo(k.child("associations").child("images").child("image"), "id"), "55");
    EXPECT_EQ(Campo(k, "ean13"), "8412345000024");
    const net::HttpResponse r = Enviar(net::Method::Post, "combinations", raiz);
    EXPECT_EQ(r.status, 201) << r.body;
}

TEST_F(ExportarCombinacion, ThePriceImpactIsTakenOutOfVatWhenPricesIncludeIt) {
    struct Caso {
        bool ivaIncluido;
        int32_t desglose;
        const char* precio;
    };
    // With VAT included the difference of 2.5 becomes 2.5 / 1.21 = 2.066, expected as 2.07.
    // Variant 5 is cheaper than the article, 8 - 10 = -2, so the sign has to survive. Variant 1
    // has no row in kCamiseta and adds nothing to the price.
    const Caso casos[] = {{false, 6, "2.5"}, {true, 6, "2.07"}, {false, 5, "-2"}, {false, 1, "0"}};
    Preparar("", kCamiseta);
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.desglose) + (c.ivaIncluido ? " con IVA" : ""));
        // Preparar runs once for all the cases, so each one sets the VAT mode itself. Without the
        // DELETE the third case would still run with the VAT setting of the second and its -2
        // would be divided by 1.21.
        bd_->Exec(c.ivaIncluido ? catalogoprueba::kIvaIncluido : "DELETE FROM CONFIG;");
        ArticuloPrueba a;
        Cargar(a);
        pugi::xml_document doc;
        pugi::xml_node raiz =
            TXmlTransform::ExportarCombinacion(Documento(doc, "combinations/31"), *query_, *a, c.desglose, true);
        EXPECT_EQ(Campo(raiz.child("combination"), "price"), c.precio);
    }
}

TEST_F(ExportarCombinacion, AnUpdateLeavesProductAndValuesAsTheShopHasThem) {
    Preparar("Imagenes Combinaciones=0\n", kCamiseta);
    ArticuloPrueba a;
    Cargar(a);
    pugi::xml_document doc;
    pugi::xml_node raiz = TXmlTransform::ExportarCombinacion(Documento(doc, "combinations/31"), *query_, *a, 6, true);
    pugi::xml_node k = raiz.child("combination");
    EXPECT_EQ(Campo(k, "id_product"), "7");
    // Variant 6 would give 27 and 41, as in a new combination; 25 is what the document of
    // combination 31 already held, so the update has not rewritten the values. The price is still
    // recalculated.
    EXPECT_EQ(Valores(k), std::vector<std::string>{"25"});
    EXPECT_EQ(Campo(k, "price"), "2.5");
    // "Imagenes Combinaciones=0" keeps the picture out, although PS_IMAGEN_ARTICULO has picture 55
    // for this variant.
    EXPECT_FALSE(k.child("associations").child("images").child("image"));
    EXPECT_EQ(Campo(k, "ean13"), "");  // "ExportarCB" off
    const net::HttpResponse r = Enviar(net::Method::Put, "combinations/31", raiz);
    EXPECT_EQ(r.status, 200) << r.body;
}

TEST_F(ExportarCombinacion, Refusals) {
    // Id 27 is the link of TALLA - L, one of the two values of variant 6. With it gone the new
    // combination cannot name all its values, and the message has to say which property and value
    // lack the link.
    Preparar("", std::string(kCamiseta) + "DELETE FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = 27;");
    ArticuloPrueba a;
    Cargar(a);
    pugi::xml_document doc;
    try {
        TXmlTransform::ExportarCombinacion(Documento(doc, "combinations?schema=blank"), *query_, *a, 6, false);
        // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW
        // because the text of the message is checked too.
        ADD_FAILURE() << "an unlinked value was exported";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "La propiedad - valor TALLA - L no está enlazada a la tienda online de PrestaShop.");
    }

    // Gives CAM a third property and puts link 27 back, so that the number of properties, and no
    // longer the missing link, is what stops the next export.
    bd_->Exec(
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('MANGA', 'Manga');"
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('MANGA', 'C', 1);"
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'MANGA');"
        "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (27, 'TALLA', 'L');");
    ArticuloPrueba tres;
    Cargar(tres);
    // The number of a three-property variant is not fixed by the test's rows, so it is read from
    // the loaded article and used again in the expected message.
    const int32_t d = tres->GetDesgloses().GetDesglose(0)->GetDesglose();
    pugi::xml_document doc2;
    try {
        TXmlTransform::ExportarCombinacion(Documento(doc2, "combinations?schema=blank"), *query_, *tres, d, false);
        ADD_FAILURE() << "a variant of three properties was exported";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "El desglose " + std::to_string(d) + " del artículo CAM posee más de 2 propiedades.");
    }
    pugi::xml_document doc3;
    // The same variant passes as an update: the limit of two properties holds for new
    // combinations, whose values have to be written.
    EXPECT_NO_THROW(TXmlTransform::ExportarCombinacion(Documento(doc3, "combinations/31"), *query_, *tres, d, true));
}

TEST_F(ExportarCombinacion, AnOptionIsASelectWithItsNamesInTheConfiguredLanguage) {
    Preparar("Id lang=2\n");
    TPropiedad p;
    p.SetCodigo("COLOR");
    p.SetNombre("Color");
    p.SetDescripcion("Color de la prenda");
    pugi::xml_document doc;
    pugi::xml_node raiz = TXmlTransform::ExportarPropiedad(Documento(doc, "product_options?schema=blank"), p);
    pugi::xml_node o = raiz.child("product_option");
    EXPECT_EQ(Campo(o, "group_type"), "select");
    EXPECT_EQ(Idioma(o, "name", "2"), "Color");
    EXPECT_EQ(Idioma(o, "public_name", "2"), "Color de la prenda");
    EXPECT_EQ(Idioma(o, "name", "1"), "");
    // The shop wants the name in its default language too.
    EXPECT_EQ(Enviar(net::Method::Post, "product_options", raiz).status, 400);
    // The language is changed between two exports of the same property, and the second has to
    // follow it. A new document is needed as well, because the first one already carries the names
    // under language 2.
    Ajuste("PrestaShop", "Id lang", "1");
    pugi::xml_document doc1;
    pugi::xml_node raiz1 = TXmlTransform::ExportarPropiedad(Documento(doc1, "product_options?schema=blank"), p);
    EXPECT_EQ(Enviar(net::Method::Post, "product_options", raiz1).status, 201);
}

TEST_F(ExportarCombinacion, AValueGoesWithItsDescriptionOrItsTextUnderItsLinkedOption) {
    Preparar();
    TPropiedad talla;
    // The code has two leading blanks on purpose: the link must still be found and give option 4.
    talla.SetCodigo("  TALLA");
    struct Caso {
        const char* valor;
        const char* descripcion;
        const char* nombre;
    };
    for (const Caso& c : {Caso{"XL", "Muy grande", "Muy grande"}, Caso{"XXL", "", "XXL"}}) {
        TValorPropiedad v;
        v.SetValor(c.valor);
        v.SetDescripcion(c.descripcion);
        // The value points to the property declared before the loop, which therefore outlives each
        // value that refers to it.
        v.Propiedad = &talla;
        pugi::xml_document doc;
        pugi::xml_node raiz =
            TXmlTransform::ExportarValorPropiedad(Documento(doc, "product_option_values?schema=blank"), v, *query_);
        pugi::xml_node n = raiz.child("product_option_value");
        EXPECT_EQ(Idioma(n, "name", "1"), c.nombre);
        EXPECT_EQ(Campo(n, "id_attribute_group"), "4");
        const net::HttpResponse r = Enviar(net::Method::Post, "product_option_values", raiz);
        EXPECT_EQ(r.status, 201) << r.body;
    }
}

TEST_F(ExportarCombinacion, AValueOfAnUnlinkedPropertyIsRefusedWithoutCommittingTheCaller) {
    Preparar();
    // Something the caller wrote and has not committed.
    query_->SQL().SetText("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M9', 'Pendiente')");
    query_->ExecSQL();
    TPropiedad manga;
    manga.SetCodigo("MANGA");
    TValorPropiedad v;
    v.SetValor("Corta");
    v.Propiedad = &manga;
    pugi::xml_document doc;
    try {
        TXmlTransform::ExportarValorPropiedad(Documento(doc, "product_option_values?schema=blank"), v, *query_);
        ADD_FAILURE() << "a value of an unlinked property was exported";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "Error al exportar el valor de propiedad Corta. La propiedad no está enlazada a PrestaShop.");
    }
    // Fila sees committed rows only. A count of 1 would mean that the refused export had committed
    // the caller's transaction along with its own work.
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM MARCA WHERE MARCA_ = 'M9'"), "0");
    // Drops the pending row, so the transaction does not stay open after the test.
    query_->GetTransaction().Rollback();
}

}  // namespace
