#include "shopdata/MotorInstalado.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/os/KnownFolders.h"

namespace fs = std::filesystem;

std::string TMotorInstalado::Raiz(const std::string& carpetaPrograma) {
    return (fs::path(carpetaPrograma) / ".." / "lib" / "shopbridge" / "firebird").lexically_normal().string();
}

std::string TMotorInstalado::CarpetaBloqueos(const std::string& commonAppData) {
    return commonAppData + "/Varnelia/Firebird";
}

void TMotorInstalado::Preparar() {
    const char* fijada = std::getenv("FIREBIRD");
    if (fijada && *fijada) return;
    const std::string carpeta = os::ProgramFolder();
    if (carpeta.empty()) return;
    std::string raiz = Raiz(carpeta);
    while (raiz.size() > 1 && raiz.back() == '/') raiz.pop_back();
    std::error_code ec;
    if (!fs::is_regular_file(raiz + "/firebird.conf", ec)) return;
    ::setenv("FIREBIRD", raiz.c_str(), 1);

    const char* bloqueos = std::getenv("FIREBIRD_LOCK");
    if (bloqueos && *bloqueos) return;
    const std::string comun = os::KnownFolderPath(os::KnownFolder::CommonAppData);
    if (comun.empty()) return;
    const std::string lock = CarpetaBloqueos(comun);
    if (os::CreateFolder(lock)) {
        // Whatever the umask: every member of the group opens the engine's
        // lock files there (which the engine makes 0660).
        ::chmod(lock.c_str(), 02770);
    }
    if (os::FolderExists(lock)) ::setenv("FIREBIRD_LOCK", lock.c_str(), 1);
}
