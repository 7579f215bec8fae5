// The service host: start-up and its retries, the job timers and their
// dispatch by "CMS", the job lock, the stop by SIGTERM and the watchdog's
// restart, with the real data module on embedded databases and fake jobs.
// Intervals are scaled down through the host's options.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/net/HttpClient.h"
#include "platform/db/Script.h"
#include "platform/net/HttpServer.h"
#include "schema/ArranqueServicio.h"
#include "service/CorreoAvisoServicio.h"
#include "service/ServidorREST.h"
#include "service/ShopBridge.h"
#include "shopdata/CorreoAviso.h"
#include "tests/support/EsquemaPrueba.h"
#include "tests/service/TrabajosFalsos.h"
#include "tests/shopdata/EntornoAvisos.h"
#include "tests/support/SmtpStandIn.h"
#include "tests/support/TestPki.h"

using avisos::Mensajes;
using avisos::Registros;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

const char* const kFalloSistema = "Error. No se ha podido conectar con la base de datos de sistema.";
const char* const kConectado = "Conectado. Servicio activo y configurado.";

// A machine with the ERP's system database; the service's settings point at
// it (or at a folder without it) through the path map.
struct Maquina {
    explicit Maquina(const std::string& prestashop = "", const std::string& secciones = "", bool conSistema = true,
                     const std::string& datasnap = "HttpPort=0\n") {
        FDataSnap = datasnap;
        Configurar(prestashop, secciones, conSistema);
        inst.IniERP("QUIL", instalacion::kIniERP);
    }
    void Configurar(const std::string& prestashop, const std::string& secciones, bool conSistema, const std::string& erp = "") {
        inst.Ini(instalacion::IniConBases(erp, conSistema ? sistema.carpeta : sistema.carpeta + "/no-existe",
                                          prestashop + "[DataSnap Server]\nDireccion=127.0.0.1\n" + FDataSnap + secciones));
    }
    std::vector<std::string> Log() const { return Mensajes(Registros(inst.Log())); }
    int Veces(const std::string& linea) const {
        const auto m = Log();
        return static_cast<int>(std::count(m.begin(), m.end(), linea));
    }

    instalacion::TInstalacion inst;
    instalacion::TBDSistema sistema;
    std::string FDataSnap;
};

// The host with fast timers, running on a thread of its own.
struct Host {
    explicit Host(TTrabajosFalsos& trabajos, bool unaVez = false, bool senales = false) {
        opciones.unaVez = unaVez;
        opciones.senales = senales;
        opciones.intervaloReintento = std::chrono::milliseconds(5);
        opciones.intervaloMemoria = std::chrono::milliseconds(5);
        opciones.milisegundo = std::chrono::microseconds(1);  // one minute of the settings: 60 ms
        opciones.trabajos = &trabajos;
        opciones.pool = &pool;
        opciones.leerMemoria = [] { return TLecturaMemoria{4000000, 3000000, 1000}; };
        opciones.crearServerData = [this](bool& terminar) {
            ++creados;
            if (antesDeCrear) antesDeCrear(creados);
            TArranqueServicio arranque;
            auto dm = arranque.CrearServerData();
            terminar = arranque.Terminar();
            return dm;
        };
    }
    ~Host() {
        if (hilo.joinable()) {
            host->DetenerServicio();
            hilo.join();
        }
    }
    void Arrancar() {
        host = std::make_unique<TShopBridge>(opciones);
        hilo = std::thread([this] { codigo = host->Ejecutar(); });
    }
    int Esperar() {
        hilo.join();
        return codigo;
    }
    // Runs to the end on this thread.
    int Ejecutar() {
        host = std::make_unique<TShopBridge>(opciones);
        return host->Ejecutar();
    }

    rtl::TaskPool pool{2};
    TOpcionesServicio opciones;
    std::atomic<int> creados{0};
    std::function<void(int)> antesDeCrear;
    std::unique_ptr<TShopBridge> host;
    std::thread hilo;
    std::atomic<int> codigo{-1};
};

}  // namespace

TEST(ShopBridge, SystemDatabaseUnreachableFiveRetriesThenTheServiceEnds) {
    Maquina m("", "", false);
    TTrabajosFalsos trabajos;
    Host h(trabajos);
    EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaSinBaseDatos);
    EXPECT_EQ(h.creados.load(), 6);  // the start and five retries
    EXPECT_EQ(m.Veces("Error conectando con base de datos de sistema. Reintentando..."), 1);
    EXPECT_EQ(m.Veces(kFalloSistema), 1);
    EXPECT_EQ(m.Veces(kConectado), 0);
    EXPECT_FALSE(h.host->ServidorActivo());
}

