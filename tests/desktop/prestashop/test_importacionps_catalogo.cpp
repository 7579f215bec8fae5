// Customers, products, categories, options, option values and the values
// of an imported option, brought in from the PrestaShop import window against
// the stand-in shop on a real embedded database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/rtl/Strings.h"

#include "tests/desktop/prestashop/ComunImportacionPS.h"
#include "tests/support/FallosTienda.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace prueba_catalogo_importacionps {

using C = TControladorPrestaShopImportacion;

// Helpers shared by the tests below. Both look for one exact line, so an accent, a space or a full
// stop that differs counts as not found; messages with a variable tail are matched by prefix in
// the tests themselves.
class CatalogoImportacionPS : public comunimportacionps::ImportacionPS {
protected:
    bool EnMemo(const std::string& texto) {
        for (const auto& l : Memo())
            if (l == texto) return true;
        return false;
    }
    // Level and text must match in the same record. The tests expect errors at level 0 and
    // successes at level 3.
    bool EnLog(int nivel, const std::string& texto) {
        for (const auto& r : Registros())
            if (r.first == nivel && r.second == texto) return true;
        return false;
    }
};

// Each kind: a marked row the shop does not answer for, and one that imports.
TEST_F(CatalogoImportacionPS, EachMarkedRowIsImportedOrReportedAndTheNextOneFollows) {
    // A null exito marks the kind whose success line ends in a name the table does not fix; that
    // case is checked by prefix instead. For products exitoEnMemo is false: the line must be in
    // the log and must be absent from the memo.
    struct Caso {
        int tipo;
        const char* falla;      // its record answers 404
        const char* importa;
        const char* error;      // the failed row's line, in log and memo
        const char* exito;      // the success line, in the log
        bool exitoEnMemo;
        const char* enlace;     // the link row that the import leaves
    };
    const Caso casos[] = {
        {C::kClientes, "2", "3", "Error al importar el cliente 2: HTTP/1.1 404 Not Found",
         "Cliente 3 añadido correctamente a Quilto ERP.", true, "SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = 3"},
        {C::kCategorias, "2", "15", "Error al importar la categoría 2: HTTP/1.1 404 Not Found", nullptr, true,
         "SELECT COUNT(*) FROM PS_CATEGORIA WHERE ID_CATEGORIA = 15"},
        {C::kProductos, "77", "8", "Error al importar el producto 77: HTTP/1.1 404 Not Found",
         "Artículo 8 importado a Quilto ERP correctamente.", false,
         "SELECT COUNT(*) FROM PS_ARTICULO WHERE ID_PRODUCT = 8"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tipo);
        // Product 8 loses its link row first, so the single row counted after the run can only
        // come from this import.
        Abrir("", std::string(catalogoprueba::kIvaIncluido) +
                      "UPDATE PS_IVA SET COD_IVA = '1' WHERE IVA_ = 1;"
                      "DELETE FROM PS_ARTICULO WHERE ID_PRODUCT = 8;");
        // Product 77 is made from product 8's record, so that the list has a second product to
        // mark.
        if (caso.tipo == C::kProductos) {
            std::string p = *shop_.Record("products", 8);
            const auto i = p.find("<id>");
            // The replaced stretch runs from the first "<id>" up to, but not including, its
            // "</id>", so "<id>8</id>" becomes "<id>77</id>" and later ids in the record stay as
            // they were.
            p.replace(i, p.find("</id>") - i, "<id>77");
            shop_.Seed("<prestashop><products>" + p + "</products></prestashop>");
        }
        // This loads the list, so it has to come before the marks, which need the rows, and before
        // the fault, which is meant for the import.
        ASSERT_TRUE(V().CambiarTipoElemento(caso.tipo));
        Marcar(caso.falla);
        Marcar(caso.importa);
        const std::string recurso = caso.tipo == C::kClientes     ? "customers"
                                    : caso.tipo == C::kCategorias ? "categories"
                                                                  : "products";
        const std::string ruta = "/api/" + recurso + "/" + caso.falla;
        shop_.AddFault(fallostienda::Fallo("GET", ruta.c_str(), 404));
        // True is expected although one row fails: the result does not say that every marked row
        // went in. Failures show in the memo, the log and the reloaded list.
        EXPECT_TRUE(V().ImportarElementos());

        EXPECT_TRUE(EnMemo(caso.error));
        EXPECT_TRUE(EnLog(0, caso.error));
        if (caso.exito) {
            EXPECT_TRUE(EnLog(3, caso.exito));
            // Compared in both directions, so a product's success line turning up in the memo
            // fails the test too.
            EXPECT_EQ(EnMemo(caso.exito), caso.exitoEnMemo);
        } else {
            // "Categoría 15 añadida como subfamilia " and the new subfamily's name.
            bool linea = false;
            for (const auto& l : Memo()) linea |= l.starts_with("Categoría 15 añadida como subfamilia ");
            EXPECT_TRUE(linea);
        }
        EXPECT_EQ(Filas(caso.enlace), (std::vector<std::string>{"1"}));
        // The list no longer shows the imported element; the failed one is
        // back unmarked.
        const auto ids = Columna("id");
        EXPECT_THAT(ids, Not(Contains(std::string(caso.importa))));
        EXPECT_THAT(ids, Contains(std::string(caso.falla)));
        // The failed row has to be marked again before another run would take it.
        EXPECT_EQ(Valor(caso.falla, "importar"), "N");
        // The fixture is closed and set up again by hand, so the next kind does not start with
        // this one's window and rows. The framework's own TearDown then pairs with the last SetUp,
        // or with the current one if an ASSERT leaves the loop early.
        TearDown();
        SetUp();
    }
}

