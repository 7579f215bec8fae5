// The PrestaShop product export job against the stand-in shop: what one
// pass sends and marks, the faults of the shop in the middle of a pass (the
// pass goes on, nothing is marked that was not done), the guard of pending
// orders and the stock rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "sync/catalogue/ActualizarProductosPS.h"
#include "sync/pictures/EnlacesImagen.h"
#include "sync/pictures/ImagenesArticulo.h"
#include "sync/catalogue/StockExportacion.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"
#include "tests/support/FallosTienda.h"

using fallostienda::Cortado;
using fallostienda::Fallo;
using testsupport::Fault;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Products 7 and 8 of the shop's fixtures, linked to two web articles with
// stock in A01 (5) and A02 (2); the fixtures' orders 41 and 42, which hold
// them, are imported already.
const char* const kArticulos = R"(
INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A02', 'Tienda');
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) VALUES ('CAM-7', 'Camiseta siete', 1, 'S1', 'F1', 'M1', 1);
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB) VALUES ('CAM-8', 'Camiseta ocho', 1, 'S1', 'F1', 'M1', 1);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (7, 'CAM-7', 'S', 'N');
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (8, 'CAM-8', 'S', 'N');
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAM-7', 'A01', 5);
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAM-7', 'A02', 2);
INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAM-8', 'A01', 4);
INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 1);
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (41, 1, 1, 1);
INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (42, 1, 1, 1);
UPDATE PS_ARTICULO SET PS_SINC = 'N';
)";

class ActualizarProductosPS : public catalogoprueba::CatalogoPrueba {
protected:
    // The text in ajustes holds the job's settings, one per line. The SQL in filas runs after the
    // common rows, whose last statement sets the marks to 'N', so a case that touches the articles
    // afterwards has to see to the marks itself.
    void Preparar(const std::string& ajustes = "Stock a Exportar=0\n", const std::string& filas = "") {
        CatalogoPrueba::Preparar(ajustes, std::string(kArticulos) + filas);
        // The job works on the module's own connection to the test database.
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        shop_.ClearRequests();
    }
    // The stop flag is never raised, and a new job is built for each pass, so nothing is
    // remembered in the object from one pass to the next.
    void Ejecutar() {
        std::atomic<bool> parada{false};
        TActualizarProductosPS job(*dm_);
        job.Ejecutar(parada);
    }
    std::string Sinc(const char* articulo) {
        return Fila(std::string("SELECT PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = '") + articulo + "'");
    }
    // Counts since the last ClearRequests. The path must match whole and carries no query, so the
    // list read "/api/products/" is not counted as "/api/products/7".
    int Peticiones(const std::string& metodo, const std::string& ruta) {
        int n = 0;
        for (const auto& q : shop_.Requests()) n += (q.method == metodo && q.path == ruta) ? 1 : 0;
        return n;
    }
};

TEST_F(ActualizarProductosPS, APassSendsEachProductAndItsStockAndMarksItDone) {
    Preparar("Stock a Exportar=0\nActualizar descripciones=1\n");
    Ejecutar();
    EXPECT_EQ(Sinc("CAM-7"), "S");
    EXPECT_EQ(Sinc("CAM-8"), "S");
    pugi::xml_document doc;
    EXPECT_EQ(catalogoprueba::Idioma(Documento(doc, "products/7").child("product"), "name", "1"), "Camiseta siete");
    // Row 21 is the stock of product 7 and row 24 that of product 8: 5 in A01 plus 2 in A02 gives
    // 7, while CAM-8 has only its 4 in A01.
    EXPECT_EQ(shop_.Field("stock_availables", 21, "quantity"), "7");  // both warehouses
    EXPECT_EQ(shop_.Field("stock_availables", 24, "quantity"), "4");
    EXPECT_THAT(Mensajes(), Contains("Artículo 7 (CAM-7) actualizado correctamente."));
    EXPECT_THAT(Mensajes(), Contains("Artículo 8 (CAM-8) actualizado correctamente."));

    // A second pass finds nothing to do.
    shop_.ClearRequests();
    Ejecutar();
    // With no product pending, not even the list of orders is asked for.
    EXPECT_EQ(shop_.Requests().size(), 0u);
    EXPECT_EQ(Mensajes().back(), "Todos los artículos están sincronizados en la tienda online.");
}