TEST(ShopBridge, SystemDatabaseReachableAtTheThirdRetry) {
    Maquina m("", "", false);
    TTrabajosFalsos trabajos;
    Host h(trabajos);
    h.antesDeCrear = [&m](int n) {
        if (n == 4) m.Configurar("", "", true);  // the third retry finds it
    };
    h.Arrancar();
    ASSERT_TRUE(h.host->EsperarServidor(std::chrono::seconds(60)));
    net::HttpClient cliente;
    const auto r = cliente.Get("http://127.0.0.1:" + std::to_string(h.host->PuertoServidor()) +
                               "/datasnap/rest/TPrestaShopServerMethods/Conectado");
    EXPECT_EQ(r.body, R"({"result":[true]})");
    h.host->DetenerServicio();
    EXPECT_EQ(h.Esperar(), TShopBridge::kSalidaNormal);
    EXPECT_EQ(h.host->Reintentos(), 3);
    EXPECT_EQ(h.creados.load(), 4);
    EXPECT_EQ(m.Veces(kConectado), 1);
    EXPECT_EQ(m.Veces(kFalloSistema), 0);
    EXPECT_EQ(m.Veces("Tendalia se ha detenido"), 1);
}

TEST(ShopBridge, StartedServiceLogsItsPortAndAnswers) {
    Maquina m;
    TTrabajosFalsos trabajos;
    Host h(trabajos);
    h.Arrancar();
    ASSERT_TRUE(h.host->EsperarServidor(std::chrono::seconds(60)));
    const std::string puerto = std::to_string(h.host->PuertoServidor());
    EXPECT_THAT(m.Log(), Contains("Iniciando servicio Tendalia en el puerto 0"));
    EXPECT_THAT(m.Log(), Contains("Tendalia se ha iniciado en el puerto " + puerto));
    EXPECT_EQ(h.creados.load(), 1);
    // No secret is set: the start says so, once.
    EXPECT_EQ(m.Veces(TServidorREST::kSinSecreto), 1);
}

TEST(ShopBridge, OnceRunsEachEnabledJobByCms) {
    struct Caso {
        std::string prestashop;
        std::string ecommerce;
        std::vector<TTrabajo> trabajos;
    };
    const Caso casos[] = {
        {"", "CMS=0", {TTrabajo::PedidosPS, TTrabajo::ProductosPS, TTrabajo::CombinacionesPS}},
        {"", "CMS=1", {TTrabajo::PedidosWC, TTrabajo::ProductosWC, TTrabajo::VariacionesWC}},
        {"", "CMS=2", {}},
        {"Tipo intervalo pedidos=1\n", "CMS=0", {TTrabajo::ProductosPS, TTrabajo::CombinacionesPS}},
        {"Tipo intervalo productos=1\n", "CMS=1", {TTrabajo::PedidosWC}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.prestashop + c.ecommerce);
        Maquina m(c.prestashop, "[Ecommerce]\n" + c.ecommerce + "\n");
        TTrabajosFalsos trabajos;
        Host h(trabajos, true);
        EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaNormal);
        EXPECT_THAT(trabajos.Ejecutados(), ElementsAreArray(c.trabajos));
        EXPECT_FALSE(h.host->ServidorActivo());
    }
}

// A port that does not exist keeps the service from starting, with the key
// named in the log; an unknown shop kind starts it and says that no job runs.
TEST(ShopBridge, SettingsTheServiceCannotUseAreNamedAtTheStart) {
    {
        Maquina m("", "", true, "HttpPort=99999\n");
        TTrabajosFalsos trabajos;
        Host h(trabajos, true);
        EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaAjustes);
        EXPECT_THAT(m.Log(), Contains("El valor \"99999\" de \"HttpPort\" (sección \"DataSnap Server\") no es válido: "
                                      "un puerto de 0 a 65535."));
        EXPECT_EQ(m.Veces(TShopBridge::kNoIniciaAjustes), 1);
        EXPECT_THAT(trabajos.Ejecutados(), IsEmpty());
        EXPECT_FALSE(h.host->ServidorActivo());
    }
    {
        Maquina m("", "[Ecommerce]\nCMS=7\n");
        TTrabajosFalsos trabajos;
        Host h(trabajos, true);
        EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaNormal);
        EXPECT_THAT(m.Log(), Contains(HasSubstr("de \"CMS\" (sección \"Ecommerce\") no es válido")));
        EXPECT_THAT(trabajos.Ejecutados(), IsEmpty());
    }
}