const char* const kOpcionTienda = R"(<prestashop><product_options>
<product_option><id>90</id><is_color_group>0</is_color_group><group_type>select</group_type><position>3</position>
<name><language id="1"><![CDATA[Color tienda]]></language></name>
<public_name><language id="1"><![CDATA[Color]]></language></public_name></product_option>
</product_options></prestashop>)";

// Builds the shop's answer for values of one option, given as id and name pairs. CDATA keeps the
// spaces around a name, which the duplicate case relies on, and each value has position 1, so any
// other order in the ERP was not copied from the shop.
std::string Valores(const std::vector<std::pair<std::string, std::string>>& valores, const std::string& opcion) {
    std::string x = "<prestashop><product_option_values>";
    for (const auto& [id, nombre] : valores)
        x += "<product_option_value><id>" + id + "</id><id_attribute_group>" + opcion +
             "</id_attribute_group><color></color><position>1</position><name><language id=\"1\"><![CDATA[" + nombre +
             "]]></language></name></product_option_value>";
    return x + "</product_option_values></prestashop>";
}

// One variant of article TAZ that uses COLOR's value "A". It is there to show that adding values
// leaves existing variants alone.
const char* const kVariantes =
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'TAZ');"
    "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'A', 1, 'TAZ');";

TEST_F(CatalogoImportacionPS, AnOptionWithItsValuesAddsEachNewValueOnceAndKeepsEveryOtherLinkAndVariant) {
    // With this setting on, marking the option alone is enough to bring in its values.
    Abrir("Automatizar valores=1\n", kVariantes);
    shop_.Seed(kOpcionTienda);
    // " Rojo " repeats "Rojo"; the shop's value 40 is linked to COLOR's "A"
    // already, so its link row is refused.
    shop_.Seed(Valores({{"91", "Rojo"}, {"92", "Azul"}, {"93", " Rojo "}, {"40", "Negro"}}, "90"));
    // Taken before the import; each row is joined into one string so that whole rows can be
    // compared afterwards.
    const auto enlacesAntes = Filas("SELECT ID_PRODUCT_OPTION_VALUE || '|' || PROPIEDAD_ || '|' || VALOR FROM "
                                    "PS_VALOR_PROP ORDER BY 1");
    const auto variantesAntes = Filas("SELECT PROPIEDAD_ || '|' || VALOR_ || '|' || ARTICULO_ FROM DESG_PROP_VAL "
                                      "ORDER BY 1");
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPropiedades));
    Marcar("90");
    EXPECT_TRUE(V().ImportarElementos());

    // The import chooses the property's code, so it is read back through the link row of option 90
    // and used in the queries below.
    const std::string codigo = rtl::Trim(Fila("SELECT PROPIEDAD_ FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = 90"));
    // Stops here when there is no link row, since the later queries would search for a property
    // with that placeholder as its code.
    ASSERT_NE(codigo, "<ninguna>");
    // Four values were offered and two rows remain. " Rojo " is refused as a repeat, and "Negro",
    // whose link row is refused, leaves no value row behind either. The order runs 1, 2 in the
    // sequence they were added.
    EXPECT_EQ(Filas("SELECT VALOR || '|' || DESCRIPCION || '|' || ORDEN FROM VALOR_PROP WHERE PROPIEDAD_ = '" +
                    codigo + "' ORDER BY ORDEN"),
              (std::vector<std::string>{"Rojo|Rojo|1", "Azul|Azul|2"}));
    EXPECT_EQ(Filas("SELECT ID_PRODUCT_OPTION_VALUE || '|' || VALOR FROM PS_VALOR_PROP WHERE PROPIEDAD_ = '" +
                    codigo + "' ORDER BY 1"),
              (std::vector<std::string>{"91|Rojo", "92|Azul"}));
    // Every other link row and variant is still there.
    auto enlaces = Filas("SELECT ID_PRODUCT_OPTION_VALUE || '|' || PROPIEDAD_ || '|' || VALOR FROM PS_VALOR_PROP "
                         "WHERE PROPIEDAD_ <> '" + codigo + "' ORDER BY 1");
    EXPECT_EQ(enlaces, enlacesAntes);
    EXPECT_EQ(Filas("SELECT PROPIEDAD_ || '|' || VALOR_ || '|' || ARTICULO_ FROM DESG_PROP_VAL ORDER BY 1"),
              variantesAntes);

    // Kept in one variable because the last check subtracts iterators, which must belong to the
    // same sequence.
    const auto memo = Memo();
    const std::string opcion = "Propiedad 90 añadida a Quilto ERP correctamente.";
    EXPECT_TRUE(EnLog(3, opcion));
    // Counted rather than just found, so a failure reported twice is noticed.
    int duplicados = 0, errores = 0;
    for (const auto& l : memo) {
        // The double spaces are intended: one belongs to the message and the other to the name "
        // Rojo ", which is reported with its spaces although they are ignored when looking for
        // repeats.
        duplicados +=
            l == "El código o descripción del valor de propiedad  Rojo  ya existe en la propiedad " + codigo + " .";
        errores += l.starts_with("Error al importar el valor de propiedad 'Negro': ");
    }
    EXPECT_EQ(duplicados, 1);
    EXPECT_EQ(errores, 1);
    EXPECT_TRUE(EnMemo("Valor de propiedad 'Rojo' añadido satisfactoriamente a Quilto ERP."));
    EXPECT_TRUE(EnMemo("Valor de propiedad 'Azul' añadido satisfactoriamente a Quilto ERP."));
    EXPECT_FALSE(EnMemo("Valor de propiedad 'Negro' añadido satisfactoriamente a Quilto ERP."));
    // The failure reaches the log too.
    bool errorEnLog = false;
    // EnLog compares the whole text, and here only the beginning is fixed, so the records are
    // walked directly.
    for (const auto& [nivel, texto] : Registros())
        errorEnLog |= nivel == 0 && texto.starts_with("Error al importar el valor de propiedad 'Negro': ");
    EXPECT_TRUE(errorEnLog);
    // The option's own line comes before its values' lines.
    EXPECT_LT(
        std::find(memo.begin(), memo.end(), opcion) - memo.begin(),
        std::find(memo.begin(), memo.end(), "Valor de propiedad 'Rojo' añadido satisfactoriamente a Quilto ERP.") -
            memo.begin());
}

