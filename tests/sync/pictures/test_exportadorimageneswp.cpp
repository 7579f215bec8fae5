// The WordPress picture export of the WooCommerce product job against the
// stand-in site over HTTPS: what one pass uploads and attaches, what a second
// pass leaves alone, a replaced picture, an attach that fails and the upload
// reused at the next run, uploads the site refuses, and the lines of the
// files that are not sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/net/Url.h"
#include "sync/catalogue/ActualizarProductosWC.h"
#include "sync/pictures/ExportadorImagenesWP.h"
#include "sync/pictures/ImagenesArticulo.h"
#include "shopdata/TextoLog.h"
#include "shopdata/RestWC.h"
#include "tests/connectors/woocommerce/CatalogoWC.h"
#include "tests/support/FallosTienda.h"
#include "tests/support/ErpDatabase.h"

using fallostienda::Cortado;
using fallostienda::Fallo;
using testsupport::Fault;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

namespace fs = std::filesystem;
using Lineas = std::vector<std::string>;

// Article TAZ linked as the shop's simple product 1210, synchronised; its
// pictures under "ArtDocsPath" C:\Docs, mapped to a folder of the test.
const char* const kArticulo =
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, SUBFAMILIA_, FAMILIA_, ARTWEB) "
    "VALUES ('TAZ', 'Taza', 1, 6.05, 'S1', 'F1', 1);"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TAZ', '1', 4);"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC) VALUES (1210, 'TAZ', 'S', 'S');"
    "DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
    "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');";

// Also a path prefix: the updates sent to /wp-json/wc/v3/products/batch do not start with it, so
// counts taken under kProducto see the picture export's reads and updates of the product and not
// the product's own update.
const char* const kProducto = "/wp-json/wc/v3/products/1210";
const char* const kMedios = "/wp-json/wp/v2/media";

