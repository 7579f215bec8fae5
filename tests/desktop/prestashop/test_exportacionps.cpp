// The PrestaShop export window's controller on a real embedded database and
// against the stand-in shop: the lists of each kind with their marks,
// colours and stock, the export of products, properties and values,
// variants, offers and pictures, and the creations the shop answered with
// 200 instead of 201.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "desktop/window/InterfazVentana.h"
#include "platform/rtl/Encoding.h"
#include "desktop/prestashop/ControladorExportacionPS.h"
#include "shopdata/CarpetaArticulo.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/desktop/grid/ComunRejilla.h"
#include "tests/support/FallosTienda.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace prueba_exportacionps {

namespace fs = std::filesystem;

// Web articles: W1 linked and synchronised (product 7), W2 linked and not
// (product 8), W3 unlinked; W4 without a name and W5 discontinued are not
// listed. W1 is withdrawn on the zero date, which counts as not withdrawn.
const char* const kArticulos = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB, FECHABAJA) VALUES ('W1', 'Camiseta uno', 1, 10, 'S1', 'F1', 'M1', 1, '30.12.1899');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) VALUES ('W2', 'Camiseta dos', 1, 11, 'S1', 'F1', 'M1', 1);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) VALUES ('W3', 'Camiseta tres', 1, 12.345, 'S1', 'F1', 'M1', 1);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) VALUES ('W4', '', 1, 1, 'S1', 'F1', 1);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB, FECHABAJA) VALUES ('W5', 'Retirado', 1, 1, 'S1', 'F1', 1, '01.02.2020');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (7, 'W1', 'S', 'S');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (8, 'W2', 'S', 'N');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('W1', 'A01', 2.5);
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('W2', 'A01', 3.5);
)";

// The shop's orders 41 and 42 (which hold products 7 and 8) already in the ERP.
const char* const kPedidosImportados = R"(
INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 1);
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (41, 1, 1, 1);
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (42, 1, 1, 1);
)";

// What the controller asks of its window, recorded.
class TVentanaFalsa : public TInterfazVentana {
public:
    std::vector<std::string> errores;
    std::map<std::string, bool> habilitados;
    bool respuesta = true;
    // Called at each progress step (a run or a load walking the list).
    std::function<void()> alProgresar;

    void Informacion(const std::string&) override {}
    bool Pregunta(const std::string&) override { return respuesta; }
    void Error(const std::string& t) override { errores.push_back(t); }
    void Mensaje(const std::string&) override {}
    void Progreso(int, int) override {
        if (alProgresar) alProgresar();
    }
    void Habilitar(const std::string& g, bool h) override { habilitados[g] = h; }
};

class ExportacionPS : public catalogoprueba::CatalogoPrueba {
protected:
    void Preparar(const std::string& filas = "", const std::string& ajustes = "") {
        CatalogoPrueba::Preparar("Almacen PrestaShop=A01\nStock a Exportar=0\n", std::string(kArticulos) + filas);
        // "key=value" lines of section "PrestaShop" over the defaults.
        for (size_t p = 0; p < ajustes.size();) {
            size_t fin = ajustes.find('\n', p);
            if (fin == std::string::npos) fin = ajustes.size();
            const std::string linea = ajustes.substr(p, fin - p);
            const size_t igual = linea.find('=');
            if (igual != std::string::npos) Ajuste("PrestaShop", linea.substr(0, igual), linea.substr(igual + 1));
            p = fin + 1;
        }
        // The window works on the module's connection to the test database.
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        shop_.ClearRequests();
        c_ = std::make_unique<TControladorExportacionPS>(*dm_, ui_);
    }
    void TearDown() override { c_.reset(); }

    TModeloRejilla& Lista() { return c_->Rejilla().Lista(); }
    // The list row whose field holds the value; -1 when none.
    int FilaLista(const char* campo, const std::string& valor) {
        for (std::size_t f = 0; f < Lista().NumFilas(); ++f)
            if (Lista().Valor(f, campo) == valor) return static_cast<int>(f);
        return -1;
    }
    std::string Celda(const char* clave, const std::string& valor, const char* campo) {
        const int f = FilaLista(clave, valor);
        return f < 0 ? "<sin fila>" : Lista().Valor(static_cast<std::size_t>(f), campo);
    }
    void Marcar(const char* clave, const std::string& valor) {
        const int f = FilaLista(clave, valor);
        ASSERT_GE(f, 0) << valor;
        Lista().Asignar(static_cast<std::size_t>(f), "EXPORTAR", "S");
    }
    int Peticiones(const std::string& metodo, const std::string& prefijo) {
        int n = 0;
        for (const auto& q : shop_.Requests()) n += (q.method == metodo && q.path.rfind(prefijo, 0) == 0) ? 1 : 0;
        return n;
    }
    bool EnMemo(const std::string& texto) { return c_->Rejilla().Info().find(texto) != std::string::npos; }

    TVentanaFalsa ui_;
    std::unique_ptr<TControladorExportacionPS> c_;
};

