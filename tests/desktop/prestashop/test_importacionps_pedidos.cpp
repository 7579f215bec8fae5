// Orders imported from the PrestaShop import window, against the stand-in
// shop on a real embedded database: each marked order becomes an ERP order
// with its link row in one commit; a failure (the shop mid-way, the
// database, the service having taken the order) leaves nothing of that
// order and the next run imports it once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/rtl/Reporter.h"
#include "tests/desktop/prestashop/ComunImportacionPS.h"
#include "tests/support/FallosTienda.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace prueba_pedidos_importacionps {

using C = TControladorPrestaShopImportacion;

// What the window refuses while a run lets window messages through.
TControladorPrestaShopImportacion* gVentana = nullptr;
int gCambiosAceptados = 0;
int gRunsAceptados = 0;
int gLlamadas = 0;
void IntentarDuranteRun() {
    if (!gVentana) return;
    ++gLlamadas;
    if (gVentana->CambiarTipoElemento(C::kProductos)) ++gCambiosAceptados;
    if (gVentana->ImportarElementos()) ++gRunsAceptados;
}

class PedidosImportacionPS : public comunimportacionps::ImportacionPS {
protected:
    // The lines of the run: the orders' success lines and the errors.
    std::vector<std::pair<int, std::string>> LineasRun() {
        std::vector<std::pair<int, std::string>> r;
        for (const auto& [nivel, texto] : Registros())
            if (nivel == 0 || texto.starts_with("Pedido ")) r.emplace_back(nivel, texto);
        return r;
    }
};

TEST_F(PedidosImportacionPS, AMarkedOrderBecomesAnErpOrderWithItsLinkRowWhileTheKindStaysLocked) {
    Abrir();
    Pedidos({{"104", {}}, {"105", {}}});
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
    ASSERT_EQ(Columna("id"), (std::vector<std::string>{"104", "105"}));
    Marcar("104");

    gVentana = &V();
    gCambiosAceptados = gRunsAceptados = gLlamadas = 0;
    const auto anterior = rtl::SetProcessMessagesHook(&IntentarDuranteRun);
    EXPECT_TRUE(V().ImportarElementos());
    rtl::SetProcessMessagesHook(anterior);
    gVentana = nullptr;
    EXPECT_GT(gLlamadas, 0);
    EXPECT_EQ(gCambiosAceptados, 0);
    EXPECT_EQ(gRunsAceptados, 0);

    const std::string exito = "Pedido 104 importado correctamente a Quilto ERP. (01/0000001)";
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO"), (std::vector<std::string>{"104"}));
    EXPECT_EQ(Huella(), "1|1|1|1|1|1");
    EXPECT_THAT(Registros(), Contains(std::make_pair(3, exito)));
    EXPECT_THAT(Memo(), Contains(exito));
    // The list is loaded again, without the imported order and unmarked.
    EXPECT_EQ(V().TipoElemento(), C::kPedidos);
    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"105"}));
    EXPECT_EQ(Columna("importar"), (std::vector<std::string>{"N"}));
    EXPECT_EQ(ui_.habilitados[C::kGrupoTipo], true);
    EXPECT_EQ(ui_.habilitados[C::kGrupoImportar], true);
}

TEST_F(PedidosImportacionPS, TheShopFailingInTheMiddleOfTheSecondOfThreeOrdersLeavesNothingOfItAndARerunTakesItOnce) {
    Abrir();
    Pedidos({{"104", {}}, {"105", {{"id_customer", "3"}, {"id_address_delivery", "6"}, {"id_address_invoice", "6"}}},
             {"106", {}}});
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
    V().ClickTituloMarca();
    // The second order's customer cannot be read: its order was fetched,
    // nothing of it is written.
    shop_.AddFault(fallostienda::Fallo("GET", "/api/customers/3", 500));
    EXPECT_TRUE(V().ImportarElementos());

    const auto lineas = LineasRun();
    ASSERT_EQ(lineas.size(), 3u) << ::testing::PrintToString(lineas);
    EXPECT_EQ(lineas[0],
              std::make_pair(3, std::string("Pedido 104 importado correctamente a Quilto ERP. (01/0000001)")));
    EXPECT_EQ(lineas[1].first, 0);
    EXPECT_EQ(lineas[2],
              std::make_pair(3, std::string("Pedido 106 importado correctamente a Quilto ERP. (01/0000002)")));
    EXPECT_THAT(Memo(), Contains(lineas[1].second));
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"104", "106"}));
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM PS_CLIENTE WHERE ID_CLIENT = 3"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"105"}));

    // The rerun takes the second order, once; the others are not listed.
    Marcar("105");
    EXPECT_TRUE(V().ImportarElementos());
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"),
              (std::vector<std::string>{"104", "105", "106"}));
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "3");
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 10"), "3");
    EXPECT_TRUE(Columna("id").empty());
}

// The database refusing the order at its link row, and the service having
// taken the order since the list was loaded: both roll the order back whole.
TEST_F(PedidosImportacionPS, AnOrderTheDatabaseRefusesOrTheServiceTookMeanwhileLeavesNothingBehind) {
    Abrir();
    Pedidos({{"104", {}}, {"105", {}}, {"106", {}}});
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
    V().ClickTituloMarca();
    bd_->Exec("CREATE EXCEPTION E_FALLO 'fallo de prueba';");
    bd_->Exec("SET TERM ^ ;CREATE TRIGGER T_FALLO FOR PS_PEDIDO BEFORE INSERT AS BEGIN IF (NEW.ID_ORDER = 106) "
              "THEN EXCEPTION E_FALLO; END^SET TERM ; ^");
    // The service's pass imported 105 after the window listed it.
    bd_->Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);"
              "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (105, 1, 1, 900);");
    EXPECT_TRUE(V().ImportarElementos());

    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"104", "105"}));
    // Only 104's order, delivery note, customer and advance stayed.
    EXPECT_EQ(Huella(), "1|1|2|1|1|1");
    const auto lineas = LineasRun();
    ASSERT_EQ(lineas.size(), 3u) << ::testing::PrintToString(lineas);
    EXPECT_EQ(lineas[0].first, 3);
    EXPECT_EQ(lineas[1],
              std::make_pair(0, std::string("El pedido 105 ya ha sido importado a Quilto ERP con anterioridad.")));
    EXPECT_EQ(lineas[2].first, 0);
    EXPECT_THAT(lineas[2].second, StartsWith("Error al guardar el pedido 106: "));
    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"106"}));
}

TEST_F(PedidosImportacionPS, NoMarkedOrderAsksTheShopForNoRecordAndReloadsTheList) {
    Abrir("Url webservice=1\n");
    Pedidos({{"104", {}}});
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
    shop_.ClearRequests();
    EXPECT_TRUE(V().ImportarElementos());
    for (const auto& r : shop_.Requests()) EXPECT_NE(r.path, "/api/orders/104") << r.target;
    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"104"}));
    EXPECT_TRUE(LineasRun().empty());

    // A marked one is fetched by its record's address with the key.
    Marcar("104");
    shop_.ClearRequests();
    EXPECT_TRUE(V().ImportarElementos());
    bool leido = false;
    for (const auto& r : shop_.Requests())
        if (r.path == "/api/orders/104/") {
            leido = true;
            EXPECT_EQ(r.QueryValue("ws_key"), shop_.Key());
        }
    EXPECT_TRUE(leido);
}

}  // namespace prueba_pedidos_importacionps
