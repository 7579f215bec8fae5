/*
 * Drives an update check from the probe to the saved installer, telling the window each step
 * through FUI. The pre-check only asks the user and returns the answer; the full check also
 * downloads, sets FDestino and reports to the server. Both connect first, then read the programme,
 * then its update, and PrepararActualizacion ties that update to the download client and the
 * window. Messages are processed along the way, so a click can arrive in the middle of a check:
 * FOcupado, FDescargando and FActual tell what is allowed at that moment.
 */
#include "desktop/update/ControladorActualizar.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "desktop/update/Actualizacion.h"
#include "desktop/update/ClienteActualizaciones.h"
#include "desktop/update/Programa.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Number.h"
#include "shopdata/TextoRespuesta.h"

namespace {
// Holds a flag true for the length of a scope and clears it on every way out, a return or an
// exception included. It clears rather than restores, so two of them must not be nested on the
// same flag.
class TLibre {
public:
    explicit TLibre(bool& marca) : FMarca(marca) { FMarca = true; }
    ~TLibre() { FMarca = false; }
    TLibre(const TLibre&) = delete;
    TLibre& operator=(const TLibre&) = delete;

private:
    bool& FMarca;
};
}  // namespace

TControladorActualizar::TControladorActualizar(TInterfazActualizar& ui, TClienteActualizaciones& servidor,
                                               rtl::IniFile* ini, std::string& destino, std::string codigoPrograma,
                                               const TVersion& instalada, std::string codigoServido)
    : FUI(ui), FServidor(servidor), FIni(ini), FDestino(destino), FCodigo(std::move(codigoPrograma)),
      FInstalada(instalada), FCodigoServido(std::move(codigoServido)) {
    FMaquina = NombreMaquina();
    FSistema = DescripcionSistemaOperativo();
    // The whole installer is held in memory until it is saved.
    FDescarga.SetMaxResponseSize(512ull * 1024 * 1024);
    // In seconds. It belongs to the download client alone; the check's requests take theirs from
    // zema.ini.
    FDescarga.SetAnswerTimeout(60);
    // The check's requests wait as the download does: the program paints,
    // refuses the user's input, and a termination request ends them.
    FServidor.SetEspera(FEspera.Observador());
}

// The server client is only borrowed and may live on, so the observer, which belongs to this
// object's FEspera, has to be taken out of it first.
TControladorActualizar::~TControladorActualizar() { FServidor.SetEspera({}); }

std::string TControladorActualizar::NombreMaquina() {
    char nombre[81] = {0};
    // A name cut to fit may come without its ending zero. The buffer is zeroed and its 81st byte
    // is never offered, so the text ends in any case.
    if (gethostname(nombre, 80) != 0) return "";
    return nombre;
}

std::string TControladorActualizar::DescripcionSistemaOperativo() {
    std::string texto;
    std::ifstream f("/etc/os-release");
    for (std::string linea; std::getline(f, linea);) {
        if (linea.rfind("PRETTY_NAME=", 0) != 0) continue;
        // The key with its "=" is 12 characters long. PRETTY_NAME="Foo Linux 3" leaves Foo Linux
        // 3, and uname then adds its part, as in Foo Linux 3 (Linux 6.1.0, x86_64). Without the
        // key, the system name of uname comes first instead.
        texto = linea.substr(12);
        if (texto.size() >= 2 && texto.front() == '"' && texto.back() == '"') texto = texto.substr(1, texto.size() - 2);
    }
    utsname u{};
    if (uname(&u) == 0) {
        if (texto.empty()) texto = u.sysname;
        texto += std::string(" (") + u.sysname + " " + u.release + ", " + u.machine + ")";
    }
    if (texto.empty()) texto = "Unknown OS";
    return texto.substr(0, 509);
}

std::string TControladorActualizar::Pregunta(const std::string& nombre, const TVersion& version) {
    return "Se ha encontrado una nueva versión de la aplicación disponible para instalar.\n\nÚltima versión "
           "disponible: " +
           nombre + " " + version.TextoPuntos() + "\n\n¿Desea descargar la actualización?";
}

