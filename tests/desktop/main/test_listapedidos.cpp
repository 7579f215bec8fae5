// The order tab's list and manual import against the stand-in shops: what
// is listed, that "Recibir Pedidos" imports through the service's order
// imports (each order with its link row, once), the WooCommerce paging and
// start date, and an import racing the service's own pass on one order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include "desktop/main/FPrestaShopInterface.h"
#include "desktop/main/ListaPedidosPendientes.h"
#include "desktop/main/PaginaPedidos.h"
#include "desktop/window/ProcesoMensajes.h"
#include "platform/rtl/Reporter.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/desktop/EsperaVentana.h"
#include "platform/net/Url.h"
#include "platform/rtl/DateTime.h"
#include "shopdata/TextoRespuesta.h"
#include "sync/orders/ImportarPedidosPS.h"
#include "tests/connectors/prestashop/PedidoPrueba.h"
#include "tests/connectors/woocommerce/PedidosWC.h"
#include "tests/support/AnticipoConEvento.h"
#include "tests/support/FallosTienda.h"
#include "tests/support/TiendaRetenida.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace prueba_listapedidos {

using C = TListaPedidosPendientes;

struct TPestanaFalsa : TInterfazListaPedidos {
    std::vector<TFilaPedidoPendiente> filas;
    std::string ultima;
    int incidencias = 0;
    std::vector<std::string> mensajes;
    std::map<std::string, bool> habilitados;
    bool cursor = false;

    void MostrarFilas(const std::vector<TFilaPedidoPendiente>& f) override { filas = f; }
    void UltimaActualizacion(const std::string& t) override { ultima = t; }
    void MostrarIncidencias() override { ++incidencias; }
    void MensajeLista(const std::string& t) override { mensajes.push_back(t); }
    void ProgresoLista(int, int) override {}
    void HabilitarBoton(const std::string& b, bool h) override { habilitados[b] = h; }
    void CursorOcupado(bool o) override { cursor = o; }
};

// What the main window was like while the order tab's request was held by
// a shop that accepts it and does not answer.
struct TDuranteEspera {
    bool retenida = false;
    bool esperando = false;        // inside an rtl::AnswerWait
    bool ocupada = false;          // the list is busy
    bool botonesLibres = true;     // "Actualizar lista" or "Recibir Pedidos" enabled
    bool cancelarActivo = false;
    bool pestanaCambiada = true;   // a click on the other tab was carried out
    bool cambiadaDespues = true;   // ... or carried out once the work had ended
    bool pintada = false;          // the tab painted again meanwhile
    bool cancelada = false;        // "Cancelar" was clicked
};

// Counts the paint events of a widget.
class TPinturas : public QObject {
public:
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++n;
        return false;
    }
};

// Shows the main window on its order tab, clicks `boton` and, once the
// shop holds the request: a click on the log tab (refused), a repaint, then
// "Cancelar", each through the window system's queue. Returns once the
// click's work has ended.
TDuranteEspera EsperarYCancelar(TFPrestaShopInterface& ventana, TTiendaRetenida& retenida, QPushButton* boton) {
    TDuranteEspera r;
    const rtl::ProcessMessagesHook anterior = rtl::SetProcessMessagesHook(&ProcesoMensajes::Procesar);
    TPaginaPedidos* pagina = ventana.PaginaPedidosPendientes();
    QTabWidget* pestanas = ventana.Paginas();
    pestanas->setCurrentWidget(pagina);
    ventana.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    TPinturas pinturas;
    pagina->installEventFilter(&pinturas);
    int fase = 0, pintadas = 0;
    QTimer reloj;
    reloj.setInterval(10);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        if (!retenida.EsperarRetenida(std::chrono::seconds(0))) return;
        if (fase == 0) {
            fase = 1;
            r.retenida = true;
            r.esperando = rtl::AnswerPending();
            r.ocupada = pagina->Lista().Ocupada();
            r.botonesLibres = pagina->BotonActualizar()->isEnabled() || pagina->BotonRecibir()->isEnabled();
            r.cancelarActivo = pagina->BotonCancelar()->isEnabled();
            const int antes = pestanas->currentIndex();
            QTabBar* barra = pestanas->tabBar();
            esperaventana::ClickDelUsuario(barra, barra->tabRect(antes == 0 ? 1 : 0).center());
            rtl::ProcessMessages();
            r.pestanaCambiada = pestanas->currentIndex() != antes;
            pestanas->setCurrentWidget(pagina);
            pintadas = pinturas.n;
            pagina->update();
        } else if (fase == 1 && pinturas.n > pintadas) {
            fase = 2;
            r.pintada = true;
            esperaventana::ClickDelUsuario(pagina->BotonCancelar());
            r.cancelada = true;
        }
    });
    reloj.start();
    boton->click();
    reloj.stop();
    // Whatever the queue still holds is handled by now.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    r.cambiadaDespues = pestanas->currentWidget() != pagina;
    pagina->removeEventFilter(&pinturas);
    rtl::SetProcessMessagesHook(anterior);
    return r;
}

