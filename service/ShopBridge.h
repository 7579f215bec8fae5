#pragma once
// The synchronisation service: its loop (Boost.Asio on the main thread) with
// the timers of the orders and products jobs, the notice e-mail, the
// dynamic-DNS update, the start-up retry and the memory watchdog; the server
// methods over HTTP; and the stop.
//
// Jobs run one at a time on the job thread, each under the job lock, which
// the server methods that import or update and the notice e-mail take too.
// A job's timer is off while its job runs and starts its interval again when
// the job ends. A stop request (SIGTERM, DoStop) lets the running job end
// the element it is handling, then ends the loop; the exit code tells
// systemd whether to start the service again. A pause (SIGUSR1, Pausar)
// stops only the server methods' HTTP(S) server, while the timers and their
// jobs go on; a continue (SIGUSR2, Continuar) starts it again.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include "platform/net/TransferStop.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/TaskPool.h"
#include "service/ColaTrabajos.h"
#include "sync/Trabajos.h"
#include "service/VigilanteMemoria.h"

class TPrestaShopServerData;
class TServidorREST;
class TCorreoAvisoServicio;

// Switches and intervals of the timers, in milliseconds; an interval of 0
// never fires.
struct TConfiguracionTimers {
    bool mail = false;
    int64_t intervaloMail = 0;
    bool noIp = false;
    int64_t intervaloNoIp = 600000;
    bool productos = true;
    int64_t intervaloProductos = 30 * 60000;
    bool pedidos = true;
    int64_t intervaloPedidos = 30 * 60000;
};

struct TOpcionesServicio {
    // Start up, run each enabled job once, and stop (no server methods).
    bool unaVez = false;
    // Take SIGTERM and SIGINT (stop), SIGUSR1 (pause) and SIGUSR2 (continue)
    // from the first instant of Ejecutar, on a thread of their own.
    bool senales = true;
    // Tests only: the start-up waits this long before it builds the data
    // module, standing for a slow one (a large backup, a slow database).
    std::chrono::milliseconds retardoArranque{0};
    std::chrono::milliseconds intervaloReintento{10000};
    std::chrono::milliseconds intervaloMemoria{200};
    // Length of a millisecond of the settings' intervals (tests shorten it).
    std::chrono::microseconds milisegundo{1000};
    // A new data module for the service; sets `terminar` when the ERP
    // database check failed. Empty: TArranqueServicio.
    std::function<std::unique_ptr<TPrestaShopServerData>(bool& terminar)> crearServerData;
    // Empty: /proc.
    TVigilanteMemoria::TLector leerMemoria;
    // Tells the system that the service is paused (true) or no longer
    // (false). Empty: the service manager's record (os::ServiceManager).
    std::function<void(bool pausado)> informarPausa;
    TTrabajos* trabajos = nullptr;  // required
    rtl::TaskPool* pool = nullptr;  // empty: the process's pool
};

class TShopBridge {
public:
    // Exit codes.
    static constexpr int kSalidaNormal = 0;
    static constexpr int kSalidaSinBaseDatos = 1;    // start-up failed (a database away or locked); systemd tries again
    static constexpr int kSalidaVersionERP = 2;      // the ERP database's version is one the service cannot use; not restarted
    static constexpr int kSalidaReinicioMemoria = 3; // the watchdog asks for a new process
    static constexpr int kSalidaAjustes = 4;         // a setting the service cannot use; not restarted
    static constexpr int kSalidaDatos = 5;           // data folder, a log or the lock folder closed to it; not restarted
    static constexpr const char* kNoIniciaAjustes =
        "El servicio no se inicia hasta que se corrija la configuración.";

    static constexpr int kReintentosMaximos = 6;

    explicit TShopBridge(TOpcionesServicio opciones);
    ~TShopBridge();
    TShopBridge(const TShopBridge&) = delete;
    TShopBridge& operator=(const TShopBridge&) = delete;

    static TConfiguracionTimers ConfigurarTimers(const rtl::IniFile& ini);

    // Creates the data module, starts and runs the loop until the service
    // stops; returns the exit code.
    int Ejecutar();
    // Stop request, from any thread (the SIGTERM handler calls it): the
    // running job ends after its element, then the loop ends. The first
    // non-zero code asked for is the exit code.
    void DetenerServicio(int codigo = kSalidaNormal);
    // Pause and continue requests, from any thread (the signal handler
    // calls them). A pause before the server methods have started holds
    // them from the start.
    void Pausar();
    void Continuar();

