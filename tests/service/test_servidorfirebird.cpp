// The service's start-up and an order import against a Firebird server, as
// production runs: the ERP database, its system database and the backup go
// through the server's network and services interfaces, not the embedded
// engine. Also the server of the tests itself (reached from this machine
// only, with a password of its run), an attach to a server that hangs, and
// the service while its database server hangs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "platform/net/HttpClient.h"
#include "service/PedidosEnERP.h"
#include "service/PrestaShopServerMethods.h"
#include "service/ShopBridge.h"
#include "tests/support/Espera.h"
#include "tests/support/EsquemaPrueba.h"
#include "tests/service/IniSesion.h"
#include "tests/service/ServidorFirebird.h"
#include "tests/service/TrabajosFalsos.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/support/PrestaShopStandIn.h"

using ::testing::Contains;
using ::testing::ElementsAre;

namespace fs = std::filesystem;

namespace {

// The addresses that listen on `puerto` (TCP, IPv4 and IPv6), as the kernel
// shows them: "127.0.0.1", "0.0.0.0", "::" ...
std::set<std::string> DireccionesEscuchando(int puerto) {
    std::set<std::string> direcciones;
    for (const char* tabla : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream f(tabla);
        std::string linea;
        std::getline(f, linea);  // the heading
        while (std::getline(f, linea)) {
            std::istringstream campos(linea);
            std::string sl, local, remota, estado;
            campos >> sl >> local >> remota >> estado;
            const size_t dos = local.find(':');
            if (estado != "0A" || dos == std::string::npos) continue;  // 0A: listening
            if (std::stoi(local.substr(dos + 1), nullptr, 16) != puerto) continue;
            const std::string hex = local.substr(0, dos);
            // The kernel writes each 32-bit word of the address in the
            // machine's order (little-endian here).
            std::vector<unsigned char> bytes;
            for (size_t w = 0; w + 8 <= hex.size(); w += 8)
                for (int b = 3; b >= 0; --b)
                    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(w + 2 * b, 2), nullptr, 16)));
            char texto[64];
            inet_ntop(bytes.size() == 4 ? AF_INET : AF_INET6, bytes.data(), texto, sizeof texto);
            direcciones.insert(texto);
        }
    }
    return direcciones;
}

// The connections the listening socket on `puerto` holds that its server
// has not taken yet (-1: no such socket).
int EnCola(int puerto) {
    std::ifstream f("/proc/net/tcp");
    std::string linea;
    std::getline(f, linea);
    while (std::getline(f, linea)) {
        std::istringstream campos(linea);
        std::string sl, local, remota, estado, colas;
        campos >> sl >> local >> remota >> estado >> colas;
        const size_t dos = local.find(':');
        if (estado != "0A" || dos == std::string::npos) continue;
        if (std::stoi(local.substr(dos + 1), nullptr, 16) != puerto) continue;
        return std::stoi(colas.substr(colas.find(':') + 1), nullptr, 16);  // tx_queue:rx_queue
    }
    return -1;
}

// Whether a Conectado sent from the address `desde` is answered 200 within
// `tope`.
bool ConectadoDesde(const std::string& desde, uint16_t puerto, std::chrono::seconds tope) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.open(asio::ip::tcp::v4());
    s.bind({asio::ip::make_address(desde), 0});
    const std::string peticion =
        "GET /datasnap/rest/TPrestaShopServerMethods/Conectado HTTP/1.1\r\nHost: tienda\r\nConnection: close\r\n\r\n";
    std::string respuesta;
    std::array<char, 4096> trozo{};
    std::function<void(boost::system::error_code, size_t)> leer = [&](boost::system::error_code ec, size_t n) {
        respuesta.append(trozo.data(), n);
        if (!ec) s.async_read_some(asio::buffer(trozo), leer);
    };
    s.async_connect({asio::ip::make_address("127.0.0.1"), puerto}, [&](boost::system::error_code ec) {
        if (ec) return;
        asio::async_write(s, asio::buffer(peticion), [&](boost::system::error_code e, size_t) {
            if (!e) s.async_read_some(asio::buffer(trozo), leer);
        });
    });
    io.run_for(tope);
    return respuesta.rfind("HTTP/1.1 200 ", 0) == 0 && respuesta.find(R"({"result":[true]})") != std::string::npos;
}

