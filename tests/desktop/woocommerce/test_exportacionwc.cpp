// The WooCommerce export window's controller on a real embedded database
// and against the HTTPS stand-in shop: the lists with their marks and
// stock, the refusals of a list, the product export (creation, update,
// refusal while an unimported order holds the product, errors), both ways
// the keys travel, the category question and the pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "desktop/window/InterfazVentana.h"
#include "desktop/woocommerce/ControladorExportacionWC.h"
#include "platform/db/Query.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "shopdata/RestWC.h"
#include "shopdata/TextoRespuesta.h"
#include "tests/connectors/woocommerce/CatalogoWC.h"
#include "tests/support/FallosTienda.h"
#include "tests/support/ErpDatabase.h"
#include "tests/support/TiendaRetenida.h"

using fallostienda::Fallo;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace prueba_exportacionwc {

namespace fs = std::filesystem;

// Web articles: CUA linked and synchronised (product 1211), TAZ linked and
// not (product 1210), NUE unlinked with stock in warehouses 1 and 2. CAM
// (product 1201) has variant 1 of colour AZUL and size S, not linked; the
// properties and those values are linked to the shop's attributes and terms. Pictures under
// "ArtDocsPath" C:\Docs.
const char* const kArticulos =
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('2', 'Tienda');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('TAZ', 'Taza', 1, 6.05, 'S1', 'F1', 1);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('CUA', 'Cuaderno', 1, 3.63, 'S1', 'F1', 1);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('NUE', 'Lámpara', 1, 20, 'S2', 'F1', 1);"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TAZ', '1', 4);"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('NUE', '1', 5);"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('NUE', '2', 7);"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'AZUL', 'Azul marino', 1);"
    "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (3, 'TALLA');"
    "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (4, 'COLOR');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (120, 'TALLA', 'S');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (123, 'COLOR', 'AZUL');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('CAM', 'Camiseta', 1, 12.10, 'S1', 'F1', 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (1, 'CAM', 0);"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'CAM');"
    "INSERT INTO ART_PROP VALUES ('CAM', 'TALLA');"
    "INSERT INTO ART_PROP VALUES ('CAM', 'COLOR');"
    "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'AZUL', 1, 'CAM');"
    "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('1', 1, 'CAM', 3);"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (1201, 'CAM', 'S', 'S');"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (1210, 'TAZ', 'S', 'N');"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (1211, 'CUA', 'S', 'S');"
    "DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
    "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');";

// Settings that Preparar writes unless a test gives others. Both lines must be there for a list to
// load: the refusal test drops the warehouse or sets the rule to -1. Under this pair NUE goes out
// with stock 5, its row in warehouse 1, and not 12. Tests append further settings to this text, so
// it has to end with a newline.
const char* const kReglaStock = "Stock a Exportar=1\nAlmacen PrestaShop=1\n";

// An order not yet imported holding product 1210.
nlohmann::ordered_json PedidoPendiente() {
    // The braces decide the JSON shape: a list made up of pairs that start with a string becomes
    // an object, and one more pair of braces around it makes an array. So "line_items" is an array
    // holding one object, and the whole value is an array of one order.
    return nlohmann::ordered_json::array({{{"id", 1301},
                                           {"status", "processing"},
                                           {"date_created", "2024-05-01T10:00:00"},
                                           {"line_items", {{{"product_id", 1210}, {"variation_id", 0}}}}}});
}

// Takes the place of the window the controller talks to. It keeps the texts of questions and
// errors for the tests to check and drops the other notices, so the progress of a run is read from
// the grid's memo instead.
class TVentanaFalsa : public TInterfazVentana {
public:
    // Grows for as long as the fixture lives. Preparar does not empty it, so a test that loops
    // over cases has to clear it between them.
    std::vector<std::string> errores;
    std::vector<std::string> preguntas;
    // The answer given to every question. With true a run goes on past its confirmations; a test
    // that wants a refusal sets it to false before exporting.
    bool respuesta = true;

    void Informacion(const std::string&) override {}
    // The text is stored before answering, so a test can check what was asked even when the answer
    // stops the run.
    bool Pregunta(const std::string& t) override {
        preguntas.push_back(t);
        return respuesta;
    }
    void Error(const std::string& t) override { errores.push_back(t); }
    void Mensaje(const std::string&) override {}
    void Progreso(int, int) override {}
    void Habilitar(const std::string&, bool) override {}
};

// Adds the window's controller and a documents folder to the catalogue fixture. SetUp makes just
// the folder: each test calls Preparar itself, because rows and settings differ, and a test with
// several cases calls it once per case after releasing c_. Exportar then drives a whole product
// run, and the other helpers read the list, the memo, the link rows and the requests that reached
// the shop.
class ExportacionWC : public catalogowc::CatalogoWC {
protected:
    void SetUp() override {
        // Pictures are looked for in a folder named after the article's code. NUE is the one
        // article given a folder, so picture checks concern that article alone.
        docs_ = testsupport::NewTempPath("");
        fs::create_directories(docs_ + "/NUE");
    }
    void TearDown() override {
        // The controller goes before the base fixture is taken down, as it was built on the data
        // module.
        c_.reset();
        std::error_code ec;
        // The overload with an error code does not throw for a folder that cannot be removed, so
        // cleaning up does not turn a passed test into a failed one.
        fs::remove_all(docs_, ec);
    }
    // Sets up database, shop and controller for one case. "filas" is SQL run after the common
    // articles, so it can add rows, delete some of them or alter a table; "ajustes" replaces the
    // default settings and is not added to them.
    void Preparar(const std::string& filas = "", const std::string& ajustes = kReglaStock) {
        // One script in this order: the rows of a test may refer to the common articles or delete
        // their links, which would fail or do nothing if they ran first.
        CatalogoWC::Preparar(std::string(kArticulos) + filas, ajustes);
        // No orders by default, so no product is held back by one. A test about pending orders has
        // to set its collection after Preparar, or this line would empty it.
        Shop().SetCollection("orders", nlohmann::ordered_json::array());
        // The data module's second connection is pointed at the same test database.
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        // The database keeps the documents path in its Windows form, C:\Docs. This mapping turns
        // it into the temporary folder, so the files written by Fichero are the ones found.
        Ajuste("Mapa de rutas", "C:\\Docs", docs_);
        Shop().ClearRequests();
        // Built last, once data and settings are in place. A test that changes the shop's address
        // or secret afterwards builds it again.
        c_ = std::make_unique<TControladorExportacionWC>(*dm_, ui_);
    }

