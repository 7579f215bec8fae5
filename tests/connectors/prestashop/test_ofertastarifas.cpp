// Offers and additional tariffs as the shop's price-rule records: a discount
// or fixed-price offer for one article, and the additional tariff of a
// product or combination, each filled on the shop's template and accepted by
// the stand-in shop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/promotions/OfertaDto.h"
#include "platform/rtl/DateTime.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"

using catalogoprueba::ArticuloPrueba;
using catalogoprueba::Campo;
using catalogoprueba::CatalogoPrueba;

namespace {

// CAM is linked to product 7 and has 10 in TARIFA1 and 12.1 in TARIFA2. SUELTO has no link and
// serves the refusal. Tests append their own rows to this script.
const char* const kArticulo = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, TARIFA2) VALUES ('CAM', 'Camiseta', 1, 10, 12.1);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (7, 'CAM', 'S');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1) VALUES ('SUELTO', 'Sin enlazar', 1, 10);
)";

class OfertasTarifas : public CatalogoPrueba {
protected:
    // Builds offer 3, valid from the first to the last second of March 2024. A price or discount
    // of 0 means that the offer has none. SUELTO is in its scope on purpose, so that its refusal
    // can only come from the missing link.
    static std::unique_ptr<TOfertaDto> Oferta(double precio, double dto) {
        auto o = std::make_unique<TOfertaDto>();
        o->SetCodigo(3);
        o->SetPrecio(precio);
        o->SetDto(dto);
        o->SetFechaIni(rtl::EncodeDate(2024, 3, 1));
        o->SetHoraIni(rtl::EncodeTime(0, 0, 0, 0));
        o->SetFechaFin(rtl::EncodeDate(2024, 3, 31));
        o->SetHoraFin(rtl::EncodeTime(23, 59, 59, 0));
        o->AgregarArticulo("CAM");
        o->AgregarArticulo("SUELTO");
        return o;
    }
    // Returns the refusal's text, or an empty string if the offer was exported; the filled
    // document is dropped.
    std::string Error(const TOfertaDto& o, const std::string& articulo) {
        pugi::xml_document doc;
        try {
            TXmlTransform::ExportarPrecioEspecifico(Documento(doc, "specific_prices?schema=blank"), *query_, o,
                                                    articulo);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(OfertasTarifas, AnOfferGivesAPercentageReductionOrAFixedPriceWithoutVatAndItsPeriod) {
    struct Caso {
        double precio, dto;
        const char *price, *reduction, *type;
    };
    // A discount of 15 becomes the fraction 0.15, with price -1 so that the product's own price
    // stays in force. A fixed price loses its 21 % VAT and is rounded to cents: 9.99 / 1.21 =
    // 8.256, so 8.26. With both present the price wins and the reduction is 0.
    const Caso casos[] = {
        {0, 15, "-1", "0.15", "percentage"},
        {9.99, 0, "8.26", "0", "amount"},
        {9.99, 15, "8.26", "0", "amount"},
    };
    // Prepared once for all cases: the records are posted directly and no link is stored, so the
    // id stays empty in each pass.
    Preparar("", kArticulo);
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.precio) + " " + std::to_string(c.dto));
        auto o = Oferta(c.precio, c.dto);
        pugi::xml_document doc;
        pugi::xml_node raiz =
            TXmlTransform::ExportarPrecioEspecifico(Documento(doc, "specific_prices?schema=blank"), *query_, *o, "CAM");
        pugi::xml_node s = raiz.child("specific_price");
        EXPECT_EQ(Campo(s, "price"), c.price);
        EXPECT_EQ(Campo(s, "reduction"), c.reduction);
        EXPECT_EQ(Campo(s, "reduction_type"), c.type);
        EXPECT_EQ(Campo(s, "from"), "2024-03-01 00:00:00");
        EXPECT_EQ(Campo(s, "to"), "2024-03-31 23:59:59");
        EXPECT_EQ(Campo(s, "id_product"), "7");
        EXPECT_EQ(Campo(s, "id_group"), "0");
        EXPECT_EQ(Campo(s, "from_quantity"), "1");
        EXPECT_EQ(Campo(s, "id"), "");
        const net::HttpResponse r = Enviar(net::Method::Post, "specific_prices", raiz);
        EXPECT_EQ(r.status, 201) << r.body;
    }
}

TEST_F(OfertasTarifas, AnOfferWithoutPriceOrDiscountWritesNeitherAndALinkedOneItsId) {
    // The link ties offer 3 and article CAM to the shop's record 3, so the export is an update,
    // sent with PUT.
    Preparar("", std::string(kArticulo) +
                     "INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_) VALUES (3, 3, 'CAM');");
    auto o = Oferta(0, 0);
    pugi::xml_document doc;
    // Starts from the existing record instead of the blank template. That is why the price can be
    // seen to stay untouched when the offer has neither price nor discount.
    pugi::xml_node raiz =
        TXmlTransform::ExportarPrecioEspecifico(Documento(doc, "specific_prices/3"), *query_, *o, "CAM");
    pugi::xml_node s = raiz.child("specific_price");
    EXPECT_EQ(Campo(s, "id"), "3");
    EXPECT_EQ(Campo(s, "price"), "20.661157");  // as the shop had it
    EXPECT_EQ(Campo(s, "reduction_type"), "amount");
    EXPECT_EQ(Campo(s, "id_shop"), "0");
    EXPECT_EQ(Enviar(net::Method::Put, "specific_prices/3", raiz).status, 200);
}