template <class TRegistros>
void ComprobarEsperaCancelada(const TDuranteEspera& r, TPaginaPedidos& pagina, const TRegistros& registros) {
    ASSERT_TRUE(r.retenida);
    EXPECT_TRUE(r.esperando);
    EXPECT_TRUE(r.ocupada);
    EXPECT_FALSE(r.botonesLibres);
    EXPECT_TRUE(r.cancelarActivo);
    EXPECT_FALSE(r.pestanaCambiada);
    EXPECT_FALSE(r.cambiadaDespues);
    EXPECT_TRUE(r.pintada);
    EXPECT_TRUE(r.cancelada);
    // The click ended the wait: the user's words in the log, not a time-out.
    int canceladas = 0;
    for (const auto& reg : registros) {
        if (reg.mensaje == TListaPedidosPendientes::kCancelado) ++canceladas;
        EXPECT_EQ(reg.mensaje.find("Tiempo de espera"), std::string::npos) << reg.mensaje;
        EXPECT_EQ(reg.mensaje.find("too slow"), std::string::npos) << reg.mensaje;
    }
    EXPECT_EQ(canceladas, 1);
    // The tab is free again.
    EXPECT_FALSE(pagina.Lista().Ocupada());
    EXPECT_TRUE(pagina.BotonActualizar()->isEnabled());
    EXPECT_TRUE(pagina.BotonRecibir()->isEnabled());
    EXPECT_FALSE(pagina.BotonCancelar()->isEnabled());
    EXPECT_FALSE(rtl::AnswerPending());
}

TEST(ListaPedidosPendientes, MinimumAndNoticeOfTheFixedStartDate) {
    struct Caso {
        const char* minimo;
        const char* enDireccion;
    } casos[] = {{" 120 ", "120"}, {"1", "1"}, {"1&ws_key=x#", "1%26ws_key%3Dx%23"}};
    for (const auto& k : casos) EXPECT_EQ(C::MinimoEnDireccion(k.minimo), k.enDireccion) << k.minimo;
    // The date named is the one sent (the service's own).
    EXPECT_EQ(C::AvisoSinPedidoMinimo("7"),
              "No existe el pedido mínimo con ID 7 en WooCommerce...Obteniendo todos los pedidos a partir de "
              "01/01/2021.");
}

class ListaPS : public pedidoprueba::PedidoPrueba {
protected:
    void Preparar(const std::string& ajustes, const std::string& filas = "") {
        PrepararPedido(ajustes, filas);
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        shop_.Clear("orders");
        lista_ = std::make_unique<C>(*dm_, dm_->AlmacenDB, ui_);
    }
    void TearDown() override {
        lista_.reset();
        pedidoprueba::PedidoPrueba::TearDown();
    }
    void Pedidos(const std::vector<std::array<std::string, 2>>& pedidos) {
        std::string xml = "<prestashop><orders>";
        for (const auto& [id, estado] : pedidos) {
            std::string p = pedidoprueba::Pedido(id);
            p = p.substr(p.find("<order>"));
            p = p.substr(0, p.rfind("</prestashop>"));
            p.replace(0, 7, "<order><current_state>" + estado + "</current_state>");
            xml += p;
        }
        shop_.Seed(xml + "</orders></prestashop>");
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& f : ui_.filas) ids.push_back(f.id);
        return ids;
    }
    std::vector<std::string> Enlaces() { return Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"); }

    TPestanaFalsa ui_;
    std::unique_ptr<C> lista_;
};

const char* const k101Importado =
    "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);"
    "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (101, 1, 1, 900);";

TEST_F(ListaPS, ListsTheNewOrdersAndImportsEachOnceWithItsLink) {
    Preparar("Pedido minimo= 101 \n", k101Importado);
    Pedidos({{"101", "2"}, {"102", "2"}, {"103", "3"}});

    lista_->ActualizarLista();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"102", "103"}));
    ASSERT_EQ(ui_.filas.size(), 2u);
    const TFilaPedidoPendiente& f = ui_.filas[0];
    EXPECT_EQ(f.estado, "2 - Pago aceptado");
    EXPECT_EQ(f.referencia, "ABCDEF");
    EXPECT_EQ(f.idCliente, "2");
    EXPECT_EQ(f.idTransportista, "2");
    EXPECT_EQ(f.idDireccionEnvio, "5");
    EXPECT_EQ(f.fecha, "2024-03-01 18:20:00");
    EXPECT_EQ(f.portesSinIva, "10");
    EXPECT_EQ(f.portes, "12.1");
    EXPECT_EQ(f.descuento, "0");
    EXPECT_EQ(f.baseImponible, "52.00");
    EXPECT_EQ(f.importeTotal, "62.92");
    EXPECT_THAT(ui_.filas[1].estado, HasSubstr("3 - "));
    EXPECT_FALSE(ui_.ultima.empty());
    EXPECT_TRUE(ui_.habilitados[C::kActualizarLista]);
    EXPECT_FALSE(lista_->Ocupada());
    EXPECT_FALSE(ui_.cursor);
    // The minimum went trimmed into the address.
    EXPECT_THAT(shop_.Requests().front().target, HasSubstr("filter[id]=[101,50000000]"));
    EXPECT_THAT(Mensajes(), Contains("Lista de pedidos pendientes actualizada correctamente."));

    lista_->RecibirPedidos();
    EXPECT_EQ(Enlaces(), (std::vector<std::string>{"101", "102", "103"}));
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "2");
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 10"), "2");
    EXPECT_EQ(Cuenta("VTOANTICOBRO"), "2");
    EXPECT_THAT(Mensajes(), Contains("Pedido 102 importado correctamente a Quilto ERP. (0001/0000001)"));
    EXPECT_THAT(Mensajes(), Contains("Pedido 103 importado correctamente a Quilto ERP. (0001/0000002)"));
    EXPECT_TRUE(ui_.filas.empty());  // the final refresh finds them linked
    EXPECT_TRUE(ui_.habilitados[C::kRecibirPedidos]);
    EXPECT_FALSE(lista_->Ocupada());

    // A second press finds nothing to import.
    const size_t antes = Mensajes().size();
    lista_->RecibirPedidos();
    EXPECT_EQ(Huella(), "2|2|3|1|1|2");
    std::vector<std::string> despues = Mensajes();
    despues.erase(despues.begin(), despues.begin() + static_cast<std::ptrdiff_t>(antes));
    EXPECT_THAT(despues, Contains("No hay pedidos pendientes en la lista de sincronización."));
    EXPECT_THAT(despues, Not(Contains(HasSubstr("importado correctamente"))));
}