// A private key every account may read is a setting to correct: the service
// ends with the settings' code (not restarted by its unit), naming the file
// and the mend on the standard error and in the log.
TEST(ShopBridge, AKeyReadableByAllEndsTheServiceAsASettingsFault) {
    namespace fs = std::filesystem;
    testsupport::TestPki pki;
    const std::string carpeta = testsupport::NewTempPath("-certificados");
    fs::create_directories(carpeta);
    fs::copy_file(pki.serverCert, carpeta + "/server.crt");
    fs::copy_file(pki.serverKey, carpeta + "/server.key");
    fs::permissions(carpeta + "/server.key", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    Maquina m("", "", true, "Habilitar https=1\nHttpsPort=0\nCarpeta certificados=" + carpeta + "\n");
    TTrabajosFalsos trabajos;
    Host h(trabajos);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaAjustes);
    const std::string salida = ::testing::internal::GetCapturedStderr();
    const std::string motivo = "chmod o-rwx " + carpeta + "/server.key";
    EXPECT_THAT(salida, HasSubstr(motivo));
    EXPECT_THAT(salida, HasSubstr(TShopBridge::kNoIniciaAjustes));
    EXPECT_THAT(m.Log(), Contains(HasSubstr(motivo)));
    EXPECT_EQ(m.Veces(TShopBridge::kNoIniciaAjustes), 1);
    EXPECT_FALSE(h.host->ServidorActivo());
}

// A pause (SIGUSR1 or Pausar) stops only the server methods: no method
// answers, Conectado included, while the orders timer still runs its job; a
// continue (SIGUSR2 or Continuar) lets them answer again on the same port;
// a stop while paused ends cleanly. Each change is reported to the system.
TEST(ShopBridge, APauseStopsOnlyTheServerMethods) {
    Maquina m("Intervalo pedidos=1\nTipo intervalo productos=1\n");
    TTrabajosFalsos trabajos;
    Host h(trabajos, false, true);
    std::mutex mutex;
    std::vector<bool> informes;
    h.opciones.informarPausa = [&](bool pausado) {
        std::lock_guard<std::mutex> lock(mutex);
        informes.push_back(pausado);
    };
    h.Arrancar();
    ASSERT_TRUE(h.host->EsperarServidor(std::chrono::seconds(60)));
    const std::string url = "http://127.0.0.1:" + std::to_string(h.host->PuertoServidor()) +
                            "/datasnap/rest/TPrestaShopServerMethods/Conectado";
    auto responde = [&url] {
        try {
            net::HttpClient cliente;
            return cliente.Get(url).status == 200;
        } catch (const net::HttpError&) {
            return false;
        }
    };
    auto espera = [](const std::function<bool()>& condicion) {
        for (int i = 0; i < 1000 && !condicion(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condicion();
    };
    auto pedidos = [&trabajos] {
        const auto t = trabajos.Ejecutados();
        return std::count(t.begin(), t.end(), TTrabajo::PedidosPS);
    };
    EXPECT_TRUE(responde());

    ::kill(::getpid(), SIGUSR1);
    ASSERT_TRUE(espera([&] { return h.host->Pausado() && !h.host->ServidorActivo(); }));
    EXPECT_FALSE(responde());
    const auto antes = pedidos();
    EXPECT_TRUE(espera([&] { return pedidos() >= antes + 2; }));  // the orders timer goes on
    EXPECT_FALSE(responde());

    ::kill(::getpid(), SIGUSR2);
    ASSERT_TRUE(espera([&] { return !h.host->Pausado() && h.host->ServidorActivo(); }));
    EXPECT_TRUE(responde());

    h.host->Pausar();
    ASSERT_TRUE(espera([&] { return h.host->Pausado(); }));
    EXPECT_FALSE(responde());
    h.host->DetenerServicio();
    EXPECT_EQ(h.Esperar(), TShopBridge::kSalidaNormal);
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(informes, (std::vector<bool>{false, true, false, true, false}));
    }
    EXPECT_EQ(m.Veces("Tendalia se ha detenido"), 1);
    EXPECT_EQ(m.Veces(TServidorREST::kSinSecreto), 1);  // said at the start only
}

TEST(ShopBridge, AJobErrorIsLoggedByItsTimerAndSkipsTheSecondExport) {
    Maquina m;
    TTrabajosFalsos trabajos;
    trabajos.fallo = "Sin conexión, reintente\nmás tarde";
    Host h(trabajos, true);
    EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaNormal);
    EXPECT_THAT(trabajos.Ejecutados(), ElementsAre(TTrabajo::PedidosPS, TTrabajo::ProductosPS));
    const auto regs = Registros(m.inst.Log());
    EXPECT_THAT(regs, Contains(avisos::TRegistro{0, "Sistema", "-",
                                                 "Error en TimerActualizarPedidos: Sin conexión  reintente más tarde"}));
    EXPECT_THAT(regs,
                Contains(avisos::TRegistro{0, "Sistema", "-", "Error en TimerActualizar: Sin conexión  reintente más tarde"}));
}