// A copy of the ERP's empty database in the server's data folder.
std::string BaseEnServidor(const servidorfb::ServidorFirebird& fb) {
    const std::string ruta = fb.raiz + "/datos/" + fs::path(testsupport::NewTempPath("-EMPRESA.FDB")).filename().string();
    fs::copy_file(testsupport::ErpTemplatePath(), ruta);
    return ruta;
}

// The service as production runs it, with the ERP database and its system
// database on the test's server, the stand-in shop and jobs that only record
// (no timer runs: "CMS" is neither shop); started at once on a thread of its
// own, and stopped when it goes.
struct ServicioSobreServidor {
    ServicioSobreServidor(servidorfb::ServidorFirebird& fb, testsupport::PrestaShopStandIn& shop)
        : datos(fb.raiz + "/datos"), rutaERP(datos + "/EMPRESA.FDB") {
        // The ERP database with the ERP tables that the connector's keys
        // need, and the system database, handed over to the server.
        {
            testsupport::TestDatabase t;
            esquemaprueba::AsegurarTablasERP(t.Db(), t.Tr());
            t.Exec("DELETE FROM APP_VERSION; INSERT INTO APP_VERSION VALUES (9, 0, 3, 2);");
            t.Db().Close();
            fs::copy_file(t.Path(), rutaERP);
        }
        {
            instalacion::TBDSistema sistema;
            fs::copy_file(sistema.carpeta + "/QUILTOERP.SISTEMA.FDB", datos + "/QUILTOERP.SISTEMA.FDB");
        }
        const std::string puerto = std::to_string(fb.puerto);
        inst.Ini("[PrestaShop]\nIpServidor=127.0.0.1\nPuertoServidor=" + puerto + "\nIpEmpresa=127.0.0.1\nPuertoEmpresa=" +
                 puerto + "\nBD Quilto ERP=" + rutaERP + "\nUsuario BD=SYSDBA\nPassword BD=" + servidorfb::Password() +
                 "\nURL PrestaShop=" + shop.ShopUrl() + "\nWebservice API Key=" + shop.Key() +
                 "\n[Ecommerce]\nCMS=2\n[DataSnap Server]\nDireccion=127.0.0.1\nHttpPort=0\n");
        inst.IniERP("QUIL", "[Sistema]\nRutaBD=" + datos + "\n");
        // The single-order session finds the system database through the
        // ERP's own INI file, on the same server.
        inisesion::Escribir("[Sistema]\nIPServidor=127.0.0.1/" + puerto + "\nRutaBD=" + datos + "\n");
        opciones.senales = false;
        opciones.trabajos = &trabajos;
        opciones.pool = &pool;
        servicio = std::make_unique<TShopBridge>(opciones);
        hilo = std::thread([this] { codigo = servicio->Ejecutar(); });
    }
    ~ServicioSobreServidor() { Detener(); }
    void Detener() {
        if (!hilo.joinable()) return;
        servicio->DetenerServicio();
        hilo.join();
    }
    std::string Url(const std::string& metodo) const {
        return "http://127.0.0.1:" + std::to_string(servicio->PuertoServidor()) +
               "/datasnap/rest/TPrestaShopServerMethods/" + metodo;
    }

    std::string datos;
    std::string rutaERP;
    instalacion::TInstalacion inst;
    TTrabajosFalsos trabajos;
    rtl::TaskPool pool{2};
    TOpcionesServicio opciones;
    std::unique_ptr<TShopBridge> servicio;
    std::atomic<int> codigo{-1};
    std::thread hilo;
};

}  // namespace

// While a test runs its server, no other host may reach it, and nobody who
// knows the tests' sources may attach as SYSDBA.
TEST(ServidorFirebird, ListensOnLoopbackOnlyAndTakesOnlyThePasswordOfThisRun) {
    servidorfb::ServidorFirebird fb;
    if (!fb.Disponible()) GTEST_SKIP() << "no Firebird server (package firebird3.0-server) to start";
    EXPECT_EQ(DireccionesEscuchando(fb.puerto), std::set<std::string>{"127.0.0.1"});

    const std::string ruta = BaseEnServidor(fb);
    struct Caso {
        std::string clave;
        bool entra;
    };
    for (const Caso& c : {Caso{servidorfb::Password(), true}, Caso{"clave-de-prueba", false}, Caso{"masterkey", false}}) {
        SCOPED_TRACE(c.clave);
        db::Database bd;
        bd.SetDatabaseName(fb.Direccion(ruta));
        bd.SetUser("SYSDBA");
        bd.SetPassword(c.clave);
        if (c.entra) {
            EXPECT_NO_THROW(bd.Open());
        } else {
            try {
                bd.Open();
                ADD_FAILURE() << "SYSDBA attached with a password not made for this run";
            } catch (const db::Error& e) {
                EXPECT_EQ(e.Code(), 335544472L) << e.what();  // the login refused
            }
        }
    }
}