TEST_F(ListaPS, AnOrderThatFailsIsLoggedAndTheOthersAreImported) {
    Preparar("");
    Pedidos({{"102", "2"}, {"103", "2"}, {"104", "2"}});
    shop_.AddFault(fallostienda::Fallo("GET", "/api/orders/103", 500));
    lista_->RecibirPedidos();
    EXPECT_EQ(Enlaces(), (std::vector<std::string>{"102", "104"}));
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "2");
    EXPECT_EQ(Ids(), (std::vector<std::string>{"103"}));  // the final refresh
    bool linea = false;
    for (const auto& r : LogUsuario())
        linea = linea || (r.nivel == 0 && r.mensaje.rfind("Error al obtener el pedido 103 de la tienda: ", 0) == 0);
    EXPECT_TRUE(linea);
}

TEST_F(ListaPS, WithoutSeriesOrWarehouseNothingIsImported) {
    for (const char* falta : {"Serie PrestaShop", "Almacen PrestaShop"}) {
        SCOPED_TRACE(falta);
        Preparar("");
        Ajuste("PrestaShop", falta, "");
        Pedidos({{"102", "2"}});
        lista_->RecibirPedidos();
        EXPECT_EQ(Huella(), "0|0|0|0|0|0");
        bool error = false;
        for (const auto& r : LogUsuario())
            error = error || (r.nivel == 0 && r.mensaje == "Error: Error al importar pedidos: la serie o almacén por "
                                                           "defecto no están asignados en el Tendalia.");
        EXPECT_TRUE(error);
        EXPECT_EQ(Ids(), (std::vector<std::string>{"102"}));
        EXPECT_TRUE(ui_.habilitados[C::kRecibirPedidos]);
    }
}

TEST_F(ListaPS, AStateNotAcceptedIsNotListedAndAFailingShopSaysSoWithoutTheKey) {
    Preparar("Pedidos estado=1\nUrl webservice=1\n",
             "INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '2');");
    Pedidos({{"102", "2"}, {"103", "9"}});
    lista_->ActualizarLista();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"102"}));
    ASSERT_FALSE(ui_.ultima.empty());
    ui_.ultima = "la última buena";

    // No answer: the address is logged without the key, the log tab shown.
    // The list and the time of the last good refresh stay, and "Recibir
    // Pedidos" imports nothing from a list it could not refresh.
    shop_.AddFault(fallostienda::Fallo("GET", "/api/orders", 500));
    lista_->ActualizarLista();
    EXPECT_THAT(Mensajes(), Contains("Error al obtener los pedidos de PrestaShop. Código de respuesta: 500"));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"102"}));
    EXPECT_EQ(ui_.ultima, "la última buena");
    shop_.AddFault(fallostienda::Cortado("GET", "/api/orders"));
    lista_->ActualizarLista();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"102"}));
    EXPECT_EQ(ui_.ultima, "la última buena");
    EXPECT_EQ(ui_.incidencias, 1);
    shop_.AddFault(fallostienda::Fallo("GET", "/api/orders", 500));
    lista_->RecibirPedidos();
    EXPECT_EQ(Enlaces(), std::vector<std::string>{});
    EXPECT_EQ(Ids(), (std::vector<std::string>{"102"}));
    bool linea = false;
    for (const std::string& m : Mensajes()) {
        EXPECT_EQ(m.find(shop_.Key()), std::string::npos) << m;
        linea = linea || m.rfind("Error al obtener los pedidos de PrestaShop a la url: ", 0) == 0;
    }
    EXPECT_TRUE(linea);
}

TEST_F(ListaPS, TheTabsButtonsListAndImport) {
    comunescritorio::Aplicacion();
    Preparar("");
    Pedidos({{"102", "2"}});
    comunescritorio::TServicioFalso servicio;
    servicio.estado = 4;
    TFPrestaShopInterface ventana(*dm_, servicio);
    TPaginaPedidos* pagina = ventana.PaginaPedidosPendientes();
    ASSERT_NE(pagina, nullptr);
    QTest::mouseClick(pagina->BotonActualizar(), Qt::LeftButton);
    ASSERT_EQ(pagina->Tabla()->rowCount(), 1);
    EXPECT_EQ(pagina->Tabla()->item(0, 0)->text().toStdString(), "2 - Pago aceptado");
    EXPECT_EQ(pagina->Tabla()->item(0, 1)->text().toStdString(), "102");
    QTest::mouseClick(pagina->BotonRecibir(), Qt::LeftButton);
    EXPECT_EQ(pagina->Tabla()->rowCount(), 0);
    EXPECT_EQ(Enlaces(), (std::vector<std::string>{"102"}));
    EXPECT_TRUE(pagina->BotonRecibir()->isEnabled());
    EXPECT_TRUE(pagina->BotonActualizar()->isEnabled());
}

