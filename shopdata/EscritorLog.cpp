#include "shopdata/EscritorLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/os/KnownFolders.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kTexto = TEscritorLog::kLongitudRegistro - 2;
const char* const kCopia = "Se ha realizado una copia del fichero de log";

// Append-only, written through; both programs write the same files, which
// are therefore left writable by the group (docs/platform-mapping.md). A file
// is emptied under its lock (Vaciar), never by opening it.
// Whatever stands at the log's name is opened without waiting: a named pipe
// (or a device) there would otherwise hold the opening for ever, and a
// program with no log would not even say why. Anything but a regular file is
// refused (ENXIO); the caller tells what it is.
int AbrirFichero(const std::string& ruta) {
    if (ruta.empty()) return -1;
    const int base = O_WRONLY | O_APPEND | O_DSYNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(ruta.c_str(), base | O_CREAT | O_EXCL, 0660);
    if (fd >= 0) {
        ::fchmod(fd, 0660);
    } else {
        if (errno != EEXIST) return -1;
        fd = ::open(ruta.c_str(), base);
        if (fd < 0) return -1;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = ENXIO;
            return -1;
        }
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void Cerrar(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The advisory lock of a log file, held while a record is appended and while
// the service rolls the file over. Both programs take it, so a record the
// desktop program appends cannot fall between the service's copy of the log
// and its emptying, and a record cut short can be taken back before the
// other program appends behind it.
class Bloqueo {
public:
    explicit Bloqueo(int fd) : fd_(fd) {
        int rc;
        do {
            rc = ::flock(fd_, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        // Without the lock (a file system that has none) the record is still
        // written: losing it would be worse.
    }
    ~Bloqueo() { ::flock(fd_, LOCK_UN); }
    Bloqueo(const Bloqueo&) = delete;
    Bloqueo& operator=(const Bloqueo&) = delete;

private:
    int fd_;
};

// Size of the file behind a handle; nothing when it cannot be read.
bool Tamano(int fd, uint64_t& tamano) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return false;
    tamano = static_cast<uint64_t>(st.st_size);
    return true;
}

// Appends a record whole or not at all; the file's lock must be held. A
// short write (a full disk, a size limit) is taken back, so that the file
// keeps ending on a whole record and later records are read in step.
bool Anadir(int fd, const std::string& registro) {
    uint64_t inicio = 0;
    if (!Tamano(fd, inicio)) return false;
    size_t hecho = 0;
    while (hecho < registro.size()) {
        const ssize_t n = ::write(fd, registro.data() + hecho, registro.size() - hecho);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (::ftruncate(fd, static_cast<off_t>(inicio)) != 0) {
                // Nothing more can be done; the next record is still written.
            }
            return false;
        }
        hecho += static_cast<size_t>(n);
    }
    return true;
}

// Empties a file under its lock.
void Vaciar(int fd) {
    if (fd < 0) return;
    Bloqueo bloqueo(fd);
    if (::ftruncate(fd, 0) != 0) {
        // The file keeps its records; the writer goes on appending.
    }
}

// A record is one line of the file: line breaks, tabs and other control
// codes inside a field (a database error's message spans several lines)
// become blanks, so that the readers of the file stay in step.
std::string Texto1252(const std::string& utf8) {
    std::string texto = rtl::Trim(rtl::Utf8ToWin1252(utf8));
    for (char& c : texto)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return texto;
}

// The name of a rolled-over copy: the day's name, or, when that day already
// has a copy, the first free "_2", "_3", ... after it, so that a second
// rollover of one day never overwrites the first.
std::string NombreCopia(const std::string& carpeta, const std::string& codigo, const std::string& fecha) {
    const std::string base = carpeta + "/" + codigo + "_" + fecha;
    std::string copia = base + ".log";
    std::error_code ec;
    for (int n = 2; fs::exists(copia, ec) || ec; ++n) {
        if (n > 100000) return {};
        copia = base + "_" + std::to_string(n) + ".log";
    }
    return copia;
}

// What could not go to the file goes to the standard error (the journal of
// the service's unit), so that no record is lost without a trace.
void AlErrorEstandar(const std::string& ruta, const std::string& registro, int error) noexcept {
    // The record is in the file's encoding; the journal reads UTF-8.
    std::string texto = rtl::Win1252ToUtf8(registro);
    while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
    std::fprintf(stderr, "No se puede escribir en %s (%s): %s\n", ruta.c_str(), std::strerror(error), texto.c_str());
    std::fflush(stderr);
}

}  // namespace

TEscritorLog::TEscritorLog(bool conRotacion) : FConRotacion(conRotacion), FReloj(rtl::Now) {}

TEscritorLog::~TEscritorLog() { Cerrar(); }

void TEscritorLog::Abrir(const std::string& carpeta, const std::string& codigoAplicacion) {
    std::lock_guard<std::mutex> lock(FMutex);
    ::Cerrar(FHandleLog);
    ::Cerrar(FHandleLogUsuario);
    FCarpeta = carpeta;
    FCodigoAplicacion = codigoAplicacion;
    FRutaLog = carpeta + "/" + codigoAplicacion + ".log";
    FRutaLogUsuario = carpeta + "/user_" + codigoAplicacion + ".log";
    if (!os::FolderExists(carpeta)) os::CreateFolder(carpeta);
    FHandleLog = AbrirFichero(FRutaLog);
    FErrorLog = FHandleLog < 0 ? errno : 0;
    FHandleLogUsuario = AbrirFichero(FRutaLogUsuario);
    FErrorLogUsuario = FHandleLogUsuario < 0 ? errno : 0;
    Vaciar(FHandleLogUsuario);
}

int TEscritorLog::ErrorLog() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FErrorLog;
}

