#include "desktop/main/ControladorPrincipal.h"

#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "desktop/update/ComprobacionActualizacion.h"
#include "desktop/main/ControlServicio.h"
#include "desktop/main/IPLocal.h"
#include "desktop/main/LectorLogUsuario.h"
#include "desktop/main/InterfazPrincipal.h"
#include "desktop/update/CopiaInstalador.h"
#include "desktop/update/VerificadorFirma.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Reporter.h"
#include "platform/rtl/Strings.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/TextoLog.h"

namespace {

bool EsFaltaDePermisos(const std::string& motivo) {
    for (const char* s : {"Access denied", "access denied", "Interactive authentication required",
                          "Permission denied", "Operation not permitted"})
        if (motivo.find(s) != std::string::npos) return true;
    return false;
}

std::string NombreFichero(const std::string& ruta) {
    const size_t p = ruta.find_last_of("\\/");
    return p == std::string::npos ? ruta : ruta.substr(p + 1);
}

}  // namespace

TControladorPrincipal::TControladorPrincipal(TPrestaShopServerData& dm, TControlServicio& servicio,
                                             TInterfazPrincipal& ui, QObject* parent)
    : QObject(parent), FDM(dm), FServicio(servicio), FUI(ui) {
    // The log list follows the user log: a change notification on the log
    // folder and on the file, and the status timer's tick as well (a
    // notification can be lost; a tick costs one size query).
    FModeloLog = std::make_unique<TModeloLog>(FDM.FRutaLogUsuario);
    FVigilante.addPath(QString::fromStdString(FDM.FCarpetaLog));
    FVigilante.addPath(QString::fromStdString(FDM.FRutaLogUsuario));
    connect(&FVigilante, &QFileSystemWatcher::directoryChanged, this, [this] { CambioEnLog(); });
    connect(&FVigilante, &QFileSystemWatcher::fileChanged, this, [this] { CambioEnLog(); });

    EscribirIPLocal();
    FUltimoEstado = -1;
    FInicioAutomatico = true;
    FListaOcupada = false;
    FUI.Titulo("Tendalia " + FServicio.Version());
    auto ini = FDM.Ini();
    if (ini->ReadString("PrestaShop", "BD Quilto ERP", "").empty()) FInicioAutomatico = false;
    FTimeout = ini->ReadInteger("PrestaShop", "Timeout", 30);
    FModeloLog->Rellenar();

    FUI.Habilitar(kActualizarLista, true);
    FUI.Habilitar(kRecibirPedidos, true);
    ActualizarHabilitacion();

    FTimerEstado.setInterval(kIntervaloEstado);
    connect(&FTimerEstado, &QTimer::timeout, this, [this] { TickEstado(); });
    FTimerActualizacion.setInterval(kIntervaloActualizacion);
    connect(&FTimerActualizacion, &QTimer::timeout, this, [this] { TickActualizacion(); });
}

TControladorPrincipal::~TControladorPrincipal() {
    FTerminando = true;
    FTimerEstado.stop();
    FTimerActualizacion.stop();
    EsperarHilos();
}

void TControladorPrincipal::Arrancar() {
    FTimerEstado.start();
    FTimerActualizacion.start();
    if (FDM.SinConfiguracion()) {
        Log(2, kSinConfiguracion);
        QTimer::singleShot(0, this, [this] { AbrirConfiguracion(); });
    }
}

void TControladorPrincipal::Log(uint8_t nivel, const std::string& mensaje) noexcept {
    FDM.EscribirLog(nivel, true, "Sistema", "-", mensaje);
}

void TControladorPrincipal::EscribirIPLocal() {
    try {
        FDM.Ini()->WriteString("DataSnap Server", "HttpIp", UIPLocal::DireccionIPLocal());
    } catch (const std::exception& e) {
        Log(0, std::string("No se puede escribir HttpIp en el fichero de configuración: ") + e.what());
    }
}

// --- status ---------------------------------------------------------------------------------

