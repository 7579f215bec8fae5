// Orders imported from the WooCommerce import window, against the HTTPS
// stand-in shop on a real embedded database: each marked order becomes an
// ERP order with its link row in one commit; a failure in the middle of a
// run leaves nothing of that order and the others imported, a rerun
// imports it once, and the service's order pass never imports one a second
// time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "platform/rtl/Reporter.h"
#include "sync/orders/ImportarPedidosWC.h"
#include "tests/desktop/woocommerce/ComunImportacionWC.h"
#include "tests/support/FallosTienda.h"

using ::testing::Contains;
using ::testing::StartsWith;

namespace prueba_pedidos_importacionwc {

using C = TControladorWooCommerceImportacion;

TControladorWooCommerceImportacion* gVentana = nullptr;
int gAceptados = 0;
int gLlamadas = 0;
void IntentarDuranteRun() {
    if (!gVentana) return;
    ++gLlamadas;
    if (gVentana->CambiarTipoElemento(C::kProductos)) ++gAceptados;
    if (gVentana->ImportarElementos()) ++gAceptados;
}

class PedidosImportacionWC : public comunimportacionwc::ImportacionWC {
protected:
    // The shop's orders, each a guest's order as the shop sends it.
    void Pedidos(const std::vector<int>& ids) {
        nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
        for (int id : ids) {
            auto p = nlohmann::ordered_json::parse(pedidoswc::Pedido(id, 0).dump());
            // The order's totals, as the shop sends them with every order.
            p["shipping_total"] = "10.00";
            p["shipping_tax"] = "2.10";
            p["discount_total"] = "0.00";
            p["discount_tax"] = "0.00";
            p["total_tax"] = "10.45";
            pedidos.push_back(p);
        }
        Shop().SetCollection("orders", pedidos);
    }
    // The lines of the run: the orders' success lines and the errors.
    std::vector<std::pair<int, std::string>> LineasRun() {
        std::vector<std::pair<int, std::string>> r;
        for (const auto& [nivel, texto] : Registros())
            if (nivel == 0 || texto.starts_with("Pedido ")) r.emplace_back(nivel, texto);
        return r;
    }
    std::vector<std::string> Vinculados() { return Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"); }
    std::string Documentos(int tipo) {
        return Filas("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = " + std::to_string(tipo)).front();
    }
    void PasadaServicio() {
        std::atomic<bool> parada{false};
        TImportarPedidosWC(*dm_).Ejecutar(parada);
    }
};

TEST_F(PedidosImportacionWC, AFailureInTheMiddleLeavesTheOthersImportedAndARerunTakesItOnce) {
    Abrir();
    Pedidos({3001, 3002, 3003});
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
    ASSERT_EQ(Columna("id").size(), 3u) << ::testing::PrintToString(Memo());
    V().ClickTituloMarca();
    // The second order fails at its link row, after its order and delivery
    // note were written.
    bd_->Exec("CREATE EXCEPTION E_FALLO 'fallo de prueba';");
    bd_->Exec("SET TERM ^ ;CREATE TRIGGER T_FALLO FOR PS_PEDIDO BEFORE INSERT AS BEGIN IF (NEW.ID_ORDER = 3002) "
              "THEN EXCEPTION E_FALLO; END^SET TERM ; ^");

    gVentana = &V();
    gAceptados = gLlamadas = 0;
    const auto anterior = rtl::SetProcessMessagesHook(&IntentarDuranteRun);
    EXPECT_TRUE(V().ImportarElementos());
    rtl::SetProcessMessagesHook(anterior);
    gVentana = nullptr;
    EXPECT_GT(gLlamadas, 0);
    EXPECT_EQ(gAceptados, 0);

    // The shop lists the newest first: 3003 is imported first.
    const auto lineas = LineasRun();
    ASSERT_EQ(lineas.size(), 3u) << ::testing::PrintToString(lineas);
    EXPECT_EQ(lineas[0], std::make_pair(3, std::string("Pedido 3003 importado correctamente a Quilto ERP. (0001/0000001)")));
    EXPECT_EQ(lineas[1].first, 0);
    EXPECT_THAT(lineas[1].second, StartsWith("Error al guardar el pedido 3002: "));
    EXPECT_EQ(lineas[2], std::make_pair(3, std::string("Pedido 3001 importado correctamente a Quilto ERP. (0001/0000002)")));
    EXPECT_THAT(Memo(), Contains(StartsWith("Error al guardar el pedido 3002: ")));
    EXPECT_EQ(Vinculados(), (std::vector<std::string>{"3001", "3003"}));
    EXPECT_EQ(Documentos(9), "2");
    EXPECT_EQ(Documentos(10), "2");
    // The list is loaded again: the failed order only, unmarked.
    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"3002"}));
    EXPECT_EQ(Columna("importar"), (std::vector<std::string>{""}));
    EXPECT_EQ(ui_.habilitados[C::kGrupoImportar], true);

    // The rerun takes it once; the service's pass afterwards takes nothing.
    bd_->Exec("DROP TRIGGER T_FALLO;");
    Marcar("3002");
    EXPECT_TRUE(V().ImportarElementos());
    EXPECT_EQ(Vinculados(), (std::vector<std::string>{"3001", "3002", "3003"}));
    EXPECT_TRUE(Columna("id").empty());
    PasadaServicio();
    EXPECT_EQ(Vinculados(), (std::vector<std::string>{"3001", "3002", "3003"}));
    EXPECT_EQ(Documentos(9), "3");
    EXPECT_EQ(Documentos(10), "3");
}