class ImagenesWP : public catalogowc::CatalogoWC {
protected:
    // The folder must exist before Preparar, which writes its path into the route map. The
    // subfolder bears the article's code, TAZ, as the export looks for an article's pictures
    // there.
    void SetUp() override {
        docs_ = testsupport::NewTempPath("");
        fs::create_directories(docs_ + "/TAZ");
    }
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(docs_, ec);
    }
    // Some tests call this once per case in a loop. It renews the shop and the ERP data but not
    // docs_, so files written for one case are still there for the next unless the test removes
    // them.
    void Preparar() {
        // The shop takes writes only with the keys in the address.
        CatalogoWC::Preparar(kArticulo, "Url webservice=1\nStock a Exportar=1\nAlmacen PrestaShop=1\n");
        Shop().SetCollection("orders", nlohmann::ordered_json::array());
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        // kArticulo stores C:\Docs as the picture path; this entry turns it into docs_, and
        // without it the export would not find the files written by Escribir.
        Ajuste("Mapa de rutas", "C:\\Docs", docs_);
        Shop().ClearRequests();
    }
    // The same default bytes go into every file whatever its extension, so in these tests it is
    // the name alone that decides whether a file is sent.
    void Escribir(const std::string& nombre, const std::string& datos = "\xFF\xD8\xFF\xE0") {
        std::ofstream(docs_ + "/TAZ/" + nombre, std::ios::binary) << datos;
    }
    // A change of the article in the ERP: the triggers mark it pending.
    void Cambiar() {
        // Appending a dot gives a different name at each call (Taza, Taza., Taza..), so a test can
        // call this as often as it needs and each update is a real change.
        bd_->Exec("UPDATE ARTICULO SET NOMBRE = NOMBRE || '.' WHERE ARTICULO_ = 'TAZ';");
        // A fatal assertion in a helper only leaves the helper: if the mark is missing, the
        // requests are not cleared and the calling test goes on, already failed.
        ASSERT_EQ(Sinc(), "N");
        Shop().ClearRequests();
    }
    // Runs one whole pass in the calling thread. The stop flag stays false, so the pass is not
    // asked to end early, and its effects can be checked as soon as this returns.
    void Productos() {
        std::atomic<bool> parada{false};
        TActualizarProductosWC(*dm_).Ejecutar(parada);
    }
    // "S" once the product is synchronised, "N" while a change is pending. at(0) throws if the
    // link row is gone, instead of reading past the end.
    std::string Sinc() { return Filas("SELECT PS_SINC FROM PS_ARTICULO WHERE ID_PRODUCT = 1210").at(0); }
    // "name|id" of the rows of product 1210; a pending upload has its id negated.
    Lineas Enlaces() {
        // An upload 57 that is attached reads "FOTO.JPG|57", and one still waiting to be attached
        // "FOTO.JPG|-57".
        return Filas("SELECT NOMBRE_IMAGEN || '|' || DECLINATION FROM PS_IMAGEN_ARTICULO WHERE ID_PRODUCT = 1210 "
                     "ORDER BY 1");
    }
    // Matches by the start of the path, so a request with anything after ruta counts too. Only
    // requests since the last ClearRequests are seen.
    std::vector<testsupport::StandInRequest> Peticiones(const std::string& metodo, const std::string& ruta) const {
        std::vector<testsupport::StandInRequest> r;
        for (const auto& q : tienda_.shop->Requests())
            if (q.method == metodo && q.path.starts_with(ruta)) r.push_back(q);
        return r;
    }
    size_t Subidas() const { return Peticiones("POST", kMedios).size(); }
    // Ids in the product's own order, which the tests rely on: an attached picture goes last, so
    // back() is the newest.
    std::vector<int64_t> Imagenes() {
        std::vector<int64_t> ids;
        const nlohmann::ordered_json producto = *Shop().Item("products", 1210);
        for (const auto& i : producto.at("images")) ids.push_back(i.at("id").get<int64_t>());
        return ids;
    }
    // "level|message" of the picture export's lines.
    Lineas LineasWP() const {
        // The export's category is held in the usuario field of a log record. In the expected
        // lines, level 2 goes with a picture added or a file type not accepted, and level 0 with a
        // failure or a file passed over.
        Lineas l;
        for (const auto& r : Log())
            if (r.usuario == TExportadorImagenesWP::kCategoria) l.push_back(std::to_string(r.nivel) + "|" + r.mensaje);
        return l;
    }
    // A media item already on product 1210, put there by hand in the shop.
    int64_t ImagenPrevia() {
        // Uploads through the connector's own request functions, which read their settings from
        // dm_, so Preparar must have run before.
        net::HttpClient cliente;
        const RestWC::TAjustes a = RestWC::LeerAjustes(*dm_);
        const RestWC::TPeticion p = RestWC::PrepararSubidaMedios(*dm_, cliente, a, "previa.jpg");
        const auto item = RestWC::LeerJson(RestWC::Enviar(cliente, p, net::Method::Post, RestWC::DireccionMedios(a),
                                                          "\xFF\xD8\xFF").body);
        const int64_t id = item.at("id").get<int64_t>();
        nlohmann::ordered_json producto = *Shop().Item("products", 1210);
        // The outer braces are the list, the next pair the one image object, the inner ones its
        // fields. With a pair fewer the array would hold the fields as small arrays instead of one
        // object.
        producto["images"] = nlohmann::ordered_json::array(
            {{{"id", id}, {"src", item.at("source_url")}, {"name", "previa"}, {"alt", "Vista previa"}}});
        Shop().Put("products", producto);
        // The upload above must not count among those of the pass under test.
        Shop().ClearRequests();
        return id;
    }
    // Moves the file's time an hour on from its present value and leaves the content as it was, so
    // a resend can only come from the date. The file must exist, or last_write_time throws.
    void Tocar(const std::string& nombre) {
        const std::string ruta = docs_ + "/TAZ/" + nombre;
        fs::last_write_time(ruta, fs::last_write_time(ruta) + std::chrono::hours(1));
    }

    // Stands in for C:\Docs on the test machine; made anew for each test.
    std::string docs_;
};