    // Asks the controller on each call and keeps no reference, so it stays valid after c_ is
    // rebuilt. It must not be called while c_ is empty.
    TModeloRejilla& Lista() { return c_->Rejilla().Lista(); }
    // Returns the first row whose field equals the value exactly, or -1. Trailing blanks count, so
    // a code stored as "XL  " is not found by "XL"; the test with such codes does its own trimmed
    // search.
    int FilaLista(const char* campo, const std::string& valor) {
        for (std::size_t f = 0; f < Lista().NumFilas(); ++f)
            if (Lista().Valor(f, campo) == valor) return static_cast<int>(f);
        return -1;
    }
    // A missing row gives "<sin fila>" and not an empty text, because empty is a real value here:
    // it is the mark of a synchronised product.
    std::string Celda(const char* clave, const std::string& valor, const char* campo) {
        const int f = FilaLista(clave, valor);
        return f < 0 ? "<sin fila>" : Lista().Valor(static_cast<std::size_t>(f), campo);
    }
    // Returns nothing because ASSERT_GE needs a void function. When the article is not in the list
    // the test is marked as failed, but just this helper ends and its caller goes on.
    void Marcar(const std::string& articulo) {
        const int f = FilaLista("ARTICULO_", articulo);
        ASSERT_GE(f, 0) << articulo;
        Lista().Asignar(static_cast<std::size_t>(f), "EXPORTAR", "S");
    }
    // Only the given products marked, then the run.
    void Exportar(const std::vector<std::string>& articulos) {
        // The kind is chosen before marking, since the marks are written on the rows it loads. A
        // second run in the same test passes through here again.
        ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Productos));
        // The list arrives with marks of its own: TAZ, linked but not synchronised, is already
        // "S". Without this pass Exportar({"NUE"}) would send TAZ too.
        for (std::size_t f = 0; f < Lista().NumFilas(); ++f) Lista().Asignar(f, "EXPORTAR", "N");
        for (const auto& a : articulos) Marcar(a);
        // What was sent while the list loaded is forgotten, so Peticiones counts this run alone.
        // The "not sent again" checks after a second export depend on it.
        Shop().ClearRequests();
        c_->Exportar();
    }
    // The recorded requests of one method whose path starts with "ruta", in the order recorded.
    // Being a prefix, "/wp-json/wc/v3/products" also takes in "/products/1210" and a product's
    // variations, so an empty result rules those out as well.
    std::vector<testsupport::StandInRequest> Peticiones(const std::string& metodo, const std::string& ruta) const {
        std::vector<testsupport::StandInRequest> r;
        for (const auto& q : tienda_.shop->Requests())
            if (q.method == metodo && q.path.starts_with(ruta)) r.push_back(q);
        return r;
    }
    // The article's link row as "id|linked|synchronised": "1210|S|N" is TAZ before an update and
    // "1210|S|S" after it. An article with no row gives "<ninguno>".
    std::string Enlace(const std::string& articulo) {
        const auto f = Filas("SELECT ID_PRODUCT || '|' || ENLAZADO || '|' || PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = '" +
                             articulo + "'");
        return f.empty() ? "<ninguno>" : f.front();
    }
    // Looks for the text anywhere in the memo, so part of a line is enough.
    bool EnMemo(const std::string& texto) { return c_->Rejilla().Info().find(texto) != std::string::npos; }
    // Writes a file in NUE's folder, replacing one of the same name. The stream is a temporary,
    // closed at the end of the statement, so the file is complete before the run reads it. The
    // default content is the same for pictures, PDFs and texts: the tests tell them apart by name.
    void Fichero(const std::string& nombre, const std::string& datos = "\xFF\xD8\xFF\xE0") {
        std::ofstream(docs_ + "/NUE/" + nombre, std::ios::binary) << datos;
    }

    // Declared before c_, so that it is destroyed after the controller that was given it.
    TVentanaFalsa ui_;
    std::unique_ptr<TControladorExportacionWC> c_;
    std::string docs_;
};

TEST_F(ExportacionWC, ProductListShowsMarksByLinkStateAndStockOfTheExportWarehousesOnly) {
    // The export warehouses come from the ALMACEN_EXP row together with rule 0, and they name
    // warehouse 1 alone.
    Preparar("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', '1');",
             "Stock a Exportar=0\nAlmacen PrestaShop=1\n");
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Productos));
    EXPECT_TRUE(ui_.errores.empty()) << testing::PrintToString(ui_.errores);
    // The three states of a mark: linked and synchronised is empty, linked with changes pending is
    // already "S", and not linked is "N", left for the user to choose.
    EXPECT_EQ(Celda("ARTICULO_", "CUA", "EXPORTAR"), "");
    EXPECT_EQ(Celda("ARTICULO_", "TAZ", "EXPORTAR"), "S");
    EXPECT_EQ(Celda("ARTICULO_", "NUE", "EXPORTAR"), "N");
    // Warehouse 2 is not an export warehouse: 5, not 12.
    EXPECT_EQ(Celda("ARTICULO_", "NUE", "STOCK"), "5");
    EXPECT_EQ(c_->TextoStock(), "1");
    // Orange goes with the linked product still to be synchronised, the same row that arrives
    // marked.
    EXPECT_EQ(c_->ColorFila(static_cast<std::size_t>(FilaLista("ARTICULO_", "TAZ"))),
              TControladorExportacionWC::kNaranja);
    const auto& cols = c_->Rejilla().Columnas();
    EXPECT_TRUE(std::any_of(cols.begin(), cols.end(), [](const TColumnaRejilla& k) {
        return k.Campo == "IVA_" && k.Titulo == "Iva";
    }));
}

TEST_F(ExportacionWC, VariantsShowTheirTwoPropertiesSplit) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Combinaciones));
    // The variant has two property rows in DESG_PROP_VAL but takes one row of the list, with each
    // pair in its own columns.
    ASSERT_EQ(Lista().NumFilas(), 1u);
    // The fixture inserts TALLA's row before COLOR's, so COLOR in first place does not come from
    // the order of insertion.
    EXPECT_EQ(Lista().Valor(0, "PROPIEDAD1"), "COLOR");
    EXPECT_EQ(Lista().Valor(0, "VALOR1"), "AZUL");
    EXPECT_EQ(Lista().Valor(0, "PROPIEDAD2"), "TALLA");
    EXPECT_EQ(Lista().Valor(0, "VALOR2"), "S");
}