void TControladorActualizar::EscribirEstado(const std::string& texto, int tipo) {
    // The server's words (a name, an error) are shown at a readable length.
    FUI.AgregarEstado(tipo == -1 ? std::string() : rtl::FormatDateTime("hh:nn:ss", Ahora()),
                      TextoRespuesta::Recortado(texto), tipo);
    FUI.ProcesarMensajes();
}

bool TControladorActualizar::CasillaInicial() const {
    // A programme without an entry counts as ticked; without a settings file the answer is false.
    return FIni != nullptr && FIni->ReadBool("General", FCodigo, true);
}

void TControladorActualizar::MarcarComprobarAlIniciar(bool marcada) {
    if (FIni) FIni->WriteBool("General", FCodigo, marcada);
}

void TControladorActualizar::EscribirUltimaComprobacion() {
    if (FIni) FIni->WriteString(FCodigo, "Lastcheck", rtl::DateTimeToStr(Ahora()));
}

std::unique_ptr<TPrograma> TControladorActualizar::LeerPrograma() {
    auto programa = std::make_unique<TPrograma>(FCodigo);
    const TValoresServidor datos = FServidor.GetDatosAPP(FCodigo);
    // An empty answer is no error: the programme then keeps just the code it was built with.
    if (!datos.Vacio()) {
        programa->numero = rtl::StrToInt(datos.Valor("codigo"));
        programa->nombre = datos.Valor("nombre");
        programa->descripcion = datos.Valor("descripcion");
    }
    return programa;
}

void TControladorActualizar::PrepararActualizacion(TActualizacion& a) {
    // Passes on the CA file of the settings in use, so Conectar must have succeeded before this
    // point.
    FServidor.PrepararDescarga(FDescarga);
    a.cliente = &FDescarga;
    a.escribirEstado = [this](const std::string& t, int k) { EscribirEstado(t, k); };
    a.alEmpezar = [this](std::uint64_t esperado) {
        FInicio = std::chrono::steady_clock::now();
        FUI.InicioDescarga(esperado);
    };
    a.alRecibir = [this](std::uint64_t recibidos) {
        // Whole seconds, cut off: 2.9 s counts as 2. Until the first full second no rate is shown,
        // which also keeps a zero out of the division.
        const auto segundos = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - FInicio).count());
        FUI.AvanceDescarga(recibidos, segundos >= 1 ? TActualizacion::TextoVelocidad(recibidos, segundos) : "");
    };
    a.alTerminar = [this] { FUI.FinDescarga(); };
    // The window's messages are processed at each turn of the transfer,
    // from its first: before, nothing was painted until the first bytes.
    a.alEsperar = [this] { FEspera.Turno(); };
    // Borrowed from the programme that owns the update; both callers clear it before they release
    // that programme.
    FActual = &a;
}

void TControladorActualizar::Cancelar() {
    // FActual is already set while the question is open, so FDescargando is what limits this to a
    // running transfer, the signature's included.
    if (!FActual || !FDescargando) return;
    // Both are told: the update marks its own transfer as cancelled, and the wait is released as
    // well.
    FActual->Cancelar();
    FEspera.Cancelar();
}