// The scheme, host and port the service answers on: with "Habilitar https"
// it serves HTTPS on "HttpsPort" instead of HTTP on "HttpPort". It listens
// on "Direccion"; only when that is every address of the machine does the
// machine's own address ("HttpIp") reach it.
namespace {

int PuertoConfigurado(const rtl::IniFile& ini) {
    return ini.ReadBool("DataSnap Server", "Habilitar https", false)
               ? ini.ReadInteger("DataSnap Server", "HttpsPort", 8086)
               : ini.ReadInteger("DataSnap Server", "HttpPort", 8085);
}

constexpr std::string_view kLineaInicio = "Tendalia se ha iniciado en el puerto ";
// Records of the user log looked at, from its end, for the start line.
constexpr uint64_t kRegistrosBuscados = 5000;

}  // namespace

std::string TControladorPrincipal::DireccionServicio(const rtl::IniFile& ini, int puertoEnUso) {
    const bool https = ini.ReadBool("DataSnap Server", "Habilitar https", false);
    std::string host = rtl::Trim(ini.ReadString("DataSnap Server", "Direccion", ""));
    if (host.empty() || host == "0.0.0.0" || host == "::" || host == "[::]")
        host = ini.ReadString("DataSnap Server", "HttpIp", "127.0.0.1");
    else if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    // Port 0: the system chose a free one, which only the service knows.
    int puerto = PuertoConfigurado(ini);
    if (puerto == 0) puerto = puertoEnUso;
    return std::string(https ? "https://" : "http://") + host + (puerto > 0 ? ":" + std::to_string(puerto) : "");
}

std::string TControladorPrincipal::DireccionDisponibilidad(const rtl::IniFile& ini, int puertoEnUso) {
    return DireccionServicio(ini, puertoEnUso) + "/datasnap/rest/TPrestaShopServermethods/conectado";
}

std::string TControladorPrincipal::TextoEstado(int estado, const rtl::IniFile& ini, int puertoEnUso) {
    switch (estado) {
        case 0: return "El servicio Tendalia no está instalado.";
        case 1: return "Estado del servicio: Detenido";
        case 2:
        case 5: return "Estado del servicio: Iniciando...";
        case 3:
        case 6: return "Estado del servicio: Deteniendo...";
        case 4: return "Estado del servicio: Activo en " + DireccionServicio(ini, puertoEnUso);
        case 7: return "Estado del servicio: En pausa";
        default: return "";
    }
}

int TControladorPrincipal::PuertoAnunciado() {
    const TLectorLogUsuario& log = FModeloLog->Lector();
    const uint64_t registros = log.NumeroRegistros();
    // A log emptied since (a start, the size limit) is read again.
    if (registros < FRegistrosLeidos) {
        FRegistrosLeidos = 0;
        FPuertoAnunciado = 0;
    }
    const uint64_t desde = std::max(FRegistrosLeidos, registros > kRegistrosBuscados ? registros - kRegistrosBuscados : 0);
    for (uint64_t n = registros; n > desde; --n) {
        const std::string mensaje = rtl::Trim(log.Fila(n - 1).mensaje);
        if (!mensaje.starts_with(kLineaInicio)) continue;
        const auto puerto = rtl::TryStrToInt(mensaje.substr(kLineaInicio.size()));
        if (puerto && *puerto > 0 && *puerto <= 65535) {
            FPuertoAnunciado = *puerto;
            break;
        }
    }
    FRegistrosLeidos = registros;
    return FPuertoAnunciado;
}

std::string TControladorPrincipal::TextoTienda(const rtl::IniFile& ini) {
    const int cms = ini.ReadInteger("Ecommerce", "CMS", 0);
    return ini.ReadString("PrestaShop", "URL PrestaShop", "") + " (" + (cms != 0 ? "WooCommerce" : "PrestaShop") +
           ") | " + NombreFichero(ini.ReadString("PrestaShop", "BD Quilto ERP", ""));
}