// The window's import and the service's pass on order 102 at once: one of
// them is held at a chosen point while the other runs to its end. Whichever
// loses writes nothing and logs a level-0 line naming the order; the ERP
// holds one order, one delivery note, one advance and one link.
TEST_F(ListaPS, AnImportRacingTheServicesPassImportsTheOrderOnce) {
    struct Caso {
        const char* nombre;
        bool ventanaEnTienda;  // the window held at its request for the order (else at its save)
        const char* perdedor;  // the log user of the losing line, and its text
        const char* linea;
    } casos[] = {
        // The window reads the order after the service committed it.
        {"the shop holds the window's order request", true, "Sistema",
         "El pedido 102 ya ha sido importado a Quilto ERP con anterioridad."},
        // The service meets the window's uncommitted order and gives way.
        {"the window holds its order written, not committed", false, "RecibirPedidosPendientes",
         "Error al guardar el pedido 102: "},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        // The shop's customer is already the ERP's customer 1: the two meet
        // on the order alone.
        Preparar("", "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Uno');"
                     "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (2, 1, 'S');");
        Pedidos({{"102", "2"}});
        TTiendaRetenida retenida(shop_.Server().BaseUrl());
        Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
        lista_->ActualizarLista();
        ASSERT_EQ(Ids(), (std::vector<std::string>{"102"}));

        // The window's own connection, as in its own process.
        db::Database bdVentana;
        bdVentana.SetDatabaseName(bd_->Db().DatabaseName());
        bdVentana.Open();
        TPestanaFalsa uiVentana;
        C ventana(*dm_, bdVentana, uiVentana);
        ventana.ActualizarLista();

        const size_t inicio = LogUsuario().size();
        std::mutex m;
        std::condition_variable cv;
        bool enPausa = false, seguir = false;
        std::atomic<std::thread::id> hiloVentana{};
        if (!k.ventanaEnTienda) {
            TAnticipoConEvento::Instalar();
            TAnticipoConEvento::alServir = [&] {
                if (std::this_thread::get_id() != hiloVentana.load()) return;
                std::unique_lock<std::mutex> l(m);
                enPausa = true;
                cv.notify_all();
                cv.wait(l, [&] { return seguir; });
            };
        } else {
            retenida.Retener("GET", "/api/orders/102");
        }
        std::thread hilo([&] {
            hiloVentana = std::this_thread::get_id();
            ventana.RecibirPedidos();
        });
        bool retenido = false;
        if (k.ventanaEnTienda) {
            retenido = retenida.EsperarRetenida(std::chrono::seconds(60));
        } else {
            std::unique_lock<std::mutex> l(m);
            retenido = cv.wait_for(l, std::chrono::seconds(60), [&] { return enPausa; });
        }
        EXPECT_TRUE(retenido);
        // The service's pass meanwhile, in full.
        std::atomic<bool> parada{false};
        if (retenido)
            TImportarPedidosPS(*dm_, [] { return rtl::StrToDateTime("2024-03-01 18:30:00"); }).Ejecutar(parada);
        if (k.ventanaEnTienda) {
            retenida.Soltar(true);
        } else {
            std::lock_guard<std::mutex> l(m);
            seguir = true;
            cv.notify_all();
        }
        hilo.join();
        TAnticipoConEvento::alServir = nullptr;
        TAnticipoVenta::InstalarFabrica(nullptr);
        TAnticipoVentaCobro::Instalar();

        EXPECT_EQ(Huella(), "1|1|1|1|1|1");
        int perdedoras = 0, exitos = 0;
        const auto registros = Desde(LogUsuario(), inicio);
        for (const auto& r : registros) {
            if (r.mensaje.find("importado correctamente") != std::string::npos) ++exitos;
            if (r.nivel == 0 && r.usuario == k.perdedor &&
                r.mensaje.rfind(k.linea, 0) == 0)
                ++perdedoras;
        }
        EXPECT_EQ(exitos, 1);
        EXPECT_EQ(perdedoras, 1);
        bdVentana.Close();
    }
}

class ListaWC : public pedidoswc::PedidosWC {
protected:
    void SetUp() override { TAnticipoVentaCobro::Instalar(); }
    void TearDown() override {
        TAnticipoVenta::InstalarFabrica(nullptr);
        pedidoswc::PedidosWC::TearDown();
    }
    // The ERP database open and the settings pointing at the WooCommerce shop.
    void AbrirComoWC() {
        dm_->AlmacenDB.SetDatabaseName(bd_->Db().DatabaseName());
        dm_->AlmacenDB.Open();
        Ajuste("Ecommerce", "CMS", "1");
    }
};

TEST_F(ListaWC, ListsAfterTheMinimumOrderAndImportsEachOnceWithItsLink) {
    nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
    for (int id = 1000; id <= 1002; ++id) {
        nlohmann::ordered_json p = pedidoswc::Pedido(id, 0);
        p["date_created"] = "2024-03-01T10:0" + std::to_string(id - 1000) + ":00";
        pedidos.push_back(p);
    }
    Preparar("Pedido minimo=1000\n",
             "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);"
             "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (1001, 1, 1, 900);");
    tienda_.shop->SetCollection("orders", pedidos);
    AbrirComoWC();
    TPestanaFalsa ui;
    C lista(*dm_, dm_->AlmacenDB, ui);
    lista.ActualizarLista();
    ASSERT_EQ(ui.filas.size(), 1u);
    EXPECT_EQ(ui.filas[0].id, "1002");
    EXPECT_EQ(ui.filas[0].estado, "processing");

    lista.RecibirPedidos();
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"1001", "1002"}));
    EXPECT_THAT(Mensajes(), Contains("Pedido 1002 importado correctamente a Quilto ERP. (0001/0000001)"));
    EXPECT_TRUE(ui.filas.empty());
    lista.RecibirPedidos();
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM PS_PEDIDO"), "2");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"), "1");
}