TEST_F(ExportacionWC, AListWithoutWarehouseOrStockRuleIsRefusedWithTheSystemsText) {
    struct Caso {
        const char* ajustes;
        const char* texto;
    };
    // Each case lacks one of the two requirements: the first names no warehouse, the second has
    // the warehouse but a stock rule of -1.
    const Caso casos[] = {
        {"Stock a Exportar=0\n",
         "El código de almacén por defecto no está configurado en el Tendalia. Debes de configurarlo para "
         "continuar..."},
        {"Stock a Exportar=-1\nAlmacen PrestaShop=1\n",
         "El stock a exportar no está configurado en el Tendalia. Debes de configurarlo para continuar..."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ajustes);
        // ui_ outlives the case, so the text of the first case would otherwise still be there in
        // the second.
        ui_.errores.clear();
        Preparar("", k.ajustes);
        // The list asked for is that of properties, which shows that the refusal is not special to
        // products. The outcome is checked through the error text and the empty list.
        c_->CambiarTipoElemento(TControladorExportacionWC::Propiedades);
        EXPECT_THAT(ui_.errores, Contains(k.texto));
        EXPECT_EQ(Lista().NumFilas(), 0u);
        // Released before the next Preparar runs the setup again underneath it.
        c_.reset();
    }
}

TEST_F(ExportacionWC, LayoutIsSavedOnAKindChangeAndRestoredIgnoringAnOutOfRangePosition) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Propiedades));
    // Column 2 is NOMBRE, so the entry expected below is "2,222": position, a comma, then width.
    c_->Rejilla().AnchoColumna(2, 222);
    // Leaving the kind is what stores its layout, so the ini file is read after this change.
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Ninguno));
    rtl::IniFile ini(dm_->FRutaIniConfig);
    // The section contains the kind's name, so the layout of the properties list is kept under a
    // heading of its own.
    const std::string seccion = "FPrestaShopExportacion\\Propiedades\\TFPrestaShopExportaciondbgPrestaShop";
    EXPECT_EQ(ini.ReadString(seccion, "dbgPrestaShop.NOMBRE", ""), "2,222");
    // The width 300 is a good value on its own. It is paired with position 99, beyond the last
    // column, to see whether half an entry is ever applied.
    ini.WriteString(seccion, "dbgPrestaShop.NOMBRE", "99,300");
    // Position 3 is in range; the width of -1 is what hides the column.
    ini.WriteString(seccion, "dbgPrestaShop.DESCRIPCION", "3,-1");
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Propiedades));
    const auto& cols = c_->Rejilla().Columnas();
    const auto col = [&](const char* campo) {
        return *std::find_if(cols.begin(), cols.end(), [&](const TColumnaRejilla& k) { return k.Campo == campo; });
    };
    EXPECT_EQ(col("NOMBRE").Ancho, 150);  // position 99: the whole entry ignored
    EXPECT_FALSE(col("DESCRIPCION").Visible);
}

TEST_F(ExportacionWC, MarkedProductsAreCreatedOrUpdatedWithTheKeysAsTheModeAsks) {
    for (const char* modo : {"0", "1"}) {
        SCOPED_TRACE(std::string("Url webservice=") + modo);
        // The mode's line is added after the stock rule, since without that rule the list would be
        // refused and nothing would be exported.
        Preparar("", std::string(kReglaStock) + "Url webservice=" + modo + "\n");
        Exportar({"NUE", "TAZ"});
        // NUE has no link and is created; TAZ is linked to 1210 and is updated. One request of
        // each kind shows that neither product took both ways.
        const auto posts = Peticiones("POST", "/wp-json/wc/v3/products");
        ASSERT_EQ(posts.size(), 1u);
        const auto puts = Peticiones("PUT", "/wp-json/wc/v3/products/1210");
        ASSERT_EQ(puts.size(), 1u);
        for (const auto& q : {posts[0], puts[0]}) {
            // Basic credentials with the request itself in every mode: no
            // first request waiting for a challenge.
            EXPECT_TRUE(q.headers.Has("Authorization"));
            // The secret travels in the address in mode "1" alone; in mode "0" it must not appear
            // there.
            EXPECT_EQ(q.HasQuery("consumer_secret"), std::string(modo) == "1");
        }
        const auto nuevo = RestWC::LeerJson(Shop().LastRequest().body);
        const auto ids = Shop().Ids("products");
        // The shop held products before the run, so the one just created is taken to be that with
        // the highest id.
        const int64_t id = *std::max_element(ids.begin(), ids.end());
        EXPECT_EQ(Enlace("NUE"), std::to_string(id) + "|S|S");
        // Stock of warehouse 1 alone, as the rule asks: 5, and not the 12 that both warehouses add
        // up to.
        EXPECT_EQ(RestWC::Texto(*Shop().Item("products", id), "stock_quantity"), "5");
        EXPECT_TRUE(EnMemo("Producto enlazado a WooCommerce, con el ID " + std::to_string(id)));
        EXPECT_EQ(Enlace("TAZ"), "1210|S|S");
        EXPECT_TRUE(EnMemo("El producto 1210 ha sido sincronizado correctamente con WooCommerce."));
        // The reloaded list: both synchronised, unmarked.
        EXPECT_EQ(Celda("ARTICULO_", "NUE", "PS_SINC"), "S");
        // TAZ began as "S". An empty mark shows that the list was loaded again after its row
        // became synchronised.
        EXPECT_EQ(Celda("ARTICULO_", "TAZ", "EXPORTAR"), "");
        (void)nuevo;
        c_.reset();
    }
}

TEST_F(ExportacionWC, ACreationAnsweredWithATabOr200IsLinkedOnceAndNotCreatedAgain) {
    struct Caso {
        const char* nombre;
        testsupport::Fault fallo;
    };
    // The shop carries out the creation, but its answer has a tab in front of the JSON. The id
    // still has to be read from it, or the product would exist in the shop with no link in the
    // ERP.
    testsupport::Fault tab = Fallo("POST", "/wp-json/wc/v3/products", 0);
    tab.bodyPrefix = "\t";
    // The creation is carried out but answered with 200, where 201 is the usual status for a new
    // resource. It has to count as done.
    testsupport::Fault doscientos = Fallo("POST", "/wp-json/wc/v3/products", 0);
    doscientos.answeredAs = 200;
    for (const Caso& k : {Caso{"tab", tab}, Caso{"200", doscientos}}) {
        SCOPED_TRACE(k.nombre);
        Preparar();
        Shop().AddFault(k.fallo);
        const auto antes = Shop().Ids("products").size();
        Exportar({"NUE"});
        // One more than before the run: had the client taken the odd answer for a failure and sent
        // the product again, there would be two more.
        ASSERT_EQ(Shop().Ids("products").size(), antes + 1);
        const auto ids = Shop().Ids("products");
        // The link carries the id of the stored product, so the answer was read and not merely
        // accepted.
        EXPECT_EQ(Enlace("NUE"), std::to_string(*std::max_element(ids.begin(), ids.end())) + "|S|S");
        c_.reset();
    }
}