// A server that hangs (stopped, not gone) takes the connection into the
// system's queue and never answers: the attach ends after its connect time
// with the engine's error instead of waiting for the server.
TEST(ServidorFirebird, AnAttachToAFrozenServerFailsAfterItsConnectTimeout) {
    servidorfb::ServidorFirebird fb;
    if (!fb.Disponible()) GTEST_SKIP() << "no Firebird server (package firebird3.0-server) to start";
    const std::string ruta = BaseEnServidor(fb);
    auto bd = std::make_shared<db::Database>();
    bd->SetDatabaseName(fb.Direccion(ruta));
    bd->SetUser("SYSDBA");
    bd->SetPassword(servidorfb::Password());
    bd->SetConnectTimeout(1);
    ASSERT_NO_THROW(bd->Open());
    bd->Close();

    fb.Congelar();
    auto intento = std::async(std::launch::async, [bd]() -> std::string {
        try {
            bd->Open();
            return "abierta";
        } catch (const db::Error& e) {
            return e.what();
        }
    });
    // Far longer than the connect time, far shorter than the freeze, which
    // lasts until the attempt has been judged.
    const bool termino = intento.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    fb.Reanudar();
    EXPECT_TRUE(termino) << "the attach waited for the frozen server";
    const std::string resultado = intento.get();
    EXPECT_NE(resultado, "abierta");
    EXPECT_FALSE(bd->Connected());
    // Once the server answers again, the same database attaches.
    EXPECT_NO_THROW(bd->Open());
}


TEST(ServidorFirebird, StartUpAndAnOrderImportAsProductionRuns) {
    servidorfb::ServidorFirebird fb;
    if (!fb.Disponible()) GTEST_SKIP() << "no Firebird server (package firebird3.0-server) to start";
    testsupport::PrestaShopStandIn shop;
    ServicioSobreServidor s(fb, shop);
    const bool activo = s.servicio->EsperarServidor(std::chrono::seconds(120));
    if (activo) {
        net::HttpClient cliente;
        const auto r = cliente.Get(s.Url("RecibirPedido/41"));
        EXPECT_EQ(r.body, R"({"result":[]})");
    }
    s.Detener();
    ASSERT_TRUE(activo) << s.inst.Log();
    EXPECT_EQ(s.codigo.load(), TShopBridge::kSalidaNormal);

    const auto log = avisos::Mensajes(avisos::Registros(s.inst.Log()));
    EXPECT_THAT(log, Contains("Backup de la base de datos realizado correctamente."));
    EXPECT_THAT(log, Contains("Tendalia se ha iniciado en el puerto " + std::to_string(s.servicio->PuertoServidor())));
    EXPECT_THAT(log, Contains("Pedido 41 importado correctamente a Quilto ERP. (01/0000345)"));
    for (const auto& linea : log) EXPECT_EQ(linea.find("base de datos de sistema"), std::string::npos) << linea;

    db::Database erp;
    erp.SetDatabaseName(fb.Direccion(s.rutaERP));
    erp.SetUser("SYSDBA");
    erp.SetPassword(servidorfb::Password());
    erp.Open();
    db::Transaction tr(erp);
    EXPECT_THAT(esquemaprueba::Filas(erp, tr, "SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION"),
                ElementsAre("2|4|2|0"));
    EXPECT_THAT(esquemaprueba::Filas(erp, tr, "SELECT ID_ORDER, SERIE_, NUMERO_ FROM PS_PEDIDO"), ElementsAre("41|1|345"));
    bool hayBackup = false;
    for (const auto& e : fs::directory_iterator(s.datos)) hayBackup |= e.path().extension() == ".FBK";
    EXPECT_TRUE(hayBackup);
}