TEST_F(CatalogoImportacionPS, AValuesListTheShopFailsIsReportedAfterTheOptionLine) {
    Abrir("Automatizar valores=1\n");
    shop_.Seed(kOpcionTienda);
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPropiedades));
    Marcar("90");
    // Set once the option list is loaded, so what fails is the request for the values. The body
    // "caido" is what the reported error ends with.
    shop_.AddFault(fallostienda::Fallo("GET", "/api/product_option_values", 500, "caido"));
    EXPECT_TRUE(V().ImportarElementos());
    // The option stays imported: failing to read its values does not undo it.
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = 90"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(EnLog(3, "Propiedad 90 añadida a Quilto ERP correctamente."));
    EXPECT_TRUE(EnLog(0, "Error enviando petición al servicio web: caido"));
    EXPECT_TRUE(EnMemo("Error enviando petición al servicio web: caido"));
}

TEST_F(CatalogoImportacionPS, AMarkedValueJoinsItsLinkedPropertyWithoutTouchingItsOtherValues) {
    Abrir("", kVariantes);
    // The value belongs to shop option 5, which is not marked or imported here; the value has to
    // reach COLOR through the link that option already has.
    shop_.Seed(Valores({{"94", "Verde"}}, "5"));
    ASSERT_TRUE(V().CambiarTipoElemento(C::kValores));
    Marcar("94");
    EXPECT_TRUE(V().ImportarElementos());
    // "Verde" goes after the existing A and B with order 3, although the shop gives it position 1.
    EXPECT_EQ(Filas("SELECT VALOR || '|' || ORDEN FROM VALOR_PROP WHERE PROPIEDAD_ = 'COLOR' ORDER BY ORDEN"),
              (std::vector<std::string>{"A|1", "B|2", "Verde|3"}));
    EXPECT_EQ(Filas("SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP WHERE PROPIEDAD_ = 'COLOR' ORDER BY 1"),
              (std::vector<std::string>{"40", "41", "94"}));
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM DESG_PROP_VAL WHERE PROPIEDAD_ = 'COLOR'"), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(EnLog(3, "Valor de propiedad Verde añadido correctamente a Quilto ERP."));
    // For a value marked on its own the success line goes to the log alone. A fragment is searched
    // for, so any similar wording in the memo fails as well.
    for (const auto& l : Memo()) EXPECT_THAT(l, Not(HasSubstr("Verde añadido")));
}