TEST_F(ActualizarProductosPS, AFaultOfTheShopLeavesThatProductPendingAndThePassGoesOn) {
    struct Caso {
        const char* nombre;
        Fault fallo;
        const char* linea;  // part of the line logged for product 7
    };
    // A read fault strikes the products' list read ahead, then product 7's
    // own read (the list that failed leaves each product to its own).
    auto lectura = [](Fault f) {
        // The path in these faults has no id, so it fits the list and the single read alike. The
        // first strike takes the list, the second product 7's own read, and product 8's read then
        // gets through. With one strike, product 7 would recover by its own read and no error
        // would show.
        f.times = 2;
        return f;
    };
    const Fault cortado = lectura(Cortado("GET", "/api/products"));
    // Status 200 with a body that is no product document: the status alone must not count as a
    // good read.
    Fault html = lectura(Fallo("GET", "/api/products", 200, "<html>mantenimiento"));
    html.contentType = "text/html";
    // The last case has an empty line, as only its marks and the absence of the success message
    // are checked. There the product's own update is accepted and only the stock write fails, and
    // still the product must stay pending.
    const Caso casos[] = {
        {"read 500", lectura(Fallo("GET", "/api/products", 500, "boom")),
         "Artículo CAM-7: Error recibiendo la plantilla XML"},
        {"read 404", lectura(Fallo("GET", "/api/products", 404)), "El artículo CAM-7 no existe en la tienda online."},
        {"cut body", cortado, "Artículo CAM-7: "},
        {"not a document", html, "Artículo CAM-7: "},
        {"update 500", Fallo("PUT", "/api/products/7", 500, "<error>no</error>"),
         "El producto 7 no se ha actualizado correctamente <error>no</error>"},
        {"stock refused", Fallo("PUT", "/api/stock_availables/21", 500), ""},
    };
    // Each case seeds again, so both products start as pending and the marks of the case before do
    // not count.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar();
        shop_.AddFault(c.fallo);
        Ejecutar();
        EXPECT_EQ(Sinc("CAM-7"), "N");
        EXPECT_EQ(Sinc("CAM-8"), "S");
        EXPECT_THAT(Mensajes(), Not(Contains("Artículo 7 (CAM-7) actualizado correctamente.")));
        EXPECT_THAT(Mensajes(), Contains("Artículo 8 (CAM-8) actualizado correctamente."));
        if (*c.linea) {
            bool hallada = false;
            for (const auto& m : Mensajes()) hallada = hallada || m.find(c.linea) != std::string::npos;
            EXPECT_TRUE(hallada) << testing::PrintToString(Mensajes());
        }
    }
}

// The products and their stock rows are read by lists ahead of the page:
// a product costs its two writes, each sent once with the key (none
// answered 401), all over one connection.
TEST_F(ActualizarProductosPS, AProductCostsItsTwoWritesOverOneConnection) {
    Preparar("Stock a Exportar=0\n");
    // Taken after the set-up, so that only connections opened by the pass are counted.
    const auto antes = shop_.Server().Connections().accepted;
    Ejecutar();
    EXPECT_EQ(Sinc("CAM-7"), "S");
    EXPECT_EQ(Sinc("CAM-8"), "S");
    EXPECT_EQ(shop_.Server().Connections().accepted - antes, 1u);
    std::map<std::string, int> cuenta;
    for (const auto& q : shop_.Requests()) {
        ++cuenta[q.method + " " + q.path];
        EXPECT_TRUE(q.headers.Has("Authorization")) << q.method << " " << q.target;
    }
    // The whole map is compared, so a request too many fails as well as a missing one. A single
    // read such as "GET /api/products/7" would show here as an extra key.
    const std::map<std::string, int> esperada = {
        {"GET /api/orders/", 1},                                                 // the pending-order guard
        {"GET /api/products/", 1},           {"GET /api/stock_availables/", 1},  // read ahead
        {"PUT /api/products/7", 1},          {"PUT /api/products/8", 1},
        {"PUT /api/stock_availables/21", 1}, {"PUT /api/stock_availables/24", 1},
    };
    EXPECT_EQ(cuenta, esperada);
    for (const auto& q : shop_.Requests())
        if (q.method == "GET" && q.path != "/api/orders/") {
            // One list request covers both products. The products are filtered by their own id,
            // the stock rows by the product they belong to.
            EXPECT_EQ(q.QueryValue(q.path == "/api/products/" ? "filter[id]" : "filter[id_product]"), "[7|8]");
            EXPECT_EQ(q.QueryValue("display"), "full");
        }
}