TEST_F(ExportacionWC, AProductHeldByAnUnimportedOrderIsNotUpdated) {
    Preparar();
    // Set after Preparar, which leaves the shop without orders.
    Shop().SetCollection("orders", PedidoPendiente());
    Exportar({"TAZ"});
    EXPECT_TRUE(Peticiones("PUT", "/wp-json/wc/v3/products").empty());
    const std::string linea =
        "El producto 1210 (TAZ) no se ha podido actualizar debido a que existen pedidos no sincronizados entre "
        "PrestaShop y el ERP que contienen dicho artículo.";
    EXPECT_TRUE(EnMemo(linea));
    EXPECT_THAT(Mensajes(), Contains(linea));
    // The row stays unsynchronised, so the product comes back marked in the reloaded list and a
    // later run can try it again.
    EXPECT_EQ(Enlace("TAZ"), "1210|S|N");
    EXPECT_EQ(Celda("ARTICULO_", "TAZ", "EXPORTAR"), "S");
}

TEST_F(ExportacionWC, AnUpdateAnswered404IsReportedAndLeavesTheProductUnsynchronised) {
    Preparar();
    // The fault answers the update of 1210 alone; the other requests of the run get the shop's own
    // answers.
    Shop().AddFault(Fallo("PUT", "/wp-json/wc/v3/products/1210", 404,
                          R"({"code":"woocommerce_rest_product_invalid_id","message":"ID no válido."})"));
    Exportar({"TAZ"});
    const std::string linea =
        R"(Error actualizando el artículo 1210 (Error 404): {"code":"woocommerce_rest_product_invalid_id","message":"ID no válido."})";
    EXPECT_TRUE(EnMemo(linea)) << c_->Rejilla().Info();
    // In the log without the commas that would split its record.
    EXPECT_THAT(Mensajes(), Contains(R"(Error actualizando el artículo 1210 (Error 404): {"code":"woocommerce_rest_product_invalid_id" "message":"ID no válido."})"));
    // The link is kept although the shop says that the id does not exist; just the synchronised
    // flag stays at "N".
    EXPECT_EQ(Enlace("TAZ"), "1210|S|N");
}

TEST_F(ExportacionWC, AProductWithoutCategoryAsksFirstAndNoExportsNothing) {
    // With this setting on, the run looks for products whose subfamily has no category linked to
    // it. The common rows link none, so the question is asked.
    Preparar("", std::string(kReglaStock) + "Subfamilia asociada=1\n");
    // Set before the run, because the question is asked in the middle of it.
    ui_.respuesta = false;
    Exportar({"NUE", "TAZ"});
    EXPECT_THAT(ui_.preguntas,
                Contains("Existen productos que no tienen asociada la subfamilia con una categoría en PrestaShop. "
                         "Está seguro de continuar?"));
    // The prefix "/wp-json" covers the routes of products, pictures and terms alike, so these two
    // checks rule out writes of any of them. TAZ, linked already, is not updated either: the
    // answer stops the whole run.
    EXPECT_TRUE(Peticiones("POST", "/wp-json").empty());
    EXPECT_TRUE(Peticiones("PUT", "/wp-json").empty());
    EXPECT_EQ(Enlace("NUE"), "<ninguno>");
}

TEST_F(ExportacionWC, WithoutTheSecretTheRunSaysSoAndSendsNothing) {
    Preparar();
    Ajuste("Woocommerce", "Client secret", "");
    // Built again so that the run works with the changed setting.
    c_ = std::make_unique<TControladorExportacionWC>(*dm_, ui_);
    Exportar({"NUE"});
    // Looks at the full record of requests, not at one method or path: not even a read may go out.
    EXPECT_TRUE(tienda_.shop->Requests().empty());
    EXPECT_TRUE(EnMemo("falta la dirección de la tienda, la clave o el secreto"));
}

TEST_F(ExportacionWC, PicturesOfACreatedProductAreUploadedOnceAndNotSentAgain) {
    Preparar();
    // One file for each outcome: foto.jpg and FOTO2.JPEG are pictures, the second with its
    // extension in capitals; th_pkdk_foto.jpg is left out for its prefix; the PDF and the text
    // file are not pictures.
    for (const char* f : {"foto.jpg", "th_pkdk_foto.jpg", "manual.pdf", "notas.txt", "FOTO2.JPEG"}) Fichero(f);
    Exportar({"NUE"});
    const auto subidas = Peticiones("POST", "/wp-json/wp/v2/media");
    ASSERT_EQ(subidas.size(), 2u);
    const auto ids = Shop().Ids("products");
    const int64_t id = *std::max_element(ids.begin(), ids.end());
    EXPECT_EQ(Shop().Item("products", id)->at("images").size(), 2u);
    // The names are stored as on disk, capitals included. Capitals sort before small letters,
    // hence FOTO2.JPEG first.
    EXPECT_EQ(Filas("SELECT NOMBRE_IMAGEN FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = " + std::to_string(id) +
                    " ORDER BY 1"),
              (std::vector<std::string>{"FOTO2.JPEG", "foto.jpg"}));
    EXPECT_TRUE(EnMemo("El fichero th_pkdk_foto.jpg no se traspasa."));
    EXPECT_TRUE(EnMemo("La extensión de la imagen no es compatible."));
    // The file's time, in UTC, with each link row.
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE FECHA_ARCHIVO IS NOT NULL AND ID_PRODUCT = " +
                    std::to_string(id)),
              (std::vector<std::string>{"2"}));

    // An update of the product later, after foto.jpg was edited: a file is
    // sent once per product whatever its date, so nothing is sent again and
    // the product keeps its two pictures. A name longer than a link row
    // holds is refused before any upload.
    Fichero("foto.jpg", "\xFF\xD8\xFF\xE1 editada");
    // An hour ahead, so the file's date is clearly later than the one stored with the link,
    // whatever the precision of the file system's clock.
    std::filesystem::last_write_time(docs_ + "/NUE/foto.jpg",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    // 147 letters and the four of ".jpg" make 151, one more than the 150 allowed.
    const std::string largo = std::string(147, 'x') + ".jpg";
    Fichero(largo);
    // Makes the product pending again, as a change in the ERP would, so that the second run has an
    // update to do.
    bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N' WHERE ARTICULO_ = 'NUE';");
    Exportar({"NUE"});
    // The update itself does go out. Without this check, a run that did nothing would also pass
    // the next one.
    EXPECT_EQ(Peticiones("PUT", "/wp-json/wc/v3/products/" + std::to_string(id)).size(), 1u);
    EXPECT_TRUE(Peticiones("POST", "/wp-json/wp/v2/media").empty());
    EXPECT_EQ(Shop().Item("products", id)->at("images").size(), 2u);
    EXPECT_TRUE(EnMemo("La imagen " + largo + " no se traspasa: su nombre supera los 150 caracteres."));
}

