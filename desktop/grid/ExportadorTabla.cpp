/*
 * Picks the exporter for the chosen format, lets it fill a temporary file and renames that file
 * over the target. Exceptions derived from std::exception that arise on the way, the progress
 * callback's included, end as a false return with their message in the caller's string.
 */
#include "desktop/grid/ExportadorTabla.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>

#include "desktop/grid/ExportadorCSV.h"
#include "desktop/grid/ExportadorExcel.h"
#include "desktop/grid/ExportadorHTML.h"
#include "desktop/grid/ExportadorWord.h"
#include "desktop/grid/ExportadorXML.h"
#include "platform/rtl/Exception.h"

namespace ExportadorTabla {

namespace {

// A new empty file beside the target, which the exporter fills and which
// then replaces the target: a failure never leaves a half-written file, nor
// destroys a file that stood under that name before.
std::filesystem::path FicheroTemporal(const std::filesystem::path& fichero) {
    // Shared by the calls of this process, so two exports at once take different numbers; the
    // process id in the name keeps other processes apart.
    static std::atomic<unsigned> contador{0};
    // A bare name such as "lista.csv" has no parent path, hence the current folder.
    const std::filesystem::path carpeta = fichero.has_parent_path() ? fichero.parent_path() : ".";
    for (int intento = 0; intento < 100; ++intento) {
        const std::filesystem::path ruta =
            carpeta / ("." + fichero.filename().string() + "." + std::to_string(getpid()) + "." +
                       std::to_string(contador++) + ".tmp");
        // O_EXCL makes the call fail with EEXIST when the name is taken, and the loop tries the
        // next number; other errors end it at once.
        const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return ruta;
        }
        if (errno != EEXIST)
            throw rtl::Exception("No se puede crear el fichero " + fichero.string() + ": " + std::strerror(errno));
    }
    throw rtl::Exception("No se puede crear el fichero " + fichero.string());
}

}  // namespace

bool Exportar(const TTablaExportable& tabla, TFormatoExportacion formato,
              const std::filesystem::path& fichero, const TProgresoExportacion& progreso,
              std::string* error) {
    // Stays null for a value outside the enum, which a cast from a plain number can give.
    void (*escritor)(const TTablaExportable&, const std::filesystem::path&, const TProgresoExportacion&) = nullptr;
    switch (formato) {
        case TFormatoExportacion::Excel: escritor = ExportadorExcel::Escribir; break;
        case TFormatoExportacion::Word: escritor = ExportadorWord::Escribir; break;
        case TFormatoExportacion::HTML: escritor = ExportadorHTML::Escribir; break;
        case TFormatoExportacion::CSV: escritor = ExportadorCSV::Escribir; break;
        case TFormatoExportacion::XML: escritor = ExportadorXML::Escribir; break;
    }
    if (!escritor) {
        if (error) *error = "Formato de exportación no disponible";
        return false;
    }
    if (fichero.empty() || !fichero.has_filename()) {
        if (error) *error = "Falta el nombre del fichero";
        return false;
    }
    // Declared outside the try so that the handler can tell whether there is a file to remove.
    std::filesystem::path temporal;
    try {
        temporal = FicheroTemporal(fichero);
        escritor(tabla, temporal, progreso);
        std::error_code ec;
        // On POSIX this replaces an existing target in one step.
        std::filesystem::rename(temporal, fichero, ec);
        if (ec) throw rtl::Exception("No se puede escribir el fichero " + fichero.string() + ": " + ec.message());
        return true;
    } catch (const std::exception& e) {
        if (!temporal.empty()) {
            std::error_code ec;
            // This overload does not throw, so the first error's message is the one reported.
            std::filesystem::remove(temporal, ec);
        }
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace ExportadorTabla