TEST_F(ImagenesWP, OneTickSendsTheProductAndAttachesItsNewPicturesAndASecondTickSendsNone) {
    Preparar();
    const int64_t previa = ImagenPrevia();
    for (const char* n : {"FOTO.JPG", "foto 1;b.jpeg", "th_pkdk_foto.jpg", "foto_th_pkdk_1.png", "manual.pdf", "notas.txt"})
        Escribir(n);
    Cambiar();
    // Taken after ImagenPrevia, so the two extra items expected below are the new pictures only.
    const size_t medios = Shop().MediaIds().size();
    Productos();

    EXPECT_EQ(Sinc(), "S");
    // The stock of TAZ in warehouse 1, as inserted by kArticulo.
    EXPECT_EQ(RestWC::Texto(*Shop().Item("products", 1210), "stock_quantity"), "4");
    EXPECT_EQ(Shop().MediaIds().size(), medios + 2);
    // The product's update first (in the batch of its pass), then per picture its upload, the
    // product's read and its update.
    const auto lotes = Peticiones("POST", "/wp-json/wc/v3/products/batch");
    ASSERT_EQ(lotes.size(), 1u);
    EXPECT_THAT(lotes[0].body, HasSubstr("\"regular_price\""));
    // Two pictures, one read and one update each: 2 and 2. The pictures are attached one by one,
    // not together in a single update.
    EXPECT_EQ(Peticiones("PUT", kProducto).size(), 2u);
    EXPECT_EQ(Peticiones("GET", kProducto).size(), 2u);

    // The one already there keeps its place (and its text); the new ones come last.
    const std::vector<int64_t> imagenes = Imagenes();
    ASSERT_EQ(imagenes.size(), 3u);
    EXPECT_EQ(imagenes[0], previa);
    EXPECT_EQ(Shop().Item("products", 1210)->at("images")[0].at("alt"), "Vista previa");
    std::map<std::string, int64_t> porTitulo;
    // Starts at 1 to skip the earlier picture. The new ones are looked up by title because the
    // test does not depend on which of the two files goes first.
    for (size_t i = 1; i < imagenes.size(); ++i)
        porTitulo[Shop().Media(imagenes[i])->at("title").at("rendered").get<std::string>()] = imagenes[i];
    ASSERT_EQ(porTitulo.size(), 2u);
    // Checked before the lookups below, since operator[] on a missing title would quietly add an
    // id of 0.
    ASSERT_TRUE(porTitulo.count("FOTO") && porTitulo.count("foto 1b"));
    // The type follows the extension in lower case: JPG gives image/jpg, jpeg gives image/jpeg.
    EXPECT_EQ(Shop().Media(porTitulo["FOTO"])->at("mime_type"), "image/jpg");
    EXPECT_EQ(Shop().Media(porTitulo["foto 1b"])->at("mime_type"), "image/jpeg");
    // The name is quoted; the site would cut it at a ";", so it goes without.
    bool entrecomillado = false;
    for (const auto& q : Peticiones("POST", kMedios))
        entrecomillado = entrecomillado || q.headers.Get("Content-Disposition") == "attachment; filename=\"foto 1b.jpeg\"";
    EXPECT_TRUE(entrecomillado);
    // The link rows keep the file's own name.
    EXPECT_THAT(Enlaces(), UnorderedElementsAre("FOTO.JPG|" + std::to_string(porTitulo["FOTO"]),
                                                "foto 1;b.jpeg|" + std::to_string(porTitulo["foto 1b"])));
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM PS_IMAGEN_ARTICULO WHERE FECHA_ARCHIVO IS NULL"), Lineas{"0"});

    const Lineas lineas = LineasWP();
    EXPECT_THAT(lineas, Contains("2|Imagen FOTO.JPG añadida correctamente."));
    EXPECT_THAT(lineas, Contains("2|Imagen foto 1;b.jpeg añadida correctamente."));
    EXPECT_THAT(lineas, Contains("0|La imagen th_pkdk_foto.jpg no se traspasa."));
    EXPECT_THAT(lineas, Contains("0|La imagen foto_th_pkdk_1.png no se traspasa."));
    // This line is for notas.txt, as manual.pdf is passed over in silence. The total is two added,
    // two not transferred and one not compatible: 5.
    EXPECT_THAT(lineas, Contains(std::string("2|") + TImagenesArticulo::kNoCompatible));
    EXPECT_EQ(lineas.size(), 5u);  // nothing for manual.pdf
    // Each line of the export must reach the user's log as well; the comparison adds 1 per
    // matching record.
    size_t alUsuario = 0;
    for (const auto& r : LogUsuario()) alUsuario += r.usuario == TExportadorImagenesWP::kCategoria;
    EXPECT_EQ(alUsuario, lineas.size());
    EXPECT_THAT(Mensajes(), Contains("Artículo 1210 (TAZ) actualizado correctamente."));

    // The WordPress and shop credentials reach no log.
    const auto& o = Shop().GetOptions();
    // The password is searched both as plain text and as it travels in the Authorization header;
    // substr(6) drops the leading "Basic " so that the encoded part is found wherever it stands.
    for (const std::string& log : {inst_->Log(), inst_->LogUsuario()})
        for (const std::string& secreto :
             {o.wpPassword, o.consumerSecret, net::BasicAuthHeader(o.wpUser, o.wpPassword).substr(6)})
            EXPECT_EQ(log.find(secreto), std::string::npos) << secreto;

    // A second tick sends the product and no picture.
    Cambiar();
    Productos();
    EXPECT_EQ(Sinc(), "S");
    EXPECT_EQ(Subidas(), 0u);
    // The one batch is this tick's: Cambiar cleared the first tick's requests.
    EXPECT_EQ(Peticiones("POST", "/wp-json/wc/v3/products/batch").size(), 1u);
    EXPECT_TRUE(Peticiones("PUT", kProducto).empty());
    EXPECT_EQ(Imagenes().size(), 3u);

    // A picture replaced under its name goes again and its row follows it.
    Tocar("FOTO.JPG");
    Cambiar();
    Productos();
    EXPECT_EQ(Subidas(), 1u);
    // The replaced picture is added as a new item and the old one stays on the product: 3 images
    // become 4. Only the link row moves to the new id.
    const int64_t nueva = Imagenes().back();
    EXPECT_EQ(Imagenes().size(), 4u);
    EXPECT_THAT(Enlaces(), UnorderedElementsAre("FOTO.JPG|" + std::to_string(nueva),
                                                "foto 1;b.jpeg|" + std::to_string(porTitulo["foto 1b"])));
}