// What the window observes between two files (pending messages are
// processed before each file): the success lines in the memo and the link
// rows another connection sees committed.
struct TEntreFicheros {
    // Static because the hook is a plain function pointer, with no room for captured values.
    // Whoever fills it must empty it afterwards: the function stored there refers to local
    // variables of the test.
    static inline std::function<void()> alProcesar;
    // Does nothing while no function is stored, so the hook can be installed before or after
    // alProcesar is set.
    static void Gancho() {
        if (alProcesar) alProcesar();
    }
};

// Each picture's link row is committed once it is written: a window closed
// or killed after the first of two pictures keeps that link, and the file
// is never sent again.
TEST_F(ExportacionWC, EachPicturesLinkIsCommittedBeforeTheNextFile) {
    Preparar();
    Fichero("a.jpg");
    Fichero("b.jpg");
    // A connection of its own sees the rows that the export has committed, not those still pending
    // in the export's transaction.
    db::Database otra;
    otra.SetDatabaseName(bd_->Db().DatabaseName());
    otra.Open();
    std::vector<std::pair<int, int>> vistos;  // (success lines, committed link rows)
    // At each call it notes how many success lines the memo has and how many link rows are
    // committed at that moment.
    TEntreFicheros::alProcesar = [&] {
        if (!c_) return;
        const std::string memo = c_->Rejilla().Info();
        int lineas = 0;
        for (auto p = memo.find("añadida correctamente."); p != std::string::npos;
             p = memo.find("añadida correctamente.", p + 1))
            ++lineas;
        // A new transaction on each call, reading what is committed by then. With "rec_version" a
        // row being changed by the export is read in its last committed version, and "nowait"
        // keeps this reader from waiting on the thread that is running it.
        db::Transaction tr(otra, {"read_committed", "rec_version", "nowait"});
        db::Query q(otra, tr);
        // A positive DECLINATION is a finished link; an upload still pending has a negative one
        // and must not be counted.
        q.SQL().Add("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE DECLINATION > 0");
        q.Open();
        vistos.emplace_back(lineas, q.Fields(0).AsInteger());
        q.Close();
        tr.Commit();
    };
    // Installed around the export alone, keeping the previous hook to put it back.
    const auto anterior = rtl::SetProcessMessagesHook(&TEntreFicheros::Gancho);
    Exportar({"NUE"});
    rtl::SetProcessMessagesHook(anterior);
    // Emptied before "vistos" and "otra" go out of scope, since the stored function refers to
    // both.
    TEntreFicheros::alProcesar = nullptr;
    otra.Close();
    // The first check that can end the test comes after the hook is restored, so a failure does
    // not leave it installed for the next test.
    ASSERT_EQ(Peticiones("POST", "/wp-json/wp/v2/media").size(), 2u);
    // The first file has announced its success and its row is already visible from outside, while
    // the second is still to come.
    EXPECT_THAT(vistos, Contains(std::make_pair(1, 1))) << c_->Rejilla().Info();
    // One success line with no committed row would mean that the line is shown before the link is
    // kept.
    EXPECT_THAT(vistos, Not(Contains(std::make_pair(1, 0))));
}

// A link row that cannot be written is shown in the memo (and logged by
// "Sistema"); the other file's row is stored. A failure after the upload
// shows the upload's answer, commas and all. An empty "ArtDocsPath" is
// logged by "Sistema".
TEST_F(ExportacionWC, PictureFailuresAreShownAsTheyHappened) {
    // The link row of b.jpg is refused (its pending upload, a negative id, is not).
    Preparar("ALTER TABLE PS_IMAGEN_ARTICULO ADD CONSTRAINT CK_PRUEBA_ENLACE "
             "CHECK (NOMBRE_IMAGEN <> 'b.jpg' OR DECLINATION < 0);");
    Fichero("a.jpg");
    Fichero("b.jpg");
    // Both files are uploaded, but the table rejects the finished row of b.jpg. a.jpg has to keep
    // its own row whatever happens to the other.
    Exportar({"NUE"});
    const std::string linea = "Ha ocurrido un error al añadir la imagen en la tabla de enlace: ";
    EXPECT_TRUE(EnMemo("Imagen a.jpg añadida correctamente.")) << c_->Rejilla().Info();
    EXPECT_TRUE(EnMemo(linea)) << c_->Rejilla().Info();
    EXPECT_THAT(Filas("SELECT NOMBRE_IMAGEN FROM PS_IMAGEN_ARTICULO WHERE DECLINATION > 0"),
                ::testing::ElementsAre("a.jpg"));
    int registros = 0;
    // rfind with position 0 is a "starts with" test: the record goes on after the prefix with the
    // database's own text, which is not compared.
    for (const auto& r : LogUsuario())
        if (r.usuario == "Sistema" && r.mensaje.rfind(linea, 0) == 0) ++registros;
    // Exactly one: the failure of b.jpg is logged, and logged a single time.
    EXPECT_EQ(registros, 1);

    // The product read refused after a good upload: the upload's answer.
    Fichero("c.jpg");
    // Pending again, so that the product is exported once more and its folder, now with c.jpg, is
    // gone through.
    bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N' WHERE ARTICULO_ = 'NUE';");
    // The path ends in a slash, so the fault is aimed at reads under a single product. The upload
    // of c.jpg is a POST to another route and goes through, which leaves its good answer to be
    // shown when the step after it fails.
    testsupport::Fault f = Fallo("GET", "/wp-json/wc/v3/products/", 404,
                                 R"({"code":"woocommerce_rest_product_invalid_id","message":"ID no válido."})");
    f.times = -1;
    Shop().AddFault(f);
    Exportar({"NUE"});
    const std::string memo = c_->Rejilla().Info();
    const auto p = memo.find("Error al subir la imagen c.jpg: {");
    ASSERT_NE(p, std::string::npos) << memo;
    // From the message to the end of its line, so the checks below do not match text of other
    // lines.
    const std::string respuesta = memo.substr(p, memo.find('\n', p) - p);
    // "guid" is a field of the media answer. Finding it shows that the text comes from the upload
    // and not from the refused read, whose body has none.
    EXPECT_THAT(respuesta, HasSubstr("\"guid\""));
    // A comma followed by a quote: the memo keeps the JSON as it came, whereas the log drops
    // commas.
    EXPECT_THAT(respuesta, HasSubstr(",\""));

    // No folder of documents at all.
    bd_->Exec("DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';");
    Exportar({"NUE"});
    int vacias = 0;
    for (const auto& r : LogUsuario())
        if (r.mensaje.rfind("La ruta por defecto de imágenes se encuentra vacía", 0) == 0) {
            // Counts the records first and checks the user on each, so a repeated message or one
            // logged by another user fails separately.
            ++vacias;
            EXPECT_EQ(r.usuario, "Sistema");
        }
    EXPECT_EQ(vacias, 1);
}

