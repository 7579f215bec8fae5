// The service's start-up and an order import against a Firebird server, as
// production runs: the ERP database, its system database and the backup go
// through the server's network and services interfaces, not the embedded
// engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
             puerto + "\nBD Quilto ERP=" + rutaERP + "\nUsuario BD=SYSDBA\nPassword BD=" + servidorfb::kPassword +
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
    erp.SetPassword(servidorfb::kPassword);
    erp.Open();
    db::Transaction tr(erp);
    EXPECT_THAT(esquemaprueba::Filas(erp, tr, "SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION"),
                ElementsAre("2|4|1|0"));
    EXPECT_THAT(esquemaprueba::Filas(erp, tr, "SELECT ID_ORDER, SERIE_, NUMERO_ FROM PS_PEDIDO"), ElementsAre("41|1|345"));
    bool hayBackup = false;
    for (const auto& e : fs::directory_iterator(datos)) hayBackup |= e.path().extension() == ".FBK";
    EXPECT_TRUE(hayBackup);
}