TEST(ShopBridge, TimersRunTheJobsAgainOneAtATime) {
    // One minute of the settings lasts 60 ms here.
    Maquina m("Intervalo pedidos=1\nIntervalo productos=1\n");
    TTrabajosFalsos trabajos;
    trabajos.alEjecutar = [](TTrabajo, const std::atomic<bool>&) { std::this_thread::yield(); };
    Host h(trabajos);
    h.Arrancar();
    auto veces = [](const std::vector<TTrabajo>& t, TTrabajo cual) { return std::count(t.begin(), t.end(), cual); };
    EXPECT_TRUE(trabajos.Esperar([&](const std::vector<TTrabajo>& t) {
        return veces(t, TTrabajo::PedidosPS) >= 3 && veces(t, TTrabajo::CombinacionesPS) >= 3;
    }));
    h.host->DetenerServicio();
    EXPECT_EQ(h.Esperar(), TShopBridge::kSalidaNormal);
    EXPECT_EQ(trabajos.MaxEnCurso(), 1);
}

TEST(ShopBridge, SigtermEndsTheRunningJobAfterItsElement) {
    Maquina m("Intervalo pedidos=1\nTipo intervalo productos=1\n");
    TTrabajosFalsos trabajos;
    std::atomic<int> elementos{0};
    trabajos.alEjecutar = [&](TTrabajo, const std::atomic<bool>& parada) {
        for (int i = 1; i <= 5; ++i) {
            if (i == 2) {
                kill(getpid(), SIGTERM);
                // The element goes on until the stop request has arrived.
                for (int n = 0; n < 30000 && !parada; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                EXPECT_TRUE(parada.load());
            }
            ++elementos;
            if (parada) return;
        }
    };
    Host h(trabajos, false, true);
    h.Arrancar();
    EXPECT_EQ(h.Esperar(), TShopBridge::kSalidaNormal);
    EXPECT_EQ(elementos.load(), 2);
    EXPECT_THAT(trabajos.Ejecutados(), ElementsAre(TTrabajo::PedidosPS));
    EXPECT_EQ(m.Veces("Tendalia se ha detenido"), 1);
}

TEST(ShopBridge, TheWatchdogEndsTheProcessForARestart) {
    Maquina m("", "", true, "HttpPort=0\nMaxMem=500\n");
    TTrabajosFalsos trabajos;
    Host h(trabajos);
    h.opciones.leerMemoria = [] { return TLecturaMemoria{4000000, 3000000, 500001}; };
    EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaReinicioMemoria);
    EXPECT_EQ(m.Veces("El servicio del Tendalia se reiniciará para liberar memoria."), 1);
}

// An ERP database that cannot be opened (locked by another program, its
// server away) is waited out as the system database is: the exit code that
// systemd never restarts is kept for a version the service cannot use.
TEST(ShopBridge, UnreachableErpDatabaseIsRetriedThenTheServiceEndsForARestart) {
    Maquina m;
    m.Configurar("", "", true, "/no/existe/EMPRESA.FDB");
    TTrabajosFalsos trabajos;
    Host h(trabajos);
    EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaSinBaseDatos);
    EXPECT_EQ(h.creados.load(), 6);  // the start and five retries
    const auto log = m.Log();
    EXPECT_THAT(log, Contains(HasSubstr("Error abriendo BD: ")));
    EXPECT_EQ(m.Veces("Error conectando con la base de datos del ERP. Reintentando..."), 1);
    EXPECT_EQ(m.Veces("Error. No se ha podido conectar con la base de datos del ERP."), 1);
    EXPECT_THAT(log, Not(Contains(HasSubstr("Error al comprobar la versión de DB del ERP: "))));
    EXPECT_THAT(trabajos.Ejecutados(), IsEmpty());
    EXPECT_FALSE(h.host->ServidorActivo());
}