// An upload the site refuses: the memo shows the site's answer after the
// status line, cut to what a memo line shows and without the credentials
// the site echoed; the file gets no link row and the next one still goes.
TEST_F(ExportacionWC, ARefusedUploadShowsTheSitesAnswer) {
    Preparar();
    Fichero("a.jpg");
    Fichero("b.jpg");
    const auto& o = Shop().GetOptions();
    // The body echoes both credentials ahead of 3000 letters of padding. As long as the shown
    // length reaches past the message, the cut falls after them, so it is not the cut that keeps
    // them out of the memo.
    const std::string respuesta =
        R"({"code":"rest_upload_unknown_error","message":"Upload refused by the site: disk quota exceeded",)"
        R"("data":{"status":500,"echo":")" + o.wpPassword + " " + o.consumerSecret + " " + std::string(3000, 'x') +
        R"("}})";
    Shop().AddFault(Fallo("POST", "/wp-json/wp/v2/media", 500, respuesta.c_str()));
    Exportar({"NUE"});
    const std::string memo = c_->Rejilla().Info();
    const std::string inicio = ": HTTP/1.1 500 Internal Server Error: {\"code\":\"rest_upload_unknown_error\",";
    const auto p = memo.find(inicio);
    ASSERT_NE(p, std::string::npos) << memo.substr(0, 600);
    // Takes out the line around p. With line breaks at 10 and 50 it starts at 11 and has 50 - 10 -
    // 1 = 39 characters. On the memo's first line rfind gives npos; the unsigned sums wrap round,
    // and the start becomes 0 and the length the position of the next break.
    const std::string linea = memo.substr(memo.rfind('\n', p) + 1, memo.find('\n', p) - memo.rfind('\n', p) - 1);
    EXPECT_THAT(linea, HasSubstr("Error al añadir la imagen "));
    EXPECT_THAT(linea, HasSubstr("Upload refused by the site: disk quota exceeded"));
    // The 200 leave room for what stands before the answer, such as the message and the status
    // line. An uncut body, with its 3000 letters, is what this limit is there to catch.
    EXPECT_LT(linea.size(), TextoRespuesta::kLargoMostrado + 200);
    // The whole memo is searched, not just the error line.
    for (const std::string& secreto : {o.wpPassword, o.consumerSecret})
        EXPECT_EQ(memo.find(secreto), std::string::npos) << secreto;
    EXPECT_TRUE(EnMemo("añadida correctamente.")) << memo.substr(0, 600);
    // Two files and one finished link: the refused one has none and the other went on to get its
    // own.
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE DECLINATION > 0"), std::vector<std::string>{"1"});
}

TEST_F(ExportacionWC, WithDocumentsOnAPdfIsUploadedOnceAndListedInTheProductsDocumentsTab) {
    Preparar();
    // Switches on the export of documents. Without it, as in the pictures test, a PDF is turned
    // down as an incompatible file.
    Ajuste("WooCommerce", "ExportarDocumentos", "1");
    // One picture, one document, one PDF left out for its prefix and one file of neither kind.
    for (const char* f : {"foto.jpg", "manual.pdf", "th_pkdk_guia.pdf", "notas.txt"}) Fichero(f);
    Exportar({"NUE"});
    const auto ids = Shop().Ids("products");
    const int64_t id = *std::max_element(ids.begin(), ids.end());
    ASSERT_EQ(Peticiones("POST", "/wp-json/wp/v2/media").size(), 2u);  // foto.jpg and manual.pdf
    // Documents share the link table with pictures; DECLINATION holds the id of the uploaded file.
    const auto filas = Filas("SELECT NOMBRE_IMAGEN || '|' || DECLINATION FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = " +
                             std::to_string(id) + " AND NOMBRE_IMAGEN = 'manual.pdf'");
    ASSERT_EQ(filas.size(), 1u);
    // The part after the first bar: from "manual.pdf|57" it takes "57". The name is fixed by the
    // query and has no bar of its own.
    const std::string medio = filas[0].substr(filas[0].find('|') + 1);
    // Stays null unless the product has the tab's key among its metadata, which the assertion
    // below tells apart from a tab with wrong content.
    nlohmann::ordered_json pestana;
    const nlohmann::ordered_json producto = *Shop().Item("products", id);
    for (const auto& m : producto.at("meta_data"))
        if (m.at("key") == "documents_tab_woocommerce") pestana = m.at("value");
    ASSERT_FALSE(pestana.is_null()) << producto.dump();
    EXPECT_EQ(pestana.at("tab_label"), "Documentos");
    EXPECT_EQ(pestana.at("heading"), " ");
    // The id is compared as text: the tab lists "57" in quotes, and the number 57 would not be
    // equal to it. The picture's id must not be in the list.
    EXPECT_EQ(pestana.at("documents"), nlohmann::ordered_json::array({medio}));
    std::vector<std::string> documentos;
    // What happens to documents is logged under a user name of its own, which separates it from
    // the messages about pictures.
    for (const auto& r : LogUsuario())
        if (r.usuario == "ExportarDocumentos") documentos.push_back(r.mensaje);
    EXPECT_THAT(documentos, Contains("Documento manual.pdf añadido correctamente."));
    EXPECT_THAT(documentos, Contains("El documento th_pkdk_guia.pdf no se traspasa."));

    // An update later sends neither the picture nor the document again.
    bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N' WHERE ARTICULO_ = 'NUE';");
    Exportar({"NUE"});
    EXPECT_TRUE(Peticiones("POST", "/wp-json/wp/v2/media").empty());
    EXPECT_EQ(Enlace("NUE"), std::to_string(id) + "|S|S");
}

