/*
 * Points the embedded database engine at the installed Firebird root and a shared lock folder,
 * through environment variables. Preparar works out both paths, tests access to the lock folder
 * and sets the variables only if the test passes; otherwise it records the reason, which Motivo
 * and BloqueosCerrados hand out. Those two records share one mutex.
 */
#include "shopdata/MotorInstalado.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/os/KnownFolders.h"

namespace fs = std::filesystem;

std::string TMotorInstalado::Raiz(const std::string& carpetaPrograma) {
    // "/usr/local/bin/" gives "/usr/local/lib/shopbridge/firebird". The ".." is resolved on the
    // text alone, without looking at the disk or following links.
    return (fs::path(carpetaPrograma) / ".." / "lib" / "shopbridge" / "firebird").lexically_normal().string();
}

std::string TMotorInstalado::CarpetaBloqueos(const std::string& commonAppData) {
    return commonAppData + "/Varnelia/Firebird";
}

namespace {

std::mutex gMutexMotivo;
std::string gMotivo;
std::optional<TMotorInstalado::TBloqueosCerrados> gBloqueosCerrados;

// The engine makes, opens and locks its files in the lock folder: 0 when
// this process may, else the error that says why not.
int ErrorBloqueos(const std::string& carpeta) {
    struct stat st {};
    if (::stat(carpeta.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // AT_EACCESS tests the effective user and group, the ones that count when files are opened,
    // where the plain call would test the real ones.
    if (::faccessat(AT_FDCWD, carpeta.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

}  // namespace

std::string TMotorInstalado::FueraDelGrupo() {
    return "el usuario no es miembro del grupo shopbridge, o no ha vuelto a iniciar sesión desde que se le añadió";
}

std::string TMotorInstalado::Motivo() {
    std::lock_guard<std::mutex> lock(gMutexMotivo);
    return gMotivo;
}

std::optional<TMotorInstalado::TBloqueosCerrados> TMotorInstalado::BloqueosCerrados() {
    std::lock_guard<std::mutex> lock(gMutexMotivo);
    return gBloqueosCerrados;
}

void TMotorInstalado::Preparar() {
    {
        // Cleared before any early return, so a second call never leaves the previous reason
        // standing.
        std::lock_guard<std::mutex> guard(gMutexMotivo);
        gMotivo.clear();
        gBloqueosCerrados.reset();
    }
    const char* fijada = std::getenv("FIREBIRD");
    if (fijada && *fijada) return;
    const std::string carpeta = os::ProgramFolder();
    if (carpeta.empty()) return;
    std::string raiz = Raiz(carpeta);
    while (raiz.size() > 1 && raiz.back() == '/') raiz.pop_back();
    std::error_code ec;
    // With the error code argument, a path that cannot be examined counts as no installation
    // instead of throwing.
    if (!fs::is_regular_file(raiz + "/firebird.conf", ec)) return;

    const char* bloqueos = std::getenv("FIREBIRD_LOCK");
    std::string lock;
    if (bloqueos && *bloqueos) {
        lock = bloqueos;
    } else {
        const std::string comun = os::KnownFolderPath(os::KnownFolder::CommonAppData);
        if (comun.empty()) return;
        lock = CarpetaBloqueos(comun);
        // The leading 2 of the mode below is the set-group-ID bit: files created in the folder
        // take its group, not their creator's.
        if (os::CreateFolder(lock)) {
            // Whatever the umask: every member of the group opens the
            // engine's lock files there (which the engine makes 0660).
            ::chmod(lock.c_str(), 02770);
        }
    }
    // Tested before either variable is set, so a refusal leaves the environment untouched.
    if (const int error = ErrorBloqueos(lock)) {
        std::lock_guard<std::mutex> guard(gMutexMotivo);
        gBloqueosCerrados = TBloqueosCerrados{lock, error};
        gMotivo = "Este programa no puede compartir una base de datos local con el servicio: no tiene acceso a la "
                  "carpeta de bloqueos " + lock + " (" + FueraDelGrupo() + ").";
        return;
    }
    ::setenv("FIREBIRD", raiz.c_str(), 1);
    // A lock folder that the environment already named was tested above and stays as it is.
    if (!(bloqueos && *bloqueos)) ::setenv("FIREBIRD_LOCK", lock.c_str(), 1);
}