TEST_F(ListaWC, EveryPageIsAskedAndEveryOrderListedOnce) {
    Preparar();
    nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
    for (int id = 2001; id <= 2250; ++id)
        pedidos.push_back({{"id", id},
                           {"status", "processing"},
                           {"order_key", "wc_" + std::to_string(id)},
                           {"customer_id", 3},
                           {"date_created", "2024-03-01T10:00:00"},
                           {"shipping_total", "10.00"},
                           {"shipping_tax", "2.10"},
                           {"discount_total", "0.00"},
                           {"total", "70.71"},
                           {"total_tax", "12.27"}});
    tienda_.shop->SetCollection("orders", pedidos);
    AbrirComoWC();
    Ajuste("PrestaShop", "Pedido minimo", "7");  // no such order
    TPestanaFalsa ui;
    C lista(*dm_, dm_->AlmacenDB, ui);
    tienda_.shop->ClearRequests();
    lista.ActualizarLista();

    ASSERT_EQ(ui.filas.size(), 250u);
    std::set<std::string> ids;
    for (const auto& f : ui.filas) ids.insert(f.id);
    EXPECT_EQ(ids.size(), 250u);
    EXPECT_EQ(ui.filas[0].portesSinIva, "7.9");
    EXPECT_EQ(ui.filas[0].baseImponible, "58.44");
    EXPECT_EQ(ui.filas[0].importeTotal, "70.71");
    std::vector<std::string> pedidas;
    for (const auto& r : tienda_.shop->Requests()) pedidas.push_back(r.target);
    ASSERT_EQ(pedidas.size(), 4u);
    EXPECT_THAT(pedidas[0], HasSubstr("/orders/7"));
    // The fixed date goes encoded, then the pages.
    EXPECT_THAT(pedidas[1], HasSubstr("/orders?after=2021-01-01T00%3A00%3A00&per_page=100"));
    EXPECT_THAT(pedidas[2], HasSubstr("&page=2"));
    EXPECT_THAT(pedidas[3], HasSubstr("&page=3"));
    for (const auto& p : pedidas) EXPECT_EQ(p.find("consumer_secret"), std::string::npos) << p;
    int avisos = 0;
    for (const auto& r : LogUsuario())
        if (r.nivel == 1 && r.mensaje == C::AvisoSinPedidoMinimo("7")) ++avisos;
    EXPECT_EQ(avisos, 1);
}

// A hostile or broken shop answers the list with a 4 MB page that holds a
// link and repeats the request's address with its keys: the box shows the
// start of it as the shop wrote it (no keys), the log takes it whole (no
// keys either).
TEST_F(ListaWC, AFailingShopsPageIsShownCutAndNeitherBoxNorLogHoldsTheKeys) {
    Preparar();
    AbrirComoWC();
    const auto& o = tienda_.shop->GetOptions();
    const std::string cabeza = "<a href=\"https://malo.example/\">Pulse aquí</a> " + tienda_.shop->SiteUrl() +
                               "/wp-json/wc/v3/orders?consumer_key=" + o.consumerKey +
                               "&consumer_secret=" + o.consumerSecret + " {\"secret\":\"" + o.consumerSecret +
                               "\",\"key\":\"" + o.consumerKey + "\"}";
    const std::string cuerpo = cabeza + std::string(4 * 1024 * 1024, 'x') + " FIN";
    testsupport::Fault f = fallostienda::Fallo("GET", "/wp-json/wc/v3/orders", 500);
    f.body = cuerpo;
    f.contentType = "text/html";
    f.times = -1;
    tienda_.shop->AddFault(f);
    TPestanaFalsa ui;
    C lista(*dm_, dm_->AlmacenDB, ui);
    lista.ActualizarLista();

    ASSERT_EQ(ui.mensajes.size(), 1u);
    const std::string& caja = ui.mensajes[0];
    EXPECT_LT(caja.size(), TextoRespuesta::kLargoMostrado + 200);
    EXPECT_THAT(caja, HasSubstr("<a href=\"https://malo.example/\">"));
    EXPECT_THAT(caja, HasSubstr("texto cortado"));
    EXPECT_EQ(caja.find(o.consumerKey), std::string::npos) << caja;
    EXPECT_EQ(caja.find(o.consumerSecret), std::string::npos) << caja;
    // The log takes the answer as the service's lines do: a record of the
    // log's width, not the box's cut, and no key in it.
    int registros = 0;
    for (const auto& r : LogUsuario()) {
        EXPECT_EQ(r.mensaje.find(o.consumerKey), std::string::npos);
        EXPECT_EQ(r.mensaje.find(o.consumerSecret), std::string::npos);
        if (r.mensaje.rfind("Error enviando petición al servicio web: <a href=", 0) != 0) continue;
        ++registros;
        EXPECT_EQ(r.mensaje.find("texto cortado"), std::string::npos);
        EXPECT_THAT(r.mensaje, HasSubstr("consumer_key=***&consumer_secret=***"));
        EXPECT_GT(r.mensaje.size(), 400u);
    }
    EXPECT_EQ(registros, 1);
}