TEST_F(ExportacionPS, ProductListShowsWebArticlesWithTheirLinkStateColourAndStock) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionPS::Productos));
    EXPECT_TRUE(ui_.errores.empty()) << testing::PrintToString(ui_.errores);
    ASSERT_EQ(Lista().NumFilas(), 3u);
    EXPECT_EQ(FilaLista("ARTICULO_", "W4"), -1);
    EXPECT_EQ(FilaLista("ARTICULO_", "W5"), -1);

    struct Caso {
        const char* articulo;
        const char* exportar;
        const char* stock;
        TControladorExportacionPS::TColor color;
    };
    const Caso casos[] = {
        {"W1", "", "2", TControladorExportacionPS::kVerde},    // 2.5: halves go to the even number
        {"W2", "S", "4", TControladorExportacionPS::kNaranja},  // 3.5
        {"W3", "N", "0", TControladorExportacionPS::kGris},     // no stock rows
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.articulo);
        const auto f = static_cast<std::size_t>(FilaLista("ARTICULO_", k.articulo));
        EXPECT_EQ(Lista().Valor(f, "EXPORTAR"), k.exportar);
        EXPECT_EQ(Lista().Valor(f, "STOCK"), k.stock);
        EXPECT_EQ(c_->ColorFila(f), k.color);
    }
    EXPECT_EQ(Celda("ARTICULO_", "W3", "TARIFA"), "12.35");
    EXPECT_EQ(Celda("ARTICULO_", "W3", "ACTIVO"), "N");

    // A synchronised product cannot be marked, by click, Space or title.
    const auto w1 = static_cast<std::size_t>(FilaLista("ARTICULO_", "W1"));
    EXPECT_TRUE(c_->MarcaInactiva(w1));
    c_->PulsarCelda(w1, "EXPORTAR");
    c_->PulsarEspacio(w1, "EXPORTAR");
    c_->PulsarTituloMarca("EXPORTAR");
    EXPECT_EQ(Lista().Valor(w1, "EXPORTAR"), "");
    EXPECT_EQ(Celda("ARTICULO_", "W3", "EXPORTAR"), "S");
}

// Values: a click on one value's mark toggles every value of its property
// the list shows; already linked values are not listed.
TEST_F(ExportacionPS, AClickOnAValueMarksEveryValueOfItsProperty) {
    Preparar("DELETE FROM PS_VALOR_PROP WHERE PROPIEDAD_ = 'TALLA' AND VALOR <> 'L';");
    c_->CambiarTipoElemento(TControladorExportacionPS::Valores);
    ASSERT_EQ(Lista().NumFilas(), 2u);  // TALLA S and M; COLOR's and TALLA L are linked
    EXPECT_FALSE(c_->ColorFila(0).has_value());
    c_->PulsarCelda(0, "EXPORTAR");
    EXPECT_EQ(Lista().Valor(0, "EXPORTAR"), "S");
    EXPECT_EQ(Lista().Valor(1, "EXPORTAR"), "S");
    c_->PulsarEspacio(1, "EXPORTAR");
    EXPECT_EQ(Lista().Valor(0, "EXPORTAR"), "S");
    EXPECT_EQ(Lista().Valor(1, "EXPORTAR"), "N");
}

// The title's mark over many sorted, filtered rows: the view is rebuilt
// once after the rows change, never once per row.
TEST_F(ExportacionPS, MarkingEveryRowRebuildsTheViewOnceAndTellsTheGridOnce) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionPS::Productos));
    for (int i = 0; i < 300; ++i) {
        const std::size_t f = Lista().Agregar({});
        Lista().Asignar(f, "ARTICULO_", "X" + std::to_string(1000 + i));
        Lista().Asignar(f, "PS_SINC", "N");
    }
    c_->Rejilla().OrdenarPorCampo("ARTICULO_");
    int llamadas = 0;
    Lista().Filtrar([&llamadas](const TModeloRejilla& l, std::size_t f) {
        ++llamadas;
        return l.Valor(f, "ARTICULO_") != "X1000";
    });
    const std::size_t filas = Lista().NumFilas();
    ASSERT_EQ(Lista().NumVisibles(), filas - 1);
    const auto rejillaFalsa = std::make_unique<comunrejilla::TRejillaFalsa>();
    comunrejilla::TRejillaFalsa& grid = *rejillaFalsa;
    c_->Rejilla().Interfaz(rejillaFalsa.get());
    for (const char* marca : {"S", "N"}) {
        SCOPED_TRACE(marca);
        llamadas = 0;
        grid.lista = 0;
        c_->PulsarTituloMarca("EXPORTAR");
        EXPECT_LE(llamadas, static_cast<int>(2 * filas));
        EXPECT_EQ(grid.lista, 1);
        EXPECT_EQ(Celda("ARTICULO_", "X1299", "EXPORTAR"), marca);
        EXPECT_EQ(Celda("ARTICULO_", "X1000", "EXPORTAR"), "");  // hidden by the filter
        EXPECT_NE(Celda("ARTICULO_", "W1", "EXPORTAR"), "S");     // synchronised
    }
    c_->Rejilla().Interfaz(nullptr);
}