// Each case lets the upload through and breaks a later step of the attach. The first pass must
// leave a row with the negated id, and the second must attach that same item and turn the id
// positive.
TEST_F(ImagenesWP, AnUploadWhoseAttachFailedIsAttachedAtTheNextRunWithoutASecondUpload) {
    struct Caso {
        const char* nombre;
        std::vector<Fault> fallos;
        const char* linea;
    };
    const Caso casos[] = {
        {"read refused", {Fallo("GET", kProducto, 500, R"({"code":"internal_server_error"})")},
         "0|Error al subir la imagen FOTO.JPG: No se ha obtenido información del artículo. Código de respuesta: 500"},
        {"read cut", {Cortado("GET", kProducto)},
         "0|Error al subir la imagen FOTO.JPG: La tienda online no ha devuelto el producto 1210: su respuesta no es "
         "válida."},
        // The product's own update (by batch) goes through; the images' update is refused.
        {"update refused", {Fallo("PUT", kProducto, 500, R"({"code":"internal_server_error"})")},
         "0|Error al subir la imagen FOTO.JPG: No se ha actualizado correctamente las imágenes del artículo. Código "
         "de respuesta: 500"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar();
        Escribir("FOTO.JPG");
        Cambiar();
        // A fault has to be used up by the first pass, because the second sends the same kind of
        // request and must succeed.
        for (const Fault& f : c.fallos) Shop().AddFault(f);
        const size_t medios = Shop().MediaIds().size();
        const size_t imagenes = Imagenes().size();
        Productos();
        EXPECT_THAT(LineasWP(), ElementsAre(c.linea));
        // The product itself went; the uploaded item is remembered, not linked.
        EXPECT_EQ(Sinc(), "S");
        // Fatal, so that back() below is known to be the item just uploaded.
        ASSERT_EQ(Shop().MediaIds().size(), medios + 1);
        const int64_t subido = Shop().MediaIds().back();
        EXPECT_EQ(Enlaces(), Lineas{"FOTO.JPG|-" + std::to_string(subido)});
        EXPECT_EQ(Imagenes().size(), imagenes);

        Cambiar();
        Productos();
        EXPECT_EQ(Subidas(), 0u);
        EXPECT_EQ(Shop().MediaIds().size(), medios + 1);
        EXPECT_EQ(Imagenes().size(), imagenes + 1);
        EXPECT_EQ(Imagenes().back(), subido);
        EXPECT_EQ(Enlaces(), Lineas{"FOTO.JPG|" + std::to_string(subido)});
        // Contains rather than an exact list, so a failure line left from the first pass does no
        // harm.
        EXPECT_THAT(LineasWP(), Contains("2|Imagen FOTO.JPG añadida correctamente."));
        // docs_ outlives the Preparar of the next case, which should start with no picture.
        fs::remove(docs_ + "/TAZ/FOTO.JPG");
    }
}

TEST_F(ImagenesWP, APendingUploadAlreadyOnTheProductIsNotAttachedTwice) {
    // As after an element rolled back once the attach had gone through.
    Preparar();
    Escribir("FOTO.JPG");
    Cambiar();
    Productos();
    const int64_t id = Imagenes().back();
    // Turns the row back to pending while the product keeps the image, so the next pass has to
    // notice that the id is already there and only correct the row.
    bd_->Exec("UPDATE PS_IMAGEN_ARTICULO SET DECLINATION = -DECLINATION;");
    Cambiar();
    Productos();
    EXPECT_EQ(Subidas(), 0u);
    EXPECT_TRUE(Peticiones("PUT", kProducto).empty());  // the product's own update (by batch) only
    EXPECT_EQ(Imagenes(), std::vector<int64_t>{id});
    EXPECT_EQ(Enlaces(), Lineas{"FOTO.JPG|" + std::to_string(id)});
}

// It takes three passes: one to upload, one in which the attach is refused with 400 and the row
// dropped, and one that finds no row and uploads the file afresh. The refused pass does not itself
// retry the upload.
TEST_F(ImagenesWP, APendingUploadGoneFromTheSiteIsForgottenAndTheFileUploadedAgain) {
    Preparar();
    Escribir("FOTO.JPG");
    Cambiar();
    Productos();
    // The remembered item no longer exists on the site.
    bd_->Exec("UPDATE PS_IMAGEN_ARTICULO SET DECLINATION = -999999;");
    Cambiar();
    Productos();
    EXPECT_EQ(Subidas(), 0u);
    EXPECT_THAT(LineasWP(), Contains("0|Error al subir la imagen FOTO.JPG: No se ha actualizado correctamente las "
                                     "imágenes del artículo. Código de respuesta: 400"));
    EXPECT_TRUE(Enlaces().empty());

    Cambiar();
    Productos();
    EXPECT_EQ(Subidas(), 1u);
    EXPECT_EQ(Enlaces(), Lineas{"FOTO.JPG|" + std::to_string(Imagenes().back())});
}

TEST_F(ImagenesWP, AnUploadTheSiteDoesNotConfirmLeavesNoRow) {
    struct Caso {
        const char* nombre;
        std::string pass;  // "Pass Wordpress"; empty: the right one
        Fault fallo;
        std::string linea;
    };
    // An id alone is not enough for an upload to be accepted. The comma and line break are there
    // so that the logged text differs from the raw answer.
    const std::string sinGuid = "{\"id\":5000,\r\n\"nota\":\"sin, guid\"}";
    const std::string html = "<html>Error, interno\n</html>";
    // A refusal that says why, echoing the WordPress password.
    const std::string pass = Shop().GetOptions().wpPassword;
    const std::string rechazo = R"({"code":"rest_upload_unknown_error","message":"Upload refused, disk quota exceeded",)"
                                R"("echo":")" + pass + R"("})";
    std::string rechazoSinClave = rechazo;
    // Builds the expected line with the password masked. The text must contain it, or replace
    // would throw on the position find returns.
    rechazoSinClave.replace(rechazoSinClave.find(pass), pass.size(), "***");
    const Caso casos[] = {
        {"wrong password", "otra", Fault{}, "0|Error al añadir la imagen FOTO.JPG: HTTP/1.1 401"},
        {"answer without id", "", Fallo("POST", kMedios, 201, R"({"code":"rest_upload_unknown_error"})"),
         "0|La imagen FOTO.JPG no se ha subido correctamente."},
        {"answer without guid", "", Fallo("POST", kMedios, 201, sinGuid.c_str()),
         "0|La imagen FOTO.JPG no se ha subido correctamente: " + TextoLog::Limpio(sinGuid)},
        {"not JSON", "", Fallo("POST", kMedios, 201, html.c_str()),
         "0|Error al subir la imagen FOTO.JPG: " + TextoLog::Limpio(html)},
        {"refused with its reason", "", Fallo("POST", kMedios, 500, rechazo.c_str()),
         "0|Error al añadir la imagen FOTO.JPG: HTTP/1.1 500 Internal Server Error: " +
             TextoLog::Limpio(rechazoSinClave)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar();
        Escribir("FOTO.JPG");
        if (!c.pass.empty()) Ajuste("Woocommerce", "Pass Wordpress", c.pass);
        Cambiar();
        // The wrong password case carries an empty Fault, whose status is 0: there the site's own
        // check of the credentials gives the 401.
        if (c.fallo.status) Shop().AddFault(c.fallo);
        Productos();
        // A failed picture does not hold back the product, which still ends as synchronised.
        EXPECT_EQ(Sinc(), "S");
        EXPECT_TRUE(Enlaces().empty());
        // With no confirmed upload there is nothing to attach, so the product is not even read.
        EXPECT_EQ(Peticiones("GET", kProducto).size(), 0u);
        const Lineas lineas = LineasWP();
        ASSERT_EQ(lineas.size(), 1u);
        EXPECT_THAT(lineas[0], ::testing::StartsWith(c.linea));
        // No line may hold a comma, although several of the answers above do.
        EXPECT_EQ(lineas[0].find(','), std::string::npos);
        EXPECT_EQ(lineas[0].find(pass), std::string::npos);
    }
}

TEST_F(ImagenesWP, TheWordPressPasswordIsReadAsAProtectedSetting) {
    Preparar();
    const std::string password = Shop().GetOptions().wpPassword;
    dm_->EscribirCredencial("Woocommerce", "Pass Wordpress", password);
    // Makes sure the stored value is not the plain password; otherwise the upload below would
    // succeed without proving that the setting is decoded when read.
    ASSERT_NE(dm_->Ini()->ReadString("Woocommerce", "Pass Wordpress", ""), password);
    Escribir("FOTO.JPG");
    Cambiar();
    Productos();
    EXPECT_EQ(Subidas(), 1u);
    EXPECT_EQ(Enlaces(), Lineas{"FOTO.JPG|" + std::to_string(Imagenes().back())});
}

TEST_F(ImagenesWP, AnAnswerAfterStrayTabIsRead) {
    Preparar();
    Escribir("foto.png");
    Cambiar();
    Fault tab;
    // No status is set, only a prefix to the body: the upload is really made and its answer comes
    // back with a tab before the JSON.
    tab.method = "POST";
    tab.pathPrefix = kMedios;
    tab.bodyPrefix = "\t";
    Shop().AddFault(tab);
    Productos();
    EXPECT_EQ(LineasWP(), Lineas{"2|Imagen foto.png añadida correctamente."});
    EXPECT_EQ(Enlaces(), Lineas{"foto.png|" + std::to_string(Imagenes().back())});
}

TEST_F(ImagenesWP, AnEmptyPicturePathGivesOneLineAndNoRequest) {
    Preparar();
    bd_->Exec("DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';");
    Escribir("FOTO.JPG");
    Cambiar();
    Productos();
    EXPECT_EQ(Sinc(), "S");
    // The whole list is compared: the empty path is reported once, and FOTO.JPG gets no line of
    // its own.
    EXPECT_EQ(LineasWP(), Lineas{std::string("0|") + TImagenesArticulo::kRutaVacia});
    EXPECT_EQ(Subidas(), 0u);
    EXPECT_EQ(Peticiones("GET", kProducto).size(), 0u);
}

}  // namespace
