/*
 * Checks the folders the application works in and the colour chosen from its application code.
 * Both tests touch state that outlives them: the folder object is a single instance that keeps its
 * last subfolder, while the colour test puts the earlier code back when it ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "shopdata/ColorAplicacion.h"
#include "shopdata/VistaPaths.h"
#include "tests/shopdata/Instalacion.h"

namespace fs = std::filesystem;

namespace {

TEST(VistaPaths, FoldersFromTheEnvironmentAndTheSubfolder) {
    const std::string raiz = instalacion::Raiz();
    TVistaPaths& p = TVistaPaths::GetInstancia();
    EXPECT_EQ(&p, &TVistaPaths::GetInstancia());
    EXPECT_EQ(p.GetCommonAppData(), raiz + "/var/lib");
    EXPECT_EQ(p.GetAppData(), raiz + "/home/.local/share");
    EXPECT_EQ(p.GetDocumentos(), raiz + "/home/Documents");
    EXPECT_EQ(p.GetDocumentosComunes(), raiz + "/srv");

    p.SetSubcarpeta("\\Varnelia\\Vista Prueba");
    EXPECT_EQ(p.GetSubcarpeta(), "/Varnelia/Vista Prueba");
    EXPECT_TRUE(fs::is_directory(raiz + "/var/lib/Varnelia/Vista Prueba"));
    EXPECT_TRUE(fs::is_directory(raiz + "/home/.local/share/Varnelia/Vista Prueba"));
    // Setting it again creates nothing: both exist.
    EXPECT_FALSE(p.CrearCarpetaAppData());
    EXPECT_FALSE(p.CrearCarpetaCommonAppData());
    // Adding an entry to a folder changes its write time, so an equal time shows that the repeated
    // call made nothing inside Varnelia.
    const auto antes = fs::last_write_time(raiz + "/var/lib/Varnelia");
    p.SetSubcarpeta("\\Varnelia\\Vista Prueba");
    EXPECT_EQ(fs::last_write_time(raiz + "/var/lib/Varnelia"), antes);
    // The subfolder of a missing ERP name ends at "Varnelia".
    p.SetSubcarpeta("\\Varnelia\\");
    EXPECT_EQ(p.GetSubcarpeta(), "/Varnelia");
}

TEST(ColorAplicacion, ColourOfTheApplicationCode) {
    const std::string antes = ColorAplicacion::CodigoAplicacion();
    struct Case {
        const char* codigo;
        int32_t color;
    } cases[] = {{"", 6266376}, {"QSYN", 7209180}, {"qsyn", 6266376}, {"ZWTP", 6266376}};
    // Only the exact code QSYN gets its own colour in these rows; lower case, empty and other
    // codes give 6266376.
    for (const auto& c : cases) {
        ColorAplicacion::SetCodigoAplicacion(c.codigo);
        EXPECT_EQ(ColorAplicacion::ObtenerColorAplicacion(), c.color) << c.codigo;
    }
    ColorAplicacion::SetCodigoAplicacion(antes);
}

}  // namespace
