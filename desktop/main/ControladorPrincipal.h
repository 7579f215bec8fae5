#pragma once
// The main window's logic, without widgets: the service state polled every
// 2 seconds (every 10 while a stopped service is being started again; never
// started from there while the program's own start, stop or restart is
// under way), the start, stop and restart of the service on threads of
// their own, the status line, the log list and its following, the
// "&Opciones" windows by shop kind, the help actions and the update
// trigger. It owns the log model and its timers; it borrows the data
// module, the service control and the window.
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop/main/ModeloLog.h"

class TPrestaShopServerData;
class TControlServicio;
class TInterfazPrincipal;
class TComprobacionActualizacion;
class TVerificadorFirma;
namespace rtl {
class IniFile;
}

class TControladorPrincipal : public QObject {
    Q_OBJECT
public:
    // Groups that the window enables and disables (its actions and buttons).
    static constexpr const char* kIniciar = "acIniciarServer";
    static constexpr const char* kReiniciar = "acReiniciarServer";
    static constexpr const char* kParar = "acPararServer";
    static constexpr const char* kExportacion = "acPrestashopExportacion";
    static constexpr const char* kImportacion = "acPrestashopImportacion";
    static constexpr const char* kAsociacion = "acAsociacionElementos";
    static constexpr const char* kConfig = "acPrestashopConfig";
    static constexpr const char* kActualizarLista = "bActualizarLista";
    static constexpr const char* kRecibirPedidos = "bRecibirPedidos";

    static constexpr int kIntervaloEstado = 2000;
    static constexpr int kIntervaloReintento = 10000;
    static constexpr int kIntervaloActualizacion = 20000;

    enum class TOpcion { Exportacion, Importacion, Asociacion };

    // Construction as the window is built: the log list is opened (raises
    // when the user log cannot be read), "HttpIp" written, the title set,
    // the automatic start armed unless no ERP database is configured. The
    // timers start with Arrancar.
    TControladorPrincipal(TPrestaShopServerData& dm, TControlServicio& servicio, TInterfazPrincipal& ui,
                          QObject* parent = nullptr);
    ~TControladorPrincipal() override;

    // Starts the status and update timers. With no settings yet (a first
    // start) it says so in the log, as a notice, and opens the settings
    // window once the program's event loop runs.
    void Arrancar();

    // Status timer tick.
    void TickEstado();
    // "Iniciar", "Parar", "Reiniciar": each returns at once, the work runs on
    // a thread.
    void IniciarServicio();
    void PararServicio();
    void ReiniciarServicio();
    // Click on the status line: the service's availability address.
    void ClickEstado();

    // The windows and the update check below are refused (nothing happens)
    // while a request of this thread waits for its answer (rtl::AnswerWait).
    // "&Opciones": the window of the active shop kind ("CMS").
    void AbrirOpcion(TOpcion opcion);
    // "&Configuración enlace": the settings window, then the ERP database
    // reopened with the settings as they now stand.
    void AbrirConfiguracion();
    void AbrirManual();
    void AbrirCarpetaLog();
    void Acerca();
    // "&Buscar actualización" and the update timer.
    void BuscarActualizacion();
    void TickActualizacion();

    // The window was shown (refills the log list) or a log file changed.
    void VentanaMostrada();
    void CambioEnLog();

    // Enabling of an action on the last state seen.
    bool Habilitada(const std::string& grupo) const;

    int UltimoEstado() const { return FUltimoEstado; }
    bool InicioAutomaticoArmado() const { return FInicioAutomatico; }
    void SetListaOcupada(bool ocupada) { FListaOcupada = ocupada; }
    int Timeout() const { return FTimeout; }
    TModeloLog& ModeloLog() { return *FModeloLog; }
    QTimer& TimerEstado() { return FTimerEstado; }
    QTimer& TimerActualizacion() { return FTimerActualizacion; }