TEST(ShopBridge, ErpDatabaseReachableAtARetryStartsTheServiceWithItsSchemaUpToDate) {
    esquemaprueba::BaseConEsquema erp;
    erp.Exec("DELETE FROM APP_VERSION;\nINSERT INTO APP_VERSION VALUES (9, 0, 3, 2);\n");
    Maquina m;
    m.Configurar("", "", true, "/no/existe/EMPRESA.FDB");
    TTrabajosFalsos trabajos;
    Host h(trabajos);
    h.antesDeCrear = [&m, &erp](int n) {
        if (n == 3) m.Configurar("", "", true, erp.Path());  // the second retry finds it
    };
    h.Arrancar();
    ASSERT_TRUE(h.host->EsperarServidor(std::chrono::seconds(60)));
    h.host->DetenerServicio();
    EXPECT_EQ(h.Esperar(), TShopBridge::kSalidaNormal);
    EXPECT_EQ(h.creados.load(), 3);
    EXPECT_EQ(m.Veces("Error conectando con la base de datos del ERP. Reintentando..."), 1);
    EXPECT_EQ(m.Veces(kConectado), 1);
    EXPECT_EQ(esquemaprueba::Filas(erp.Db(), erp.Tr(),
                                   "SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION"),
              std::vector<std::string>{"2|4|2|0"});
}

TEST(ShopBridge, StartUpBringsTheConnectorSchemaUpToDate) {
    testsupport::TestDatabase erp;
    esquemaprueba::AsegurarTablasERP(erp.Db(), erp.Tr());
    erp.Exec("DELETE FROM APP_VERSION; INSERT INTO APP_VERSION VALUES (9, 0, 3, 2);");
    Maquina m;
    m.Configurar("", "[Ecommerce]\nCMS=2\n", true, erp.Path());
    TTrabajosFalsos trabajos;
    Host h(trabajos, true);
    EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaNormal);
    EXPECT_EQ(esquemaprueba::Filas(erp.Db(), erp.Tr(),
                                   "SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION"),
              std::vector<std::string>{"2|4|2|0"});
}

TEST(ShopBridge, ThePassAfterTheDatabaseServerDroppedTheErpConnectionConnectsAgain) {
    esquemaprueba::BaseConEsquema erp;
    erp.Exec("DELETE FROM APP_VERSION;\nINSERT INTO APP_VERSION VALUES (9, 0, 3, 2);\n");
    Maquina m;
    m.Configurar("Intervalo productos=1\nTipo intervalo pedidos=1\n", "", true, erp.Path());
    TTrabajosFalsos trabajos;
    int productos = 0;
    trabajos.alEjecutar = [&](TTrabajo trabajo, const std::atomic<bool>&) {
        // Inside the first products pass the server drops the service's
        // attachments (as a restart of the server does).
        if (trabajo == TTrabajo::ProductosPS && ++productos == 1)
            erp.Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION;");
    };
    Host h(trabajos);
    h.Arrancar();
    EXPECT_TRUE(trabajos.Esperar([](const std::vector<TTrabajo>& t) {
        return std::count(t.begin(), t.end(), TTrabajo::ProductosPS) >= 3;
    }));
    h.host->DetenerServicio();
    EXPECT_EQ(h.Esperar(), TShopBridge::kSalidaNormal);
    for (const auto& linea : m.Log()) EXPECT_EQ(linea.rfind("Error en TimerActualizar", 0), std::string::npos) << linea;
}