TEST_F(CatalogoImportacionPS, AMarkedCombinationLinksItsVariantAndOneWithAnUnlinkedValueIsReported) {
    Abrir("Almacen PrestaShop=A01\n");
    // The title click below marks every listed row, so the list must hold just the two
    // combinations seeded next.
    shop_.Clear("combinations");
    // Both belong to product 7 and differ in their value: 33 uses 25, which leads to a variant,
    // and 34 uses 99, which has no link to the ERP.
    shop_.Seed("<prestashop><combinations>"
               "<combination><id>33</id><id_product>7</id_product><minimal_quantity>1</minimal_quantity>"
               "<price>0.000000</price><associations><product_option_values><product_option_value><id>25</id>"
               "</product_option_value></product_option_values></associations></combination>"
               "<combination><id>34</id><id_product>7</id_product><minimal_quantity>1</minimal_quantity>"
               "<price>0.000000</price><associations><product_option_values><product_option_value><id>99</id>"
               "</product_option_value></product_option_values></associations></combination>"
               "</combinations></prestashop>");
    ASSERT_TRUE(V().CambiarTipoElemento(C::kCombinaciones));
    V().ClickTituloMarca();
    EXPECT_TRUE(V().ImportarElementos());
    // Combination 33 ends up on article CAM, variant 1, found from product 7 and value 25.
    EXPECT_EQ(Filas("SELECT ARTICULO_ || '|' || DESGLOSE_ FROM PS_COMBINACION WHERE ID_COMBINACION = 33"),
              (std::vector<std::string>{"CAM|1"}));
    EXPECT_TRUE(EnLog(3, "Combinación 33 añadida correctamente a Quilto ERP."));
    EXPECT_TRUE(EnMemo("Combinación 33 añadida correctamente a Quilto ERP."));
    const std::string error =
        "Error al importar combinación 34: El valor de propiedad 99 de la combinación 34 no está asociado con Quilto "
        "ERP.";
    EXPECT_TRUE(EnMemo(error));
    EXPECT_TRUE(EnLog(0, error));
    // The whole list is compared: 33 has gone after being linked, and 34 is still offered for a
    // later run.
    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"34"}));
}

}  // namespace prueba_catalogo_importacionps
