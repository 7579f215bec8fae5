#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <fstream>
#include <system_error>

#include "desktop/update/ComprobacionActualizacion.h"
#include "desktop/main/ControladorPrincipal.h"
#include "desktop/main/IPLocal.h"
#include "desktop/update/VerificadorFirma.h"
#include "platform/rtl/Reporter.h"
#include "shopdata/PrestaShopServerData.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/shopdata/Instalacion.h"

namespace prueba_controlador {

using comunescritorio::TServicioFalso;
using comunescritorio::TVentanaFalsa;
using comunescritorio::Veces;
using C = TControladorPrincipal;

const char* kDetenido = "El servicio está detenido. Intentando iniciarlo...";

// Settings with an ERP database configured (it does not exist: the data
// module logs that and goes on).
std::string IniConERP(const std::string& extra = "") {
    const std::string nada = testsupport::NewTempPath("-nada");
    return "[PrestaShop]\nBD Quilto ERP=C:\\QuiltoERP\\Datos\\EMPRESA.FDB\nURL PrestaShop=https://tienda.example\n" +
           extra + "[Mapa de rutas]\n127.0.0.1/3050:C:\\QuiltoERP\\Datos=" + nada + "\n";
}

struct TEntorno {
    explicit TEntorno(const std::string& ini) {
        comunescritorio::Aplicacion();
        inst.Ini(ini);
        dm = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
        c = std::make_unique<C>(*dm, servicio, ui);
    }
    TEntorno(const std::string& ini, const std::string& codigoERP, const std::string& iniERP) {
        comunescritorio::Aplicacion();
        inst.Ini(ini);
        inst.IniERP(codigoERP, iniERP);
        dm = std::make_unique<TPrestaShopServerData>(TTipoPrograma::Escritorio);
        c = std::make_unique<C>(*dm, servicio, ui);
    }
    virtual ~TEntorno() {
        c.reset();
        dm.reset();
    }
    int EnLog(const std::string& texto) const { return Veces(inst.LogUsuario(), texto); }
    void Tick() {
        c->TickEstado();
        c->EsperarHilos();
        QCoreApplication::processEvents();
    }