void TControladorPrincipal::TickEstado() {
    try {
        const int estado = FServicio.Estado();
        FUltimoEstado = estado;
        auto ini = FDM.Ini();
        FUI.Panel(0, TextoEstado(estado, *ini, estado == 4 && PuertoConfigurado(*ini) == 0 ? PuertoAnunciado() : 0));
        if (estado == 1) {
            FUI.Habilitar(kActualizarLista, false);
            FUI.Habilitar(kRecibirPedidos, false);
            // While the program's own start, stop or restart is under way
            // the service is its business: a restart's stop reads as
            // stopped here, and a start from here would be a second one.
            if (FInicioAutomatico && FControlesEnCurso == 0) {
                Log(2, "El servicio está detenido. Intentando iniciarlo...");
                FTimerEstado.setInterval(kIntervaloReintento);
                IniciarServicio();
            }
            rtl::ProcessMessages();
        } else if (estado == 4) {
            if (!FListaOcupada) {
                FUI.Habilitar(kActualizarLista, true);
                FUI.Habilitar(kRecibirPedidos, true);
            }
            FInicioAutomatico = true;
            FTimerEstado.setInterval(kIntervaloEstado);
        }
        FUI.Panel(1, TextoTienda(*ini));
        ActualizarHabilitacion();
        SeguirLog();
        rtl::ProcessMessages();
    } catch (const std::exception& e) {
        Log(0, std::string("TPrestaShopInterface::TimerLogTimer Error: ") + e.what());
    }
}

bool TControladorPrincipal::Habilitada(const std::string& g) const {
    if (g == kIniciar || g == kConfig) return FUltimoEstado == 1;
    if (g == kParar || g == kReiniciar || g == kExportacion || g == kImportacion || g == kAsociacion)
        return FUltimoEstado == 4;
    return true;
}

void TControladorPrincipal::ActualizarHabilitacion() {
    for (const char* g : {kIniciar, kReiniciar, kParar, kExportacion, kImportacion, kAsociacion, kConfig})
        FUI.Habilitar(g, Habilitada(g));
}

void TControladorPrincipal::ClickEstado() {
    auto ini = FDM.Ini();
    FUI.AbrirUrl(DireccionDisponibilidad(*ini, PuertoConfigurado(*ini) == 0 ? PuertoAnunciado() : 0));
}

// --- service control ------------------------------------------------------------------------

void TControladorPrincipal::IniciarServicio() {
    EscribirIPLocal();
    Ordenar(TOrden::Iniciar);
    rtl::ProcessMessages();
}

void TControladorPrincipal::PararServicio() {
    FInicioAutomatico = false;
    Ordenar(TOrden::Parar);
}

void TControladorPrincipal::ReiniciarServicio() { Ordenar(TOrden::Reiniciar); }

void TControladorPrincipal::Ordenar(TOrden orden) {
    // Counted from here, on the main thread, so that the next tick already
    // knows of it, to the end of its thread.
    ++FControlesEnCurso;
    try {
        LanzarHilo([this, orden] {
            HiloControl(orden);
            --FControlesEnCurso;
        });
    } catch (const std::exception& e) {
        --FControlesEnCurso;
        // The program goes on: the request is lost, the window and the log
        // say so.
        FalloControl(orden, std::string("no se ha podido crear el hilo: ") + e.what());
    }
}

void TControladorPrincipal::LanzarHilo(std::function<void()> trabajo) {
    std::lock_guard<std::mutex> lock(FMutexHilos);
    // Ended threads are joined here, so a service that stays stopped (a
    // start every 10 seconds) never piles up threads.
    for (auto it = FHilos.begin(); it != FHilos.end();) {
        if (FHilosTerminados.count(it->get_id()) != 0) {
            FHilosTerminados.erase(it->get_id());
            it->join();
            it = FHilos.erase(it);
        } else {
            ++it;
        }
    }
    FHilos.emplace_back([this, trabajo = std::move(trabajo)] {
        trabajo();
        std::lock_guard<std::mutex> l(FMutexHilos);
        FHilosTerminados.insert(std::this_thread::get_id());
    });
}

void TControladorPrincipal::EsperarHilos() {
    std::vector<std::thread> hilos;
    {
        std::lock_guard<std::mutex> lock(FMutexHilos);
        hilos.swap(FHilos);
        FHilosTerminados.clear();
    }
    for (auto& h : hilos)
        if (h.joinable()) h.join();
}

void TControladorPrincipal::HiloControl(TOrden orden) {
    bool arrancando = false;  // a restart's start step
    try {
        switch (orden) {
            case TOrden::Iniciar: FServicio.Iniciar(); break;
            case TOrden::Parar: FServicio.Parar(); break;
            case TOrden::Reiniciar: {
                Log(2, "Reiniciando servicio...");
                FServicio.Parar();
                bool detenido = false;
                for (int i = 0; i < 30 && !FTerminando; ++i) {
                    if (FServicio.Estado() == 1) {
                        detenido = true;
                        break;
                    }
                    const auto fin = std::chrono::steady_clock::now() + FPausaReinicio;
                    while (!FTerminando && std::chrono::steady_clock::now() < fin)
                        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
                            FPausaReinicio, std::chrono::milliseconds(50)));
                }
                if (detenido && !FTerminando) {
                    arrancando = true;
                    FServicio.Iniciar();
                }
                break;
            }
        }
    } catch (const std::exception& e) {
        FalloControl(orden, e.what(), arrancando);
    } catch (...) {
        FalloControl(orden, "error desconocido", arrancando);
    }
}

