#include "service/ShopBridge.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>

#include <boost/asio/post.hpp>

#include "platform/os/ServiceControl.h"
#include "platform/rtl/Exception.h"
#include "schema/ArranqueServicio.h"
#include "service/ActualizacionServicio.h"
#include "service/AjustesServicio.h"
#include "service/CorreoAvisoServicio.h"
#include "service/ServidorREST.h"
#include "service/UnidadSystemd.h"
#include "shopdata/DatosInaccesibles.h"
#include "shopdata/TextoLog.h"
#include "shopdata/IPExterna.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TablaAjustes.h"

namespace {

int64_t Intervalo(int64_t minutos) { return minutos * 60000; }

}  // namespace

TShopBridge::TShopBridge(TOpcionesServicio opciones)
    : FOpciones(std::move(opciones)),
      FPool(FOpciones.pool ? *FOpciones.pool : rtl::TaskPool::Default()),
      FTimerStart(FIo),
      FTimerMail(FIo),
      FTimerNoIp(FIo),
      FTimerActualizar(FIo),
      FTimerActualizarPedidos(FIo),
      FTimerMemoryStatus(FIo) {
    if (!FOpciones.trabajos) throw rtl::Exception("El servicio necesita sus trabajos");
    if (!FOpciones.crearServerData)
        FOpciones.crearServerData = [](bool& terminar) {
            TArranqueServicio arranque(TActualizacionServicio::Completar);
            auto dm = arranque.CrearServerData();
            terminar = arranque.Terminar();
            return dm;
        };
    if (!FOpciones.leerMemoria) FOpciones.leerMemoria = TVigilanteMemoria::LeerProc;
}

TShopBridge::~TShopBridge() {
    DetenerSenales();
    FCola.Detener();
    FServidor.reset();
    FPool.WaitIdle();
    FCorreo.reset();
    FDm.reset();
    while (!FReemplazados.empty()) FReemplazados.pop_back();
}

TConfiguracionTimers TShopBridge::ConfigurarTimers(const rtl::IniFile& ini) {
    // Through the settings table, with the service's own defaults: an absent
    // timer type runs the timer (the settings window shows it switched off),
    // an absent mail interval is one unit.
    using TablaAjustes::LeerBool;
    using TablaAjustes::LeerEntero;
    constexpr auto S = TLectorAjuste::Servicio;
    TConfiguracionTimers t;
    t.mail = LeerBool(ini, "Email avisos", "HabilitarEnvio", S);
    const int64_t cantidad = LeerEntero(ini, "Email avisos", "Cantidad", S);
    switch (LeerEntero(ini, "Email avisos", "Medida", S)) {
        case 0: t.intervaloMail = cantidad * 60000; break;
        case 1: t.intervaloMail = cantidad * 3600000; break;
        case 2: t.intervaloMail = cantidad * 86400000; break;
        default: t.intervaloMail = 0; break;
    }
    t.noIp = LeerBool(ini, "No-Ip", "HabilitarNoIp", S);
    t.productos = LeerEntero(ini, "PrestaShop", "Tipo intervalo productos", S) == 0;
    if (t.productos) t.intervaloProductos = Intervalo(LeerEntero(ini, "PrestaShop", "Intervalo productos", S));
    t.pedidos = LeerEntero(ini, "PrestaShop", "Tipo intervalo pedidos", S) == 0;
    if (t.pedidos) t.intervaloPedidos = Intervalo(LeerEntero(ini, "PrestaShop", "Intervalo pedidos", S));
    return t;
}

void TShopBridge::Log(uint8_t nivel, bool alUsuario, const std::string& mensaje, const char* bbdd) {
    if (FDm) FDm->EscribirLog(nivel, alUsuario, "Sistema", bbdd, mensaje);
}

