// Removal from the shop of the pictures whose files are gone from the
// article's folder: exactly those are deleted and unlinked; nothing is
// deleted when the folder itself cannot be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/net/HttpClient.h"
#include "tests/shopdata/TiendaPrueba.h"

using testsupport::Fault;
using testsupport::PrestaShopStandIn;
using tiendaprueba::TiendaPrueba;
using tiendaprueba::TiendaWC;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

class ImagenesTienda : public TiendaPrueba {
protected:
    // The article IM-A1 is product `producto` with three uploaded files;
    // its folder under "ArtDocsPath" (C:\Docs on the ERP's side) holds
    // the files given.
    void Preparar(int producto, const std::vector<int>& ids, const std::vector<std::string>& ficheros) {
        // The DELETE comes first so that the inserted path is the one row for ArtDocsPath.
        // PS_ARTICULO ties the product number to the article code: with `producto` 7 the pass for
        // IM-A1 works on product 7.
        CrearBase("DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
                  "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');"
                  "INSERT INTO ARTICULO (ARTICULO_, IVA_) VALUES ('IM-A1', 1);"
                  "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (" +
                  std::to_string(producto) + ", 'IM-A1');");
        // Rows as the exports write them, with the file's date.
        const char* nombres[] = {"a.jpg", "b.jpg", "c.png"};
        // Ids and names are paired by position, so {101, 102, 103} makes 102 the row of b.jpg.
        // `nombres` has three entries, so `ids` may hold at most three; an empty list writes no
        // link rows.
        for (size_t i = 0; i < ids.size(); ++i)
            bd_->Exec("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN, FECHA_ARCHIVO) VALUES (" +
                      std::to_string(producto) + ", " + std::to_string(ids[i]) + ", '" + nombres[i] +
                      "', CURRENT_TIMESTAMP);");
        docs_ = testsupport::NewTempPath("-docs");
        // The article's folder is created even when `ficheros` is empty. An empty folder that can
        // be read means every picture is gone, which is a different case from a missing folder.
        fs::create_directories(docs_ + "/IM-A1");
        for (const auto& f : ficheros) instalacion::Escribir(docs_ + "/IM-A1/" + f, "\xFF\xD8\xFF");
        // The database keeps the Windows path, and this map turns its C:\Docs prefix into `docs_`.
        // Without the entry the pass cannot find the folder on this machine.
        Ajuste("Mapa de rutas", "C:\\Docs", docs_);
    }
    // The link rows as the caller's transaction sees them.
    std::vector<std::string> Enlaces() {
        // The rows are sorted so that tests can compare them by position, and the ids come back as
        // text: 101 is "101".
        return esquemaprueba::Filas(bd_->Db(), bd_->Tr(),
                                    "SELECT DECLINATION FROM PS_IMAGEN_ARTICULO ORDER BY DECLINATION");
    }
    // A media item uploaded to the site by hand; its id.
    static int SubirMedio(TiendaWC& tienda, const std::string& nombre) {
        const auto& o = tienda.shop->GetOptions();
        net::HttpClient cliente;
        cliente.SetCaFile(tienda.pki->caCert);
        // Preemptive mode sends the credentials with the first request instead of waiting for a
        // 401 challenge.
        cliente.SetCredentials(o.wpUser, o.wpPassword, net::AuthMode::Preemptive);
        net::Headers h;
        // The body is the bare file content, so the file name has to travel in this header.
        h.Set("Content-Disposition", "attachment; filename=" + nombre);
        const auto r = cliente.Post(tienda.shop->SiteUrl() + "/wp-json/wp/v2/media", "\xFF\xD8\xFF", "image/jpeg", h);
        // `at` throws when the answer has no id, so a failed upload stops the test here and no
        // false id reaches the link rows.
        return static_cast<int>(nlohmann::json::parse(r.body).at("id").get<int64_t>());
    }
    std::string docs_;
};

