#include "schema/FIBBackup.h"

#include <filesystem>
#include <system_error>

TFIBBackup::TFIBBackup(const std::string& databaseName, const std::string& backupFile, const std::string& usuario,
                       const std::string& password, TEscribirLog escribirLog, db::ServiceOutput salida)
    : FFicheroBackup(backupFile),
      FUsuario(usuario),
      FPassword(password),
      FEscribirLog(std::move(escribirLog)),
      FSalida(std::move(salida)) {
    SepararConexion(databaseName, FServidor, FPuerto, FRutaBD);
    acAutoBackupExecute();
}

void TFIBBackup::SepararConexion(const std::string& databaseName, std::string& servidor, std::string& puerto,
                                 std::string& ruta) {
    servidor.clear();
    puerto.clear();
    ruta = databaseName;
    size_t dosPuntos = databaseName.find(':');
    // No colon, a drive letter's colon, or a path that starts at the root:
    // a file on this machine.
    if (dosPuntos == std::string::npos || dosPuntos <= 1 || databaseName[0] == '/' || databaseName[0] == '\\')
        return;
    std::string parteServidor = databaseName.substr(0, dosPuntos);
    ruta = databaseName.substr(dosPuntos + 1);
    size_t barra = parteServidor.find('/');
    if (barra != std::string::npos) {
        servidor = parteServidor.substr(0, barra);
        puerto = parteServidor.substr(barra + 1);
    } else {
        servidor = parteServidor;
    }
}

void TFIBBackup::acAutoBackupExecute() {
    db::ServiceLogin login;
    // Local protocol without a server; TCP/IP to "server" or "server/port".
    login.server = FServidor.empty() ? "" : (FPuerto.empty() ? FServidor : FServidor + "/" + FPuerto);
    login.user = FUsuario;
    login.password = FPassword;
    // The verbose output is read to its end (that is the end of the backup)
    // and goes only to the caller's `salida`, when there is one.
    const std::string temporal = NombreTemporal(FFicheroBackup);
    try {
        db::BackupDatabase(login, FRutaBD, temporal, FSalida);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(temporal, ec);  // what the server began, when it is reachable from here
        throw;
    }
    std::error_code ec;
    // The copy holds the whole ERP (customers, prices, the connector's
    // settings): only its owner reads it. A copy a database server wrote
    // belongs to the server's account and keeps the mode the server gave it.
    namespace fs = std::filesystem;
    fs::permissions(temporal, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    ec.clear();
    std::filesystem::rename(temporal, FFicheroBackup, ec);
    if (ec && FEscribirLog)
        FEscribirLog(0, true, "Sistema", "-",
                     "La copia de seguridad está completa, pero no se ha podido renombrar: se llama " + temporal +
                         " (" + ec.message() + ").");
    if (FEscribirLog) FEscribirLog(2, true, "Sistema", "-", "Backup de la base de datos realizado correctamente.");
}
