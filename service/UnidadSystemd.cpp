#include "service/UnidadSystemd.h"

#include <filesystem>
#include <fstream>

#include "platform/rtl/Exception.h"

namespace fs = std::filesystem;

TUnidadSystemd::TUnidadSystemd(os::CommandRunner& runner, std::string carpetaUnidades)
    : FRunner(runner), FCarpeta(std::move(carpetaUnidades)) {}

std::string TUnidadSystemd::Texto(const std::string& ejecutable, const std::string& usuario) {
    if (ejecutable.empty() || ejecutable.front() != '/' || ejecutable.find_first_of(" \t\n\"'\\%$") != std::string::npos)
        throw rtl::Exception("La ruta del programa no es válida para la unidad de systemd: " + ejecutable);
    std::string t;
    t += "# " + std::string(kNombreVisible) + "\n";
    t += "[Unit]\n";
    t += "Description=" + std::string(kNombreVisible) + " - " + kDescripcion + "\n";
    t += "After=network-online.target\n";
    t += "Wants=network-online.target\n\n";
    t += "[Service]\n";
    t += "Type=simple\n";
    t += "ExecStart=" + ejecutable + "\n";
    t += "User=" + usuario + "\n";
    t += "Group=" + usuario + "\n";
    // The data folder (/var/lib/Varnelia/<ERP>), created for the account.
    t += "StateDirectory=Varnelia\n";
    t += "StateDirectoryMode=0770\n";
    t += "WorkingDirectory=/var/lib/Varnelia\n";
    // /run/shopbridge holds the mark of a pause (SIGUSR1; SIGUSR2 continues),
    // which the desktop program reads as the service's state.
    t += "RuntimeDirectory=" + std::string(kNombre) + "\n";
    // SIGTERM lets the running job finish its element; exit codes 2 (the ERP
    // database's version cannot be used) and 4 (a setting cannot be used)
    // need the administrator and are not retried.
    // The stop ends the shop requests in flight at once; what may still run
    // is the element's rollback and a notice mail (150 s at most to connect
    // and send), so 180 s is met.
    t += "KillSignal=SIGTERM\n";
    t += "TimeoutStopSec=180\n";
    // Room for the server's capped connections, the databases and the shops.
    t += "LimitNOFILE=65536\n";
    t += "Restart=on-failure\n";
    t += "RestartSec=10\n";
    t += "RestartPreventExitStatus=2 4\n";
    t += "\n[Install]\n";
    t += "WantedBy=multi-user.target\n";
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
        std::string motivo = r.errors.empty() ? r.output : r.errors;
        while (!motivo.empty() && (motivo.back() == '\n' || motivo.back() == '\r')) motivo.pop_back();
        throw rtl::Exception("Error en \"" + orden + "\": " + motivo);
    }
}

void TUnidadSystemd::Instalar(const std::string& ejecutable, const std::string& usuario) {
    const std::string texto = Texto(ejecutable, usuario);
    const std::string temporal = RutaUnidad() + ".tmp";
    {
        std::ofstream out(temporal, std::ios::binary | std::ios::trunc);
        out << texto;
        if (!out.flush()) throw rtl::Exception("No se puede escribir " + temporal);
    }
    std::error_code ec;
    fs::permissions(temporal, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    ec);
    fs::rename(temporal, RutaUnidad(), ec);
    if (ec) throw rtl::Exception("No se puede escribir " + RutaUnidad() + ": " + ec.message());
    Systemctl({"daemon-reload"});
    Systemctl({"enable", std::string(kNombre) + ".service"});
}

void TUnidadSystemd::Desinstalar() { os::SystemdServiceManager(FRunner, FCarpeta).Uninstall(kNombre); }