TEST_F(ExportacionPS, ListsNeedTheDefaultWarehouseAndAStockRule) {
    struct Caso {
        const char* ajustes;
        const char* error;
    };
    const Caso casos[] = {
        {"Almacen PrestaShop=\n",
         "El código de almacén por defecto no está configurado en el Tendalia. Debes de configurarlo para "
         "continuar..."},
        {"Stock a Exportar=2\n",
         "El stock a exportar no está configurado en el Tendalia. Debes de configurarlo para continuar..."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ajustes);
        ui_.errores.clear();
        Preparar("", k.ajustes);
        c_->CambiarTipoElemento(TControladorExportacionPS::Propiedades);
        EXPECT_THAT(ui_.errores, Contains(k.error));
        EXPECT_EQ(Lista().NumFilas(), 0u);
        EXPECT_TRUE(EnMemo(std::string("Exception: ") + k.error));
    }
}

// Variants of linked web articles: only those with stock rows, and not those
// whose first property has dynamic values; each property shown with its
// own value.
TEST_F(ExportacionPS, VariantListPairsEachPropertyWithItsValue) {
    Preparar(R"(
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('ALOTE', 'Lote', 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('ALOTE', 'L1', 'Lote 1', 1);
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (1, 'W1', 12);
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 1, 'W1');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'B', 1, 'W1');
INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 1, 'W1', 2.5);
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (2, 'W1', 0);
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'A', 2, 'W1');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (3, 'W1', 0);
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('ALOTE', 'L1', 3, 'W1');
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'A', 3, 'W1');
INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 3, 'W1', 1);
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (4, 'W1', 0);
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'S', 4, 'W1');
INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 4, 'W1', 0);
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (31, 4, 'W1', 'N');
)");
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionPS::Combinaciones));
    EXPECT_TRUE(ui_.errores.empty()) << testing::PrintToString(ui_.errores);
    ASSERT_EQ(Lista().NumFilas(), 2u);  // 2: no stock rows; 3: first property dynamic
    EXPECT_EQ(Celda("DESGLOSE_", "1", "PROPIEDAD1"), "COLOR");
    EXPECT_EQ(Celda("DESGLOSE_", "1", "VALOR1"), "B");
    EXPECT_EQ(Celda("DESGLOSE_", "1", "PROPIEDAD2"), "TALLA");
    EXPECT_EQ(Celda("DESGLOSE_", "1", "VALOR2"), "M");
    EXPECT_EQ(Celda("DESGLOSE_", "1", "TARIFA"), "12.00");
    EXPECT_EQ(Celda("DESGLOSE_", "1", "IMPACTO"), "2.00");
    EXPECT_EQ(Celda("DESGLOSE_", "1", "EXPORTAR"), "N");
    EXPECT_EQ(Celda("DESGLOSE_", "4", "TARIFA"), "10.00");  // the article's when its own is 0
    EXPECT_EQ(Celda("DESGLOSE_", "4", "IMPACTO"), "0.00");
    EXPECT_EQ(Celda("DESGLOSE_", "4", "EXPORTAR"), "S");    // linked, not synchronised
    EXPECT_EQ(Celda("DESGLOSE_", "4", "PROPIEDAD2"), "");
}

// While a run (and the load at its end) walks the list, the kind box, the
// filter, the grid and the buttons are disabled and a kind change is
// refused.
TEST_F(ExportacionPS, NothingRebuildsTheListWhileARunWalksIt) {
    Preparar(kPedidosImportados);
    c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
    std::vector<bool> habilitado;
    std::vector<bool> cambio;
    ui_.alProgresar = [&] {
        habilitado.push_back(ui_.habilitados[TControladorExportacionPS::kTipo]);
        habilitado.push_back(!c_->Rejilla().FiltrosBloqueados());
        cambio.push_back(c_->CambiarTipoElemento(TControladorExportacionPS::Propiedades));
    };
    c_->Exportar();
    ui_.alProgresar = nullptr;
    ASSERT_FALSE(habilitado.empty());
    EXPECT_THAT(habilitado, Not(Contains(true)));
    EXPECT_THAT(cambio, Not(Contains(true)));
    EXPECT_TRUE(ui_.habilitados[TControladorExportacionPS::kTipo]);
    EXPECT_EQ(c_->TipoElemento(), TControladorExportacionPS::Productos);
}