int TEscritorLog::ErrorLogUsuario() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FErrorLogUsuario;
}

void TEscritorLog::Cerrar() {
    std::lock_guard<std::mutex> lock(FMutex);
    ::Cerrar(FHandleLog);
    ::Cerrar(FHandleLogUsuario);
}

void TEscritorLog::SetLimite(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(FMutex);
    FLimite = bytes;
}

void TEscritorLog::SetReloj(std::function<rtl::TDateTime()> reloj) {
    std::lock_guard<std::mutex> lock(FMutex);
    FReloj = reloj ? std::move(reloj) : std::function<rtl::TDateTime()>(rtl::Now);
}

std::string TEscritorLog::Registro(rtl::TDateTime momento, uint8_t nivel, const std::string& usuario,
                                   const std::string& bbdd, const std::string& mensaje) {
    std::string texto = rtl::Trim(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", momento));
    texto += ", " + std::to_string(static_cast<int>(nivel));
    texto += ", " + Texto1252(usuario);
    texto += ", " + Texto1252(bbdd);
    texto += ", " + Texto1252(mensaje);
    // Windows-1252 has one byte per character, so any cut falls between
    // characters.
    texto.resize(kTexto, ' ');
    texto += "\r\n";
    return texto;
}

// Both rollovers run with the file's lock held.
void TEscritorLog::RotarLogSiHaceFalta(rtl::TDateTime ahora) {
    uint64_t tamano = 0;
    if (!Tamano(FHandleLog, tamano) || tamano <= FLimite) return;
    const rtl::DateParts d = rtl::DecodeDateTime(ahora);
    char fecha[16];
    std::snprintf(fecha, sizeof fecha, "%02d%02d%04d", d.day, d.month, d.year);
    const std::string copia = NombreCopia(FCarpeta, FCodigoAplicacion, fecha);
    std::error_code ec;
    const bool copiado = !copia.empty() && fs::copy_file(FRutaLog, copia, fs::copy_options::none, ec) && !ec;
    // Without a copy the log keeps growing, and the next record tries again.
    if (copiado && ::ftruncate(FHandleLog, 0) == 0) Anadir(FHandleLog, Registro(ahora, 2, "Sistema", kCopia, kCopia));
}

void TEscritorLog::RotarLogUsuarioSiHaceFalta() {
    uint64_t tamano = 0;
    if (!Tamano(FHandleLogUsuario, tamano) || tamano <= FLimite) return;
    if (::ftruncate(FHandleLogUsuario, 0) != 0) {
        // The user log keeps its records and goes on growing.
    }
}

void TEscritorLog::EscribirLog(uint8_t nivel, bool alUsuario, const std::string& usuario, const std::string& bbdd,
                               const std::string& mensaje) noexcept {
    try {
        std::lock_guard<std::mutex> lock(FMutex);
        const rtl::TDateTime ahora = FReloj();
        const std::string registro = Registro(ahora, nivel, usuario, bbdd, mensaje);
        // The service opens a log that could not be opened before (its folder
        // was missing, say) at the next record, the user log empty as at the
        // start.
        if (FConRotacion && FHandleLog < 0) {
            FHandleLog = AbrirFichero(FRutaLog);
            FErrorLog = FHandleLog < 0 ? errno : 0;
        }
        bool escrito = false;
        int error = 0;
        if (FHandleLog >= 0) {
            errno = 0;
            Bloqueo bloqueo(FHandleLog);
            if (FConRotacion) RotarLogSiHaceFalta(ahora);
            if (FPerdidos > 0) {
                // The gap is told in the file itself, before the record that
                // ends it.
                const std::string hueco =
                    Registro(ahora, 1, "Sistema", "-",
                             "No se pudieron escribir " + std::to_string(FPerdidos) + " registros del log desde el " +
                                 rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", FPrimerPerdido) +
                                 " (se enviaron a la salida de errores).");
                if (Anadir(FHandleLog, hueco)) FPerdidos = 0;
            }
            escrito = FPerdidos == 0 && Anadir(FHandleLog, registro);
            error = errno;
        } else {
            // Why the file could not be opened, as the opening found it.
            error = FErrorLog;
        }
        if (!escrito) {
            if (FPerdidos++ == 0) FPrimerPerdido = ahora;
            AlErrorEstandar(FRutaLog, registro, error ? error : EIO);
        }
        if (!alUsuario) return;
        if (FConRotacion && FHandleLogUsuario < 0) {
            FHandleLogUsuario = AbrirFichero(FRutaLogUsuario);
            FErrorLogUsuario = FHandleLogUsuario < 0 ? errno : 0;
            Vaciar(FHandleLogUsuario);
        }
        if (FHandleLogUsuario >= 0) {
            Bloqueo bloqueo(FHandleLogUsuario);
            if (FConRotacion) RotarLogUsuarioSiHaceFalta();
            Anadir(FHandleLogUsuario, registro);
        }
    } catch (...) {
    }
}