// A pass that runs a procedure through a data-module query, which holds its
// statement after the pass: once the pass has ended (the job lock free
// again), another program that does not wait for locks alters the
// procedure, and the next pass runs it as it is now.
TEST(ShopBridge, BetweenPassesAnotherProgramCanAlterAProcedureAPassUsed) {
    esquemaprueba::BaseConEsquema erp;
    erp.Exec("DELETE FROM APP_VERSION;\nINSERT INTO APP_VERSION VALUES (9, 0, 3, 2);\n");
    erp.Exec("SET TERM ^ ;\nCREATE PROCEDURE DOBLE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X * 2; SUSPEND; END^\n"
             "SET TERM ; ^\n");
    Maquina m;
    m.Configurar("Intervalo pedidos=1\nTipo intervalo productos=1\n", "", true, erp.Path());
    TTrabajosFalsos trabajos;
    std::mutex mutex;
    std::vector<int> valores;
    trabajos.conDatos = [&](TTrabajo, TPrestaShopServerData& dm) {
        // as an order pass does: statements kept for its length
        dm.AlmacenDB.SetStatementCacheLimit(db::StatementCache::kDefaultLimit);
        dm.QueryPedidos.SQL().SetText("SELECT Y FROM DOBLE(2)");
        dm.QueryPedidos.Open();
        const int y = dm.QueryPedidos.Fields(0).AsInteger();
        dm.TranPed.Commit();
        dm.AlmacenDB.SetStatementCacheLimit(0);
        std::lock_guard<std::mutex> lock(mutex);
        valores.push_back(y);
    };
    Host h(trabajos);
    h.Arrancar();
    ASSERT_TRUE(trabajos.Esperar([](const std::vector<TTrabajo>& t) { return !t.empty(); }));
    {
        // between passes: the pass has ended and the next cannot start
        std::lock_guard<std::timed_mutex> pasada(h.host->BloqueoTrabajos());
        db::Transaction tr(erp.Db(), {"read_committed", "rec_version", "nowait"});
        EXPECT_NO_THROW(db::ExecuteScript(erp.Db(), tr,
                                          "SET TERM ^ ;\nALTER PROCEDURE DOBLE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN "
                                          "Y = X * 20; SUSPEND; END^\nSET TERM ; ^\n"));
        tr.Commit();
    }
    const size_t hechas = trabajos.Ejecutados().size();
    EXPECT_TRUE(trabajos.Esperar([&](const std::vector<TTrabajo>& t) { return t.size() > hechas; }));
    h.host->DetenerServicio();
    EXPECT_EQ(h.Esperar(), TShopBridge::kSalidaNormal);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_GE(valores.size(), 2u);
    EXPECT_EQ(valores.front(), 4);
    EXPECT_EQ(valores.back(), 40);
}