TEST_F(ExportacionPS, AnUnlinkedMarkedArticleIsCreatedLinkedAndItsStockSent) {
    Preparar(kPedidosImportados + std::string("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('W3', 'A01', 6);"));
    c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
    Marcar("ARTICULO_", "W3");
    Lista().Asignar(static_cast<std::size_t>(FilaLista("ARTICULO_", "W2")), "EXPORTAR", "N");
    const auto antes = shop_.Ids("products");
    c_->Exportar();
    EXPECT_EQ(Peticiones("POST", "/api/products"), 1);
    const auto despues = shop_.Ids("products");
    ASSERT_EQ(despues.size(), antes.size() + 1);
    const std::string id = Fila("SELECT ID_PRODUCT FROM PS_ARTICULO WHERE ARTICULO_ = 'W3'");
    EXPECT_EQ(Fila("SELECT ENLAZADO || PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'W3'"), "SS");
    EXPECT_EQ(shop_.Field("products", std::stoi(id), "reference"), "W3");
    EXPECT_TRUE(EnMemo("Producto enlazado a PrestaShop, con el ID " + id)) << c_->Rejilla().Info();
    // The stock goes to the new product's own stock row, never to another's.
    bool stock = false;
    for (const auto& q : shop_.Requests())
        for (const auto& [nombre, valor] : q.query)
            stock = stock || (nombre == "filter[id_product]" && valor == "[" + id + "]");
    EXPECT_TRUE(stock);
    // The list is loaded again: the new state shows, the marks are gone.
    EXPECT_EQ(Celda("ARTICULO_", "W3", "EXPORTAR"), "");
    EXPECT_EQ(Celda("ARTICULO_", "W3", "PS_SINC"), "S");
}

TEST_F(ExportacionPS, ALinkedProductIsUpdatedOnlyWithoutPendingShopOrders) {
    // Orders 41 and 42 of the shop hold product 8 and are not in the ERP.
    Preparar();
    c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
    c_->Exportar();
    EXPECT_TRUE(EnMemo("El producto 8 (W2) no se ha podido actualizar debido a que existen pedidos no sincronizados "
                       "entre PrestaShop y el ERP que contienen dicho artículo."))
        << c_->Rejilla().Info();
    EXPECT_EQ(Peticiones("PUT", "/api/"), 0);
    EXPECT_EQ(Fila("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'W2'"), "N");

    // Once they are imported, the product is read, written back and marked.
    bd_->Exec(kPedidosImportados);
    shop_.ClearRequests();
    c_->Exportar();
    EXPECT_EQ(Peticiones("GET", "/api/products/8"), 1);
    EXPECT_EQ(Peticiones("PUT", "/api/products/8"), 1);
    EXPECT_EQ(Fila("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'W2'"), "S");
    EXPECT_TRUE(EnMemo("El producto 8 ha sido sincronizado correctamente con PrestaShop.")) << c_->Rejilla().Info();
}

// A creation the shop stored but answered with 200: the record is read
// back and linked, so the next run does not create it again.
TEST_F(ExportacionPS, ACreationAnsweredWith200IsLinkedAndNotDuplicatedByARerun) {
    Preparar(kPedidosImportados);
    c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
    Marcar("ARTICULO_", "W3");
    Lista().Asignar(static_cast<std::size_t>(FilaLista("ARTICULO_", "W2")), "EXPORTAR", "N");
    testsupport::Fault f;
    f.method = "POST";
    f.pathPrefix = "/api/products";
    f.answeredAs = 200;
    shop_.AddFault(f);
    const auto antes = shop_.Ids("products").size();
    c_->Exportar();
    EXPECT_EQ(Fila("SELECT ENLAZADO || PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'W3'"), "SS");
    // The rerun finds it linked and synchronised: nothing is created.
    c_->PulsarTituloMarca("EXPORTAR");
    c_->Exportar();
    EXPECT_EQ(shop_.Ids("products").size(), antes + 1);
}

TEST_F(ExportacionPS, APropertyWithAutomaticValuesCreatesItsOptionAndValuesWithTheirLinks) {
    Preparar(R"(
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESDINAMICOS) VALUES ('MANGA', 'Manga', 'Tipo de manga', 0);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('MANGA', 'C', 'Corta', 1);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('MANGA', 'L', 'Larga', 2);
INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('MANGA', 'S', 'Sin manga', 3);
UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION = 95 WHERE PROPIEDAD_ = 'COLOR';
UPDATE PS_VALOR_PROP SET ID_PRODUCT_OPTION_VALUE = ID_PRODUCT_OPTION_VALUE + 900;
)",
             "Automatizar valores=1\n");
    c_->CambiarTipoElemento(TControladorExportacionPS::Propiedades);
    Marcar("PROPIEDAD_", "MANGA");
    const auto opciones = shop_.Ids("product_options").size();
    const auto valores = shop_.Ids("product_option_values").size();
    c_->Exportar();
    EXPECT_EQ(shop_.Ids("product_options").size(), opciones + 1) << c_->Rejilla().Info();
    EXPECT_EQ(shop_.Ids("product_option_values").size(), valores + 3) << c_->Rejilla().Info();
    const std::string id = Fila("SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'MANGA'");
    EXPECT_EQ(shop_.Field("product_options", std::stoi(id), "name"), "Manga");
    const auto enlaces = Filas("SELECT VALOR FROM PS_VALOR_PROP WHERE PROPIEDAD_ = 'MANGA' AND "
                               "ID_PRODUCT_OPTION_VALUE IS NOT NULL ORDER BY VALOR");
    EXPECT_EQ(enlaces, (std::vector<std::string>{"C", "L", "S"}));
    const std::string valor = Fila("SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP WHERE VALOR = 'L' AND "
                                   "PROPIEDAD_ = 'MANGA'");
    EXPECT_EQ(shop_.Field("product_option_values", std::stoi(valor), "id_attribute_group"), id);

    // Marked again, the linked property is updated in place, not created.
    bd_->Exec("UPDATE PROPIEDAD SET NOMBRE = 'Mangas' WHERE PROPIEDAD_ = 'MANGA';");
    shop_.ClearRequests();
    c_->CambiarTipoElemento(TControladorExportacionPS::Propiedades);
    Marcar("PROPIEDAD_", "MANGA");
    c_->Exportar();
    EXPECT_EQ(shop_.Ids("product_options").size(), opciones + 1);
    EXPECT_EQ(Peticiones("PUT", "/api/product_options/" + id), 1);
    EXPECT_EQ(shop_.Field("product_options", std::stoi(id), "name"), "Mangas");
    EXPECT_EQ(shop_.Ids("product_option_values").size(), valores + 3);
}