// A shop (or a proxy before it) that refuses the keys and echoes the
// request's Authorization field: neither the field's value nor the Basic
// form of the keys reaches the box or either log.
TEST_F(ListaWC, AnEchoedAuthorizationHeaderReachesNeitherBoxNorLog) {
    Preparar();
    AbrirComoWC();
    const auto& o = tienda_.shop->GetOptions();
    const std::string basico = net::BasicAuthHeader(o.consumerKey, o.consumerSecret);
    const std::string base64 = basico.substr(6);
    testsupport::Fault f = fallostienda::Fallo("GET", "/wp-json/wc/v3/orders", 401);
    f.body = "{\"code\":\"woocommerce_rest_cannot_view\",\"request\":{\"headers\":{\"Authorization\":\"" + basico +
             "\"}},\"token\":\"" + base64 + "\"}\r\nAuthorization: " + basico + "\r\n";
    f.contentType = "application/json";
    f.times = -1;
    tienda_.shop->AddFault(f);
    TPestanaFalsa ui;
    C lista(*dm_, dm_->AlmacenDB, ui);
    lista.ActualizarLista();

    ASSERT_EQ(ui.mensajes.size(), 1u);
    EXPECT_THAT(ui.mensajes[0], HasSubstr("woocommerce_rest_cannot_view"));
    EXPECT_EQ(ui.mensajes[0].find(base64), std::string::npos) << ui.mensajes[0];
    int registros = 0;
    for (const auto& log : {Log(), LogUsuario()}) {
        for (const auto& r : log) {
            EXPECT_EQ(r.mensaje.find(base64), std::string::npos) << r.mensaje;
            if (r.mensaje.find("woocommerce_rest_cannot_view") != std::string::npos) ++registros;
        }
    }
    EXPECT_EQ(registros, 2);
}

// A shop that accepts the list request and never answers, after either
// button: the main window keeps painting, refuses the user's input but
// "Cancelar", and "Cancelar" ends the wait; the tab is free again at once,
// with the rows it had, and nothing imported.
TEST_F(ListaPS, WhileTheShopDoesNotAnswerTheWindowPaintsRefusesInputAndCancels) {
    comunescritorio::Aplicacion();
    Preparar("");
    Pedidos({{"102", "2"}});
    // Longer than any machine takes to click: only "Cancelar" ends the wait.
    Ajuste("PrestaShop", "Timeout respuesta", "300");
    comunescritorio::TServicioFalso servicio;
    servicio.estado = 4;
    TFPrestaShopInterface ventana(*dm_, servicio);
    TPaginaPedidos* pagina = ventana.PaginaPedidosPendientes();
    ASSERT_NE(pagina, nullptr);
    for (QPushButton* boton : {pagina->BotonActualizar(), pagina->BotonRecibir()}) {
        SCOPED_TRACE(boton->text().toStdString());
        TTiendaRetenida retenida(shop_.Server().BaseUrl());
        Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
        const size_t inicio = LogUsuario().size();
        retenida.Retener("GET", "/api/orders");
        const TDuranteEspera r = EsperarYCancelar(ventana, retenida, boton);
        ComprobarEsperaCancelada(r, *pagina, Desde(LogUsuario(), inicio));
        EXPECT_EQ(pagina->Tabla()->rowCount(), 0);
        EXPECT_TRUE(Enlaces().empty());
    }
    // Once the shop answers again the list comes as ever.
    Ajuste("PrestaShop", "URL PrestaShop", shop_.Server().BaseUrl());
    QTest::mouseClick(pagina->BotonActualizar(), Qt::LeftButton);
    EXPECT_EQ(pagina->Tabla()->rowCount(), 1);
}

// "Cancelar" while "Recibir Pedidos" waits for an order of the list: the
// pass stops there, the orders before it stay imported with their links,
// the one held and those after it are not, and the list is not asked again.
TEST_F(ListaPS, CancelDuringTheImportStopsAfterTheOrdersAlreadyImported) {
    comunescritorio::Aplicacion();
    Preparar("");
    Pedidos({{"101", "2"}, {"102", "2"}, {"103", "2"}});
    Ajuste("PrestaShop", "Timeout respuesta", "300");
    comunescritorio::TServicioFalso servicio;
    servicio.estado = 4;
    TFPrestaShopInterface ventana(*dm_, servicio);
    TPaginaPedidos* pagina = ventana.PaginaPedidosPendientes();
    ASSERT_NE(pagina, nullptr);
    TTiendaRetenida retenida(shop_.Server().BaseUrl());
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
    const size_t inicio = LogUsuario().size();
    retenida.Retener("GET", "/api/orders/102");
    const TDuranteEspera r = EsperarYCancelar(ventana, retenida, pagina->BotonRecibir());
    const auto registros = Desde(LogUsuario(), inicio);
    ComprobarEsperaCancelada(r, *pagina, registros);
    EXPECT_EQ(Enlaces(), (std::vector<std::string>{"101"}));
    for (const auto& reg : registros) EXPECT_NE(reg.nivel, 0) << reg.mensaje;
    // The list as it was before the import: nothing was asked after the cancel.
    for (const auto& pedida : retenida.Recibidas()) EXPECT_EQ(pedida.find("/api/orders/103"), std::string::npos);
    EXPECT_EQ(pagina->Tabla()->rowCount(), 3);
}

