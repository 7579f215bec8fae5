/*
 * Builds the text of the service's systemd unit from a template and installs it through a
 * temporary file, then has systemctl load and enable it. Each systemctl call that ends with a
 * non-zero code becomes an exception, which stops the steps after it. Removal is left to
 * os::SystemdServiceManager, on the same runner and folder.
 */
#include "service/UnidadSystemd.h"

#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "service/PlantillaUnidadSystemd.h"

namespace fs = std::filesystem;

TUnidadSystemd::TUnidadSystemd(os::CommandRunner& runner, std::string carpetaUnidades)
    : FRunner(runner), FCarpeta(std::move(carpetaUnidades)) {}

std::string TUnidadSystemd::Texto(const std::string& ejecutable, const std::string& usuario) {
    // systemd wants an absolute path here, and in ExecStart it splits at blanks, interprets quotes
    // and backslashes, and expands % and $.
    if (ejecutable.empty() || ejecutable.front() != '/' || ejecutable.find_first_of(" \t\n\"'\\%$") != std::string::npos)
        throw rtl::Exception("La ruta del programa no es válida para la unidad de systemd: " + ejecutable);
    // The unit's lines as the repository holds them, with the executable and
    // the account put in.
    std::string t;
    std::string_view resto = kPlantillaUnidadSystemd;
    while (!resto.empty()) {
        const size_t fin = resto.find('\n');
        // On a last line without a line break `fin` is npos: substr takes all that remains and no
        // break is added below.
        std::string_view linea = resto.substr(0, fin);
        resto = fin == std::string_view::npos ? std::string_view() : resto.substr(fin + 1);
        if (linea.starts_with("ExecStart="))
            t += "ExecStart=" + ejecutable;
        else if (linea.starts_with("User="))
            t += "User=" + usuario;
        else if (linea.starts_with("Group="))
            t += "Group=" + usuario;
        else
            t += linea;
        if (fin != std::string_view::npos) t += '\n';
    }
    return t;
}

std::string TUnidadSystemd::RutaUnidad() const { return FCarpeta + "/" + kNombre + ".service"; }

void TUnidadSystemd::Systemctl(const std::vector<std::string>& argumentos) {
    std::vector<std::string> argv{"systemctl"};
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    const os::CommandResult r = FRunner.Run(argv);
    if (r.exitCode != 0) {
        std::string orden;
        for (const auto& a : argv) orden += (orden.empty() ? "" : " ") + a;
        // The standard output serves as the reason only when the command wrote no errors.
        std::string motivo = r.errors.empty() ? r.output : r.errors;
        while (!motivo.empty() && (motivo.back() == '\n' || motivo.back() == '\r')) motivo.pop_back();
        throw rtl::Exception("Error en \"" + orden + "\": " + motivo);
    }
}

void TUnidadSystemd::Instalar(const std::string& ejecutable, const std::string& usuario) {
    // Made first, so that a rejected path throws before any file is touched.
    const std::string texto = Texto(ejecutable, usuario);
    const std::string temporal = RutaUnidad() + ".tmp";
    {
        std::ofstream out(temporal, std::ios::binary | std::ios::trunc);
        out << texto;
        // Flushed explicitly because the stream's destructor would hide a failed write.
        if (!out.flush()) throw rtl::Exception("No se puede escribir " + temporal);
    }
    std::error_code ec;
    fs::permissions(temporal, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    // The temporary file lies in the same folder, so the rename replaces an existing unit in one
    // step.
    fs::rename(temporal, RutaUnidad(), ec);
    if (ec) throw rtl::Exception("No se puede escribir " + RutaUnidad() + ": " + ec.message());
    // systemd must read the new file before the unit is enabled.
    Systemctl({"daemon-reload"});
    Systemctl({"enable", std::string(kNombre) + ".service"});
}

void TUnidadSystemd::Desinstalar(const std::function<void(const std::string&)>& paso) {
    os::SystemdServiceManager gestor(FRunner, FCarpeta);
    gestor.SetStepReporter(paso);
    gestor.Uninstall(kNombre);
}
