// The demo, kept honest: its preparation against the stand-in shops, then a
// pass of the service as `ShopSyncSvc --once` makes it (the real jobs), must
// bring the shops' orders into the ERP and leave in the shop the stock the
// ERP holds. The machine's folders point into the test's temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "platform/os/KnownFolders.h"
#include "service/ShopBridge.h"
#include "service/TrabajosServicio.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/PrestaShopStandIn.h"
#include "tests/support/WooCommerceStandIn.h"
#include "tools/InformeDemo.h"
#include "tools/PreparacionDemo.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The test's machine (every known folder in the temporary folder), with a
// program folder of the demo's own: no ERP executable beside the program.
const std::string& Maquina() {
    static const std::string raiz = [] {
        const std::string r = instalacion::Raiz();
        setenv(os::kEnvProgramDir, (r + "/programa-demo").c_str(), 1);
        return r;
    }();
    return raiz;
}

class Demo : public ::testing::Test {
protected:
    void SetUp() override { Maquina(); }

    // Prepares the installation for the shop and runs one pass of the
    // service; the service's exit code.
    int Pasada(const TTiendaDemo& tienda) {
        std::ostringstream salida;
        preparacion_.Preparar(tienda, salida);
        TTrabajosServicio trabajos;
        TOpcionesServicio opciones;
        opciones.unaVez = true;
        opciones.senales = false;
        opciones.trabajos = &trabajos;
        TShopBridge servicio(opciones);
        return servicio.Ejecutar();
    }
    static std::vector<std::string> Pedidos(const TResumenDemo& r) {
        std::vector<std::string> ids;
        for (const auto& p : r.pedidos) {
            EXPECT_FALSE(p.albaran.empty()) << "pedido " << p.idTienda << " sin albarán";
            ids.push_back(p.idTienda);
        }
        return ids;
    }
    static const TArticuloDemo& Articulo(const TResumenDemo& r, const std::string& idTienda) {
        for (const auto& a : r.articulos)
            if (a.idTienda == idTienda) return a;
        throw std::runtime_error("sin artículo " + idTienda);
    }

    TPreparacionDemo preparacion_{Maquina() + "/erp-demo", SHOPBRIDGE_FIXTURES_DIR "/erp",
                                  SHOPBRIDGE_SOURCE_DIR "/tools/demo"};
};

TEST_F(Demo, PrestaShopOrdersArriveAndTheShopGetsTheErpStock) {
    testsupport::PrestaShopStandIn shop;
    TTiendaDemo t;
    t.url = shop.ShopUrl();
    t.clave = shop.Key();
    ASSERT_EQ(Pasada(t), TShopBridge::kSalidaNormal);

    const TResumenDemo r = TInformeDemo::Leer(preparacion_.RutaERP(t.cms));
    EXPECT_THAT(Pedidos(r), ElementsAre("41", "42"));
    EXPECT_EQ(r.clientes.size(), 2u);
    for (const auto& a : r.articulos) EXPECT_TRUE(a.sincronizado) << a.articulo;
    // The mug's stock after the delivery note of order 42, and a size's.
    EXPECT_EQ(shop.Field("stock_availables", 24, "quantity"), std::to_string(static_cast<int>(Articulo(r, "8").stock)));
    EXPECT_EQ(shop.Field("stock_availables", 22, "quantity"), std::to_string(static_cast<int>(Articulo(r, "31").stock)));
    // Order 41's size S (9 in stock) left the T-shirt's stock (14) and the size's.
    EXPECT_EQ(Articulo(r, "7").stock, 13);
    EXPECT_EQ(Articulo(r, "31").stock, 8);
    EXPECT_EQ(Articulo(r, "32").stock, 5);

    std::ostringstream informe;
    TInformeDemo::Escribir(r, informe);
    EXPECT_THAT(informe.str(), HasSubstr("pedido 41 de la tienda -> pedido 0001/0000001 del ERP, albarán 0001/"));
}

TEST_F(Demo, WooCommerceOrdersArriveOverHttpsWithTheSettingsCa) {
    testsupport::WooCommerceStandIn shop;
    const auto& o = shop.GetOptions();
    TTiendaDemo t;
    t.cms = TTiendaDemo::TCms::WooCommerce;
    t.url = shop.SiteUrl();
    t.ficheroCA = shop.CaFile();
    t.clave = o.consumerKey;
    t.secreto = o.consumerSecret;
    t.usuarioWP = o.wpUser;
    t.passwordWP = o.wpPassword;
    ASSERT_EQ(Pasada(t), TShopBridge::kSalidaNormal);

    const TResumenDemo r = TInformeDemo::Leer(preparacion_.RutaERP(t.cms));
    // 1303 is refused: its fee carries a VAT rate the ERP lacks.
    EXPECT_THAT(Pedidos(r), ElementsAre("1301", "1302"));
    EXPECT_TRUE(Articulo(r, "1201").sincronizado);
    EXPECT_TRUE(Articulo(r, "1202").sincronizado);
    // One size S sold: out of the T-shirt's stock (14) and out of the size's (9).
    EXPECT_EQ(Articulo(r, "1201").stock, 13);
    EXPECT_EQ(Articulo(r, "1202").stock, 8);
    const auto variacion = shop.Item("products/1201/variations", 1202);
    ASSERT_TRUE(variacion.has_value());
    const auto& cantidad = variacion->at("stock_quantity");  // the export writes it as text
    EXPECT_EQ(cantidad.is_string() ? std::stod(cantidad.get<std::string>()) : cantidad.get<double>(),
              Articulo(r, "1202").stock);

    // The keys went into the settings protected, never as they are.
    const std::string ajustes = instalacion::Leer(Maquina() + "/var/lib/Varnelia/ShopBridge.ini");
    EXPECT_THAT(ajustes, HasSubstr("{AES256GCM}"));
    for (const std::string& secreto : {o.consumerKey, o.consumerSecret, o.wpPassword})
        EXPECT_EQ(ajustes.find(secreto), std::string::npos) << secreto;
}

TEST_F(Demo, ThePreparationNeverTouchesTheMachinesOwnFolders) {
    const std::string comun = std::getenv(os::kEnvCommonAppData);
    unsetenv(os::kEnvCommonAppData);
    TTiendaDemo t;
    t.url = "http://127.0.0.1:9";
    t.clave = "X";
    std::ostringstream salida;
    try {
        preparacion_.Preparar(t, salida);
        ADD_FAILURE() << "prepared without a folder of its own";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr(os::kEnvCommonAppData));
    }
    setenv(os::kEnvCommonAppData, comun.c_str(), 1);
    EXPECT_TRUE(salida.str().empty());
}

}  // namespace