    // Observers (any thread).
    bool ServidorActivo() const;  // false while paused
    bool Pausado() const { return FPausado.load(); }
    uint16_t PuertoServidor() const;
    int Reintentos() const { return FReintentos.load(); }
    std::timed_mutex& BloqueoTrabajos() { return FBloqueoTrabajos; }
    const std::atomic<bool>& Parada() const { return FParada; }
    // Waits until the server methods answer or the service has stopped (tests).
    bool EsperarServidor(std::chrono::milliseconds tope);

private:
    // The system database is known and the ERP database, when configured,
    // is open; otherwise the start-up retry goes on.
    bool BasesDisponibles() const;
    void ServiceStart();
    void Arrancado();
    void IniciarServidor(bool conLineas);
    void TimerStartTimer();
    void TimerActualizarTimer();
    void TimerActualizarPedidosTimer();
    void TimerMailTimer();
    void TimerNoIpTimer();
    void TimerMemoryStatusTimer();
    void EjecutarProductos(TPrestaShopServerData& dm);
    void EjecutarPedidos(TPrestaShopServerData& dm);
    // After the start-up's work (the schema update, the reads of the
    // settings), under the job lock: until the first pass the service holds
    // nothing on the ERP's databases (TPrestaShopServerData::SoltarBases),
    // as between passes.
    void SoltarTrasArranque();
    void NuevoServerData(std::unique_ptr<TPrestaShopServerData> dm);
    void Armar(boost::asio::steady_timer& timer, int64_t milisegundos, void (TShopBridge::*tick)());
    void Armar(boost::asio::steady_timer& timer, std::chrono::microseconds espera, void (TShopBridge::*tick)());
    void AplicarPausa(bool pausar);
    void InstalarSenales();
    void EsperarSenalParada();
    void EsperarSenalPausa();
    void RestaurarSenales();
    void TomarSenalesRetenidas();
    void DetenerSenales();
    void InformarPausa(bool pausado);
    // `bbdd`: the record's database column ("Servicio" for the start's lines).
    void Log(uint8_t nivel, bool alUsuario, const std::string& mensaje, const char* bbdd = "-");
    // Each error in the log and on the standard error, then the line that
    // the service does not start.
    void AjustesNoValidos(const std::vector<std::string>& errores);
    void Finalizar();

    TOpcionesServicio FOpciones;
    rtl::TaskPool& FPool;
    boost::asio::io_context FIo;
    boost::asio::steady_timer FTimerStart;
    boost::asio::steady_timer FTimerMail;
    boost::asio::steady_timer FTimerNoIp;
    boost::asio::steady_timer FTimerActualizar;
    boost::asio::steady_timer FTimerActualizarPedidos;
    boost::asio::steady_timer FTimerMemoryStatus;
    // The signals are taken on a loop and a thread of their own, so that a
    // stop or a pause asked while the start-up builds the data module (the
    // main loop not running yet) neither kills the process nor is lost.
    boost::asio::io_context FIoSenales;
    std::unique_ptr<boost::asio::signal_set> FSenales;
    std::unique_ptr<boost::asio::signal_set> FSenalesPausa;
    std::thread FHiloSenales;
    // The handlers as installed, put back when the database engine has put
    // its own in front of them.
    std::vector<std::pair<int, struct sigaction>> FAccionesSenales;
    TConfiguracionTimers FTimers;

    // The current data module, and the ones that start-up retries replaced
    // (kept until the end: a send of the notice e-mail may still use one).
    std::unique_ptr<TPrestaShopServerData> FDm;
    std::vector<std::unique_ptr<TPrestaShopServerData>> FReemplazados;
    std::unique_ptr<TCorreoAvisoServicio> FCorreo;
    std::unique_ptr<TVigilanteMemoria> FVigilante;
    std::unique_ptr<TServidorREST> FServidor;

    std::timed_mutex FBloqueoTrabajos;
    std::atomic<bool> FParada{false};
    // Raised with FParada: the shop requests in flight of every data module
    // end at once instead of at their time limits.
    std::shared_ptr<net::TransferStop> FParadaPeticiones = std::make_shared<net::TransferStop>();
    std::atomic<int> FCodigoSalida{kSalidaNormal};
    std::atomic<int> FReintentos{0};
    std::atomic<bool> FServidorActivo{false};
    std::atomic<bool> FPausado{false};
    std::atomic<uint16_t> FPuerto{0};
    mutable std::mutex FMutexEstado;
    std::condition_variable FCambioEstado;
    bool FTerminado = false;
    // The main loop has run: its end is the service's stop, logged as such.
    bool FBucleIniciado = false;
    TColaTrabajos FCola;
};
