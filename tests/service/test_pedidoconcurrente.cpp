// A RecibirPedido call for the very order that the orders timer's pass of
// the running service is importing: the call waits for the pass (both take
// the service's job lock), then finds the order linked and imports nothing,
// so the order is in the ERP once. The overlap is certain: the shop holds
// the pass's request of that order until the call has started and waits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "business/receivables/AnticipoVentaCobro.h"
#include "schema/ArranqueServicio.h"
#include "service/PrestaShopServerMethods.h"
#include "service/ShopBridge.h"
#include "service/TrabajosServicio.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/support/EsquemaPrueba.h"
#include "tests/support/TiendaRetenida.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/shopdata/TiendaPrueba.h"

namespace {

// Whether the thread waits in the kernel for a lock that another thread
// holds (a futex wait).
bool EsperaCerrojo(pid_t hilo) {
    std::ifstream f("/proc/self/task/" + std::to_string(hilo) + "/syscall");
    std::string llamada;
    f >> llamada;
    return llamada == std::to_string(SYS_futex);
}

// Waits, without a fixed pause, until the condition holds; false after a
// generous limit.
template <class Condicion>
bool EsperarQue(Condicion condicion) {
    const auto tope = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!condicion()) {
        if (std::chrono::steady_clock::now() > tope) return false;
        std::this_thread::yield();
    }
    return true;
}

// The service as the program runs it, with the real jobs, the orders timer
// every 60 ms and no products timer, on its own thread; stopped when it goes.
struct ServicioConcurrente {
    ServicioConcurrente() {
        opciones.senales = false;
        opciones.intervaloReintento = std::chrono::milliseconds(5);
        opciones.milisegundo = std::chrono::microseconds(1);  // one minute of the settings: 60 ms
        opciones.trabajos = &trabajos;
        opciones.pool = &pool;
        opciones.leerMemoria = [] { return TLecturaMemoria{4000000, 3000000, 1000}; };
        opciones.crearServerData = [](bool& terminar) {
            TArranqueServicio arranque;
            auto dm = arranque.CrearServerData();
            terminar = arranque.Terminar();
            return dm;
        };
        host = std::make_unique<TShopBridge>(opciones);
        hilo = std::thread([this] { host->Ejecutar(); });
    }
    ~ServicioConcurrente() {
        host->DetenerServicio();
        hilo.join();
    }

    TTrabajosServicio trabajos;
    rtl::TaskPool pool{2};
    TOpcionesServicio opciones;
    std::unique_ptr<TShopBridge> host;
    std::thread hilo;
};

class PedidoConcurrente : public ::testing::Test {
protected:
    void SetUp() override { TAnticipoVentaCobro::Instalar(); }
    void TearDown() override { TAnticipoVenta::InstalarFabrica(nullptr); }

    // Order 301 of customer 2 pending in the shop; the ERP holds what it
    // needs; the service reaches the shop through the holding shop.
    void Preparar() {
        erp.Exec(std::string(catalogoprueba::kMaestros) + pedidoprueba::kDatosPedido +
                 "DELETE FROM APP_VERSION;\nINSERT INTO APP_VERSION VALUES (9, 0, 3, 2);\n");
        shop.Clear("orders");
        shop.Seed(pedidoprueba::Pedido("301"));
        inst.Ini(instalacion::IniConBases(
            erp.Path(), sistema.carpeta,
            "URL PrestaShop=" + retenida.BaseUrl() + "\nWebservice API Key=" + shop.Key() + "\n" +
                pedidoprueba::kAjustesPedido +
                "Intervalo pedidos=1\nTipo intervalo productos=1\n[DataSnap Server]\nDireccion=127.0.0.1\nHttpPort=0\n"));
        inst.IniERP("QUIL", instalacion::kIniERP);
    }
    std::string Cuenta(const std::string& sql) { return esquemaprueba::Filas(erp.Db(), erp.Tr(), sql).at(0); }
    std::vector<std::string> Mensajes() const {
        std::vector<std::string> m;
        for (const auto& r : tiendaprueba::Registros(inst.Log())) m.push_back(r.mensaje);
        return m;
    }