void TControladorActualizar::ComprobarActualizaciones() {
    // A second click that arrives while a check processes messages must not start another one
    // inside it.
    if (FOcupado) return;
    FUI.LimpiarEstado();
    EscribirEstado("Comprobando conexión a Internet ...", 0);
    if (!FServidor.ServidorDisponible()) {
        EscribirEstado("¡No se puede conectar con el servicio de actualizaciones Z.E.M.A.!", 1);
        return;
    }
    EscribirEstado("Conectando con el servicio web Z.E.M.A. Cloud ...", 0);
    TLibre libre(FOcupado);
    const TEsperaCancelable::TAmbito espera(FEspera);
    std::unique_ptr<TPrograma> programa;
    bool anotar = false;
    try {
        FServidor.Conectar();
        // A code this check does not serve ends it without a message, and "Lastcheck" stays as it
        // was.
        if (FCodigo.empty() || FCodigo != FCodigoServido) return;
        programa = LeerPrograma();
        // From here on the check counts as made: a later failure still updates "Lastcheck", while
        // a failure to connect or to read the programme does not.
        anotar = true;
        EscribirEstado("Buscando actualizaciones disponibles para " + programa->nombre + " ...", 0);
        const TValoresServidor valores = FServidor.GetActualizaciones(FCodigo);
        if (!valores.Vacio()) {
            auto a = std::make_unique<TActualizacion>();
            a->LeerValores(valores);
            programa->Agregar(std::move(a));
        }
        if (programa->actualizaciones.empty()) {
            EscribirEstado("No hay actualizaciones disponibles", 0);
        } else {
            TActualizacion& a = *programa->actualizaciones.front();
            PrepararActualizacion(a);
            const TVersion ofrecida = a.Version();
            if (ofrecida.MayorQue(FInstalada)) {
                EscribirEstado("Última versión disponible:", 4);
                EscribirEstado(programa->nombre + " " + ofrecida.TextoPuntos(), -1);
                // In silent mode ComprobacionPrevia has already put the question, so it is not
                // asked twice. Otherwise only the answer 6 goes ahead.
                const bool si = FSilencioso ||
                                FUI.PreguntarNovedades(a, Pregunta(programa->nombre, ofrecida), kTitulo) == 6;
                if (si) {
                    EscribirEstado("Descargando actualización: " + a.urlInstalacion, 5);
                    std::string ruta;
                    bool bajado = false;
                    {
                        // The inner scope drops the flag before the report to the server, so
                        // Cancelar has no effect from then on.
                        TLibre descargando(FDescargando);
                        bajado = a.Descargar(ruta, FCarpeta.empty() ? TActualizacion::CarpetaDescargas(FCodigo)
                                                                    : FCarpeta);
                        // Without a signature that verifies, the installer never runs.
                        if (bajado) a.DescargarFirma(ruta);
                    }
                    if (bajado) {
                        // Set only after a saved download, and before the report: if InsertLOG
                        // raises, the path is kept, but the error line appears and CerrarConExito
                        // is not called.
                        FDestino = ruta;
                        FServidor.InsertLOG(FMaquina, FSistema, "sendUpdate::" + a.urlInstalacion, 0);
                        FUI.CerrarConExito();
                    }
                }
            } else {
                EscribirEstado("La aplicación está al día:", 0);
                EscribirEstado("No hay actualizaciones más recientes", -1);
            }
        }
    } catch (const std::exception& e) {
        EscribirEstado(e.what(), 1);
    }
    // Cleared before the programme is released, since it points to an update that the programme
    // owns.
    FActual = nullptr;
    programa.reset();
    if (anotar) EscribirUltimaComprobacion();
}

// Returns whether a newer version exists and the user wants it; nothing is downloaded here. Unlike
// ComprobarActualizaciones it catches nothing, so a failed request reaches the caller.
bool TControladorActualizar::ComprobacionPrevia() {
    const TEsperaCancelable::TAmbito espera(FEspera);
    if (!FServidor.ServidorDisponible()) return false;
    if (FCodigo.empty()) return false;
    EscribirEstado("Conectando con el servicio web Z.E.M.A. Cloud ...", 0);
    FServidor.Conectar();
    std::unique_ptr<TPrograma> programa = LeerPrograma();
    const TValoresServidor valores = FServidor.GetActualizaciones(FCodigo);
    bool respuesta = false;
    if (!valores.Vacio()) {
        auto nueva = std::make_unique<TActualizacion>();
        nueva->LeerValores(valores);
        TActualizacion& a = programa->Agregar(std::move(nueva));
        PrepararActualizacion(a);
        if (a.Version().MayorQue(FInstalada))
            respuesta = FUI.PreguntarNovedades(a, Pregunta(programa->nombre, a.Version()), kTitulo) == 6;
    }
    FActual = nullptr;
    programa.reset();
    // Written whatever the answer was, even when there was nothing newer; an early return or an
    // exception leaves the old date.
    EscribirUltimaComprobacion();
    return respuesta;
}