void TControladorPrincipal::FalloControl(TOrden orden, const std::string& motivo, bool arrancando) {
    std::string texto;
    if (EsFaltaDePermisos(motivo)) {
        texto = "Se requieren privilegios de Administrador.";
    } else {
        // A start (on its own or a restart's) that finds the service
        // already starting or running (started meanwhile by someone else)
        // is no failure.
        if (orden == TOrden::Iniciar || arrancando) {
            const int estado = FServicio.Estado();
            if (estado == 2 || estado == 4) return;
        }
        const char* que = orden == TOrden::Iniciar ? "iniciar" : orden == TOrden::Parar ? "parar" : "reiniciar";
        texto = std::string("No se ha podido ") + que + " el servicio: " + TextoLog::Limpio(motivo);
    }
    Log(0, texto);
    AvisarEnVentana(texto);
}

void TControladorPrincipal::AvisarEnVentana(const std::string& texto) {
    // From a control thread: the window is touched on the main thread only.
    QMetaObject::invokeMethod(this, [this, texto] { FUI.Informacion(texto); }, Qt::QueuedConnection);
}

// --- log list -------------------------------------------------------------------------------

void TControladorPrincipal::VentanaMostrada() { FModeloLog->Rellenar(); }

void TControladorPrincipal::CambioEnLog() {
    // A file that was replaced drops out of the watch: watch it again.
    const QString fichero = QString::fromStdString(FDM.FRutaLogUsuario);
    if (!FVigilante.files().contains(fichero) && std::filesystem::exists(FDM.FRutaLogUsuario))
        FVigilante.addPath(fichero);
    SeguirLog();
}

void TControladorPrincipal::SeguirLog() {
    // While the window is hidden the list is left as it is; showing the
    // window refills it.
    if (FUI.Visible()) FModeloLog->Rellenar();
}

// --- "&Opciones" and "A&yuda" --------------------------------------------------------------

std::string TControladorPrincipal::ClaseVentana(TOpcion opcion, int cms) {
    if (cms != 0 && cms != 1) return "";
    const bool ps = cms == 0;
    switch (opcion) {
        case TOpcion::Exportacion: return ps ? "TFPrestaShopExportacion" : "TFWooCommerceExportacion";
        case TOpcion::Importacion: return ps ? "TFPrestaShopImportacion" : "TFWooCommerceImportacion";
        case TOpcion::Asociacion:
            return ps ? "TFPrestaShopAsociacionElementos" : "TFWooCommerceAsociacionElementos";
    }
    return "";
}

namespace {
std::string NoDisponible(const std::string& clase) {
    return "La ventana " + clase + " todavía no está disponible en esta versión del programa.";
}
}  // namespace

// A window, or an update check, asked for from inside a request that waits
// for its answer (a timer's tick, or any event the wait processes) would
// run inside that request, and its own requests on the connections it
// holds: refused, the caller may ask again once it has ended.
bool TControladorPrincipal::EsperandoRespuesta() { return rtl::AnswerPending(); }

void TControladorPrincipal::AbrirOpcion(TOpcion opcion) {
    if (EsperandoRespuesta()) return;
    const std::string clase = ClaseVentana(opcion, FDM.Ini()->ReadInteger("Ecommerce", "CMS", 0));
    if (clase.empty()) return;
    if (!FUI.AbrirVentana(clase)) FUI.Mensaje(NoDisponible(clase));
}