TEST_F(OfertasTarifas, AnOfferIsRefusedForAnUnlinkedArticleOrOneOutsideItsScope) {
    // TAZ is linked but not in the offer, the reverse of SUELTO, so each article fails for one
    // reason only.
    Preparar("", std::string(kArticulo) +
                     "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('TAZ', 'Taza');"
                     "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (8, 'TAZ');");
    auto o = Oferta(0, 15);
    EXPECT_EQ(Error(*o, "SUELTO"), "No es posible exportar oferta: El artículo SUELTO no está enlazado a PrestaShop");
    EXPECT_EQ(Error(*o, "TAZ"),
              "No es posible exportar la oferta: No se encuentra el artículo TAZ en los artículos de la oferta.");
}

TEST_F(OfertasTarifas, TheAdditionalTariffIsAFixedPriceForTheConfiguredGroup) {
    // Tariff setting 2 reads TARIFA2. The ERP is set to prices with VAT, so 12.1 / 1.21 gives the
    // expected 10.
    Preparar("GrupoClienteTarifaAdicional=4\nTarifaAdicional=2\n",
             std::string(kArticulo) + catalogoprueba::kIvaIncluido);
    ArticuloPrueba a;
    a->SetCodigo("CAM");
    // The article is loaded by the code set just before. Without a row its tariffs would be
    // missing and the export could not be judged.
    ASSERT_GT(a->Cargar(*query_), 0);
    pugi::xml_document doc;
    pugi::xml_node raiz =
        TXmlTransform::ExportarTarifaAdicionalProducto(Documento(doc, "specific_prices?schema=blank"), *query_, *a);
    pugi::xml_node s = raiz.child("specific_price");
    EXPECT_EQ(Campo(s, "price"), "10");
    EXPECT_EQ(Campo(s, "id_group"), "4");
    // Zero dates leave the price rule without a time limit, unlike an offer with its period.
    EXPECT_EQ(Campo(s, "from"), "0000-00-00 00:00:00");
    EXPECT_EQ(Campo(s, "reduction_type"), "amount");
    EXPECT_EQ(Enviar(net::Method::Post, "specific_prices", raiz).status, 201);

    // Through the data module, which sends it and links it.
    dm_->EnviarTarifaAdicional(*a, -1, *query_, TXmlTransform::RellenoTarifaAdicional());
    EXPECT_EQ(Filas("SELECT ARTICULO_, DESGLOSE_ FROM PS_PRECIOART"), std::vector<std::string>{"CAM|~"});
}

TEST_F(OfertasTarifas, ACombinationsAdditionalTariffFallsBackOnTheArticlesPrice) {
    // Combination 1 has its own price of 12 and is linked to the shop's 31. Combination 2 has
    // price 0 and no link, which covers both fallbacks at once.
    Preparar("GrupoClienteTarifaAdicional=4\nTarifaAdicional=0\n",
             std::string(kArticulo) +
                 "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'COLOR');"
                 "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (1, 'CAM', 12);"
                 "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'A', 1, 'CAM');"
                 "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (2, 'CAM', 0);"
                 "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'B', 2, 'CAM');"
                 "INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (31, 1, 'CAM');");
    ArticuloPrueba a;
    a->SetCodigo("CAM");
    ASSERT_GT(a->Cargar(*query_), 0);
    struct Caso {
        int32_t desglose;
        const char *price, *combinacion;
    };
    // The store settings say prices include VAT (21 %) unless the ERP says
    // otherwise: 12 and 10 without it.
    for (const Caso& c : {Caso{1, "9.917355", "31"}, Caso{2, "8.264463", "-1"}}) {
        SCOPED_TRACE(c.desglose);
        pugi::xml_document doc;
        pugi::xml_node s = TXmlTransform::ExportarTarifaAdicionalCombinacion(
                               Documento(doc, "specific_prices?schema=blank"), *query_, *a, c.desglose)
                               .child("specific_price");
        EXPECT_EQ(Campo(s, "price"), c.price);
        EXPECT_EQ(Campo(s, "id_product_attribute"), c.combinacion);
    }
}

TEST_F(OfertasTarifas, TheAdditionalTariffIsRefusedWithoutGroupOrPrice) {
    struct Caso {
        const char* ajustes;
        const char* articulo;
        const char* mensaje;
    };
    // A group that is not a number is treated like a missing one. In the last case the group is
    // valid, but tariff 4 has no price in the article's row and counts as 0.
    const Caso casos[] = {
        {"GrupoClienteTarifaAdicional=clientes\n", "CAM",
         "No es posible exportar tarifa adicional, no se ha especificado grupo de cliente en configuración."},
        {"", "CAM",
         "No es posible exportar tarifa adicional, no se ha especificado grupo de cliente en configuración."},
        {"GrupoClienteTarifaAdicional=4\nTarifaAdicional=4\n", "CAM",
         "No se exporta la tarifa adicional: la tarifa indicada es 0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ajustes);
        Preparar(c.ajustes, kArticulo);
        ArticuloPrueba a;
        a->SetCodigo(c.articulo);
        // Makes sure the article exists, so the refusal can only come from the settings or the
        // price.
        ASSERT_GT(a->Cargar(*query_), 0);
        pugi::xml_document doc;
        try {
            TXmlTransform::ExportarTarifaAdicionalProducto(Documento(doc, "specific_prices?schema=blank"), *query_, *a);
            // Runs only if the export returned without a refusal.
            ADD_FAILURE() << "exported";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.mensaje);
        }
    }
}

}  // namespace