// A property whose link row holds no shop id is completed by creating its
// option, never written to option 0.
TEST_F(ExportacionPS, APropertyWithALinkRowWithoutIdIsCreatedAndTheRowCompleted) {
    Preparar(R"(
INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESDINAMICOS) VALUES ('MANGA', 'Manga', 'Tipo de manga', 0);
INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_, PS_SINC) VALUES (NULL, 'MANGA', 'N');
UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION = 95 WHERE PROPIEDAD_ = 'COLOR';
)");
    c_->CambiarTipoElemento(TControladorExportacionPS::Propiedades);
    Marcar("PROPIEDAD_", "MANGA");
    const auto opciones = shop_.Ids("product_options").size();
    c_->Exportar();
    EXPECT_EQ(Peticiones("PUT", "/api/product_options/0"), 0);
    EXPECT_EQ(shop_.Ids("product_options").size(), opciones + 1) << c_->Rejilla().Info();
    const std::string id = Fila("SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'MANGA'");
    ASSERT_NE(id, "<ninguna>");
    EXPECT_EQ(shop_.Field("product_options", std::stoi(id), "name"), "Manga");
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'MANGA'"), "1");
    EXPECT_EQ(Fila("SELECT PS_SINC FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'MANGA'"), "S");
    EXPECT_TRUE(EnMemo("Propiedad actualizada en la tabla de enlace a PrestaShop, con el ID " + id))
        << c_->Rejilla().Info();
}

TEST_F(ExportacionPS, AVariantWithALinkRowWithoutIdIsCreatedAndLinked) {
    Preparar(std::string(kPedidosImportados) + R"(
INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('W1', 'COLOR');
INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (9, 'W1', 12);
INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'A', 9, 'W1');
INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 9, 'W1', 4);
INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (NULL, 9, 'W1', 'N');
)");
    c_->CambiarTipoElemento(TControladorExportacionPS::Combinaciones);
    EXPECT_EQ(Celda("DESGLOSE_", "9", "EXPORTAR"), "S");
    const auto antes = shop_.Ids("combinations").size();
    c_->Exportar();
    EXPECT_EQ(shop_.Ids("combinations").size(), antes + 1);
    const std::string id = Fila("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_ = 'W1' AND DESGLOSE_ = 9");
    ASSERT_NE(id, "<ninguna>");
    EXPECT_EQ(shop_.Field("combinations", std::stoi(id), "id_product"), "7");
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM PS_COMBINACION WHERE ARTICULO_ = 'W1' AND DESGLOSE_ = 9"), "1");
    EXPECT_EQ(Fila("SELECT PS_SINC FROM PS_COMBINACION WHERE ARTICULO_ = 'W1' AND DESGLOSE_ = 9"), "S");
    EXPECT_TRUE(EnMemo("Combinación enlazada a PrestaShop, con el ID " + id)) << c_->Rejilla().Info();
}