void TShopBridge::NuevoServerData(std::unique_ptr<TPrestaShopServerData> dm) {
    if (FDm) FReemplazados.push_back(std::move(FDm));
    FDm = std::move(dm);
    RestaurarSenales();
    FDm->FParadaPeticiones = FParadaPeticiones;
    // One watchdog and one notice-mail step, on the current module.
    FVigilante = std::make_unique<TVigilanteMemoria>(TVigilanteMemoria::DeServerData(*FDm, FOpciones.leerMemoria));
    FCorreo = std::make_unique<TCorreoAvisoServicio>(*FDm, FPool);
    FCorreo->SetEnvoltorio([this](const std::function<void()>& envio) {
        std::lock_guard<std::timed_mutex> lock(FBloqueoTrabajos);
        envio();
    });
}

int TShopBridge::Ejecutar() {
    // The signals before anything else: building the data module may take
    // long (the databases, the schema update and its backup), and a stop or
    // a pause asked meanwhile must neither kill the process nor be lost
    // (TomarSenalesRetenidas).
    if (FOpciones.senales) InstalarSenales();
    // A mark left by a process that ended while paused is not this one's.
    if (!FOpciones.unaVez) InformarPausa(false);
    if (FOpciones.retardoArranque.count() > 0) std::this_thread::sleep_for(FOpciones.retardoArranque);
    try {
        bool terminar = false;
        auto dm = FOpciones.crearServerData(terminar);
        NuevoServerData(std::move(dm));
        if (FOpciones.senales) TomarSenalesRetenidas();
        if (terminar) {
            Finalizar();
            return kSalidaVersionERP;
        }
    } catch (const TDatosInaccesibles& e) {
        // Nowhere to log, or no lock folder to share the databases through,
        // and no retry mends it: the journal says why, and the unit ends
        // failed instead of retrying as if it ran.
        if (FOpciones.senales) TomarSenalesRetenidas();
        std::fprintf(stderr, "%s\n", e.what());
        std::fflush(stderr);
        Finalizar();
        return kSalidaDatos;
    } catch (const std::exception& e) {
        if (FOpciones.senales) TomarSenalesRetenidas();
        if (FDm) Log(0, true, std::string("Error iniciando servicio: ") + TextoLog::Limpio(e.what()), "Servicio");
        Finalizar();
        return kSalidaSinBaseDatos;
    }
    // Stopped while the data module was being built: nothing else starts.
    if (FParada) {
        Finalizar();
        return FCodigoSalida.load();
    }
    const TAjustesServicio::TResultado ajustes = TAjustesServicio::Comprobar(*FDm->Ini(), FDm->FRutaIni);
    for (const auto& aviso : ajustes.avisos) Log(1, true, aviso);
    if (!ajustes.errores.empty()) {
        AjustesNoValidos(ajustes.errores);
        Finalizar();
        return kSalidaAjustes;
    }
    FTimers = ConfigurarTimers(*FDm->Ini());

    boost::asio::post(FIo, [this] { ServiceStart(); });
    if (!FOpciones.unaVez) {
        if (FTimers.productos) Armar(FTimerActualizar, FTimers.intervaloProductos, &TShopBridge::TimerActualizarTimer);
        if (FTimers.pedidos)
            Armar(FTimerActualizarPedidos, FTimers.intervaloPedidos, &TShopBridge::TimerActualizarPedidosTimer);
        if (FTimers.mail) Armar(FTimerMail, FTimers.intervaloMail, &TShopBridge::TimerMailTimer);
        if (FTimers.noIp) Armar(FTimerNoIp, FTimers.intervaloNoIp, &TShopBridge::TimerNoIpTimer);
    }
    Armar(FTimerMemoryStatus, FOpciones.intervaloMemoria, &TShopBridge::TimerMemoryStatusTimer);

    FBucleIniciado = true;
    FIo.run();
    Finalizar();
    return FCodigoSalida.load();
}