// "Recibir Pedidos" whose list came in, held by the shop at each look-up
// the order's import makes through the data module's clients (the new
// customer, its addresses, its country, the delivery address, the order's
// messages): the window waits there as for the list and "Cancelar" ends
// it; nothing of the order stays, not its customer either, nor is an order
// stored without its messages; the next pass imports it once.
TEST_F(ListaPS, ALookUpInsideTheImportWaitsLikeTheListAndCancels) {
    comunescritorio::Aplicacion();
    Preparar("");
    Pedidos({{"102", "2"}});
    Ajuste("PrestaShop", "Timeout respuesta", "300");
    comunescritorio::TServicioFalso servicio;
    servicio.estado = 4;
    TFPrestaShopInterface ventana(*dm_, servicio);
    TPaginaPedidos* pagina = ventana.PaginaPedidosPendientes();
    ASSERT_NE(pagina, nullptr);
    const std::string antes = Huella();
    // The first request whose path starts so.
    const char* const retenidas[] = {"/api/customers/2", "/api/addresses/", "/api/countries/", "/api/addresses/5",
                                     "/api/customer_threads"};
    for (const char* ruta : retenidas) {
        SCOPED_TRACE(ruta);
        TTiendaRetenida retenida(shop_.Server().BaseUrl());
        Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
        const size_t inicio = LogUsuario().size();
        retenida.Retener("GET", ruta);
        const TDuranteEspera r = EsperarYCancelar(ventana, retenida, pagina->BotonRecibir());
        ComprobarEsperaCancelada(r, *pagina, Desde(LogUsuario(), inicio));
        // The cancel ended the work at the request held: nothing was asked after it.
        ASSERT_FALSE(retenida.Recibidas().empty());
        EXPECT_EQ(retenida.Recibidas().back().rfind(std::string("GET ") + ruta, 0), 0u)
            << retenida.Recibidas().back();
        EXPECT_EQ(Huella(), antes);
    }
    Ajuste("PrestaShop", "URL PrestaShop", shop_.Server().BaseUrl());
    for (int vez = 0; vez < 2; ++vez) QTest::mouseClick(pagina->BotonRecibir(), Qt::LeftButton);
    EXPECT_EQ(Enlaces(), (std::vector<std::string>{"102"}));
    EXPECT_EQ(Cuenta("PS_CLIENTE"), "1");
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 9"), "1");
}

// A list request that meets the answer time-out says so in Spanish, naming
// the setting.
TEST_F(ListaPS, ASilentShopEndsInASpanishMessageNamingTheSetting) {
    Preparar("");
    TTiendaRetenida retenida(shop_.Server().BaseUrl());
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl());
    Ajuste("PrestaShop", "Timeout respuesta", "1");
    retenida.Retener("GET", "/api/orders");
    const size_t inicio = LogUsuario().size();
    lista_->ActualizarLista();
    int lineas = 0;
    for (const auto& r : Desde(LogUsuario(), inicio)) {
        if (r.mensaje.rfind("Error al obtener los pedidos de PrestaShop", 0) != 0) continue;
        ++lineas;
        EXPECT_THAT(r.mensaje, HasSubstr("la tienda no ha respondido a tiempo"));
        EXPECT_THAT(r.mensaje, HasSubstr("\"Timeout respuesta\": 1 segundos sin respuesta"));
        EXPECT_EQ(r.mensaje.find("too slow"), std::string::npos) << r.mensaje;
    }
    EXPECT_EQ(lineas, 1);
    EXPECT_FALSE(lista_->Ocupada());
}

// The order tab's boxes show a shop's markup as written: never a link.
TEST_F(ListaPS, TheTabsBoxShowsMarkupAsPlainText) {
    comunescritorio::Aplicacion();
    Preparar("");
    comunescritorio::TServicioFalso servicio;
    TFPrestaShopInterface ventana(*dm_, servicio);
    TPaginaPedidos* pagina = ventana.PaginaPedidosPendientes();
    ASSERT_NE(pagina, nullptr);
    const std::string texto = "Error: <a href=\"https://malo.example/\">pulse</a><img src=\"/etc/x.png\">";
    Qt::TextFormat formato = Qt::RichText;
    QString mostrado;
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja) return;
        icono = caja->icon();
        formato = caja->textFormat();
        mostrado = caja->text();
        caja->done(0);
    });
    pagina->MensajeLista(texto);
    EXPECT_EQ(formato, Qt::PlainText);
    EXPECT_EQ(mostrado.toStdString(), texto);
    // It says what went wrong: the error icon.
    EXPECT_EQ(icono, QMessageBox::Critical);
}

