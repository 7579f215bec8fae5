// The service's start-up and an order import against a Firebird server, as
// production runs: the ERP database, its system database and the backup go
// through the server's network and services interfaces, not the embedded
// engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "platform/net/HttpClient.h"
#include "service/ShopBridge.h"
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

// A copy of the ERP's empty database in the server's data folder.
std::string BaseEnServidor(const servidorfb::ServidorFirebird& fb) {
    const std::string ruta = fb.raiz + "/datos/" + fs::path(testsupport::NewTempPath("-EMPRESA.FDB")).filename().string();
    fs::copy_file(testsupport::ErpTemplatePath(), ruta);
    return ruta;
}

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

    // The ERP database with the ERP tables that the connector's keys need,
    // and the system database, handed over to the server.
    const std::string datos = fb.raiz + "/datos";
    const std::string rutaERP = datos + "/EMPRESA.FDB";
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

    testsupport::PrestaShopStandIn shop;
    instalacion::TInstalacion inst;
    const std::string puerto = std::to_string(fb.puerto);
    inst.Ini("[PrestaShop]\nIpServidor=127.0.0.1\nPuertoServidor=" + puerto + "\nIpEmpresa=127.0.0.1\nPuertoEmpresa=" +
             puerto + "\nBD Quilto ERP=" + rutaERP + "\nUsuario BD=SYSDBA\nPassword BD=" + servidorfb::Password() +
             "\nURL PrestaShop=" + shop.ShopUrl() + "\nWebservice API Key=" + shop.Key() +
             "\n[Ecommerce]\nCMS=2\n[DataSnap Server]\nDireccion=127.0.0.1\nHttpPort=0\n");
    inst.IniERP("QUIL", "[Sistema]\nRutaBD=" + datos + "\n");
    // The single-order session finds the system database through the ERP's
    // own INI file, on the same server.
    inisesion::Escribir("[Sistema]\nIPServidor=127.0.0.1/" + puerto + "\nRutaBD=" + datos + "\n");

    TTrabajosFalsos trabajos;
    rtl::TaskPool pool{2};
    TOpcionesServicio opciones;
    opciones.senales = false;
    opciones.trabajos = &trabajos;
    opciones.pool = &pool;
    TShopBridge servicio(opciones);
    std::atomic<int> codigo{-1};
    std::thread hilo([&] { codigo = servicio.Ejecutar(); });
    const bool activo = servicio.EsperarServidor(std::chrono::seconds(120));
    if (activo) {
        net::HttpClient cliente;
        const auto r = cliente.Get("http://127.0.0.1:" + std::to_string(servicio.PuertoServidor()) +
                                   "/datasnap/rest/TPrestaShopServerMethods/RecibirPedido/41");
        EXPECT_EQ(r.body, R"({"result":[]})");
    }
    servicio.DetenerServicio();
    hilo.join();
    ASSERT_TRUE(activo) << inst.Log();
    EXPECT_EQ(codigo.load(), TShopBridge::kSalidaNormal);

    const auto log = avisos::Mensajes(avisos::Registros(inst.Log()));
    EXPECT_THAT(log, Contains("Backup de la base de datos realizado correctamente."));
    EXPECT_THAT(log, Contains("Tendalia se ha iniciado en el puerto " + std::to_string(servicio.PuertoServidor())));
    EXPECT_THAT(log, Contains("Pedido 41 importado correctamente a Quilto ERP. (01/0000345)"));
    for (const auto& linea : log) EXPECT_EQ(linea.find("base de datos de sistema"), std::string::npos) << linea;

    db::Database erp;
    erp.SetDatabaseName(fb.Direccion(rutaERP));
    erp.SetUser("SYSDBA");
    erp.SetPassword(servidorfb::Password());
    erp.Open();
    db::Transaction tr(erp);
    EXPECT_THAT(esquemaprueba::Filas(erp, tr, "SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION"),
                ElementsAre("2|4|1|0"));
    EXPECT_THAT(esquemaprueba::Filas(erp, tr, "SELECT ID_ORDER, SERIE_, NUMERO_ FROM PS_PEDIDO"), ElementsAre("41|1|345"));
    bool hayBackup = false;
    for (const auto& e : fs::directory_iterator(datos)) hayBackup |= e.path().extension() == ".FBK";
    EXPECT_TRUE(hayBackup);
}