TEST_F(ExportacionWC, APropertyIsCreatedAsAnAttributeWithItsUnlinkedValuesAsTerms) {
    // TALLA not in the shop yet; of its values S, M and L only M is linked.
    Preparar("DELETE FROM PS_VALOR_PROP WHERE PROPIEDAD_ = 'TALLA';"
             "DELETE FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'TALLA';"
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'M', 2);"
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'L', 3);"
             "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (121, 'TALLA', 'M');",
             std::string(kReglaStock) + "Automatizar valores=1\n");
    // Emptied so that the one attribute found after the run is the one it created.
    Shop().SetCollection("products/attributes", nlohmann::ordered_json::array());
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Propiedades));
    const int f = FilaLista("PROPIEDAD_", "TALLA");
    ASSERT_GE(f, 0);
    Lista().Asignar(static_cast<std::size_t>(f), "EXPORTAR", "S");
    Shop().ClearRequests();
    // Called on the controller directly, because the fixture's Exportar works on the products
    // list.
    c_->Exportar();

    const auto atributos = Shop().Ids("products/attributes");
    ASSERT_EQ(atributos.size(), 1u);
    const std::string atributo = std::to_string(atributos[0]);
    EXPECT_EQ(Filas("SELECT ID_PRODUCT_OPTION || '|' || PS_SINC FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'TALLA'"),
              (std::vector<std::string>{atributo + "|S"}));
    // Two terms, S and L. M already has a link, to term 121, and is not sent.
    EXPECT_EQ(Peticiones("POST", "/wp-json/wc/v3/products/attributes/" + atributo + "/terms").size(), 2u);
    // Leaves out the earlier link of M and any row without an id, so what remains are the values
    // linked by this run.
    const auto terminos = Filas("SELECT VALOR FROM PS_VALOR_PROP WHERE PROPIEDAD_ = 'TALLA' AND "
                                "ID_PRODUCT_OPTION_VALUE IS NOT NULL AND ID_PRODUCT_OPTION_VALUE <> 121 ORDER BY 1");
    EXPECT_EQ(terminos, (std::vector<std::string>{"L", "S"}));

    // Marked again: the linked attribute is written, not created twice.
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Propiedades));
    Lista().Asignar(static_cast<std::size_t>(FilaLista("PROPIEDAD_", "TALLA")), "EXPORTAR", "S");
    Shop().ClearRequests();
    c_->Exportar();
    EXPECT_EQ(Shop().Ids("products/attributes").size(), 1u);
    // As a prefix this also covers the terms, so the second run creates no value again either.
    EXPECT_TRUE(Peticiones("POST", "/wp-json/wc/v3/products/attributes").empty());
}

// A creation that goes out and gets no answer within the client's limit may
// still be carried out by the shop. Two ways: the shop stores it and its
// answer is lost, or the request is held and the shop carries it out once
// the client has given up. Either way the shop ends with one attribute (or
// term), the ERP's link names it, and later runs make no other.
TEST_F(ExportacionWC, ACreationThatTimedOutIsLookedUpAndLinkedNeverSentAgainBlindly) {
    struct Caso {
        const char* nombre;
        bool valor;            // a term of TALLA's attribute rather than the attribute
        bool respuestaPerdida;  // carried out, answer lost; else held and carried out later
    };
    const Caso casos[] = {
        {"atributo, respuesta perdida", false, true},
        {"atributo, retenida y hecha después", false, false},
        {"término, respuesta perdida", true, true},
        {"término, retenida y hecha después", true, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        // The codes as the ERP stores them, with trailing blanks ("TALLA   "
        // fills its fixed-width column).
        Preparar(k.valor ? "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'XL  ', 2);"
                         : "DELETE FROM PS_VALOR_PROP WHERE PROPIEDAD_ = 'TALLA';"
                           "DELETE FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'TALLA';");
        // The common rows link TALLA to attribute 3, so a new value of it goes under that
        // attribute's terms.
        const std::string coleccion = k.valor ? "products/attributes/3/terms" : "products/attributes";
        Shop().SetCollection("products/attributes",
                             nlohmann::ordered_json::array({{{"id", 3}, {"name", "Talla"}, {"slug", "pa_talla"}}}));
        // In the attribute cases the shop starts with none, so whatever is found later comes from
        // the request that timed out.
        if (!k.valor) Shop().SetCollection("products/attributes", nlohmann::ordered_json::array());
        Shop().SetCollection("products/attributes/3/terms", nlohmann::ordered_json::array());
        // A server placed in front of the shop, which passes requests on and can hold one or alter
        // its answer. It is declared before "respuesta" and so destroyed after it.
        TTiendaRetenida retenida(Shop().Server().BaseUrl(), tiendaprueba::TiendaWC::Tls(*tienda_.pki),
                                 tienda_.pki->caCert);
        // The client is sent through that server; the shop behind it stays the same, so Shop()
        // still shows what was really stored.
        Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl() + Shop().GetOptions().basePath);
        // The client gives up on the held creation after 3 seconds; once the
        // stand-in holds it, every later request has the usual limit.
        dm_->FLimiteEscrituraWC = 3;
        c_ = std::make_unique<TControladorExportacionWC>(*dm_, ui_);

        // The answer that never comes: held until the case ends.
        struct TRespuestaRetenida {
            // Guards "fin", which is set by the test's thread and waited for by the one serving
            // the request. Once true it stays true, so a late waiter goes straight on.
            std::mutex m;
            std::condition_variable cv;
            bool fin = false;
            void Soltar() {
                {
                    std::lock_guard<std::mutex> l(m);
                    fin = true;
                }
                cv.notify_all();
            }
            // Releases the waiting answer even when a failed assertion leaves the case early.
            // Otherwise "retenida", destroyed next, would still have a request that never ends.
            ~TRespuestaRetenida() { Soltar(); }
        } respuesta;
        // The path as it arrives at the server in front, with the shop's base path before the
        // route.
        const std::string ruta = Shop().GetOptions().basePath + "/wp-json/wc/v3/" + coleccion;
        if (k.respuestaPerdida)
            retenida.Cambiar("POST", ruta, 1, [&](net::HttpServer::Response r) {
                // This runs when the shop has already answered, so the record exists. The limit is
                // raised before waiting, so that the lookup after the timeout does not run on the
                // short one.
                dm_->FLimiteEscrituraWC = 60;
                std::unique_lock<std::mutex> l(respuesta.m);
                respuesta.cv.wait(l, [&] { return respuesta.fin; });
                return r;
            });
        else
            retenida.Retener("POST", ruta);
        // In the held case nothing runs on arrival that could raise the limit, so this thread
        // waits for the request to be held and does it. In the lost answer case it ends at once.
        std::thread vigia([&] {
            if (!k.respuestaPerdida && retenida.EsperarRetenida()) dm_->FLimiteEscrituraWC = 60;
        });

        // Marks the row and runs; false when the list does not show it (a
        // value's list shows unlinked values only).
        auto exportar = [&] {
            EXPECT_TRUE(c_->CambiarTipoElemento(k.valor ? TControladorExportacionWC::Valores
                                                        : TControladorExportacionWC::Propiedades));
            int f = -1;
            for (std::size_t i = 0; i < Lista().NumFilas(); ++i)
                if (rtl::Trim(Lista().Valor(i, k.valor ? "VALOR" : "PROPIEDAD_")) == (k.valor ? "XL" : "TALLA"))
                    f = static_cast<int>(i);
            if (f < 0) return false;
            for (std::size_t i = 0; i < Lista().NumFilas(); ++i) Lista().Asignar(i, "EXPORTAR", "N");
            Lista().Asignar(static_cast<std::size_t>(f), "EXPORTAR", "S");
            c_->Exportar();
            return true;
        };
        const std::string enlace =
            k.valor ? "SELECT ID_PRODUCT_OPTION_VALUE FROM PS_VALOR_PROP WHERE PROPIEDAD_ = 'TALLA' AND VALOR = 'XL'"
                    : "SELECT ID_PRODUCT_OPTION FROM PS_PROPIEDAD WHERE PROPIEDAD_ = 'TALLA'";

        const bool exportado = exportar();
        // Joined before the first assertion that can leave the case: destroying a thread that is
        // still joinable ends the whole program. For the same reason the row not being found is
        // returned as false and asserted afterwards.
        vigia.join();
        ASSERT_TRUE(exportado);
        if (!k.respuestaPerdida) {
            // Nothing in the shop yet: the run says so in the system's words
            // and links nothing.
            EXPECT_TRUE(EnMemo("Tiempo de espera agotado")) << c_->Rejilla().Info();
            EXPECT_TRUE(EnMemo("No consta en la tienda")) << c_->Rejilla().Info();
            // A row for the value or property may remain, but it must carry no id.
            EXPECT_EQ(Filas(enlace + " AND " + (k.valor ? "ID_PRODUCT_OPTION_VALUE" : "ID_PRODUCT_OPTION") +
                            " IS NOT NULL"),
                      std::vector<std::string>{});
            // Now the shop carries out the request it held.
            retenida.Soltar(true);
            // The shop does the held work on another thread, so its result is awaited: up to 3000
            // turns of 10 ms, some 30 seconds, stopping as soon as the record appears.
            for (int i = 0; i < 3000 && Shop().Ids(coleccion).empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(Shop().Ids(coleccion).size(), 1u);
            // The record now exists without a link. The retry has to find it and link it; creating
            // it again would give a second one and fail the count below.
            ASSERT_TRUE(exportar());  // the retry
        }
        auto ids = Shop().Ids(coleccion);
        ASSERT_EQ(ids.size(), 1u) << c_->Rejilla().Info();
        const auto hecho = Shop().Item(coleccion, ids[0]);
        // The slug comes from the code without its trailing blanks: "XL  " gives "xl". An
        // attribute's has the shop's "pa_" in front.
        EXPECT_EQ(RestWC::Texto(*hecho, "slug"), k.valor ? "xl" : "pa_talla");
        EXPECT_EQ(Filas(enlace), (std::vector<std::string>{std::to_string(ids[0])})) << c_->Rejilla().Info();
        // The message for a record that was found, not for one just created: the link came from
        // the lookup.
        EXPECT_TRUE(EnMemo("ya está en WooCommerce, con el ID " + std::to_string(ids[0]))) << c_->Rejilla().Info();

        // A later run makes no other record (a linked value is no longer
        // offered).
        respuesta.Soltar();
        retenida.Soltar(true);
        // Expects false for a value, whose linked row has left the list, and true for an
        // attribute, which stays in it and is exported again.
        EXPECT_NE(exportar(), k.valor);
        EXPECT_EQ(Shop().Ids(coleccion).size(), 1u) << c_->Rejilla().Info();
        // The controller goes before the server in front of the shop, which ends with this turn of
        // the loop.
        c_.reset();
    }
}

TEST_F(ExportacionWC, AVariantOfALinkedArticleIsCreatedAsAVariationAndLinked) {
    Preparar();
    ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Combinaciones));
    ASSERT_EQ(Lista().NumFilas(), 1u);
    // The variant has no link yet, so it is marked by hand.
    Lista().Asignar(0, "EXPORTAR", "S");
    Shop().ClearRequests();
    c_->Exportar();
    // CAM is linked to product 1201, and that link supplies the parent in the route.
    const auto posts = Peticiones("POST", "/wp-json/wc/v3/products/1201/variations");
    ASSERT_EQ(posts.size(), 1u) << c_->Rejilla().Info();
    const auto ids = Shop().Ids("products/1201/variations");
    const int64_t id = *std::max_element(ids.begin(), ids.end());
    // The variant is identified by article and DESGLOSE_ together, and its row holds the
    // variation's id, not that of the parent.
    EXPECT_EQ(Filas("SELECT ID_COMBINACION || '|' || PS_SINC FROM PS_COMBINACION WHERE ARTICULO_ = 'CAM' AND "
                    "DESGLOSE_ = 1"),
              (std::vector<std::string>{std::to_string(id) + "|S"}));
    EXPECT_TRUE(EnMemo("Combinación enlazada a WooCommerce, con el ID " + std::to_string(id)));
    // Stock of the variant itself, 3 in warehouse 1 of DESG_ALMACEN.
    EXPECT_EQ(RestWC::Texto(*Shop().Item("products/1201/variations", id), "stock_quantity"), "3");
}