// The same with WooCommerce: the first request either button sends (the
// order "Pedido minimo") waits for a shop that does not answer; "Cancelar"
// ends it and nothing is imported, nor listed.
TEST_F(ListaWC, WhileTheShopDoesNotAnswerTheWindowPaintsRefusesInputAndCancels) {
    comunescritorio::Aplicacion();
    Preparar();
    AbrirComoWC();
    Ajuste("PrestaShop", "Timeout respuesta", "300");
    comunescritorio::TServicioFalso servicio;
    servicio.estado = 4;
    TFPrestaShopInterface ventana(*dm_, servicio);
    TPaginaPedidos* pagina = ventana.PaginaPedidosPendientes();
    ASSERT_NE(pagina, nullptr);
    for (QPushButton* boton : {pagina->BotonRecibir(), pagina->BotonActualizar()}) {
        SCOPED_TRACE(boton->text().toStdString());
        TTiendaRetenida retenida(tienda_.shop->Server().BaseUrl(), tiendaprueba::TiendaWC::Tls(*tienda_.pki),
                                 tienda_.pki->caCert);
        Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl() + tienda_.shop->GetOptions().basePath);
        const size_t inicio = LogUsuario().size();
        retenida.Retener("GET", tienda_.shop->GetOptions().basePath + "/wp-json/wc/v3/orders");
        const TDuranteEspera r = EsperarYCancelar(ventana, retenida, boton);
        const auto registros = Desde(LogUsuario(), inicio);
        ComprobarEsperaCancelada(r, *pagina, registros);
        for (const auto& reg : registros) EXPECT_NE(reg.mensaje, C::AvisoSinPedidoMinimo("1")) << reg.mensaje;
        EXPECT_EQ(pagina->Tabla()->rowCount(), 0);
        EXPECT_EQ(Uno("SELECT COUNT(*) FROM PS_PEDIDO"), "0");
    }
}

// The same with the customer's role WooCommerce's import asks for
// ("PerfilRE") before it creates the customer: the window waits there,
// "Cancelar" ends it, no customer nor order is written, and the next pass
// imports the order once.
TEST_F(ListaWC, TheCustomersLookUpInsideTheImportWaitsLikeTheListAndCancels) {
    comunescritorio::Aplicacion();
    nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
    for (int id = 1000; id <= 1001; ++id) {
        nlohmann::ordered_json p = pedidoswc::Pedido(id, id == 1001 ? 7 : 0);
        p["date_created"] = "2024-03-01T10:0" + std::to_string(id - 1000) + ":00";
        pedidos.push_back(p);
    }
    Preparar("Pedido minimo=1000\nPerfilRE=recargo\n",
             "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);"
             "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (1000, 1, 1, 900);");
    tienda_.shop->SetCollection("orders", pedidos);
    AbrirComoWC();
    Ajuste("PrestaShop", "Timeout respuesta", "300");
    comunescritorio::TServicioFalso servicio;
    servicio.estado = 4;
    TFPrestaShopInterface ventana(*dm_, servicio);
    TPaginaPedidos* pagina = ventana.PaginaPedidosPendientes();
    ASSERT_NE(pagina, nullptr);
    const std::string antes = Escrito();
    {
        TTiendaRetenida retenida(tienda_.shop->Server().BaseUrl(), tiendaprueba::TiendaWC::Tls(*tienda_.pki),
                                 tienda_.pki->caCert);
        Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl() + tienda_.shop->GetOptions().basePath);
        const size_t inicio = LogUsuario().size();
        const std::string ruta = tienda_.shop->GetOptions().basePath + "/wp-json/wc/v3/customers/7";
        retenida.Retener("GET", ruta);
        const TDuranteEspera r = EsperarYCancelar(ventana, retenida, pagina->BotonRecibir());
        ComprobarEsperaCancelada(r, *pagina, Desde(LogUsuario(), inicio));
        // The cancel ended the work at the request held: nothing was asked after it.
        ASSERT_FALSE(retenida.Recibidas().empty());
        EXPECT_EQ(retenida.Recibidas().back().rfind("GET " + ruta, 0), 0u) << retenida.Recibidas().back();
        EXPECT_EQ(Escrito(), antes);
    }
    Ajuste("PrestaShop", "URL PrestaShop", tienda_.shop->SiteUrl());
    for (int vez = 0; vez < 2; ++vez) QTest::mouseClick(pagina->BotonRecibir(), Qt::LeftButton);
    EXPECT_EQ(Filas("SELECT ID_ORDER FROM PS_PEDIDO ORDER BY ID_ORDER"), (std::vector<std::string>{"1000", "1001"}));
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM PS_CLIENTE"), "1");
}

// WooCommerce's list requests wait no longer than "Timeout respuesta" for a
// silent shop, and say so in Spanish.
TEST_F(ListaWC, ASilentShopEndsInASpanishMessageNamingTheSetting) {
    Preparar();
    AbrirComoWC();
    TTiendaRetenida retenida(tienda_.shop->Server().BaseUrl(), tiendaprueba::TiendaWC::Tls(*tienda_.pki),
                             tienda_.pki->caCert);
    Ajuste("PrestaShop", "URL PrestaShop", retenida.BaseUrl() + tienda_.shop->GetOptions().basePath);
    Ajuste("PrestaShop", "Timeout respuesta", "1");
    Ajuste("PrestaShop", "Pedido minimo", "7");  // no such order: the list is asked from the fixed date
    retenida.Retener("GET", tienda_.shop->GetOptions().basePath + "/wp-json/wc/v3/orders", 2);
    TPestanaFalsa ui;
    C lista(*dm_, dm_->AlmacenDB, ui);
    const size_t inicio = LogUsuario().size();
    lista.ActualizarLista();
    int lineas = 0;
    for (const auto& r : Desde(LogUsuario(), inicio)) {
        if (r.mensaje.rfind("Error al obtener los pedidos de la tienda online", 0) != 0) continue;
        ++lineas;
        EXPECT_THAT(r.mensaje, HasSubstr("la tienda no ha respondido a tiempo"));
        EXPECT_THAT(r.mensaje, HasSubstr("\"Timeout respuesta\": 1 segundos sin respuesta"));
    }
    EXPECT_EQ(lineas, 1);
    EXPECT_FALSE(lista.Ocupada());
}

}  // namespace prueba_listapedidos