    // The update check and the installer's signature check (none: this
    // build has no update check, and no installer is ever run).
    void SetComprobacionActualizacion(TComprobacionActualizacion* c) { FComprobacion = c; }
    void SetVerificadorFirma(TVerificadorFirma* v) { FVerificador = v; }
    // Runs a verified installer; true when it started (default: the file
    // started as a program of its own).
    void SetEjecutorInstalador(std::function<bool(const std::string&)> e) { FEjecutor = std::move(e); }
    // Pause between the state polls of a restart (1 s).
    void SetPausaReinicio(std::chrono::milliseconds pausa) { FPausaReinicio = pausa; }
    // Waits for the control threads started so far (tests, and the end).
    void EsperarHilos();

    // The status line's text for a state, from the settings as they stand.
    // `puertoEnUso`: the port the service says it listens on (its user log's
    // start line), named when the settings leave the port to the system
    // (0); 0 when unknown.
    static std::string TextoEstado(int estado, const rtl::IniFile& ini, int puertoEnUso = 0);
    // Panel 1: shop address, kind and ERP database file.
    static std::string TextoTienda(const rtl::IniFile& ini);
    // The address that the status line's click opens: the scheme and port
    // that the service serves ("Habilitar https": https on "HttpsPort"), on
    // the address it listens on ("Direccion"; the machine's "HttpIp" when
    // that is every address).
    static std::string DireccionDisponibilidad(const rtl::IniFile& ini, int puertoEnUso = 0);
    // What the status line names: the same scheme, host and port; with the
    // port 0 in the settings, `puertoEnUso`, or no port when that is 0 too.
    static std::string DireccionServicio(const rtl::IniFile& ini, int puertoEnUso = 0);
    // The port of the newest "Tendalia se ha iniciado en el puerto <n>" line
    // of the user log (the service writes it once it listens); 0 when the
    // log holds none.
    int PuertoAnunciado();
    // The window class of an "&Opciones" action for a "CMS" value; empty for
    // a value that names no shop kind.
    static std::string ClaseVentana(TOpcion opcion, int cms);

    static constexpr const char* kRutaManual =
        "C://Program Files (x86)//Varnelia//Quilto ERP//Tendalia//Manual Usuario Tendalia.pdf";
    static constexpr const char* kWebSoporte = "https://www.varnelia.com/soporte";
    static constexpr const char* kSinConfiguracion =
        "Todavía no hay configuración: indique la base de datos del ERP y la tienda en \"Configuración enlace\".";

protected:
    // Runs a control request on a new thread; raises std::system_error when
    // the thread cannot be created.
    virtual void LanzarHilo(std::function<void()> trabajo);

private:
    enum class TOrden { Iniciar, Parar, Reiniciar };
    void Ordenar(TOrden orden);
    void HiloControl(TOrden orden);
    // `arrancando`: the failure came from a restart's start step.
    void FalloControl(TOrden orden, const std::string& motivo, bool arrancando = false);
    void Log(uint8_t nivel, const std::string& mensaje) noexcept;
    void EscribirIPLocal();
    void ActualizarHabilitacion();
    static bool EsperandoRespuesta();
    void SeguirLog();
    void ComprobarActualizacion();
    bool EjecutarInstalador(const std::string& ruta);
    // Called on the main thread from a control thread.
    void AvisarEnVentana(const std::string& texto);

    TPrestaShopServerData& FDM;
    TControlServicio& FServicio;
    TInterfazPrincipal& FUI;
    std::unique_ptr<TModeloLog> FModeloLog;
    QFileSystemWatcher FVigilante;
    QTimer FTimerEstado;
    QTimer FTimerActualizacion;
    int FUltimoEstado = -1;
    // What PuertoAnunciado read: up to which record, and the port found.
    uint64_t FRegistrosLeidos = 0;
    int FPuertoAnunciado = 0;
    bool FInicioAutomatico = true;
    bool FListaOcupada = false;
    int FTimeout = 30;
    TComprobacionActualizacion* FComprobacion = nullptr;
    TVerificadorFirma* FVerificador = nullptr;
    std::function<bool(const std::string&)> FEjecutor;
    std::chrono::milliseconds FPausaReinicio{1000};

    std::mutex FMutexHilos;
    std::vector<std::thread> FHilos;
    std::set<std::thread::id> FHilosTerminados;
    std::atomic<bool> FTerminando{false};
    // Starts, stops and restarts asked for and not ended yet.
    std::atomic<int> FControlesEnCurso{0};
};