void TControladorPrincipal::AbrirConfiguracion() {
    if (EsperandoRespuesta()) return;
    if (!FUI.AbrirVentana("TFPrestaShopConfig")) {
        FUI.Mensaje(NoDisponible("TFPrestaShopConfig"));
        return;
    }
    // Reopened with the settings as they now stand; a failure is logged by
    // the data module and changes nothing else. Still without an ERP
    // database there is nothing to open.
    if (FDM.Ini()->ReadString("PrestaShop", "BD Quilto ERP", "").empty()) return;
    try {
        FDM.AbrirAlmacenDB();
    } catch (const std::exception& e) {
        Log(0, std::string("Error abriendo BD: ") + e.what());
    }
}

void TControladorPrincipal::AbrirManual() {
    const std::string ruta = FDM.MapaRutas().Map(kRutaManual);
    std::error_code ec;
    if (std::filesystem::is_regular_file(ruta, ec))
        FUI.AbrirUrl(ruta);
    else
        FUI.Mensaje(std::string("El manual no se encuentra en la ruta indicada, puede acceder a través de la web ") +
                    kWebSoporte);
}

void TControladorPrincipal::AbrirCarpetaLog() { FUI.AbrirCarpeta(FDM.FCarpetaLog); }

void TControladorPrincipal::Acerca() { FUI.MostrarAcerca(); }

// --- update trigger -------------------------------------------------------------------------

void TControladorPrincipal::BuscarActualizacion() {
    if (EsperandoRespuesta()) return;
    try {
        FDM.AbrirBDSistema();
    } catch (...) {
        // Whatever its outcome, the check runs.
    }
    if (!FComprobacion) {
        FUI.Mensaje("La búsqueda de actualizaciones todavía no está disponible en esta versión del programa.");
        return;
    }
    ComprobarActualizacion();
}

void TControladorPrincipal::TickActualizacion() {
    // The next tick tries again.
    if (EsperandoRespuesta()) return;
    try {
        rtl::ProcessMessages();
        FDM.AbrirBDSistema();
        rtl::ProcessMessages();
        if (!FDM.BDSISTEMA.DatabaseName().empty()) {
            FTimerActualizacion.stop();
            rtl::ProcessMessages();
            // The administrator's "check at the next start" choice, which the
            // program only reads: unticked, no check happens at start.
            if (FComprobacion && FDM.Ini()->ReadBool("General", FDM.FCodigoAplicacion, true))
                ComprobarActualizacion();
        }
        rtl::ProcessMessages();
    } catch (...) {
        // A failed tick tries again at the next one.
    }
}

bool TControladorPrincipal::EjecutarInstalador(const std::string& ruta) {
    if (FEjecutor) return FEjecutor(ruta);
    // The verified file runs as a program of its own, which outlives this one.
    std::error_code ec;
    std::filesystem::permissions(ruta, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
    if (ec || !QProcess::startDetached(QString::fromStdString(ruta), {})) {
        const std::string texto = "No se ha podido ejecutar el instalador " + ruta;
        Log(0, texto);
        FUI.Error(texto);
        return false;
    }
    return true;
}

void TControladorPrincipal::ComprobarActualizacion() {
    Log(2, "Buscando actualizaciones...");
    try {
        const std::string ruta =
            FComprobacion->Comprobar(*FDM.Ini(), FDM.FCodigoAplicacion, *FDM.FVersionPrograma);
        std::error_code ec;
        if (!ruta.empty() && std::filesystem::is_regular_file(ruta, ec)) {
            // The copy that is verified is the file that runs.
            std::string copia, motivo;
            try {
                copia = TCopiaInstalador::Crear(ruta);
            } catch (const std::exception& e) {
                motivo = e.what();
            }
            if (!copia.empty() && FVerificador && FVerificador->Verificar(copia)) {
                if (EjecutarInstalador(copia)) FUI.Terminar();
            } else {
                // Refused, and the administrator is told why.
                if (motivo.empty()) motivo = FVerificador ? FVerificador->Motivo() : "no hay con qué comprobarla";
                if (!copia.empty()) std::filesystem::remove_all(std::filesystem::path(copia).parent_path(), ec);
                const std::string texto = "La firma del instalador " + ruta + " no es válida: no se ejecuta." +
                                          (motivo.empty() ? "" : " (" + motivo + ")");
                Log(0, texto);
                FUI.Error(texto);
            }
        }
    } catch (const std::exception& e) {
        Log(0, std::string("Error buscando actualizaciones: ") + TextoLog::Limpio(e.what()));
    }
    Log(2, "Búsqueda de actualizaciones finalizada.");
}
