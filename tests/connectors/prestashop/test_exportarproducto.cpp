// The product export against the shop's own documents: the fields of a new
// product, the price and eco-tax rules, what an update leaves as the shop
// has it, the manufacturer and the refusals; every document goes to the
// stand-in shop, which takes only what the web service takes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "business/catalogue/CodigoBarras.h"
#include "business/catalogue/Tasa.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"

using catalogoprueba::ArticuloPrueba;
using catalogoprueba::Campo;
using catalogoprueba::CatalogoPrueba;
using catalogoprueba::Idioma;
using ::testing::HasSubstr;

namespace {

// Tests that fill a product document in place and compare it with what the settings, the tax and
// the links call for. Preparar must run before an article is exported; a new product also makes
// the export ask the shop whether its reference exists, so references matter and requests can be
// counted.
class ExportarProducto : public CatalogoPrueba {
protected:
    // Exports into a document of its own that is thrown away, and gives back the message of the
    // refusal, or "" when the export went through. The product itself is never sent, so the same
    // article can be tried again, as a new product or as an update.
    std::string Error(TArticulo& a, bool actualizar = false) {
        pugi::xml_document doc;
        try {
            TXmlTransform::ExportarProducto(Documento(doc, "products?schema=blank"), a, *query_, actualizar);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(ExportarProducto, ANewProductCarriesItsPriceTaxGroupCategoryManufacturerAndTextsInItsLanguage) {
    Preparar("", catalogoprueba::kIvaIncluido);
    ArticuloPrueba a;
    Rellenar(*a, "CAM-NUEVA");
    a->SetTarifa1(12.10);
    // Clears the requests made so far, so that the count below starts with the template that
    // Documento fetches.
    shop_.ClearRequests();

    pugi::xml_document doc;
    pugi::xml_node raiz = Documento(doc, "products?schema=blank");
    // The node handed in comes back: pugixml nodes are equal when they refer to the same element,
    // so this shows that the document is filled in place and not copied.
    EXPECT_EQ(TXmlTransform::ExportarProducto(raiz, *a, *query_, false), raiz);
    pugi::xml_node p = raiz.child("product");
    // The tariff includes 21 % VAT and the shop wants the net price: 12.10 / 1.21 = 10.
    EXPECT_EQ(Campo(p, "price"), "10");
    EXPECT_EQ(Campo(p, "id_tax_rules_group"), "3");
    EXPECT_EQ(Campo(p, "id_category_default"), "12");
    std::vector<std::string> categorias;
    for (pugi::xml_node c : p.child("associations").child("categories").children("category"))
        categorias.push_back(Campo(c, "id"));
    // Exactly one category is expected, the default one, so an empty entry left over from the
    // blank template would fail here.
    EXPECT_EQ(categorias, std::vector<std::string>{"12"});
    EXPECT_EQ(Campo(p, "id_manufacturer"), "7");
    EXPECT_EQ(Campo(p, "reference"), "CAM-NUEVA");
    EXPECT_EQ(Campo(p, "minimal_quantity"), "1");
    EXPECT_EQ(Campo(p, "weight"), "0.3");
    EXPECT_EQ(Idioma(p, "name", "1"), "Camiseta nueva");
    EXPECT_EQ(Idioma(p, "name", "2"), "");
    EXPECT_EQ(Idioma(p, "description", "1"), "Larga");
    EXPECT_EQ(Idioma(p, "description_short", "1"), "Corta");
    EXPECT_EQ(Idioma(p, "description_short", "2"), "");
    EXPECT_FALSE(p.child("position_in_category"));
    // Only the duplicate question went to the shop: the manufacturer is linked.
    ASSERT_EQ(shop_.Requests().size(), 2u);  // the template and the question
    EXPECT_EQ(shop_.Requests()[1].QueryValue("filter[reference]"), "CAM-NUEVA");

    const net::HttpResponse r = Enviar(net::Method::Post, "products", raiz);
    EXPECT_EQ(r.status, 201) << r.body;
}

TEST_F(ExportarProducto, PriceAndEcoTaxFollowTheExtraTaxAndWhetherPricesIncludeVat) {
    struct Caso {
        const char* nombre;
        bool conTasa;
        bool incluida;
        double porcentaje, importe;
        bool ivaIncluido;
        double tarifa;
        const char* ecotasa;  // "" when not written
        const char* precio;
    };
    // The eco-tax carries VAT and the price does not, so its net part comes off the net price.
    // Fixed: (12.60 - 0.5) / 1.21 = 10, and 10 - 0.5 / 1.21 = 9.587, expected as 9.59. Percentage:
    // 10 - 0.9 / 1.21 = 9.256198, whether the tariff is 12.10 with VAT or 10 without. With no tax
    // and no VAT the tariff passes unrounded. The last case is marked as not included but has no
    // amounts, so it is treated as no tax and not refused.
    const Caso casos[] = {
        {"fixed eco-tax, VAT included", true, true, 0, 0.5, true, 12.60, "0.5", "10"},
        {"fixed eco-tax, VAT not included", true, true, 0, 0.5, false, 10, "0.5", "9.59"},
        {"percentage tax, VAT included", true, true, 10, 0, true, 12.10, "0.9", "9.256198"},
        {"percentage tax, VAT not included", true, true, 10, 0, false, 10, "0.9", "9.256198"},
        {"no tax, VAT included", false, false, 0, 0, true, 12.10, "", "10"},
        {"no tax, VAT not included", false, false, 0, 0, false, 12.123456789, "", "12.123456789"},
        {"tax without amounts counts as none", true, false, 0, 0, true, 12.10, "", "10"},
    };
    Preparar();
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cases alternate between the two VAT modes on one database, so the setting is written
        // or removed each time.
        bd_->Exec(c.ivaIncluido ? catalogoprueba::kIvaIncluido : "DELETE FROM CONFIG;");
        ArticuloPrueba a;
        // Each case posts its product to the same shop, so a repeated reference would be refused
        // as a duplicate from the second case on.
        Rellenar(*a, "ART-PRECIO-" + std::to_string(++n));
        a->SetTarifa1(c.tarifa);
        if (c.conTasa) {
            auto t = std::make_unique<TTasa>();
            t->SetCodigo(1);
            t->SetPorcentaje(c.porcentaje);
            t->SetImporte(c.importe);
            t->SetTasaIncluida(c.incluida);
            // The article takes ownership of the tax; t is empty afterwards.
            a->SetTasa(std::move(t));
        }
        pugi::xml_document doc;
        pugi::xml_node raiz =
            TXmlTransform::ExportarProducto(Documento(doc, "products?schema=blank"), *a, *query_, false);
        EXPECT_EQ(Campo(raiz.child("product"), "ecotax"), c.ecotasa);
        EXPECT_EQ(Campo(raiz.child("product"), "price"), c.precio);
        EXPECT_EQ(Enviar(net::Method::Post, "products", raiz).status, 201);
    }
}

TEST_F(ExportarProducto, AnExtraTaxNotIncludedInThePriceIsRefused) {
    Preparar();
    ArticuloPrueba a;
    Rellenar(*a, "ART-TASA");
    auto t = std::make_unique<TTasa>();
    // The amount is needed to reach the refusal: a tax with neither percentage nor amount counts
    // as none, even when it is not included in the price.
    t->SetImporte(0.5);
    t->SetTasaIncluida(false);
    a->SetTasa(std::move(t));
    EXPECT_EQ(Error(*a), "No es posible exportar el artículo ART-TASA. La tasa no tiene importe incluido en precio.");
}

TEST_F(ExportarProducto, AnUpdateSendsNamesReferenceAndCategoryOnlyWhenTheSettingsAskForThem) {
    struct Caso {
        const char* ajustes;
        bool descripciones, categoria;
    };
    const Caso casos[] = {
        {"Actualizar descripciones=0\nActualizar categoria=0\n", false, false},
        {"Actualizar descripciones=0\nActualizar categoria=1\n", false, true},
        {"Actualizar descripciones=1\nActualizar categoria=0\n", true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ajustes);
        Preparar(std::string(c.ajustes) + "Productos Visibles=1\n");
        ArticuloPrueba a;
        Rellenar(*a, "CAM-001");
        a->SetTarifa1(30);
        shop_.ClearRequests();
        pugi::xml_document doc;
        pugi::xml_node raiz = Documento(doc, "products/7");
        pugi::xml_node p = raiz.child("product");
        // Counts again on each call, because p refers to the live document and the export may
        // replace its categories.
        auto contar = [&] {
            pugi::xml_object_range<pugi::xml_named_node_iterator> lista =
                p.child("associations").child("categories").children("category");
            return static_cast<size_t>(std::distance(lista.begin(), lista.end()));
        };
        // These texts are copied before the export, which changes the same document; read
        // afterwards they would only be compared with themselves.
        const std::string nombreAntes = Idioma(p, "name", "1");
        const std::string cortaAntes = Idioma(p, "description_short", "1");
        const size_t categoriasAntes = contar();
        EXPECT_EQ(TXmlTransform::ExportarProducto(raiz, *a, *query_, true), raiz);
        EXPECT_EQ(Campo(p, "price"), "30");
        EXPECT_EQ(Campo(p, "active"), "1");
        EXPECT_EQ(Campo(p, "show_price"), "1");
        // The document of products/7 comes from a GET, which also returns fields the PrestaShop
        // web service does not accept back, such as manufacturer_name and quantity. They have to
        // be removed or the PUT is rejected.
        EXPECT_FALSE(p.child("manufacturer_name"));
        EXPECT_FALSE(p.child("quantity"));
        EXPECT_FALSE(p.child("position_in_category"));
        EXPECT_EQ(Idioma(p, "name", "1"), c.descripciones ? "Camiseta nueva" : nombreAntes);
        // Even when descriptions are updated only the configured language is written; the name in
        // language 2 stays as the shop had it.
        EXPECT_EQ(Idioma(p, "name", "2"), "Linen shirt");
        EXPECT_EQ(Idioma(p, "description_short", "1"), c.descripciones ? "Corta" : cortaAntes);
        // With the category setting on, the shop's categories give way to the article's single
        // one; with it off, their number must not change.
        EXPECT_EQ(contar(), c.categoria ? 1u : categoriasAntes);
        EXPECT_EQ(Campo(p, "minimal_quantity"), "1");  // as the shop had it
        // An update never asks about duplicates.
        EXPECT_EQ(shop_.Requests().size(), 1u);
        const net::HttpResponse r = Enviar(net::Method::Put, "products/7", raiz);
        EXPECT_EQ(r.status, 200) << r.body;
    }
}

TEST_F(ExportarProducto, VisibilityFlagsNeedSettingOneAndALinkedCategory) {
    struct Caso {
        const char* visibles;
        const char* subfamilia;
        const char* activo;
    };
    // Only the value 1 together with a linked subfamily sets the flags. S9 has no category, so its
    // product stays unflagged despite the setting, and the values 2 and 0 leave the flags empty
    // although S1 is linked to category 12.
    const Caso casos[] = {{"1", "S1", "1"}, {"1", "S9", ""}, {"2", "S1", ""}, {"0", "S1", ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.visibles) + " " + c.subfamilia);
        Preparar(std::string("Productos Visibles=") + c.visibles + "\n");
        ArticuloPrueba a;
        // The reference can be the same in all the cases because these products are never posted.
        Rellenar(*a, "ART-VIS");
        a->SubFamilia->SetCodigo(c.subfamilia);
        pugi::xml_document doc;
        pugi::xml_node p = TXmlTransform::ExportarProducto(Documento(doc, "products?schema=blank"), *a, *query_, false)
                               .child("product");
        EXPECT_EQ(Campo(p, "active"), c.activo);
        EXPECT_EQ(Campo(p, "available_for_order"), c.activo);
        EXPECT_EQ(Campo(p, "id_category_default"), std::string(c.subfamilia) == "S1" ? "12" : "");
    }
}

TEST_F(ExportarProducto, TheSettingsChooseTariffStateAndBarcode) {
    // Tariff 9 is neither of the two set below, and the price expected is tariff 1's 11. Tariff 2
    // gets a different amount, 22, so that picking it by mistake would show.
    Preparar("Tarifa exportar=9\nVersion PrestaShop=1\nExportarCB=1\n");
    ArticuloPrueba a;
    Rellenar(*a, "ART-CB");
    a->SetTarifa1(11);
    a->SetTarifa2(22);
    auto cb = std::make_unique<TCodigoBarras>();
    cb->SetCodigo("8412345000017");
    a->AgregarCodigoBarras(std::move(cb));
    pugi::xml_document doc;
    pugi::xml_node raiz = TXmlTransform::ExportarProducto(Documento(doc, "products?schema=blank"), *a, *query_, false);
    pugi::xml_node p = raiz.child("product");
    EXPECT_EQ(Campo(p, "price"), "11");
    EXPECT_EQ(Campo(p, "state"), "1");
    EXPECT_EQ(Campo(p, "ean13"), "8412345000017");
    EXPECT_EQ(Enviar(net::Method::Post, "products", raiz).status, 201);
}

TEST_F(ExportarProducto, AnUnlinkedBrandIsCreatedInTheShopAndLinked) {
    // The brand exists in the ERP, but the test adds no PS_MARCA row for it, so the export has to
    // create the manufacturer and store the link itself.
    Preparar("", "INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M2', 'Marca Este');");
    ArticuloPrueba a;
    Rellenar(*a, "ART-MARCA");
    a->GetMarca().SetCodigo("M2");
    pugi::xml_document doc;
    pugi::xml_node p =
        TXmlTransform::ExportarProducto(Documento(doc, "products?schema=blank"), *a, *query_, false).child("product");
    const std::string id = Campo(p, "id_manufacturer");
    // Stops the test here if there is no id, because std::stoi throws on an empty text.
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(shop_.Field("manufacturers", std::stoi(id), "name"), "Marca Este");
    // The same id must be in the document, in the shop and in the committed link; otherwise the
    // next export of the brand would not find its manufacturer.
    EXPECT_EQ(Fila("SELECT ID_MANUFACTURER FROM PS_MARCA WHERE MARCA_ = 'M2'"), id);
}

TEST_F(ExportarProducto, Refusals) {
    Preparar();
    ArticuloPrueba sinIva;
    Rellenar(*sinIva, "ART-IVA");
    // Replaces the VAT set by Rellenar with one that has no tax group linked. The export refuses
    // it, since the product could not be given its id_tax_rules_group.
    sinIva->Iva->SetCodigo(2);
    EXPECT_EQ(Error(*sinIva), "Error al exportar. El IVA 2 no esta asociado a PrestaShop.");

    ArticuloPrueba duplicado;
    Rellenar(*duplicado, "CAM-001");  // the shop's product 7
    EXPECT_EQ(Error(*duplicado),
              "No es posible exportar el producto ya que existe uno con la misma referencia (código) en PrestaShop. "
              "Se debe de realizar una asociación para evitar duplicados.");
    // The same article as an update is not asked about.
    EXPECT_EQ(Error(*duplicado, true), "");

    // A shop that cannot answer the question creates nothing.
    ArticuloPrueba sinRespuesta;
    Rellenar(*sinRespuesta, "ART-NUEVO");
    pugi::xml_document doc;
    // The template is fetched before the fault is set: its address also starts with /api/products,
    // so it would fail too and the export would never get as far as its question.
    pugi::xml_node raiz = Documento(doc, "products?schema=blank");
    testsupport::Fault caida;
    caida.method = "GET";
    caida.pathPrefix = "/api/products";
    caida.status = 500;
    caida.body = "caído";
    shop_.AddFault(caida);
    try {
        TXmlTransform::ExportarProducto(raiz, *sinRespuesta, *query_, false);
        ADD_FAILURE() << "exported without knowing whether the shop has the reference";
    } catch (const std::exception& e) {
        // The failed question is not taken as a "no", since that could create a second product
        // with the same reference.
        EXPECT_THAT(e.what(), HasSubstr("no se ha podido comprobar si existe uno con la misma referencia"));
    }
}

}  // namespace
