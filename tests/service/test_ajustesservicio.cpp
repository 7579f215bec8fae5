// The settings the service reads once at its start, checked before anything
// runs: each value it cannot use is one line naming its key, and such a
// value keeps the service from starting half-configured.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/IniFile.h"
#include "service/AjustesServicio.h"
#include "service/ShopBridge.h"
#include "tests/service/TrabajosFalsos.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/ErpDatabase.h"

namespace ajustesservicio {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Writes the text to a temporary path of its own and returns that path, so no case sees the keys
// of another.
std::string Fichero(const std::string& nombre, const std::string& contenido) {
    const std::string ruta = testsupport::NewTempPath("-" + nombre);
    // Binary mode keeps the bytes as given, which the UTF-16 test needs. The unnamed stream closes
    // at the end of the statement, so the file is complete before it is read.
    std::ofstream(ruta, std::ios::binary) << contenido;
    return ruta;
}

TEST(AjustesServicio, EachValueTheServiceCannotUseIsOneLineNamingItsKey) {
    // A row holds the text of a settings file and the exact lines expected from it: errores for
    // refused values, avisos for a value that is reported without being an error.
    struct Caso {
        const char* nombre;
        std::string ini;
        std::vector<std::string> errores;
        std::vector<std::string> avisos;
    };
    const std::string puerto = "no es válido: un puerto de 0 a 65535.";
    const std::string minutos = "no es válido: minutos, 1 o más.";
    // A value is checked when the setting that governs it puts it in use. HttpPort=99999 is an
    // error on its own, but with "Habilitar https=1" the one line is about HttpsPort=70000. An
    // interval of -5 passes with "Tipo intervalo pedidos=1", and Cantidad=0 passes with
    // HabilitarEnvio=0. The limits differ too: 0 is usable for a port and for Timeout, but not for
    // an interval.
    const Caso casos[] = {
        {"defaults", "", {}, {}},
        {"usable values", "[DataSnap Server]\nHttpPort=0\n[PrestaShop]\nIntervalo pedidos=5\n[Ecommerce]\nCMS=1\n", {}, {}},
        {"port too high", "[DataSnap Server]\nHttpPort=99999\n",
         {"El valor \"99999\" de \"HttpPort\" (sección \"DataSnap Server\") " + puerto}, {}},
        {"negative port", "[DataSnap Server]\nHttpPort=-1\n",
         {"El valor \"-1\" de \"HttpPort\" (sección \"DataSnap Server\") " + puerto}, {}},
        {"port not a number", "[DataSnap Server]\nHttpPort=80a\n",
         {"El valor \"80a\" de \"HttpPort\" (sección \"DataSnap Server\") " + puerto}, {}},
        {"https port counts with https", "[DataSnap Server]\nHabilitar https=1\nHttpPort=99999\nHttpsPort=70000\n",
         {"El valor \"70000\" de \"HttpsPort\" (sección \"DataSnap Server\") " + puerto}, {}},
        {"negative interval", "[PrestaShop]\nIntervalo pedidos=-5\nIntervalo productos=0\n",
         {"El valor \"-5\" de \"Intervalo pedidos\" (sección \"PrestaShop\") " + minutos,
          "El valor \"0\" de \"Intervalo productos\" (sección \"PrestaShop\") " + minutos},
         {}},
        {"interval of a timer switched off", "[PrestaShop]\nTipo intervalo pedidos=1\nIntervalo pedidos=-5\n", {}, {}},
        {"notice mail", "[Email avisos]\nHabilitarEnvio=1\nCantidad=0\nMedida=3\n",
         {"El valor \"0\" de \"Cantidad\" (sección \"Email avisos\") no es válido: 1 o más.",
          "El valor \"3\" de \"Medida\" (sección \"Email avisos\") no es válido: 0 minutos, 1 horas o 2 días."},
         {}},
        {"negative connect time-out", "[PrestaShop]\nTimeout=-5\n",
         {"El valor \"-5\" de \"Timeout\" (sección \"PrestaShop\") no es válido: segundos, 0 o más."}, {}},
        {"connect time-out of the library", "[PrestaShop]\nTimeout=0\n", {}, {}},
        {"notice mail switched off", "[Email avisos]\nHabilitarEnvio=0\nCantidad=0\n", {}, {}},
        {"unknown shop kind", "[Ecommerce]\nCMS=2\n", {},
         {"El valor \"2\" de \"CMS\" (sección \"Ecommerce\") no es válido: 0 PrestaShop o 1 WooCommerce. "
          "No se importarán pedidos ni se exportarán productos."}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string ruta = Fichero("ajustes.ini", c.ini);
        rtl::IniFile ini(ruta);
        const auto r = TAjustesServicio::Comprobar(ini, ruta);
        // The whole list is compared, in order, so an extra line fails the row as much as a
        // missing one, and an empty expectation accepts no line at all.
        EXPECT_THAT(r.errores, ElementsAreArray(c.errores));
        EXPECT_THAT(r.avisos, ElementsAreArray(c.avisos));
    }
}

TEST(AjustesServicio, ASettingsFileInUtf16OrUnreadableIsNamed) {
    // The length is given because the text holds zero bytes: without it the string would end after
    // "[". The 8 bytes are the two of the UTF-16 little-endian mark and then "[Pr" at two bytes a
    // letter.
    const std::string utf16 = Fichero("utf16.ini", std::string("\xFF\xFE[\0P\0r\0", 8));
    rtl::IniFile ini16(utf16);
    EXPECT_THAT(TAjustesServicio::Comprobar(ini16, utf16).errores,
                ElementsAre("El fichero de configuración " + utf16 + " está guardado en UTF-16 o no es de texto: guárdelo en UTF-8."));
    // A folder where the file should be cannot be read as one.
    const std::string carpeta = testsupport::NewTempPath("-carpeta.ini");
    std::filesystem::create_directories(carpeta);
    // The settings passed here are empty and so valid, which leaves the path, given separately, as
    // the one source of an error in the two checks below.
    rtl::IniFile vacio(Fichero("vacio.ini", ""));
    const auto r = TAjustesServicio::Comprobar(vacio, carpeta);
    // This stops the test if there is no line, since the next check reads the first one.
    ASSERT_EQ(r.errores.size(), 1u);
    // rfind from position 0 gives 0 when the line begins with this text; whatever follows the path
    // is not checked.
    EXPECT_EQ(r.errores[0].rfind("No se puede leer el fichero de configuración " + carpeta, 0), 0u);
    // No file yet: every key takes its default.
    EXPECT_THAT(TAjustesServicio::Comprobar(vacio, carpeta + "/no-existe.ini").errores, IsEmpty());
}

}  // namespace
}  // namespace ajustesservicio