TEST_F(ImagenesTienda, APictureGoneFromTheFolderIsDeletedFromPrestaShop) {
    PrestaShopStandIn shop;
    for (int id : {101, 102, 103}) shop.AddImage(7, id);
    CrearPS(shop);
    // Only b.jpg is left out of the folder, and its row carries 102, so 102 is the one picture
    // expected to go.
    Preparar(7, {101, 102, 103}, {"a.jpg", "c.png"});

    dm_->EliminarImagenesBorradas(*query_, "IM-A1");
    EXPECT_EQ(shop.Images(7), (std::vector<int>{101, 103}));
    EXPECT_THAT(Enlaces(), ElementsAre("101", "103"));
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].nivel, 3);
    EXPECT_EQ(log[0].mensaje, "Se ha eliminado correctamente la imagen b.jpg del artículo IM-A1 (ID: 7)");
    // This holds every request of the pass, not just deletions; the checks below look at the last
    // one.
    const auto deletes = shop.Requests();
    EXPECT_EQ(deletes.back().method, "DELETE");
    EXPECT_EQ(deletes.back().target, "/api/images/products/7/102");
    // PrestaShop takes the web service key as the Basic user name with an empty password.
    EXPECT_EQ(deletes.back().headers.Get("Authorization"), net::BasicAuthHeader(shop.Key(), ""));

    // A second pass finds nothing more to do.
    shop.ClearRequests();
    dm_->EliminarImagenesBorradas(*query_, "IM-A1");
    // The rows left, 101 and 103, both have their files, so the pass settles them from the folder
    // without asking the shop.
    EXPECT_TRUE(shop.Requests().empty());
}

TEST_F(ImagenesTienda, AFolderThatCannotBeReadDeletesNothing) {
    PrestaShopStandIn shop;
    for (int id : {101, 102, 103}) shop.AddImage(7, id);
    CrearPS(shop);
    // The folder starts empty, so a pass that could read it would delete all three pictures. The
    // cases below have to prevent exactly that.
    Preparar(7, {101, 102, 103}, {});

    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        int nivel;
        std::string mensaje;
    };
    // The cases run in this order on one installation and their damage adds up: by the last one
    // the folder, the share and the path map are already gone. Its own message therefore shows
    // that the empty setting is reported ahead of the unreadable folder.
    const Caso casos[] = {
        {"article folder missing", [&] { fs::remove_all(docs_ + "/IM-A1"); }, 1,
         "No se puede leer la carpeta de imágenes del artículo IM-A1 (" + docs_ + "/IM-A1)"},
        {"share not mounted", [&] { fs::remove_all(docs_); }, 1, "No se puede leer la carpeta"},
        {"no path map: a Windows path", [&] { dm_->Ini()->EraseSection("Mapa de rutas"); }, 1,
         "No se puede leer la carpeta"},
        {"setting empty", [&] { bd_->Exec("UPDATE CONFIG SET OPTIONVALUE = '' WHERE OPTIONNAME = 'ArtDocsPath';"); },
         1, "La ruta por defecto de imágenes se encuentra vacía. Vuelve a seleccionarla en Quilto ERP"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.preparar();
        // The log keeps the entries of earlier cases, so each case is measured by the one entry it
        // adds.
        const size_t antes = Log().size();
        dm_->EliminarImagenesBorradas(*query_, "IM-A1");
        EXPECT_EQ(shop.Images(7).size(), 3u);
        EXPECT_EQ(Enlaces().size(), 3u);
        const auto log = Log();
        ASSERT_EQ(log.size(), antes + 1);
        EXPECT_EQ(log.back().nivel, c.nivel);
        EXPECT_THAT(log.back().mensaje, HasSubstr(c.mensaje));
    }
    // Checked over the requests of all four cases together: whatever else the pass may ask the
    // shop, it sends no deletion.
    for (const auto& r : shop.Requests()) EXPECT_NE(r.method, "DELETE");
}