// The link write of a created option fails (its id is linked to another
// property): the shop's id is kept and the next export writes the link
// without creating the option again.
TEST_F(ExportacionPS, AFailedLinkWriteIsRetriedFromTheShopsAnswerBeforeCreatingAgain) {
    Preparar("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESDINAMICOS) VALUES ('MANGA', 'Manga', "
             "'Tipo de manga', 0);");
    const auto opciones = shop_.Ids("product_options");
    const int siguiente = *std::max_element(opciones.begin(), opciones.end()) + 1;
    bd_->Exec("UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION = " + std::to_string(siguiente) +
              " WHERE PROPIEDAD_ = 'COLOR';");
    c_->CambiarTipoElemento(TControladorExportacionPS::Propiedades);
    Marcar("PROPIEDAD_", "MANGA");
    c_->Exportar();
    EXPECT_EQ(shop_.Ids("product_options").size(), opciones.size() + 1);
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'MANGA'"), "0");
    EXPECT_TRUE(EnMemo("se volverá a intentar al exportarlo de nuevo sin crearlo otra vez")) << c_->Rejilla().Info();

    bd_->Exec("UPDATE PS_PROPIEDAD SET ID_PRODUCT_OPTION = 95 WHERE PROPIEDAD_ = 'COLOR';");
    shop_.ClearRequests();
    Marcar("PROPIEDAD_", "MANGA");
    c_->Exportar();
    EXPECT_EQ(Peticiones("POST", "/api/product_options"), 0);
    EXPECT_EQ(shop_.Ids("product_options").size(), opciones.size() + 1);
    EXPECT_EQ(Fila("SELECT ID_PRODUCT_OPTION || PS_SINC FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'MANGA'"),
              std::to_string(siguiente) + "S");
}

// A creation answered 201 without an id: nothing is linked and no stock is
// sent (a stock request without an id would reach other products).
TEST_F(ExportacionPS, ACreationAnsweredWithoutAnIdSendsNoStock) {
    Preparar(kPedidosImportados);
    c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
    Marcar("ARTICULO_", "W3");
    Lista().Asignar(static_cast<std::size_t>(FilaLista("ARTICULO_", "W2")), "EXPORTAR", "N");
    testsupport::Fault f;
    f.method = "POST";
    f.pathPrefix = "/api/products";
    f.status = 201;
    f.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><prestashop><product><id></id></product></prestashop>";
    f.contentType = "text/xml";
    shop_.AddFault(f);
    c_->Exportar();
    EXPECT_EQ(Peticiones("GET", "/api/stock_availables"), 0);
    EXPECT_EQ(Peticiones("PUT", "/api/stock_availables"), 0);
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_ = 'W3'"), "0");
    EXPECT_TRUE(EnMemo("la tienda no ha devuelto el identificador del producto creado")) << c_->Rejilla().Info();
}

TEST_F(ExportacionPS, AnOfferLineWithAShopIdIsOverwrittenWithPut) {
    Preparar(R"(
INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (3, 1);
INSERT INTO OFERTA_DTO (OFERTA_, TIPO_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DTO, PRECIO) VALUES (3, 1, '01.03.2024', '00:00:00', '31.12.2099', '23:59:59', 15, 0);
INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ARTICULO) VALUES (3, 'ART', 1, 'W1');
INSERT INTO PS_PRECIOESPECIFICO (ID_SPECIFIC_PRICE, OFERTA_, ARTICULO_, PS_SINC) VALUES (3, 3, 'W1', 'N');
)");
    c_->CambiarTipoElemento(TControladorExportacionPS::PreciosEspecificos);
    ASSERT_EQ(Lista().NumFilas(), 1u) << testing::PrintToString(ui_.errores);
    EXPECT_EQ(Celda("OFERTA_", "3", "DTO"), "15");
    c_->PulsarEspacio(0, "EXPORTAR");
    const auto antes = shop_.Ids("specific_prices").size();
    c_->Exportar();
    EXPECT_EQ(Peticiones("PUT", "/api/specific_prices/3"), 1) << c_->Rejilla().Info();
    EXPECT_EQ(Peticiones("POST", "/api/specific_prices"), 0);
    EXPECT_EQ(shop_.Ids("specific_prices").size(), antes);
    EXPECT_EQ(shop_.Field("specific_prices", 3, "reduction"), "0.15");
    EXPECT_EQ(Fila("SELECT ID_SPECIFIC_PRICE || PS_SINC FROM PS_PRECIOESPECIFICO WHERE OFERTA_ = 3"), "3S");
    EXPECT_TRUE(EnMemo("Precio específico enlazado correctamente a PrestaShop, con el ID 3")) << c_->Rejilla().Info();
}