    instalacion::TInstalacion inst;
    std::unique_ptr<TPrestaShopServerData> dm;
    TServicioFalso servicio;
    TVentanaFalsa ui;
    std::unique_ptr<C> c;
};

TEST(ControladorPrincipal, StoppedServiceIsStartedAtEveryTickUntilParar) {
    TEntorno e(IniConERP());
    ASSERT_TRUE(e.c->InicioAutomaticoArmado());
    e.servicio.arranca = false;  // it will not start
    for (int tick = 1; tick <= 3; ++tick) {
        e.Tick();
        EXPECT_EQ(e.EnLog(kDetenido), tick);
        EXPECT_EQ(e.servicio.inicios, tick);
        EXPECT_EQ(e.c->TimerEstado().interval(), C::kIntervaloReintento);
    }
    EXPECT_EQ(e.ui.paneles[0], "Estado del servicio: Detenido");
    EXPECT_TRUE(e.ui.habilitados[C::kIniciar]);
    EXPECT_TRUE(e.ui.habilitados[C::kConfig]);
    EXPECT_FALSE(e.ui.habilitados[C::kParar]);
    EXPECT_FALSE(e.ui.habilitados[C::kActualizarLista]);
    EXPECT_FALSE(e.ui.habilitados[C::kRecibirPedidos]);

    // Running: back to 2 seconds, the service's actions and windows enabled.
    e.servicio.estado = 4;
    e.Tick();
    EXPECT_EQ(e.c->TimerEstado().interval(), C::kIntervaloEstado);
    EXPECT_EQ(e.ui.paneles[0], "Estado del servicio: Activo en http://" + UIPLocal::DireccionIPLocal() + ":8085");
    EXPECT_EQ(e.ui.paneles[1], "https://tienda.example (PrestaShop) | EMPRESA.FDB");
    for (const char* g : {C::kParar, C::kReiniciar, C::kExportacion, C::kImportacion, C::kAsociacion,
                          C::kActualizarLista, C::kRecibirPedidos})
        EXPECT_TRUE(e.ui.habilitados[g]) << g;
    EXPECT_FALSE(e.ui.habilitados[C::kIniciar]);
    EXPECT_FALSE(e.ui.habilitados[C::kConfig]);

    // "Parar": stopped, and no automatic start until it is seen running.
    e.c->PararServicio();
    e.c->EsperarHilos();
    EXPECT_EQ(e.servicio.paradas, 1);
    for (int i = 0; i < 3; ++i) e.Tick();
    EXPECT_EQ(e.EnLog(kDetenido), 3);
    EXPECT_EQ(e.servicio.inicios, 3);
    EXPECT_EQ(e.ui.paneles[0], "Estado del servicio: Detenido");
    EXPECT_EQ(e.c->TimerEstado().interval(), C::kIntervaloEstado);
    // "Iniciar" still starts it by hand.
    e.c->IniciarServicio();
    e.c->EsperarHilos();
    EXPECT_EQ(e.servicio.inicios, 4);
}

TEST(ControladorPrincipal, WithoutErpDatabaseAStopIsRestartedOnlyOnceSeenRunning) {
    TEntorno e("[PrestaShop]\nURL PrestaShop=https://tienda.example\n");
    EXPECT_FALSE(e.c->InicioAutomaticoArmado());
    e.Tick();
    EXPECT_EQ(e.servicio.inicios, 0);
    EXPECT_EQ(e.EnLog(kDetenido), 0);
    e.servicio.estado = 4;
    e.Tick();
    EXPECT_TRUE(e.c->InicioAutomaticoArmado());
    e.servicio.estado = 1;  // stopped by other means than "Parar"
    e.Tick();
    EXPECT_EQ(e.servicio.inicios, 1);
    EXPECT_EQ(e.EnLog(kDetenido), 1);
}

TEST(ControladorPrincipal, EnablingFollowsEveryState) {
    TEntorno e("[PrestaShop]\n");
    struct Caso {
        int estado;
        bool iniciar, parar, ventanas, config;
    } casos[] = {
        {0, false, false, false, false}, {1, true, false, false, true},  {2, false, false, false, false},
        {3, false, false, false, false}, {4, false, true, true, false},  {5, false, false, false, false},
        {6, false, false, false, false}, {7, false, false, false, false}, {9, false, false, false, false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.estado);
        e.servicio.estado = k.estado;
        e.Tick();
        EXPECT_EQ(e.c->UltimoEstado(), k.estado);
        EXPECT_EQ(e.ui.habilitados[C::kIniciar], k.iniciar);
        EXPECT_EQ(e.ui.habilitados[C::kParar], k.parar);
        EXPECT_EQ(e.ui.habilitados[C::kReiniciar], k.parar);
        EXPECT_EQ(e.ui.habilitados[C::kExportacion], k.ventanas);
        EXPECT_EQ(e.ui.habilitados[C::kAsociacion], k.ventanas);
        EXPECT_EQ(e.ui.habilitados[C::kConfig], k.config);
        EXPECT_TRUE(e.c->Habilitada("acAcerca"));
    }
    // Not installed: nothing logged, nothing started.
    EXPECT_EQ(e.servicio.inicios, 0);
}

// With "HttpPort" 0 the system gives the service a free port, which the
// settings do not hold: the status line and its click name the port of the
// service's newest start line in the user log, never ":0"; without such a
// line they name no port. A port set in the settings is named as ever.
TEST(ControladorPrincipal, PortZeroNamesThePortTheServiceSaysItListensOn) {
    struct Caso {
        const char* nombre;
        const char* puerto;               // "HttpPort"
        std::vector<std::string> lineas;  // of the user log, oldest first
        const char* direccion;
    };
    const Caso casos[] = {
        {"la línea más nueva", "0",
         {"Tendalia se ha iniciado en el puerto 41000", "Pedido 7 importado correctamente a Quilto ERP.",
          "Tendalia se ha iniciado en el puerto 43210", "Producto CAMISETA actualizado en la tienda"},
         "http://127.0.0.1:43210"},
        {"sin línea de inicio", "0", {"Iniciando servicio Tendalia en el puerto 0"}, "http://127.0.0.1"},
        {"puerto de los ajustes", "9085", {"Tendalia se ha iniciado en el puerto 43210"}, "http://127.0.0.1:9085"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        TEntorno e(IniConERP() + "[DataSnap Server]\nDireccion=127.0.0.1\nHttpPort=" + k.puerto + "\n");
        {
            std::ofstream log(e.dm->FRutaLogUsuario, std::ios::binary | std::ios::app);
            for (const std::string& l : k.lineas) log << comunescritorio::Registro(2, "Sistema", "-", l);
        }
        e.servicio.estado = 4;
        e.Tick();
        EXPECT_EQ(e.ui.paneles[0], std::string("Estado del servicio: Activo en ") + k.direccion);
        e.c->ClickEstado();
        ASSERT_FALSE(e.ui.urls.empty());
        EXPECT_EQ(e.ui.urls.back(), std::string(k.direccion) + "/datasnap/rest/TPrestaShopServermethods/conectado");
        // A newer start (a restart on another free port) is seen at the next tick.
        if (std::string(k.puerto) == "0") {
            {
                std::ofstream log(e.dm->FRutaLogUsuario, std::ios::binary | std::ios::app);
                log << comunescritorio::Registro(2, "Sistema", "-", "Tendalia se ha iniciado en el puerto 45001");
            }
            e.Tick();
            EXPECT_EQ(e.ui.paneles[0], "Estado del servicio: Activo en http://127.0.0.1:45001");
        }
    }
}

TEST(ControladorPrincipal, StatusTextsShopPanelAndAvailabilityAddress) {
    const std::string ruta = testsupport::NewTempPath(".ini");
    std::ofstream(ruta) << "[DataSnap Server]\nHttpIp=10.0.0.5\nHttpPort=9085\n"
                           "[PrestaShop]\nURL PrestaShop=https://tienda.example\n"
                           "BD Quilto ERP=C:\\QuiltoERP\\Datos\\EMPRESA.FDB\n[Ecommerce]\nCMS=1\n";
    rtl::IniFile ini(ruta);
    struct Caso {
        int estado;
        const char* texto;
    } casos[] = {
        {0, "El servicio Tendalia no está instalado."},
        {1, "Estado del servicio: Detenido"},
        {2, "Estado del servicio: Iniciando..."},
        {3, "Estado del servicio: Deteniendo..."},
        {4, "Estado del servicio: Activo en http://10.0.0.5:9085"},
        {5, "Estado del servicio: Iniciando..."},
        {6, "Estado del servicio: Deteniendo..."},
        {7, "Estado del servicio: En pausa"},
        {8, ""},
        {-3, ""},
    };
    for (const auto& k : casos) EXPECT_EQ(C::TextoEstado(k.estado, ini), k.texto) << k.estado;
    EXPECT_EQ(C::TextoTienda(ini), "https://tienda.example (WooCommerce) | EMPRESA.FDB");
    EXPECT_EQ(C::DireccionDisponibilidad(ini), "http://10.0.0.5:9085/datasnap/rest/TPrestaShopServermethods/conectado");

    // Served over HTTPS: the line and the click both name https and the
    // HTTPS port the service listens on.
    ini.WriteBool("DataSnap Server", "Habilitar https", true);
    ini.WriteInteger("DataSnap Server", "HttpsPort", 9443);
    EXPECT_EQ(C::TextoEstado(4, ini), "Estado del servicio: Activo en https://10.0.0.5:9443");
    EXPECT_EQ(C::DireccionDisponibilidad(ini),
              "https://10.0.0.5:9443/datasnap/rest/TPrestaShopServermethods/conectado");
    ini.WriteString("DataSnap Server", "HttpsPort", "");
    ini.WriteString("DataSnap Server", "HttpIp", "");
    EXPECT_EQ(C::TextoEstado(4, ini), "Estado del servicio: Activo en https://:8086");

    const std::string vacio = testsupport::NewTempPath(".ini");
    rtl::IniFile sinNada(vacio);
    EXPECT_EQ(C::TextoTienda(sinNada), " (PrestaShop) | ");
    EXPECT_EQ(C::DireccionDisponibilidad(sinNada),
              "http://127.0.0.1:8085/datasnap/rest/TPrestaShopServermethods/conectado");
}

// The service listens on "Direccion" only: the status line names that
// address and the click opens it; the machine's own address only when the
// service listens on every address.
TEST(ControladorPrincipal, TheStatusLineNamesTheAddressTheServiceListensOn) {
    struct Caso {
        const char* direccion;  // nullptr: no such key
        const char* host;
    } casos[] = {
        {nullptr, "192.168.1.20"},
        {"", "192.168.1.20"},
        {"0.0.0.0", "192.168.1.20"},
        {"::", "192.168.1.20"},
        {"127.0.0.1", "127.0.0.1"},
        {" 10.1.2.3 ", "10.1.2.3"},
        {"::1", "[::1]"},
        {"fe80::5", "[fe80::5]"},
    };
    for (const auto& k : casos) {
        const std::string ruta = testsupport::NewTempPath(".ini");
        std::ofstream(ruta) << "[DataSnap Server]\nHttpIp=192.168.1.20\nHttpPort=9085\n"
                            << (k.direccion ? std::string("Direccion=") + k.direccion + "\n" : std::string());
        rtl::IniFile ini(ruta);
        const std::string host = k.host;
        EXPECT_EQ(C::TextoEstado(4, ini), "Estado del servicio: Activo en http://" + host + ":9085")
            << (k.direccion ? k.direccion : "(none)");
        EXPECT_EQ(C::DireccionDisponibilidad(ini),
                  "http://" + host + ":9085/datasnap/rest/TPrestaShopServermethods/conectado");
    }
}

TEST(ControladorPrincipal, ConstructionWritesHttpIpTitleAndTimeout) {
    TEntorno e("[PrestaShop]\nTimeout=45\n[DataSnap Server]\nHabilitar https=1\n");
    EXPECT_EQ(e.ui.titulo, "Tendalia 2.4.1.7");
    EXPECT_EQ(e.dm->Ini()->ReadString("DataSnap Server", "HttpIp", ""), UIPLocal::DireccionIPLocal());
    EXPECT_EQ(e.c->Timeout(), 45);
    EXPECT_TRUE(e.ui.habilitados[C::kActualizarLista]);
    e.c->ClickEstado();
    ASSERT_EQ(e.ui.urls.size(), 1u);
    EXPECT_EQ(e.ui.urls[0], "https://" + UIPLocal::DireccionIPLocal() +
                                ":8086/datasnap/rest/TPrestaShopServermethods/conectado");

    // Service not installed: the title ends with a blank and no version.
    TServicioFalso sinServicio;
    sinServicio.version = "";
    TVentanaFalsa ui;
    C otro(*e.dm, sinServicio, ui);
    EXPECT_EQ(ui.titulo, "Tendalia ");
}

// A controller whose control threads cannot be created.
struct TEntornoSinHilos : TEntorno {
    struct TSinHilos : C {
        using C::C;
        void LanzarHilo(std::function<void()>) override {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
    };
    explicit TEntornoSinHilos(const std::string& ini) : TEntorno(ini) {
        c = std::make_unique<TSinHilos>(*dm, servicio, ui);
    }
};

TEST(ControladorPrincipal, FailedControlIsReportedInTheWindowAndTheLog) {
    const std::string admin = "Se requieren privilegios de Administrador.";
    struct Caso {
        const char* nombre;
        bool iniciar;
        std::string fallo;
        int estadoTrasFallo;
        std::string esperado;  // empty: nothing reported
    } casos[] = {
        {"start refused by systemd", true, "Failed to start shopbridge.service: Access denied", 1, admin},
        {"stop needs authentication", false, "Failed to stop shopbridge.service: Interactive authentication required.",
         4, admin},
        {"stop fails", false, "Job for shopbridge.service failed, see journal\nmore", 4,
         "No se ha podido parar el servicio: Job for shopbridge.service failed  see journal more"},
        {"start fails", true, "No se puede ejecutar /usr/local/bin/ShopSyncSvc: No such file", 1,
         "No se ha podido iniciar el servicio: No se puede ejecutar /usr/local/bin/ShopSyncSvc: No such file"},
        {"start of a service already running", true, "El servicio shopbridge ya está en ejecución", 4, ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        TEntorno e("[PrestaShop]\n");
        e.servicio.estado = k.estadoTrasFallo;
        (k.iniciar ? e.servicio.falloIniciar : e.servicio.falloParar) = k.fallo;
        if (k.iniciar)
            e.c->IniciarServicio();
        else
            e.c->PararServicio();
        e.c->EsperarHilos();
        QCoreApplication::processEvents();
        if (k.esperado.empty()) {
            EXPECT_TRUE(e.ui.informaciones.empty());
        } else {
            ASSERT_EQ(e.ui.informaciones.size(), 1u);
            EXPECT_EQ(e.ui.informaciones[0], k.esperado);
            EXPECT_EQ(e.EnLog(k.esperado), 1);
        }
    }

    // No thread for the request: the program goes on and says so.
    TEntornoSinHilos e("[PrestaShop]\n");
    e.c->IniciarServicio();
    e.c->ReiniciarServicio();
    QCoreApplication::processEvents();
    ASSERT_EQ(e.ui.informaciones.size(), 2u);
    EXPECT_NE(e.ui.informaciones[0].find("No se ha podido iniciar el servicio: no se ha podido crear el hilo"),
              std::string::npos);
    EXPECT_NE(e.ui.informaciones[1].find("No se ha podido reiniciar el servicio"), std::string::npos);
    EXPECT_EQ(e.servicio.inicios, 0);
}

TEST(ControladorPrincipal, RestartStartsOnlyOnceTheServiceIsSeenStopped) {
    struct Caso {
        int consultasHastaDetenido;
        int inicios;
        int consultas;
    } casos[] = {{0, 1, 1}, {3, 1, 3}, {-1, 0, 30}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.consultasHastaDetenido);
        TEntorno e("[PrestaShop]\n");
        e.servicio.estado = 4;
        e.servicio.consultasHastaDetenido = k.consultasHastaDetenido;
        e.c->SetPausaReinicio(std::chrono::milliseconds(1));
        e.c->ReiniciarServicio();
        e.c->EsperarHilos();
        EXPECT_EQ(e.servicio.paradas, 1);
        EXPECT_EQ(e.servicio.inicios, k.inicios);
        EXPECT_EQ(e.servicio.consultas, k.consultas);
        EXPECT_EQ(e.EnLog("Reiniciando servicio..."), 1);
        EXPECT_TRUE(e.c->InicioAutomaticoArmado() == false);  // no ERP database in these settings
    }
}

// Holds a control thread at a step of the fake service until the main
// thread has done what the test does there.
class TPasoRetenido {
public:
    // The hook for the fake: the first call waits, later ones pass.
    std::function<void()> Gancho() {
        return [this] {
            std::unique_lock lock(FMutex);
            if (FLlegado) return;
            FLlegado = true;
            FCambio.notify_all();
            FCambio.wait(lock, [this] { return FSuelto; });
        };
    }
    bool EsperarLlegada() {
        std::unique_lock lock(FMutex);
        return FCambio.wait_for(lock, std::chrono::seconds(60), [this] { return FLlegado; });
    }
    void Soltar() {
        std::lock_guard lock(FMutex);
        FSuelto = true;
        FCambio.notify_all();
    }

private:
    std::mutex FMutex;
    std::condition_variable FCambio;
    bool FLlegado = false;
    bool FSuelto = false;
};

// The status tick that comes while the program's own restart or start is
// under way (the service reads stopped: the restart has stopped it, or the
// start has not taken effect yet) starts nothing: the service is started
// once, by the request, and the tick logs no automatic start.
TEST(ControladorPrincipal, TheTickStartsNothingWhileTheProgramStartsOrRestartsTheService) {
    struct Caso {
        const char* nombre;
        bool reiniciar;
        bool enLaParada;  // the tick comes after the restart's stop, else inside the start
    } casos[] = {
        {"after a restart's stop", true, true},
        {"inside a restart's start", true, false},
        {"inside a start by hand", false, false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        TEntorno e(IniConERP());
        ASSERT_TRUE(e.c->InicioAutomaticoArmado());
        e.servicio.estado = k.reiniciar ? 4 : 1;
        e.c->SetPausaReinicio(std::chrono::milliseconds(1));
        TPasoRetenido paso;
        (k.enLaParada ? e.servicio.alParar : e.servicio.alIniciar) = paso.Gancho();
        if (k.reiniciar)
            e.c->ReiniciarServicio();
        else
            e.c->IniciarServicio();
        ASSERT_TRUE(paso.EsperarLlegada());
        e.c->TickEstado();
        EXPECT_EQ(e.ui.paneles[0], "Estado del servicio: Detenido");
        paso.Soltar();
        e.c->EsperarHilos();
        QCoreApplication::processEvents();
        EXPECT_EQ(e.servicio.inicios, 1);
        EXPECT_EQ(e.EnLog(kDetenido), 0);
        EXPECT_TRUE(e.ui.informaciones.empty());
        EXPECT_EQ(e.servicio.estado, 4);
        // Once the request has ended the tick starts a stopped service again.
        e.servicio.estado = 1;
        e.Tick();
        EXPECT_EQ(e.servicio.inicios, 2);
        EXPECT_EQ(e.EnLog(kDetenido), 1);
    }
}

// A restart whose start finds the service already running (someone else
// started it between the stop and the start) is no failure; one whose
// start fails otherwise is.
TEST(ControladorPrincipal, ARestartWhoseStartFindsTheServiceRunningIsNoFailure) {
    struct Caso {
        int estadoTrasFallo;
        std::string esperado;
    } casos[] = {
        {4, ""},
        {2, ""},
        {1, "No se ha podido reiniciar el servicio: El servicio shopbridge ya está en ejecución"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.estadoTrasFallo);
        TEntorno e("[PrestaShop]\n");
        e.servicio.estado = 4;
        e.servicio.falloIniciar = "El servicio shopbridge ya está en ejecución";
        const int tras = k.estadoTrasFallo;
        e.servicio.alIniciar = [&e, tras] { e.servicio.estado = tras; };
        e.c->SetPausaReinicio(std::chrono::milliseconds(1));
        e.c->ReiniciarServicio();
        e.c->EsperarHilos();
        QCoreApplication::processEvents();
        EXPECT_EQ(e.servicio.inicios, 1);
        if (k.esperado.empty()) {
            EXPECT_TRUE(e.ui.informaciones.empty());
        } else {
            ASSERT_EQ(e.ui.informaciones.size(), 1u);
            EXPECT_EQ(e.ui.informaciones[0], k.esperado);
        }
    }
}

TEST(ControladorPrincipal, OptionsOpenTheWindowOfTheActiveShopKind) {
    using O = C::TOpcion;
    struct Caso {
        int cms;
        O opcion;
        const char* clase;
    } casos[] = {
        {0, O::Exportacion, "TFPrestaShopExportacion"},
        {0, O::Importacion, "TFPrestaShopImportacion"},
        {0, O::Asociacion, "TFPrestaShopAsociacionElementos"},
        {1, O::Exportacion, "TFWooCommerceExportacion"},
        {1, O::Importacion, "TFWooCommerceImportacion"},
        {1, O::Asociacion, "TFWooCommerceAsociacionElementos"},
        {2, O::Exportacion, ""},
        {2, O::Importacion, ""},
        {-1, O::Asociacion, ""},
    };
    TEntorno e("[PrestaShop]\n");
    e.ui.ventanasDisponibles = {"TFWooCommerceImportacion"};
    for (const auto& k : casos) {
        SCOPED_TRACE(std::to_string(k.cms) + " " + k.clase);
        e.dm->Ini()->WriteInteger("Ecommerce", "CMS", k.cms);
        e.ui.ventanasPedidas.clear();
        e.ui.mensajes.clear();
        e.c->AbrirOpcion(k.opcion);
        if (std::string(k.clase).empty()) {
            EXPECT_TRUE(e.ui.ventanasPedidas.empty());
            EXPECT_TRUE(e.ui.mensajes.empty());
            continue;
        }
        ASSERT_EQ(e.ui.ventanasPedidas.size(), 1u);
        EXPECT_EQ(e.ui.ventanasPedidas[0], k.clase);
        // A window this build does not have says so.
        const bool hay = e.ui.ventanasDisponibles.count(k.clase) != 0;
        ASSERT_EQ(e.ui.mensajes.size(), hay ? 0u : 1u);
        if (!hay) {
            EXPECT_EQ(e.ui.mensajes[0], std::string("La ventana ") + k.clase +
                                            " todavía no está disponible en esta versión del programa.");
        }
    }
    // The settings window, whatever "CMS" says.
    e.ui.ventanasPedidas.clear();
    e.c->AbrirConfiguracion();
    ASSERT_EQ(e.ui.ventanasPedidas.size(), 1u);
    EXPECT_EQ(e.ui.ventanasPedidas[0], "TFPrestaShopConfig");
}

TEST(ControladorPrincipal, HelpActions) {
    TEntorno e("[PrestaShop]\n");
    e.c->AbrirManual();
    ASSERT_EQ(e.ui.mensajes.size(), 1u);
    EXPECT_EQ(e.ui.mensajes[0],
              "El manual no se encuentra en la ruta indicada, puede acceder a través de la web "
              "https://www.varnelia.com/soporte");
    EXPECT_TRUE(e.ui.urls.empty());
    e.c->AbrirCarpetaLog();
    ASSERT_EQ(e.ui.carpetas.size(), 1u);
    EXPECT_EQ(e.ui.carpetas[0], e.dm->FCarpetaLog);
    e.c->Acerca();
    EXPECT_EQ(e.ui.acercas, 1);
}

struct TComprobacionFalsa : TComprobacionActualizacion {
    int llamadas = 0;
    std::string instalador;
    std::string Comprobar(rtl::IniFile&, const std::string& codigo, const TVersion&) override {
        ++llamadas;
        EXPECT_EQ(codigo, "QSYN");
        return instalador;
    }
};

struct TVerificadorFalso : TVerificadorFirma {
    bool valida = false;
    bool Verificar(const std::string&) noexcept override { return valida; }
};

TEST(ControladorPrincipal, UpdateCheckRunsOnceTheSystemDatabaseOpens) {
    instalacion::TBDSistema sistema;
    struct Caso {
        const char* nombre;
        bool sistemaAbre;
        std::string general;  // "General", "QSYN"; empty: absent
        int comprobaciones;
    } casos[] = {
        {"system database missing", false, "", 0},
        {"opens, option absent", true, "", 1},
        {"opens, option ticked", true, "1", 1},
        {"opens, option unticked", true, "0", 0},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        const std::string carpeta = k.sistemaAbre ? sistema.carpeta : testsupport::NewTempPath("-nada");
        std::string ini = instalacion::IniConBases("", carpeta);
        if (!k.general.empty()) ini += "[General]\nQSYN=" + k.general + "\n";
        TEntorno e(ini, "QUIL", instalacion::kIniERP);
        TComprobacionFalsa comprobacion;
        e.c->SetComprobacionActualizacion(&comprobacion);
        e.c->TimerActualizacion().start();
        e.c->TickActualizacion();
        EXPECT_EQ(comprobacion.llamadas, k.comprobaciones);
        EXPECT_EQ(e.c->TimerActualizacion().isActive(), !k.sistemaAbre);
        EXPECT_EQ(e.EnLog("Buscando actualizaciones..."), k.comprobaciones);
        EXPECT_EQ(e.EnLog("Búsqueda de actualizaciones finalizada."), k.comprobaciones);
        // The choice is the administrator's: the program never writes it.
        EXPECT_EQ(e.dm->Ini()->ReadString("General", "QSYN", ""), k.general);
        // The menu action checks whatever the option says.
        e.c->BuscarActualizacion();
        EXPECT_EQ(comprobacion.llamadas, k.comprobaciones + 1);
        EXPECT_EQ(e.ui.terminaciones, 0);
    }
}

// While a request of the program waits for its answer (an import window's
// list, whose wait processes the timers' ticks and other events) no window
// opens and no update check starts from there: they would send their
// requests inside it. The update timer tries again at its next tick.
TEST(ControladorPrincipal, NoWindowOrUpdateCheckStartsWhileARequestWaits) {
    instalacion::TBDSistema sistema;
    TEntorno e(instalacion::IniConBases("", sistema.carpeta), "QUIL", instalacion::kIniERP);
    e.ui.ventanasDisponibles = {"TFPrestaShopImportacion", "TFPrestaShopConfig"};
    TComprobacionFalsa comprobacion;
    e.c->SetComprobacionActualizacion(&comprobacion);
    e.c->TimerActualizacion().start();
    {
        const rtl::AnswerWait espera;
        e.c->AbrirOpcion(C::TOpcion::Importacion);
        e.c->AbrirConfiguracion();
        e.c->BuscarActualizacion();
        e.c->TickActualizacion();
    }
    EXPECT_TRUE(e.ui.ventanasPedidas.empty());
    EXPECT_TRUE(e.ui.mensajes.empty());
    EXPECT_EQ(comprobacion.llamadas, 0);
    EXPECT_EQ(e.EnLog("Buscando actualizaciones..."), 0);
    EXPECT_TRUE(e.c->TimerActualizacion().isActive());
    // Once it has ended, all of them as ever.
    e.c->TickActualizacion();
    EXPECT_EQ(comprobacion.llamadas, 1);
    e.c->AbrirOpcion(C::TOpcion::Importacion);
    e.c->AbrirConfiguracion();
    EXPECT_EQ(e.ui.ventanasPedidas, (std::vector<std::string>{"TFPrestaShopImportacion", "TFPrestaShopConfig"}));
}

TEST(ControladorPrincipal, AnInstallerRunsOnlyWithAValidSignature) {
    const std::string instalador = testsupport::NewTempPath(".run");
    std::ofstream(instalador) << "#!/bin/sh\n";
    struct Caso {
        const char* nombre;
        std::string ruta;
        bool verificador, valida;
        bool ejecuta;
    } casos[] = {
        {"nothing downloaded", "", true, true, false},
        {"path of no file", instalador + ".no", true, true, false},
        {"no verifier", instalador, false, false, false},
        {"signature refused", instalador, true, false, false},
        {"signature valid", instalador, true, true, true},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        TEntorno e("[PrestaShop]\n");
        TComprobacionFalsa comprobacion;
        comprobacion.instalador = k.ruta;
        TVerificadorFalso verificador;
        verificador.valida = k.valida;
        e.c->SetComprobacionActualizacion(&comprobacion);
        if (k.verificador) e.c->SetVerificadorFirma(&verificador);
        std::vector<std::string> ejecutados;
        e.c->SetEjecutorInstalador([&](const std::string& r) {
            ejecutados.push_back(r);
            return true;
        });
        e.c->BuscarActualizacion();
        EXPECT_EQ(e.ui.terminaciones, k.ejecuta ? 1 : 0);
        EXPECT_EQ(ejecutados.size(), k.ejecuta ? 1u : 0u);
        // A refused installer is named in a box with the reason.
        EXPECT_EQ(e.ui.errores.size(), !k.ruta.empty() && k.ruta == instalador && !k.ejecuta ? 1u : 0u);
        EXPECT_EQ(e.EnLog("Búsqueda de actualizaciones finalizada."), 1);
    }
    // This build has no update check: the action says so.
    TEntorno e("[PrestaShop]\n");
    e.c->BuscarActualizacion();
    ASSERT_EQ(e.ui.mensajes.size(), 1u);
    EXPECT_EQ(e.EnLog("Buscando actualizaciones..."), 0);
}

// What runs is what was verified: the installer is copied, without
// following links, into a folder of this user's before the check, and the
// copy is run; a file changed after the check is not, nor a link.
TEST(ControladorPrincipal, TheFileThatRunsIsTheOneThatWasVerified) {
    struct TVerificadorQueCambia : TVerificadorFirma {
        std::string original, verificado, contenido;
        bool Verificar(const std::string& r) noexcept override {
            verificado = r;
            contenido = instalacion::Leer(r);
            std::ofstream(original, std::ios::trunc) << "cambiado";  // replaced once checked
            return true;
        }
    };
    const std::string instalador = testsupport::NewTempPath(".run");
    std::ofstream(instalador) << "verificado";
    std::ofstream(instalador + ".sig") << "firma";
    TEntorno e("[PrestaShop]\n");
    TComprobacionFalsa comprobacion;
    comprobacion.instalador = instalador;
    TVerificadorQueCambia verificador;
    verificador.original = instalador;
    e.c->SetComprobacionActualizacion(&comprobacion);
    e.c->SetVerificadorFirma(&verificador);
    std::vector<std::string> ejecutados;
    std::string ejecutado;
    e.c->SetEjecutorInstalador([&](const std::string& r) {
        ejecutados.push_back(r);
        ejecutado = instalacion::Leer(r);
        return true;
    });
    e.c->BuscarActualizacion();
    ASSERT_EQ(ejecutados.size(), 1u);
    EXPECT_EQ(ejecutados[0], verificador.verificado);
    EXPECT_EQ(verificador.contenido, "verificado");
    EXPECT_EQ(ejecutado, "verificado");
    EXPECT_EQ(instalacion::Leer(verificador.verificado + ".sig"), "firma");
    struct stat st {};
    ASSERT_EQ(::stat(std::filesystem::path(ejecutados[0]).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    // A link where the installer should be is refused, not followed.
    const std::string enlace = testsupport::NewTempPath(".run");
    std::filesystem::create_symlink(instalador, enlace);
    TEntorno e2("[PrestaShop]\n");
    comprobacion.instalador = enlace;
    verificador.verificado.clear();
    e2.c->SetComprobacionActualizacion(&comprobacion);
    e2.c->SetVerificadorFirma(&verificador);
    e2.c->SetEjecutorInstalador([&](const std::string& r) {
        ejecutados.push_back(r);
        return true;
    });
    e2.c->BuscarActualizacion();
    EXPECT_EQ(ejecutados.size(), 1u);
    EXPECT_TRUE(verificador.verificado.empty());
    ASSERT_EQ(e2.ui.errores.size(), 1u);
    EXPECT_NE(e2.ui.errores[0].find("no se ejecuta"), std::string::npos) << e2.ui.errores[0];
}

TEST(ControladorPrincipal, LogListIsLeftAloneWhileTheWindowIsHidden) {
    TEntorno e("[PrestaShop]\n");
    TModeloLog& modelo = e.c->ModeloLog();
    const int antes = modelo.rowCount();
    e.ui.visible = false;
    e.dm->EscribirLog(2, true, "Sistema", "-", "uno, dos, tres");
    e.c->CambioEnLog();
    e.servicio.estado = 0;
    e.c->TickEstado();
    EXPECT_EQ(modelo.rowCount(), antes);
    e.ui.visible = true;
    e.c->VentanaMostrada();
    ASSERT_EQ(modelo.rowCount(), antes + 1);
    EXPECT_EQ(modelo.data(modelo.index(antes, TModeloLog::ColMensaje)).toString(), "uno, dos, tres");
    // Visible: the change notification alone brings a new record in.
    e.dm->EscribirLog(3, true, "Sistema", "-", "cuatro");
    EXPECT_TRUE(comunescritorio::Esperar([&] { return modelo.rowCount() == antes + 2; }));
}

// A first start (no settings file, no ERP settings): no red error about a
// system database that nobody has named yet, not at the start and not at the
// update timer's ticks; the log says, as a notice, that there are no
// settings, and the settings window opens once the event loop runs. Closed
// without an ERP database, nothing is opened.
TEST(ControladorPrincipal, FirstStartWithoutSettingsOpensTheSettingsWindow) {
    TEntorno e("");
    e.ui.ventanasDisponibles.insert("TFPrestaShopConfig");
    EXPECT_EQ(e.EnLog("Error abriendo BD"), 0);
    e.c->Arrancar();
    EXPECT_TRUE(e.ui.ventanasPedidas.empty());  // not inside the start
    QCoreApplication::processEvents();
    EXPECT_EQ(e.ui.ventanasPedidas, std::vector<std::string>{"TFPrestaShopConfig"});
    EXPECT_EQ(Veces(e.inst.LogUsuario(), std::string(", 2, Sistema, -, ") + C::kSinConfiguracion), 1);
    for (int i = 0; i < 2; ++i) e.c->TickActualizacion();
    EXPECT_EQ(e.EnLog("Error abriendo BD"), 0);
    EXPECT_EQ(e.EnLog(", 0, "), 0);
    e.c->TimerEstado().stop();
    e.c->TimerActualizacion().stop();

    // With settings, the start opens no window and says nothing of it.
    TEntorno configurado(IniConERP());
    configurado.c->Arrancar();
    QCoreApplication::processEvents();
    EXPECT_TRUE(configurado.ui.ventanasPedidas.empty());
    EXPECT_EQ(configurado.EnLog(C::kSinConfiguracion), 0);
    configurado.c->TimerEstado().stop();
    configurado.c->TimerActualizacion().stop();
}

}  // namespace prueba_controlador