// The ERP's server hangs (stopped, not gone) while a shop sends order calls:
// the service still answers Conectado from another address throughout, the
// calls that wait for the server are few and give up after their connect
// time, the others are told at once to come back; once the server answers
// again, the shop's retries import every order once.
TEST(ServidorFirebird, AFrozenServerNeverSilencesTheServiceAndEveryOrderIsImportedOnceAfter) {
    servidorfb::ServidorFirebird fb;
    if (!fb.Disponible()) GTEST_SKIP() << "no Firebird server (package firebird3.0-server) to start";
    testsupport::PrestaShopStandIn shop;
    constexpr int kPedidos = 12;
    std::vector<std::string> ids;
    for (int i = 0; i < kPedidos; ++i) {
        ids.push_back(std::to_string(601 + i));
        shop.Seed("<prestashop><order><id>" + ids.back() +
                  "</id><current_state>2</current_state><date_add>2024-03-01 18:20:00</date_add></order></prestashop>");
    }
    ServicioSobreServidor s(fb, shop);
    ASSERT_TRUE(s.servicio->EsperarServidor(std::chrono::seconds(120))) << s.inst.Log();
    const uint16_t puerto = s.servicio->PuertoServidor();

    std::vector<std::thread> tienda;
    struct Unir {
        std::vector<std::thread>& hilos;
        ~Unir() {
            for (auto& h : hilos)
                if (h.joinable()) h.join();
        }
    } unir{tienda};
    // The freeze lasts until the service's answers under it have been
    // judged; whatever happens, the server goes on before the callers end.
    struct Descongelar {
        servidorfb::ServidorFirebird& fb;
        ~Descongelar() { fb.Reanudar(); }
    } descongelar{fb};
    fb.Congelar();

    // The shop: one caller per order, each calling again after a 503 (or no
    // answer) until it gets another answer (three minutes at most).
    std::vector<int> estados(kPedidos, 0);
    std::atomic<int> devueltas{0};
    for (int i = 0; i < kPedidos; ++i)
        tienda.emplace_back([&, i] {
            net::HttpClient cliente;
            cliente.SetRaiseOnErrorStatus(false);
            const auto tope = std::chrono::steady_clock::now() + std::chrono::minutes(3);
            for (;;) {
                int status = 0;
                try {
                    status = cliente.Get(s.Url("RecibirPedido/" + ids[i])).status;
                } catch (const std::exception&) {
                }
                if (status != 503 && status != 0) {
                    estados[i] = status;
                    return;
                }
                ++devueltas;
                if (std::chrono::steady_clock::now() > tope) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });

    // The calls have reached the frozen server: their attaches wait in its
    // queue (those of one address: its share of the places, and the turn of
    // the check for orders the ERP holds).
    EXPECT_TRUE(testsupport::Esperar(
        [&] {
            return EnCola(fb.puerto) >=
                   TContextoServidor::kLimitesBaseDatos.porDireccion + TPedidosEnERP::kLimites.plazas;
        },
        std::chrono::seconds(60)))
        << EnCola(fb.puerto);
    // Generous deadlines, far below the freeze: an answer, not its speed.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ConectadoDesde("127.0.0.2", puerto, std::chrono::seconds(20)));
    // The calls that wait for the server give up after their connect time,
    // while it is still frozen, and are told to come back.
    EXPECT_TRUE(testsupport::Esperar(
        [&] { return s.inst.Log().find("Error abriendo BD: ") != std::string::npos; }, std::chrono::seconds(120)));
    EXPECT_TRUE(ConectadoDesde("127.0.0.2", puerto, std::chrono::seconds(20)));
    EXPECT_GT(devueltas.load(), 0);
    fb.Reanudar();

    for (auto& h : tienda) h.join();
    EXPECT_EQ(estados, std::vector<int>(kPedidos, 200));
    auto importados = s.trabajos.Importados();
    std::sort(importados.begin(), importados.end());
    EXPECT_EQ(importados, ids);
    s.Detener();
    db::Database erp;
    erp.SetDatabaseName(fb.Direccion(s.rutaERP));
    erp.SetUser("SYSDBA");
    erp.SetPassword(servidorfb::Password());
    erp.Open();
    db::Transaction tr(erp);
    EXPECT_THAT(esquemaprueba::Filas(erp, tr, "SELECT COUNT(*), COUNT(DISTINCT ID_ORDER) FROM PS_PEDIDO"),
                ElementsAre(std::to_string(kPedidos) + "|" + std::to_string(kPedidos)));
}