// The pictures of an updated product: the files of its folder under
// "ArtDocsPath" that are pictures and not thumbnails are uploaded once and
// linked; with the folder gone nothing is deleted from the shop.
TEST_F(ExportacionPS, APicturesFolderIsUploadedOnceAndAMissingFolderDeletesNothing) {
    Preparar(std::string(kPedidosImportados) +
                 "DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
                 "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');",
             "Eliminar Imagenes=1\n");
    const std::string docs = testsupport::NewTempPath("-docs");
    fs::create_directories(docs + "/W2");
    for (const char* f : {"foto.jpg", "foto.JPEG", "plano.pdf", "notas.txt", "th_pkdk_foto.jpg", "TH_PKDK_foto.jpg",
                          "sinextension"})
        instalacion::Escribir(docs + "/W2/" + f, "\xFF\xD8\xFF");
    Ajuste("Mapa de rutas", "C:\\Docs", docs);
    auto exportar = [&] {
        bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N' WHERE ARTICULO_ = 'W2';");
        c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
        shop_.ClearRequests();
        c_->Exportar();
    };
    const auto antes = shop_.Images(8).size();
    exportar();
    EXPECT_EQ(Peticiones("POST", "/api/images/products/8"), 3) << c_->Rejilla().Info();
    EXPECT_EQ(shop_.Images(8).size(), antes + 3);
    for (const char* f : {"foto.jpg", "foto.JPEG", "TH_PKDK_foto.jpg"})
        EXPECT_TRUE(EnMemo(std::string("Imagen ") + f + " añadida correctamente")) << f;
    EXPECT_TRUE(EnMemo("La imagen th_pkdk_foto.jpg no se traspasa."));
    EXPECT_EQ(Filas("SELECT NOMBRE_IMAGEN FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 8 ORDER BY NOMBRE_IMAGEN"),
              (std::vector<std::string>{"TH_PKDK_foto.jpg", "foto.JPEG", "foto.jpg"}));
    // notas.txt and the file without extension; the PDF is passed over.
    const std::string memo = c_->Rejilla().Info();
    size_t avisos = 0;
    for (size_t p = memo.find("La extensión de la imagen no es compatible"); p != std::string::npos;
         p = memo.find("La extensión de la imagen no es compatible", p + 1))
        ++avisos;
    EXPECT_EQ(avisos, 2u);
    EXPECT_FALSE(EnMemo("plano.pdf"));

    exportar();
    EXPECT_EQ(Peticiones("POST", "/api/images"), 0);

    // The folder is gone (an offline share): no picture is deleted.
    fs::remove_all(docs + "/W2");
    exportar();
    EXPECT_EQ(Peticiones("DELETE", "/api/images"), 0);
    EXPECT_EQ(shop_.Images(8).size(), antes + 3);
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 8"), "3");
    fs::remove_all(docs);
}

// A picture uploaded whose link row could not be written is linked at the
// next export from the id the shop gave, without a second upload.
TEST_F(ExportacionPS, APictureWhoseLinkRowWasLostIsLinkedWithoutASecondUpload) {
    Preparar(std::string(kPedidosImportados) +
                 "DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
                 "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');"
                 "CREATE TABLE FALLO_PRUEBA (X INTEGER);"
                 "CREATE EXCEPTION E_FALLO_PRUEBA 'enlace rechazado';"
                 "SET TERM ^ ;"
                 "CREATE TRIGGER T_FALLO_PRUEBA FOR PS_IMAGEN_ARTICULO BEFORE INSERT OR UPDATE AS BEGIN "
                 "IF (NEW.DECLINATION > 0 AND EXISTS (SELECT 1 FROM FALLO_PRUEBA)) THEN EXCEPTION E_FALLO_PRUEBA; "
                 "END^"
                 "SET TERM ; ^"
                 "INSERT INTO FALLO_PRUEBA (X) VALUES (1);");
    const std::string docs = testsupport::NewTempPath("-docs");
    fs::create_directories(docs + "/W2");
    instalacion::Escribir(docs + "/W2/foto.jpg", "\xFF\xD8\xFF");
    Ajuste("Mapa de rutas", "C:\\Docs", docs);
    auto exportar = [&] {
        bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N' WHERE ARTICULO_ = 'W2';");
        c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
        shop_.ClearRequests();
        c_->Exportar();
    };
    const auto antes = shop_.Images(8).size();
    exportar();
    EXPECT_EQ(Peticiones("POST", "/api/images/products/8"), 1);
    bool registrado = false;
    for (const auto& m : Mensajes())
        registrado = registrado || m.find("Ha ocurrido un error al añadir la imagen en la tabla de enlace") == 0;
    EXPECT_TRUE(registrado) << testing::PrintToString(Mensajes());
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 8 AND DECLINATION > 0"), "0");

    bd_->Exec("DELETE FROM FALLO_PRUEBA;");
    exportar();
    EXPECT_EQ(Peticiones("POST", "/api/images"), 0) << c_->Rejilla().Info();
    EXPECT_EQ(shop_.Images(8).size(), antes + 1);
    const auto imagenes = shop_.Images(8);
    EXPECT_EQ(Filas("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 8 AND NOMBRE_IMAGEN = 'foto.jpg'"),
              std::vector<std::string>{std::to_string(imagenes.back())});
    fs::remove_all(docs);
}

// The picture folder is built from the article code: a code that would
// leave the documents folder is refused, and its pictures are not sent.
TEST_F(ExportacionPS, AnArticleCodeThatWouldLeaveTheDocumentsFolderIsRefused) {
    const std::pair<const char*, bool> casos[] = {
        {"W2", true}, {"CAM-7.1", true}, {"..", false}, {"A/../B", false}, {"..\\B", false}, {"A\\B", false},
        {"A/B", false}, {"", false},
    };
    for (const auto& [codigo, valido] : casos) EXPECT_EQ(CarpetaArticulo::CodigoValido(codigo), valido) << codigo;

    Preparar(std::string(kPedidosImportados) +
             "DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');"
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) "
             "VALUES ('..', 'Punto', 1, 11, 'S1', 'F1', 'M1', 1);"
             "UPDATE PS_ARTICULO SET ARTICULO_ = '..' WHERE ARTICULO_ = 'W2';");
    const std::string docs = testsupport::NewTempPath("-docs");
    fs::create_directories(docs + "/sub");
    instalacion::Escribir(docs + "/foto.jpg", "\xFF\xD8\xFF");
    Ajuste("Mapa de rutas", "C:\\Docs", docs + "/sub");
    c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
    c_->Exportar();
    EXPECT_EQ(Peticiones("POST", "/api/images"), 0);
    EXPECT_TRUE(EnMemo("no puede formar parte de la ruta de sus imágenes")) << c_->Rejilla().Info();
    fs::remove_all(docs);
}

