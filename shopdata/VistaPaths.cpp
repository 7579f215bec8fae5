/*
 * Resolves the base folders once, when the single instance is built, and joins the
 * application-data ones with a subfolder that can change later. SetSubcarpeta normalises and
 * stores that suffix, then both creation methods read it back through GetSubcarpeta. The base
 * folders stay fixed after construction, so only the suffix needs the mutex.
 */
#include "shopdata/VistaPaths.h"

#include "platform/os/KnownFolders.h"

namespace {

// "\Varnelia\X" -> "/Varnelia/X": one separator between parts, none at the end.
std::string SubcarpetaLinux(const std::string& subcarpeta) {
    std::string out;
    for (char c : subcarpeta) {
        const char s = c == '\\' ? '/' : c;
        if (s == '/' && !out.empty() && out.back() == '/') continue;
        out += s;
    }
    while (!out.empty() && out.back() == '/') out.pop_back();
    // "Varnelia" becomes "/Varnelia", while "\" alone has already been trimmed to empty.
    if (!out.empty() && out.front() != '/') out.insert(out.begin(), '/');
    return out;
}

bool Crear(const std::string& base, const std::string& subcarpeta) {
    // With an empty base the subfolder would be created at the file system's root.
    if (base.empty()) return false;
    return os::CreateFolder(base + subcarpeta);
}

}  // namespace

TVistaPaths::TVistaPaths()
    : FAppData(os::KnownFolderPath(os::KnownFolder::AppData)),
      FCommonAppData(os::KnownFolderPath(os::KnownFolder::CommonAppData)),
      FDocumentos(os::KnownFolderPath(os::KnownFolder::Documents)),
      FDocumentosComunes(os::KnownFolderPath(os::KnownFolder::CommonDocuments)) {}

TVistaPaths& TVistaPaths::GetInstancia() {
    static TVistaPaths instancia;
    return instancia;
}

void TVistaPaths::SetSubcarpeta(const std::string& subcarpeta) {
    {
        // Released before the folders are created: GetSubcarpeta locks this non-recursive mutex
        // again.
        std::lock_guard<std::mutex> lock(FMutex);
        FSubcarpeta = SubcarpetaLinux(subcarpeta);
    }
    CrearCarpetaAppData();
    CrearCarpetaCommonAppData();
}

std::string TVistaPaths::GetSubcarpeta() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FSubcarpeta;
}

bool TVistaPaths::CrearCarpetaAppData() { return Crear(FAppData, GetSubcarpeta()); }

bool TVistaPaths::CrearCarpetaCommonAppData() { return Crear(FCommonAppData, GetSubcarpeta()); }