TEST_F(ExportacionWC, ALinkedVariantIsUpdatedAndMarkedOrReportedWhenTheShopRefuses) {
    struct Caso {
        const char* nombre;
        int estado;  // 0: the shop's own answer
        const char* sinc;
        const char* linea;
    };
    const Caso casos[] = {
        {"actualizada", 0, "S", "Combinacion 1202 actualizada y sincronizada correctamente."},
        {"404", 404, "N", "Error al actualizar la combinación 1202: {\"code\":\"rest_no_route\"}"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        // Linked to variation 1202 and not synchronised, so the list brings it marked and the test
        // need not mark it.
        Preparar("INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_, PS_SINC) VALUES (1202, 1, 'CAM', "
                 "'N');");
        // With 0 no fault is set and the shop carries out the update.
        if (k.estado)
            Shop().AddFault(Fallo("PUT", "/wp-json/wc/v3/products/1201/variations/1202", k.estado,
                                  R"({"code":"rest_no_route"})"));
        ASSERT_TRUE(c_->CambiarTipoElemento(TControladorExportacionWC::Combinaciones));
        ASSERT_EQ(Lista().NumFilas(), 1u);
        EXPECT_EQ(Lista().Valor(0, "EXPORTAR"), "S");
        Shop().ClearRequests();
        c_->Exportar();
        EXPECT_EQ(Peticiones("PUT", "/wp-json/wc/v3/products/1201/variations/1202").size(), 1u);
        // Holds in the refused case too: a 404 on the update does not lead to creating the
        // variation anew.
        EXPECT_TRUE(Peticiones("POST", "/wp-json/wc/v3/products/1201/variations").empty());
        // "S" after a good update. After the 404 it remains "N", so the variant is offered again.
        EXPECT_EQ(Filas("SELECT PS_SINC FROM PS_COMBINACION WHERE ID_COMBINACION = 1202"),
                  (std::vector<std::string>{k.sinc}));
        EXPECT_TRUE(EnMemo(k.linea)) << c_->Rejilla().Info();
        c_.reset();
    }
}

}  // namespace prueba_exportacionwc