TEST_F(ActualizarProductosPS, AProductInAnOrderNotYetImportedIsNotSent) {
    Preparar("Stock a Exportar=0\n");
    // Order 41 holds product 7 and is still in the shop; without its row here it counts as not
    // imported. Product 8 is not held back by it and goes out.
    bd_->Exec("DELETE FROM PS_PEDIDO WHERE ID_ORDER = 41;");
    Ejecutar();
    EXPECT_EQ(Sinc("CAM-7"), "N");
    EXPECT_EQ(Sinc("CAM-8"), "S");
    EXPECT_EQ(Peticiones("GET", "/api/products/7"), 0);
    EXPECT_THAT(Mensajes(), Contains(HasSubstr("Artículo CAM-7: El producto 7 (CAM-7) no se ha podido actualizar "
                                               "debido a que existen pedidos no sincronizados")));
}

TEST_F(ActualizarProductosPS, TheStockFollowsTheWarehouseRuleAndNoRuleSendsNone) {
    struct Caso {
        const char* ajustes;
        const char* filas;
        const char* stock7;  // "" when no stock request may go
    };
    // With 1, only the named warehouse counts: A02 gives 2. With 0 the warehouses are added up,
    // but ALMACEN_EXP narrows that to A01, so 5 and not 7. A warehouse without a row for the
    // article sends 0 rather than nothing. With no rule at all, no stock is sent.
    const Caso casos[] = {
        {"Stock a Exportar=1\nAlmacen PrestaShop=A02\n", "", "2"},
        {"Stock a Exportar=0\n", "INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ALMACEN_EXP', 'A01');",
         "5"},
        {"Stock a Exportar=1\nAlmacen PrestaShop=A09\n", "", "0"},  // no stock row there
        {"", "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ajustes);
        Preparar(c.ajustes, c.filas);
        // The quantity before the pass, to show that without a rule the shop's value is left as it
        // was.
        const std::string antes = shop_.Field("stock_availables", 21, "quantity");
        Ejecutar();
        // Holds for the case without a rule too: stock left out on purpose does not keep the
        // product pending, it only logs the notice.
        EXPECT_EQ(Sinc("CAM-7"), "S");
        if (*c.stock7) {
            EXPECT_EQ(shop_.Field("stock_availables", 21, "quantity"), c.stock7);
        } else {
            EXPECT_EQ(shop_.Field("stock_availables", 21, "quantity"), antes);
            EXPECT_EQ(Peticiones("PUT", "/api/stock_availables/21"), 0);
            EXPECT_THAT(Mensajes(), Contains(TStockExportacion::kAviso));
        }
    }
}

TEST_F(ActualizarProductosPS, WithoutAddressOrKeyNothingHappens) {
    Preparar("Stock a Exportar=0\n");
    // An empty key ends the pass before any request or message, and the marks stay as they were.
    Ajuste("PrestaShop", "Webservice API Key", "");
    Ejecutar();
    EXPECT_EQ(shop_.Requests().size(), 0u);
    EXPECT_TRUE(Mensajes().empty());
    EXPECT_EQ(Sinc("CAM-7"), "N");
}

TEST_F(ActualizarProductosPS, DiscontinuedAndNonWebArticlesAreNotSelected) {
    // CAM-7 is given a leaving date and CAM-8 is taken off the web. The marks are set to 'N' last,
    // so it is the state of the articles, not a mark of 'S', that keeps them out.
    Preparar("Stock a Exportar=0\n",
             "UPDATE ARTICULO SET FECHABAJA = DATE '2025-01-31' WHERE ARTICULO_ = 'CAM-7';"
             "UPDATE ARTICULO SET ARTWEB = 0 WHERE ARTICULO_ = 'CAM-8';"
             "UPDATE PS_ARTICULO SET PS_SINC = 'N';");
    Ejecutar();
    EXPECT_EQ(Sinc("CAM-7"), "N");
    EXPECT_EQ(Sinc("CAM-8"), "N");
    // The whole log is compared. Marks of 'N' on articles that cannot be selected do not count as
    // work to do, so the pass reports everything as in sync.
    EXPECT_EQ(Mensajes(), std::vector<std::string>{"Todos los artículos están sincronizados en la tienda online."});
}

TEST_F(ActualizarProductosPS, NewPicturesAreSentOnceAndAReplacedOneAgain) {
    Preparar("Stock a Exportar=0\n",
             "DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');");
    const std::string docs = testsupport::NewTempPath("");
    std::filesystem::create_directories(docs + "/CAM-7");
    // The database names a Windows folder; this entry maps it to the temporary one where the files
    // really are.
    Ajuste("Mapa de rutas", "C:\\Docs", docs);
    auto escribir = [&](const std::string& nombre, const std::string& datos) {
        std::ofstream(docs + "/CAM-7/" + nombre, std::ios::binary) << datos;
    };
    // All five files have the same bytes, so the choice rests on the names: the first two are
    // sent, while the "th_pkdk_" picture, the PDF and the text file are not.
    for (const char* n : {"foto 1;a.jpg", "FOTO2.PNG", "th_pkdk_foto.jpg", "manual.pdf", "notas.txt"}) escribir(n, "\xFF\xD8\xFF");
    // The shop may already hold pictures of product 7, so later counts are compared with this one.
    const auto antes = shop_.Images(7).size();
    Ejecutar();
    EXPECT_EQ(Sinc("CAM-7"), "S");
    EXPECT_EQ(shop_.Images(7).size(), antes + 2);
    // Capitals sort before small letters here, so "FOTO2.PNG" comes first.
    EXPECT_EQ(Filas("SELECT NOMBRE_IMAGEN FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 7 ORDER BY NOMBRE_IMAGEN"),
              (std::vector<std::string>{"FOTO2.PNG", "foto 1;a.jpg"}));
    bool entrecomillado = false;
    // Unquoted, the ";" would end the parameter and the name would be read as "foto 1".
    for (const auto& q : shop_.Requests())
        entrecomillado = entrecomillado || q.body.find("filename=\"foto 1;a.jpg\"") != std::string::npos;
    EXPECT_TRUE(entrecomillado);
    EXPECT_THAT(Mensajes(), Contains(TImagenesArticulo::kNoCompatible));

    // Nothing new: no upload. A picture replaced under its name: sent again.
    bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N';");
    // The mark was set back to 'N' just before; otherwise the article would not be selected, and
    // an unchanged count would prove nothing about the pictures.
    Ejecutar();
    EXPECT_EQ(shop_.Images(7).size(), antes + 2);
    bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N';");
    // DECLINATION keeps the shop's id of the uploaded picture, which is what the job needs to
    // delete it later.
    const int vieja =
        std::stoi(Fila("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = 'FOTO2.PNG'"));
    // Name and bytes stay the same, so only the file's time tells that it was replaced. A whole
    // hour keeps the change clear of the clock's resolution.
    std::filesystem::last_write_time(docs + "/CAM-7/FOTO2.PNG",
                                     std::filesystem::last_write_time(docs + "/CAM-7/FOTO2.PNG") +
                                         std::chrono::hours(1));
    Ejecutar();
    // The new copy replaces the old one in the shop too.
    const auto imagenes = shop_.Images(7);
    EXPECT_EQ(imagenes.size(), antes + 2);
    EXPECT_EQ(std::count(imagenes.begin(), imagenes.end(), vieja), 0);
    // The log has not been emptied since Preparar, so this covers all three passes: one deletion
    // in total, of the old copy.
    EXPECT_EQ(Peticiones("DELETE", "/api/images/products/7/" + std::to_string(vieja)), 1);
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 7"), std::vector<std::string>{"2"});
    EXPECT_NE(Fila("SELECT DECLINATION FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = 'FOTO2.PNG'"),
              std::to_string(vieja));
    std::filesystem::remove_all(docs);
}

TEST_F(ActualizarProductosPS, ImagenStreamChoosesTheClientAndHowARefusalReads) {
    struct Caso {
        const char* flujo;
        bool credenciales;  // the key as Basic user with the upload itself
        const char* rechazo;
    } casos[] = {
        // Both clients send the key with the first request: no upload is
        // sent twice after a 401.
        {"0", true, "La imagen otra.jpg no se ha subido correctamente."},
        // The refusal's reason is the shop's answer, not its status line.
        {"1", true,
         "Error al añadir la imagen otra.jpg: HTTP/1.1 500 Internal Server Error: "
         "<prestashop><errors><error><code>66</code></error></errors></prestashop>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.flujo);
        Preparar("Stock a Exportar=0\n",
                 "DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
                 "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');");
        Ajuste("PrestaShop", "Imagen Stream", c.flujo);
        const std::string docs = testsupport::NewTempPath("");
        std::filesystem::create_directories(docs + "/CAM-7");
        Ajuste("Mapa de rutas", "C:\\Docs", docs);
        std::ofstream(docs + "/CAM-7/foto.jpg", std::ios::binary) << "\xFF\xD8\xFF";
        const auto antes = shop_.Images(7).size();
        Ejecutar();
        EXPECT_EQ(shop_.Images(7).size(), antes + 1);
        int subidas = 0;
        for (const auto& q : shop_.Requests()) {
            // Only uploads for product 7 count; the other requests of the pass are skipped.
            if (q.method != "POST" || q.path != "/api/images/products/7") continue;
            ++subidas;
            EXPECT_EQ(!q.headers.Get("Authorization").empty(), c.credenciales);
        }
        EXPECT_EQ(subidas, 1);

        // The shop refuses the next picture.
        shop_.AddFault(Fallo("POST", "/api/images/products/7", 500,
                             "<prestashop><errors><error><code>66</code></error></errors></prestashop>"));
        // A second picture, so that the fault meets an upload: foto.jpg is recorded by now and is
        // not sent again.
        std::ofstream(docs + "/CAM-7/otra.jpg", std::ios::binary) << "\xFF\xD8\xFF";
        bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N';");
        Ejecutar();
        bool hallada = false;
        // rfind with position 0 tests for a prefix: the message has to begin with the expected
        // text, and whatever follows is left open.
        for (const auto& m : Mensajes()) hallada = hallada || m.rfind(c.rechazo, 0) == 0;
        EXPECT_TRUE(hallada) << testing::PrintToString(Mensajes());
        // The refused picture gets no row, so it is not taken for one that is already in the shop.
        EXPECT_EQ(Filas("SELECT NOMBRE_IMAGEN FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 7"),
                  std::vector<std::string>{"foto.jpg"});
        std::filesystem::remove_all(docs);
    }
}

TEST_F(ActualizarProductosPS, PicturesMarkedAsInTheShopAreNotSentAgainNorDeletedByANumber) {
    Preparar("Stock a Exportar=0\nEliminar Imagenes=1\n",
             "DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');");
    const std::string docs = testsupport::NewTempPath("");
    std::filesystem::create_directories(docs + "/CAM-7");
    // A folder whose name ends like a picture's: it must not be recorded as one.
    std::filesystem::create_directories(docs + "/CAM-8/sub.jpg");
    Ajuste("Mapa de rutas", "C:\\Docs", docs);
    for (const char* n : {"CAM-7/notas.txt", "CAM-7/a.jpg", "CAM-7/B.JPG", "CAM-7/c.bmp", "CAM-8/d.png"})
        std::ofstream(docs + "/" + n, std::ios::binary) << "\xFF\xD8\xFF";
    {
        // The block ends the query before the transaction is checked: marking must leave none open
        // on TranSIS.
        db::Query q(dm_->AlmacenDB, dm_->TranSIS);
        TEnlacesImagen::MarcarTodasImagenesSincronizadas(*dm_, q);
    }
    EXPECT_FALSE(dm_->TranSIS.InTransaction());
    EXPECT_EQ(Filas("SELECT ID_PRODUCT || ' ' || NOMBRE_IMAGEN || ' ' || IIF(FECHA_ARCHIVO IS NULL, 'sin fecha', 'con fecha') FROM "
                    "PS_IMAGEN_ARTICULO ORDER BY 1"),
              (std::vector<std::string>{"7 B.JPG sin fecha", "7 a.jpg sin fecha", "7 c.bmp sin fecha",
                                        "8 d.png sin fecha"}));
    // Numbered by their place in the folder, none above 0.
    EXPECT_EQ(Filas("SELECT COUNT(DISTINCT DECLINATION) || ' ' || MAX(DECLINATION) FROM PS_IMAGEN_ARTICULO WHERE "
                    "ID_PRODUCT = 7"),
              std::vector<std::string>{"3 0"});

    const auto antes = shop_.Images(7).size();
    // The marked rows have no file date, and that must not read as a replaced file: nothing is
    // uploaded for either product.
    Ejecutar();
    EXPECT_EQ(Sinc("CAM-7"), "S");
    EXPECT_EQ(Peticiones("POST", "/api/images/products/7"), 0);
    EXPECT_EQ(Peticiones("POST", "/api/images/products/8"), 0);

    // A marked picture whose file is gone: its number is no id of the shop.
    std::filesystem::remove(docs + "/CAM-7/a.jpg");
    bd_->Exec("UPDATE PS_ARTICULO SET PS_SINC = 'N';");
    // Emptied so that the loop below sees only the requests of the second pass.
    shop_.ClearRequests();
    Ejecutar();
    for (const auto& q : shop_.Requests()) EXPECT_NE(q.method, "DELETE") << q.path;
    EXPECT_EQ(shop_.Images(7).size(), antes);
    // The row goes although nothing was deleted in the shop; the log says that the picture's id
    // there is not known.
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE NOMBRE_IMAGEN = 'a.jpg'"),
              std::vector<std::string>{"0"});
    EXPECT_THAT(Mensajes(), Contains(HasSubstr("no se conoce su identificador en la tienda")));
    std::filesystem::remove_all(docs);
}

}  // namespace