TEST_F(ImagenesTienda, PrestaShopPicturesAlreadyGoneOrRefused) {
    // 102 is no longer in the shop: its link goes and the pass goes on.
    {
        PrestaShopStandIn shop;
        for (int id : {101, 103}) shop.AddImage(7, id);
        // With this setting the key travels in the address as ws_key, as the target checked below
        // shows, and not in the Authorization header.
        CrearPS(shop, "Url webservice=1\n");
        Preparar(7, {101, 102, 103}, {"a.jpg"});
        dm_->EliminarImagenesBorradas(*query_, "IM-A1");
        EXPECT_EQ(shop.Images(7), (std::vector<int>{101}));
        EXPECT_THAT(Enlaces(), ElementsAre("101"));
        // The last request is for 103, which proves that the missing 102 did not stop the pass.
        EXPECT_EQ(shop.LastRequest().target, "/api/images/products/7/103?ws_key=" + shop.Key());
        EXPECT_EQ(Log().size(), 2u);
    }
    // A server error ends the pass; the rows stay for the next one.
    {
        PrestaShopStandIn shop;
        for (int id : {101, 102, 103}) shop.AddImage(7, id);
        CrearPS(shop);
        Preparar(7, {101, 102, 103}, {"a.jpg"});
        Fault f;
        // The fault is limited to DELETE, so other requests to the shop are still answered
        // normally.
        f.method = "DELETE";
        f.status = 500;
        shop.AddFault(f);
        dm_->EliminarImagenesBorradas(*query_, "IM-A1");
        EXPECT_EQ(shop.Images(7).size(), 3u);
        EXPECT_EQ(Enlaces().size(), 3u);
        const auto log = Log();
        // Two pictures, 102 and 103, have lost their files, yet there is one entry: the pass
        // stopped at the first error.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].mensaje, "Error al comprobar imágenes del artículo IM-A1: HTTP/1.1 500 Internal Server Error");
    }
}

TEST_F(ImagenesTienda, WooCommerceMediaGoneFromTheFolderAreDeleted) {
    TiendaWC tienda;
    auto& shop = *tienda.shop;
    const auto& o = shop.GetOptions();
    // Two uploaded media items; the third id is no longer in the library.
    std::vector<int> ids;
    // The upload order fixes the pairing in Preparar: `ids[0]` is a.jpg, `ids[1]` is b.jpg, and
    // the 99999 added next becomes c.png.
    for (const char* nombre : {"a.jpg", "b.jpg"}) ids.push_back(SubirMedio(tienda, nombre));
    ids.push_back(99999);
    CrearWC(tienda);
    Preparar(1210, ids, {"a.jpg"});

    dm_->EliminarImagenesBorradasWC(*query_, "IM-A1");
    EXPECT_EQ(shop.MediaIds(), (std::vector<int64_t>{ids[0]}));
    EXPECT_THAT(Enlaces(), ElementsAre(std::to_string(ids[0])));
    const auto r = shop.LastRequest();
    // WordPress has no trash for media, so its REST interface deletes an item only with
    // force=true.
    EXPECT_EQ(r.target, "/wp-json/wp/v2/media/99999/?force=true");
    EXPECT_EQ(r.headers.Get("Authorization"), net::BasicAuthHeader(o.wpUser, o.wpPassword));
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].mensaje, "Se ha eliminado correctamente la imagen/documento b.jpg del artículo IM-A1 (ID: 1210)");
    // The id missing from the library is logged at level 3 as well, the level of a successful
    // PrestaShop deletion, and its row goes too.
    EXPECT_EQ(log[1].nivel, 3);
}