// What a run does before any element: nothing without address or key, the
// template refused, the key's value never shown, the subfamily question.
TEST_F(ExportacionPS, ARunStartsWithItsTemplateAndItsChecks) {
    struct Caso {
        const char* nombre;
        const char* ajustes;
        int status;          // a fault on the template, 0 none
        bool respuesta;      // to the subfamily question
        const char* linea;   // in the memo ("" none)
        int posts;           // product creations
    };
    const Caso casos[] = {
        {"no key", "Webservice API Key=\n", 0, true, "", 0},
        {"template refused", "", 500, true, "Error enviando petición al servicio web (500): boom", 0},
        {"key in the address", "Url webservice=1\n", 0, true, "/api/products?schema=blank&ws_key=***", 1},
        {"subfamily without category, No", "Subfamilia asociada=1\n", 0, false, "", 0},
        {"subfamily without category, Yes", "Subfamilia asociada=1\n", 0, true, "", 1},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        Preparar(std::string(kPedidosImportados) + "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES "
                                                   "('S9', 'F1', 'Sin categoría');"
                                                   "UPDATE ARTICULO SET SUBFAMILIA_ = 'S9' WHERE ARTICULO_ = 'W3';",
                 k.ajustes);
        ui_.respuesta = k.respuesta;
        c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
        Marcar("ARTICULO_", "W3");
        Lista().Asignar(static_cast<std::size_t>(FilaLista("ARTICULO_", "W2")), "EXPORTAR", "N");
        if (k.status) shop_.AddFault(fallostienda::Fallo("GET", "/api/products", k.status, "boom"));
        const auto antes = shop_.Ids("products");
        c_->Exportar();
        EXPECT_EQ(Peticiones("POST", "/api/products"), k.posts) << c_->Rejilla().Info();
        if (*k.linea) {
            EXPECT_TRUE(EnMemo(k.linea)) << c_->Rejilla().Info();
        }
        EXPECT_FALSE(EnMemo(shop_.Key()));
        if (std::string(k.nombre) == "no key") {
            EXPECT_EQ(shop_.Requests().size(), 0u);
        }
        // The next case starts from the shop as it was.
        for (const int id : shop_.Ids("products"))
            if (std::find(antes.begin(), antes.end(), id) == antes.end()) shop_.Remove("products", id);
    }
}

// A shop that repeats the write's Basic credential in its refusal, with no
// field's name before it: the memo and both logs show none of it. The
// stand-in's key has 32 characters, so the form of "key:" is the start of
// that of "key:key" and what a shorter replacement leaves reads as the key.
TEST_F(ExportacionPS, AnEchoedCredentialReachesNeitherTheMemoNorTheLog) {
    Preparar(kPedidosImportados);
    const std::string clave = shop_.Key();
    ASSERT_EQ((clave.size() + 1) % 3, 0u);
    const std::string eco = rtl::Base64Encode(clave + ":" + clave);
    const std::string cuerpo = "Escritura rechazada, credencial recibida: " + eco;
    shop_.AddFault(fallostienda::Fallo("PUT", "/api/products/8", 500, cuerpo.c_str()));
    c_->CambiarTipoElemento(TControladorExportacionPS::Productos);
    Lista().Asignar(static_cast<std::size_t>(FilaLista("ARTICULO_", "W1")), "EXPORTAR", "N");
    Marcar("ARTICULO_", "W2");
    c_->Exportar();
    ASSERT_TRUE(EnMemo("credencial recibida: ***")) << c_->Rejilla().Info();
    std::vector<std::string> textos = {c_->Rejilla().Info()};
    for (const auto& r : Log()) textos.push_back(r.mensaje);
    for (const auto& r : LogUsuario()) textos.push_back(r.mensaje);
    bool enLog = false;
    for (const std::string& t : textos) {
        enLog = enLog || t.find("credencial recibida: ***") != std::string::npos;
        EXPECT_THAT(t, Not(HasSubstr(clave)));
        EXPECT_THAT(t, Not(HasSubstr(rtl::Base64Encode(clave).substr(0, 40))));
        EXPECT_THAT(t, Not(HasSubstr(eco.substr(0, 40))));
    }
    EXPECT_TRUE(enLog);
}

}  // namespace prueba_exportacionps