TEST_F(PedidosImportacionWC, AnOrderTheServicesPassImportedAfterTheListWasLoadedIsNotImportedAgain) {
    Abrir();
    Pedidos({3001, 3002});
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
    Marcar("3001");
    PasadaServicio();
    ASSERT_EQ(Vinculados(), (std::vector<std::string>{"3001", "3002"}));
    EXPECT_TRUE(V().ImportarElementos());
    EXPECT_THAT(LineasRun(), Contains(std::make_pair(
                                 0, std::string("El pedido 3001 ya ha sido importado a Quilto ERP con anterioridad."))));
    EXPECT_EQ(Documentos(9), "2");
}

TEST_F(PedidosImportacionWC, TheShopFailingOnAMarkedOrderEndsThatOrderOnlyAndNoMarkAsksForNothing) {
    Abrir("Url webservice=2\n");
    Pedidos({3001, 3002});
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
    Shop().ClearRequests();
    EXPECT_TRUE(V().ImportarElementos());
    EXPECT_TRUE(Peticiones("orders/3001/").empty());
    EXPECT_TRUE(LineasRun().empty());

    V().ClickTituloMarca();
    Shop().AddFault(fallostienda::Fallo("GET", "/wp-json/wc/v3/orders/3002", 503));
    Shop().ClearRequests();
    EXPECT_TRUE(V().ImportarElementos());
    // The credentials travel in the address too, after a slash.
    const auto leidas = Peticiones("orders/3001/");
    ASSERT_EQ(leidas.size(), 1u);
    EXPECT_EQ(leidas[0].QueryValue("consumer_key"), Shop().GetOptions().consumerKey);
    const auto lineas = LineasRun();
    ASSERT_EQ(lineas.size(), 2u) << ::testing::PrintToString(lineas);
    EXPECT_EQ(lineas[0].first, 0);
    EXPECT_THAT(lineas[0].second, testing::HasSubstr("503"));
    EXPECT_THAT(lineas[0].second, testing::Not(testing::HasSubstr(Shop().GetOptions().consumerSecret)));
    EXPECT_EQ(lineas[1].first, 3);
    EXPECT_EQ(Vinculados(), (std::vector<std::string>{"3001"}));
}

}  // namespace prueba_pedidos_importacionwc
