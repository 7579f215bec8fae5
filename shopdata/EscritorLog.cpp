#include "shopdata/EscritorLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/os/KnownFolders.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kTexto = TEscritorLog::kLongitudRegistro - 2;
const char* const kCopia = "Se ha realizado una copia del fichero de log";

// Append-only, written through; both programs write the same files, which
// are therefore left writable by the group (docs/platform-mapping.md).
int AbrirFichero(const std::string& ruta, bool vaciar) {
    if (ruta.empty()) return -1;
    const int base = O_WRONLY | O_APPEND | O_DSYNC | O_CLOEXEC | (vaciar ? O_TRUNC : 0);
    int fd = ::open(ruta.c_str(), base | O_CREAT | O_EXCL, 0660);
    if (fd >= 0) {
        ::fchmod(fd, 0660);
        return fd;
    }
    if (errno != EEXIST) return -1;
    return ::open(ruta.c_str(), base);
}

void Cerrar(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool Escribir(int fd, const std::string& registro) {
    if (fd < 0) return false;
    ssize_t n;
    do {
        n = ::write(fd, registro.data(), registro.size());
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(registro.size());
}

// Size of the file behind a handle; nothing when it cannot be read.
bool Tamano(int fd, uint64_t& tamano) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return false;
    tamano = static_cast<uint64_t>(st.st_size);
    return true;
}

std::string Texto1252(const std::string& utf8) { return rtl::Trim(rtl::Utf8ToWin1252(utf8)); }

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
    FHandleLog = AbrirFichero(FRutaLog, false);
    FHandleLogUsuario = AbrirFichero(FRutaLogUsuario, true);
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

void TEscritorLog::RotarLogSiHaceFalta(rtl::TDateTime ahora) {
    uint64_t tamano = 0;
    if (Tamano(FHandleLog, tamano) && tamano <= FLimite) return;
    const rtl::DateParts d = rtl::DecodeDateTime(ahora);
    char fecha[16];
    std::snprintf(fecha, sizeof fecha, "%02d%02d%04d", d.day, d.month, d.year);
    const std::string copia = FCarpeta + "/" + FCodigoAplicacion + "_" + fecha + ".log";
    ::Cerrar(FHandleLog);
    std::error_code ec;
    const bool copiado = fs::copy_file(FRutaLog, copia, fs::copy_options::overwrite_existing, ec) && !ec;
    if (copiado) {
        FHandleLog = AbrirFichero(FRutaLog, true);
        Escribir(FHandleLog, Registro(ahora, 2, "Sistema", kCopia, kCopia));
    } else {
        FHandleLog = AbrirFichero(FRutaLog, false);
    }
}

void TEscritorLog::RotarLogUsuarioSiHaceFalta() {
    uint64_t tamano = 0;
    if (Tamano(FHandleLogUsuario, tamano) && tamano <= FLimite) return;
    ::Cerrar(FHandleLogUsuario);
    FHandleLogUsuario = AbrirFichero(FRutaLogUsuario, true);
}

void TEscritorLog::EscribirLog(uint8_t nivel, bool alUsuario, const std::string& usuario, const std::string& bbdd,
                               const std::string& mensaje) noexcept {
    try {
        std::lock_guard<std::mutex> lock(FMutex);
        const rtl::TDateTime ahora = FReloj();
        const std::string registro = Registro(ahora, nivel, usuario, bbdd, mensaje);
        if (FConRotacion) RotarLogSiHaceFalta(ahora);
        Escribir(FHandleLog, registro);
        if (alUsuario) {
            if (FConRotacion) RotarLogUsuarioSiHaceFalta();
            Escribir(FHandleLogUsuario, registro);
        }
    } catch (...) {
    }
}