// The start-up's work (the connector schema brought up to date, the
// settings read) leaves nothing on the ERP's databases: until the first
// pass, which here never comes, another program's upgrade or its open of a
// local file finds no attachment of the service's, as between passes.
TEST(ShopBridge, AfterItsStartUpTheServiceHoldsNoAttachmentUntilTheFirstPass) {
    // Every other attachment of a file (the embedded engine of this
    // process sees the service's), read in a transaction of its own.
    auto otras = [](db::Database& d) {
        db::Transaction tr(d);
        return esquemaprueba::Filas(d, tr,
                                    "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                    "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0");
    };
    // At once, and after retries whose data modules had opened the system
    // database but not the ERP's.
    for (const int reintentos : {0, 2}) {
        SCOPED_TRACE(reintentos);
        esquemaprueba::BaseConEsquema erp;
        erp.Exec("DELETE FROM APP_VERSION;\nINSERT INTO APP_VERSION VALUES (9, 0, 3, 2);\n");
        Maquina m;
        const std::string kSinPasadas = "Tipo intervalo productos=1\nTipo intervalo pedidos=1\n";
        m.Configurar(kSinPasadas, "", true, reintentos ? "/no/existe/EMPRESA.FDB" : erp.Path());
        TTrabajosFalsos trabajos;
        Host h(trabajos);
        h.antesDeCrear = [&](int n) {
            if (n == reintentos + 1) m.Configurar(kSinPasadas, "", true, erp.Path());
        };
        h.Arrancar();
        ASSERT_TRUE(h.host->EsperarServidor(std::chrono::seconds(60)));
        EXPECT_EQ(h.creados.load(), reintentos + 1);
        EXPECT_EQ(otras(erp.Db()), std::vector<std::string>{"0"});
        db::Database sistema;
        sistema.SetDatabaseName(m.sistema.carpeta + "/QUILTOERP.SISTEMA.FDB");
        sistema.Open();
        EXPECT_EQ(otras(sistema), std::vector<std::string>{"0"});
        h.host->DetenerServicio();
        EXPECT_EQ(h.Esperar(), TShopBridge::kSalidaNormal);
        EXPECT_THAT(trabajos.Ejecutados(), IsEmpty());
        EXPECT_EQ(esquemaprueba::Filas(erp.Db(), erp.Tr(),
                                       "SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION"),
                  std::vector<std::string>{"2|4|2|0"});
    }
}

TEST(ShopBridge, TheNoticeMailIsSentUnderTheJobLock) {
    testsupport::SmtpStandIn smtp({});
    smtp.Start();
    avisos::TEntorno e("[Email avisos]\nHabilitarEnvio=1\nDestinatarios=admin@ejemplo.test\nDirRemitente=tienda@ejemplo.test\n"
                       "SMTP=127.0.0.1\nSMTPPort=" + std::to_string(smtp.Port()) + "\n",
                       TTipoPrograma::Servicio);
    TCorreoAvisoServicio correo(*e.dm, e.pool);
    std::mutex bloqueo;
    size_t enviadosDentro = 0;
    correo.SetEnvoltorio([&](const std::function<void()>& envio) {
        std::lock_guard<std::mutex> lock(bloqueo);
        envio();
        enviadosDentro = smtp.Messages().size();
    });
    CorreoAviso::AgregarLineaCorreoAviso(*e.dm, "Pedido 41 importado");
    {
        std::lock_guard<std::mutex> trabajo(bloqueo);  // a job runs: the send waits for it
        EXPECT_TRUE(correo.AlVencerTimer());
        EXPECT_TRUE(smtp.Messages().empty());
    }
    e.pool.WaitIdle();
    EXPECT_EQ(enviadosDentro, 1u);
    EXPECT_EQ(smtp.Messages().size(), 1u);
}

TEST(ShopBridge, APortInUseEndsTheStartWithItsReason) {
    net::HttpServer ocupado([](const net::HttpServer::Request&) { return net::HttpServer::Response{}; });
    ocupado.Start();
    Maquina m("", "", true, "HttpPort=" + std::to_string(ocupado.Port()) + "\n");
    TTrabajosFalsos trabajos;
    Host h(trabajos);
    EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaSinBaseDatos);
    EXPECT_THAT(m.Log(), Contains(HasSubstr("Error iniciando servicio: ")));
    EXPECT_FALSE(h.host->ServidorActivo());
}

TEST(ShopBridge, AStartUpThroughTheScriptOfThePictureLinksRecordsThePicturesAlreadyInTheShop) {
    // A schema from before the picture links, with a product linked and
    // its pictures in the ERP's folder of article documents.
    testsupport::TestDatabase erp;
    esquemaprueba::AplicarEsquema(erp, "V_1_01_01_001");
    erp.Exec("DELETE FROM APP_VERSION; INSERT INTO APP_VERSION VALUES (9, 0, 3, 2);"
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CAM', 'Camisa');"
             "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (7, 'CAM', 'S');"
             "DELETE FROM CONFIG WHERE OPTIONNAME = 'ArtDocsPath';"
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', 'C:\\Docs');");
    const std::string docs = testsupport::NewTempPath("");
    std::filesystem::create_directories(docs + "/CAM");
    for (const char* n : {"a.jpg", "notas.txt"}) std::ofstream(docs + "/CAM/" + n) << "x";
    Maquina m;
    m.Configurar("", "[Ecommerce]\nCMS=2\n", true, erp.Path());
    // The documents' folder joins the path map the installation wrote.
    std::ofstream(m.inst.datos + "/ShopBridge.ini", std::ios::app) << "C:\\Docs=" << docs << "\n";
    TTrabajosFalsos trabajos;
    Host h(trabajos, true);
    h.opciones.crearServerData = nullptr;  // the daemon's own start-up
    EXPECT_EQ(h.Ejecutar(), TShopBridge::kSalidaNormal) << ::testing::PrintToString(m.Log());
    EXPECT_EQ(esquemaprueba::Filas(erp.Db(), erp.Tr(),
                                   "SELECT ID_PRODUCT, NOMBRE_IMAGEN, IIF(FECHA_ARCHIVO IS NULL, 'sin fecha', "
                                   "'con fecha') FROM PS_IMAGEN_ARTICULO"),
              std::vector<std::string>{"7|a.jpg|sin fecha"});
    EXPECT_THAT(m.Log(), ::testing::Contains("Marcando todas las imágenes como sincronizadas..."));
    std::filesystem::remove_all(docs);
}