TEST_F(ImagenesTienda, AWooCommerceUploadNeverAttachedGoesWithItsFile) {
    TiendaWC tienda;
    auto& shop = *tienda.shop;
    const int id = SubirMedio(tienda, "a.jpg");
    CrearWC(tienda);
    // The pending row of an upload whose attach failed: the media id negated.
    Preparar(1210, {-id}, {});

    dm_->EliminarImagenesBorradasWC(*query_, "IM-A1");
    EXPECT_TRUE(shop.MediaIds().empty());
    // The sign must be dropped for the request: a row holding -5 has to delete media item 5.
    EXPECT_EQ(shop.LastRequest().target, "/wp-json/wp/v2/media/" + std::to_string(id) + "/?force=true");
    EXPECT_TRUE(Enlaces().empty());
}

TEST_F(ImagenesTienda, APictureRecordedWithoutItsShopIdOnlyLosesItsRow) {
    TiendaWC tienda;
    auto& shop = *tienda.shop;
    const int id = SubirMedio(tienda, "a.jpg");  // a media item of the site
    CrearWC(tienda);
    // No ids are given because Preparar would write a date with each row, and the row needed here
    // has none.
    Preparar(1210, {}, {});
    // Recorded as already in the shop when the connector started keeping
    // track: minus its place in the folder, no date.
    bd_->Exec("INSERT INTO PS_IMAGEN_ARTICULO (ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN) VALUES (1210, -1, 'b.jpg');");
    // Clears the upload made by SubirMedio, so that the check below counts only what the pass
    // sends.
    shop.ClearRequests();
    dm_->EliminarImagenesBorradasWC(*query_, "IM-A1");
    // The row is negative like that of a pending upload, but it has no file date. Reading -1 as a
    // negated media id would delete item 1, which could be any picture of the site.
    EXPECT_TRUE(shop.Requests().empty());
    EXPECT_EQ(shop.MediaIds().size(), 1u) << id;
    EXPECT_TRUE(Enlaces().empty());
    bool aviso = false;
    // The warning is searched for in the whole log, by its level and the file name, so its
    // position and exact wording do not matter.
    for (const auto& r : Log()) aviso = aviso || (r.nivel == 1 && r.mensaje.find("b.jpg") != std::string::npos);
    EXPECT_TRUE(aviso);
}

TEST_F(ImagenesTienda, WooCommerceRefusalsKeepTheRowAndTheFolderRule) {
    TiendaWC tienda;
    CrearWC(tienda);
    Preparar(1210, {501, 502}, {});
    // Wrong WordPress password: each row fails on its own and stays.
    Ajuste("Woocommerce", "Pass Wordpress", "otra");
    dm_->EliminarImagenesBorradasWC(*query_, "IM-A1");
    EXPECT_EQ(Enlaces().size(), 2u);
    auto log = Log();
    // One entry for each row: unlike the PrestaShop server error, a refusal here does not end the
    // pass.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].mensaje,
              "No se ha podido eliminar de WooCommerce la imagen/documento a.jpg del artículo IM-A1(ID: 1210. "
              "Declination: 501)");
    EXPECT_EQ(log[1].nivel, 0);

    fs::remove_all(docs_ + "/IM-A1");
    dm_->EliminarImagenesBorradasWC(*query_, "IM-A1");
    // NULL, where the PrestaShop test uses an empty text; both have to count as no path. The
    // folder is already gone, so this message also takes precedence over the unreadable folder.
    bd_->Exec("UPDATE CONFIG SET OPTIONVALUE = NULL WHERE OPTIONNAME = 'ArtDocsPath';");
    dm_->EliminarImagenesBorradasWC(*query_, "IM-A1");
    log = Log();
    // Two refusals, one unreadable folder and one empty setting make four entries.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_THAT(log[2].mensaje, HasSubstr("No se puede leer la carpeta de imágenes y documentos del artículo IM-A1"));
    EXPECT_EQ(log[3].mensaje,
              "La ruta por defecto de documentación se encuentra vacía. Vuelve a seleccionarla en Quilto ERP");
    EXPECT_EQ(Enlaces().size(), 2u);
}

}  // namespace