    esquemaprueba::BaseConEsquema erp;
    testsupport::PrestaShopStandIn shop;
    TTiendaRetenida retenida{shop.Server().BaseUrl()};
    instalacion::TInstalacion inst;
    instalacion::TBDSistema sistema;
};

TEST_F(PedidoConcurrente, ACallForTheOrderTheTimersPassImportsWaitsForItAndTheOrderIsImportedOnce) {
    Preparar();
    // The pass holds the job lock while the shop keeps the country of the
    // new customer of order 301 (inside its import, nothing committed).
    retenida.Retener("GET", "/api/countries");
    ServicioConcurrente servicio;
    ASSERT_TRUE(retenida.EsperarRetenida());

    TContextoServidor contexto;
    contexto.dm = PrestaShopServerData;  // the service's data module
    contexto.bloqueoTrabajos = &servicio.host->BloqueoTrabajos();
    contexto.trabajos = &servicio.trabajos;
    contexto.parada = &servicio.host->Parada();
    std::atomic<pid_t> hiloLlamada{0};
    std::string errorLlamada;
    std::thread llamada([&] {
        hiloLlamada = static_cast<pid_t>(syscall(SYS_gettid));
        try {
            TPrestaShopServerMethods(contexto).RecibirPedido("301");
        } catch (const std::exception& e) {
            errorLlamada = e.what();
        }
    });
    // The call has started: it waits for the lock or, were it let in, reads
    // the order from the shop itself.
    bool espera = false;
    const auto leida = [&] {
        const auto r = retenida.Recibidas();
        return std::find(r.begin(), r.end(), "GET /api/orders/301") != r.end();
    };
    EXPECT_TRUE(EsperarQue([&] {
        espera = hiloLlamada != 0 && EsperaCerrojo(hiloLlamada);
        return espera || leida();
    }));
    EXPECT_TRUE(espera) << "the call did not wait for the pass";
    retenida.Soltar(true);
    llamada.join();  // after the pass: the call had to wait for it
    EXPECT_EQ(errorLlamada, "");

    EXPECT_TRUE(leida());  // the call read the order again, after the pass
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9") + " " +
                  Cuenta("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10") + " " +
                  Cuenta("SELECT COUNT(*) FROM VTOANTICOBRO") + " " + Cuenta("SELECT COUNT(*) FROM PS_CLIENTE") + " " +
                  Cuenta("SELECT LIST(ID_ORDER) FROM PS_PEDIDO"),
              "1 1 1 1 301");
    const auto m = Mensajes();
    EXPECT_EQ(std::count(m.begin(), m.end(), "Pedido 301 importado correctamente a Quilto ERP. (01/0000001)"), 1);
    EXPECT_EQ(std::count_if(m.begin(), m.end(),
                            [](const std::string& s) { return s.rfind("Error al recibir pedido", 0) == 0; }),
              0);
}

TEST_F(PedidoConcurrente, StoppingWhileTheShopHoldsARequestEndsAtOnceAndWritesNothingOfTheOrder) {
    Preparar();
    // The pass is inside the import of order 301 (its new customer's
    // country) and the shop never answers.
    retenida.Retener("GET", "/api/countries");
    auto servicio = std::make_unique<ServicioConcurrente>();
    ASSERT_TRUE(retenida.EsperarRetenida());

    const auto inicio = std::chrono::steady_clock::now();
    servicio.reset();  // the stop, as SIGTERM asks for it
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));

    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM SALIDAALMACEN") + " " + Cuenta("SELECT COUNT(*) FROM VTOANTICOBRO") + " " +
                  Cuenta("SELECT COUNT(*) FROM PS_CLIENTE") + " " + Cuenta("SELECT COUNT(*) FROM PS_PEDIDO"),
              "0 0 0 0");
    const auto m = Mensajes();
    EXPECT_EQ(std::count(m.begin(), m.end(), "Pedido 301 importado correctamente a Quilto ERP. (01/0000001)"), 0);
}

}  // namespace