void TShopBridge::AjustesNoValidos(const std::vector<std::string>& errores) {
    // Also on the standard error: the journal shows why the unit stopped.
    for (const auto& error : errores) {
        Log(0, true, error);
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    Log(0, true, kNoIniciaAjustes);
    std::fprintf(stderr, "%s\n", kNoIniciaAjustes);
    std::fflush(stderr);
}

void TShopBridge::Finalizar() {
    // The service had started (its loop ran), or a stop was asked during
    // the start-up: either way this is the service's stop.
    const bool detenido = FBucleIniciado || FParada.load() || FOpciones.unaVez;
    FParada = true;
    FParadaPeticiones->Raise();
    if (FServidor) FServidor->Detener();
    FServidorActivo = false;
    // A stop while paused ends as any other; the pause ends with it.
    const bool pausado = FPausado.exchange(false);
    if (pausado) InformarPausa(false);
    FCola.Detener();
    FPool.WaitIdle();
    if (detenido) Log(2, true, "Tendalia se ha detenido");
    {
        std::lock_guard<std::mutex> lock(FMutexEstado);
        FTerminado = true;
    }
    FCambioEstado.notify_all();
}

void TShopBridge::DetenerServicio(int codigo) {
    int esperado = kSalidaNormal;
    if (codigo != kSalidaNormal) FCodigoSalida.compare_exchange_strong(esperado, codigo);
    FParada = true;
    // A job waiting for a shop that never answers ends now: its element
    // fails and rolls back, and the stop does not wait for the time limits.
    FParadaPeticiones->Raise();
    boost::asio::post(FIo, [this] {
        FTimerStart.cancel();
        FTimerMail.cancel();
        FTimerNoIp.cancel();
        FTimerActualizar.cancel();
        FTimerActualizarPedidos.cancel();
        FTimerMemoryStatus.cancel();
        FIo.stop();
    });
}

// --- pause and continue ----------------------------------------------------------------

void TShopBridge::Pausar() {
    boost::asio::post(FIo, [this] { AplicarPausa(true); });
}

void TShopBridge::Continuar() {
    boost::asio::post(FIo, [this] { AplicarPausa(false); });
}

// Takes the four signals on a thread of its own, which stays until the
// host is destroyed: a signal that comes after the loop has ended (a second
// SIGTERM while the stop waits for the last job) is taken too, not fatal.
// The requests go to the main loop, which may not run yet: a pause asked
// then holds the server methods from their start, a continue is harmless,
// and a stop is seen by the start-up as soon as the data module is built.
void TShopBridge::InstalarSenales() {
    FSenales = std::make_unique<boost::asio::signal_set>(FIoSenales, SIGTERM, SIGINT);
    FSenalesPausa = std::make_unique<boost::asio::signal_set>(FIoSenales, os::kPauseSignal, os::kContinueSignal);
    EsperarSenalParada();
    EsperarSenalPausa();
    for (int s : {SIGTERM, SIGINT, os::kPauseSignal, os::kContinueSignal}) {
        struct sigaction accion {};
        sigaction(s, nullptr, &accion);
        FAccionesSenales.emplace_back(s, accion);
    }
}

// The program holds the four signals blocked from its first line (main),
// in every thread, so that none is fatal before the handlers exist, and
// keeps them held while the first data module is built: the database
// engine, which loads then, puts a handler of its own in front of the
// service's. Once the service's are back in front, the signals that came
// meanwhile are taken here, in the loop's order (a stop before the start, a
// pause before the server methods' start); later ones reach the handlers on
// the signals' own thread, the one thread that lets them in (no call of
// another thread is interrupted by them).
void TShopBridge::TomarSenalesRetenidas() {
    RestaurarSenales();
    sigset_t senales;
    sigemptyset(&senales);
    for (int s : {SIGTERM, SIGINT, os::kPauseSignal, os::kContinueSignal}) sigaddset(&senales, s);
    const timespec nada{0, 0};
    for (int s; (s = sigtimedwait(&senales, nullptr, &nada)) > 0;) {
        if (s == SIGTERM || s == SIGINT)
            DetenerServicio(kSalidaNormal);
        else if (s == os::kPauseSignal)
            Pausar();
        else
            Continuar();
    }
    if (FHiloSenales.joinable()) return;
    FHiloSenales = std::thread([this, senales] {
        pthread_sigmask(SIG_UNBLOCK, &senales, nullptr);
        FIoSenales.run();
    });
}

void TShopBridge::EsperarSenalParada() {
    FSenales->async_wait([this](const boost::system::error_code& ec, int) {
        if (ec) return;
        DetenerServicio(kSalidaNormal);
        EsperarSenalParada();
    });
}

void TShopBridge::EsperarSenalPausa() {
    FSenalesPausa->async_wait([this](const boost::system::error_code& ec, int senal) {
        if (ec) return;
        // In a run of --once both are harmless: it has no server methods.
        if (senal == os::kPauseSignal)
            Pausar();
        else
            Continuar();
        EsperarSenalPausa();
    });
}

// The database engine, loaded while the first data module is built, puts a
// SIGTERM and SIGINT handler of its own in front of the service's (it would
// shut the engine down beneath the running service, which then ends by a
// fault): the service's are put back, each in one step, so that no signal
// finds the default action meanwhile.
void TShopBridge::RestaurarSenales() {
    for (const auto& [senal, accion] : FAccionesSenales) {
        struct sigaction actual {};
        sigaction(senal, nullptr, &actual);
        if (actual.sa_handler != accion.sa_handler) sigaction(senal, &accion, nullptr);
    }
}

void TShopBridge::DetenerSenales() {
    if (!FHiloSenales.joinable()) return;
    FIoSenales.stop();
    FHiloSenales.join();
    FSenales.reset();
    FSenalesPausa.reset();
}

void TShopBridge::InformarPausa(bool pausado) {
    if (FOpciones.informarPausa)
        FOpciones.informarPausa(pausado);
    else
        os::CreateServiceManager()->ReportPaused(TUnidadSystemd::kNombre, pausado);
}

// On the loop's thread. Only the server methods stop: the timers and their
// jobs go on.
void TShopBridge::AplicarPausa(bool pausar) {
    if (FParada || FOpciones.unaVez || FPausado.load() == pausar) return;
    FPausado = pausar;
    if (!FServidor) {
        // Not started yet: the start honours the pause.
        InformarPausa(pausar);
        return;
    }
    if (pausar) {
        FServidor->Pausar();
        {
            std::lock_guard<std::mutex> lock(FMutexEstado);
            FServidorActivo = false;
        }
        InformarPausa(true);
    } else {
        try {
            FServidor->Continuar();
            FPuerto = FServidor->Puerto();
        } catch (const std::exception& e) {
            // The port was taken meanwhile, say: the service stays paused,
            // and a later continue tries again.
            FPausado = true;
            Log(0, true, std::string("Error iniciando servicio: ") + TextoLog::Limpio(e.what()));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(FMutexEstado);
            FServidorActivo = true;
        }
        InformarPausa(false);
    }
    FCambioEstado.notify_all();
}

void TShopBridge::Armar(boost::asio::steady_timer& timer, int64_t milisegundos, void (TShopBridge::*tick)()) {
    // An interval of 0 never fires, as the settings' timers behave.
    if (milisegundos <= 0) return;
    Armar(timer, FOpciones.milisegundo * milisegundos, tick);
}

void TShopBridge::Armar(boost::asio::steady_timer& timer, std::chrono::microseconds espera,
                        void (TShopBridge::*tick)()) {
    if (FParada) return;
    timer.expires_after(espera);
    timer.async_wait([this, tick](const boost::system::error_code& ec) {
        if (!ec && !FParada) (this->*tick)();
    });
}

// --- start-up -----------------------------------------------------------------------

bool TShopBridge::BasesDisponibles() const {
    return !FDm->BDSISTEMA.DatabaseName().empty() && TArranqueServicio::ERPDisponible(*FDm);
}

void TShopBridge::ServiceStart() {
    if (FParada) return;  // a stop asked before the loop ran
    try {
        if (BasesDisponibles()) {
            SoltarTrasArranque();
            Arrancado();
            IniciarServidor(true);
        } else {
            const bool sinSistema = FDm->BDSISTEMA.DatabaseName().empty();
            SoltarTrasArranque();
            Log(2, true,
                sinSistema ? "Error conectando con base de datos de sistema. Reintentando..."
                           : "Error conectando con la base de datos del ERP. Reintentando...",
                "Servicio");
            FReintentos = 0;
            Armar(FTimerStart, FOpciones.intervaloReintento, &TShopBridge::TimerStartTimer);
        }
    } catch (const TServidorREST::TAjusteInvalido& e) {
        AjustesNoValidos({e.what()});
        DetenerServicio(kSalidaAjustes);
    } catch (const std::exception& e) {
        Log(0, true, std::string("Error iniciando servicio: ") + TextoLog::Limpio(e.what()), "Servicio");
        DetenerServicio(kSalidaSinBaseDatos);
    }
}

void TShopBridge::TimerStartTimer() {
    const int n = ++FReintentos;
    if (n >= kReintentosMaximos) {
        Log(0, true,
            FDm->BDSISTEMA.DatabaseName().empty() ? "Error. No se ha podido conectar con la base de datos de sistema."
                                                  : "Error. No se ha podido conectar con la base de datos del ERP.");
        DetenerServicio(kSalidaSinBaseDatos);
        return;
    }
    try {
        bool terminar = false;
        auto dm = FOpciones.crearServerData(terminar);
        NuevoServerData(std::move(dm));
        if (terminar) {
            DetenerServicio(kSalidaVersionERP);
            return;
        }
        const bool disponibles = BasesDisponibles();
        SoltarTrasArranque();
        if (disponibles) {
            Arrancado();
            IniciarServidor(false);
            Log(2, true, "Conectado. Servicio activo y configurado.");
            return;
        }
    } catch (const TServidorREST::TAjusteInvalido& e) {
        AjustesNoValidos({e.what()});
        DetenerServicio(kSalidaAjustes);
        return;
    } catch (const std::exception& e) {
        Log(0, true, std::string("Error iniciando servicio: ") + TextoLog::Limpio(e.what()), "Servicio");
    }
    Armar(FTimerStart, FOpciones.intervaloReintento, &TShopBridge::TimerStartTimer);
}

void TShopBridge::SoltarTrasArranque() {
    std::lock_guard<std::timed_mutex> lock(FBloqueoTrabajos);
    FDm->SoltarBases();
}

// In a run of --once: every enabled job once, then the stop.
void TShopBridge::Arrancado() {
    if (!FOpciones.unaVez) return;
    TPrestaShopServerData* dm = FDm.get();
    if (FTimers.pedidos) FCola.Encolar([this, dm] { EjecutarPedidos(*dm); });
    if (FTimers.productos) FCola.Encolar([this, dm] { EjecutarProductos(*dm); });
    if (FTimers.mail)
        FCola.Encolar([this] {
            if (FCorreo->AlVencerTimer()) FPool.WaitIdle();
        });
    FCola.Encolar([this] { DetenerServicio(kSalidaNormal); });
}

void TShopBridge::IniciarServidor(bool conLineas) {
    if (FOpciones.unaVez) return;
    TContextoServidor contexto;
    contexto.dm = FDm.get();
    contexto.bloqueoTrabajos = &FBloqueoTrabajos;
    contexto.trabajos = FOpciones.trabajos;
    contexto.parada = &FParada;
    FServidor = std::make_unique<TServidorREST>(contexto);
    auto ini = FDm->Ini();
    const bool https = ini->ReadBool(TServidorREST::kSeccion, "Habilitar https", false);
    const std::string puerto = std::to_string(
        https ? ini->ReadInteger(TServidorREST::kSeccion, "HttpsPort", 8086)
              : ini->ReadInteger(TServidorREST::kSeccion, "HttpPort", 8085));
    if (conLineas)
        Log(2, true,
            (https ? "Iniciando conexión segura Tendalia en el puerto " : "Iniciando servicio Tendalia en el puerto ") +
                puerto,
            "Servicio");
    FServidor->Iniciar();
    FPuerto = FServidor->Puerto();
    if (FPausado) {
        // Paused before the start: the methods stay stopped until the
        // continue.
        FServidor->Pausar();
    }
    if (conLineas) Log(2, true, "Tendalia se ha iniciado en el puerto " + std::to_string(FPuerto.load()), "Servicio");
    // Without the secret any caller may ask for an order import; the
    // administrator is told once, at the start.
    if (FDm->LeerCredencial(TServidorREST::kSeccion, TServidorREST::kClaveSecreto).empty())
        Log(1, true, TServidorREST::kSinSecreto);
    {
        std::lock_guard<std::mutex> lock(FMutexEstado);
        FServidorActivo = !FPausado;
    }
    FCambioEstado.notify_all();
}

// --- observers -------------------------------------------------------------------------

bool TShopBridge::ServidorActivo() const { return FServidorActivo.load(); }
uint16_t TShopBridge::PuertoServidor() const { return FPuerto.load(); }

bool TShopBridge::EsperarServidor(std::chrono::milliseconds tope) {
    std::unique_lock<std::mutex> lock(FMutexEstado);
    return FCambioEstado.wait_for(lock, tope, [this] { return FServidorActivo.load() || FTerminado; }) &&
           FServidorActivo.load();
}

// --- timers -------------------------------------------------------------------------------

void TShopBridge::TimerActualizarTimer() {
    TPrestaShopServerData* dm = FDm.get();
    FCola.Encolar([this, dm] {
        EjecutarProductos(*dm);
        boost::asio::post(FIo, [this] {
            Armar(FTimerActualizar, FTimers.intervaloProductos, &TShopBridge::TimerActualizarTimer);
        });
    });
}

void TShopBridge::TimerActualizarPedidosTimer() {
    TPrestaShopServerData* dm = FDm.get();
    FCola.Encolar([this, dm] {
        EjecutarPedidos(*dm);
        boost::asio::post(FIo, [this] {
            Armar(FTimerActualizarPedidos, FTimers.intervaloPedidos, &TShopBridge::TimerActualizarPedidosTimer);
        });
    });
}

void TShopBridge::EjecutarProductos(TPrestaShopServerData& dm) {
    std::lock_guard<std::timed_mutex> lock(FBloqueoTrabajos);
    if (FParada) return;
    try {
        TArranqueServicio::ReabrirERPPerdida(dm);
        dm.LeerNDecimales();
        const int cms = dm.Ini()->ReadInteger("Ecommerce", "CMS", 0);
        const bool ps = cms == 0;
        if (cms == 0 || cms == 1) FOpciones.trabajos->EjecutarCatalogo(ps, dm, FParada);
    } catch (const std::exception& e) {
        dm.EscribirLog(0, true, "Sistema", "-", std::string("Error en TimerActualizar: ") + TextoLog::Limpio(e.what()));
    }
    dm.SoltarBases();
}

void TShopBridge::EjecutarPedidos(TPrestaShopServerData& dm) {
    std::lock_guard<std::timed_mutex> lock(FBloqueoTrabajos);
    if (FParada) return;
    try {
        TArranqueServicio::ReabrirERPPerdida(dm);
        const int cms = dm.Ini()->ReadInteger("Ecommerce", "CMS", 0);
        if (cms == 0 || cms == 1)
            FOpciones.trabajos->Ejecutar(cms == 0 ? TTrabajo::PedidosPS : TTrabajo::PedidosWC, dm, FParada);
    } catch (const std::exception& e) {
        dm.EscribirLog(0, true, "Sistema", "-",
                       std::string("Error en TimerActualizarPedidos: ") + TextoLog::Limpio(e.what()));
    }
    dm.SoltarBases();
}

void TShopBridge::TimerMailTimer() {
    FCorreo->AlVencerTimer();
    Armar(FTimerMail, FTimers.intervaloMail, &TShopBridge::TimerMailTimer);
}

void TShopBridge::TimerNoIpTimer() {
    FDm->EscribirLog(2, false, "Sistema", "-", "TimerNoIpTimer");
    IPExterna::IniciarTareaIPExterna(*FDm, 2, FPool);
    Armar(FTimerNoIp, FTimers.intervaloNoIp, &TShopBridge::TimerNoIpTimer);
}

void TShopBridge::TimerMemoryStatusTimer() {
    if (FVigilante && FVigilante->Comprobar()) {
        DetenerServicio(kSalidaReinicioMemoria);
        return;
    }
    Armar(FTimerMemoryStatus, FOpciones.intervaloMemoria, &TShopBridge::TimerMemoryStatusTimer);
}
