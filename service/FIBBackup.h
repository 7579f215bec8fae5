#pragma once
// Backup of a database through its server's backup service: the server
// reads the database and writes the backup file itself, at a path on the
// server. Creating a TFIBBackup runs the backup; when the constructor
// returns, the backup is finished.
#include <cstdint>
#include <functional>
#include <string>

// The log writer's signature (level, to the user log too, user, database
// column, message).
using TEscribirLog = std::function<void(uint8_t nivel, bool alUsuario, const std::string& usuario,
                                        const std::string& bbdd, const std::string& mensaje)>;

class TFIBBackup {
public:
    // databaseName: the connection string of the database ("host/port:path",
    // "host:path" or a path on this machine); backupFile: the backup's path
    // on the server; usuario and password: the login of the service manager.
    // Throws db::Error when the server cannot be reached, refuses the login,
    // or reports a failure of the backup; the success line is logged only
    // after the server has finished without one.
    TFIBBackup(const std::string& databaseName, const std::string& backupFile, const std::string& usuario,
               const std::string& password, TEscribirLog escribirLog);

    const std::string& Servidor() const { return FServidor; }
    const std::string& Puerto() const { return FPuerto; }
    const std::string& RutaBD() const { return FRutaBD; }
    const std::string& FicheroBackup() const { return FFicheroBackup; }

    // Splits a connection string: "host/port:path" and "host:path" name a
    // server (and port); a path alone ("/srv/db/x.fdb", or a Windows path
    // with its drive letter, "C:\Datos\x.fdb") is on this machine and leaves
    // server and port empty.
    static void SepararConexion(const std::string& databaseName, std::string& servidor, std::string& puerto,
                                std::string& ruta);

private:
    void acAutoBackupExecute();

    std::string FServidor;
    std::string FPuerto;
    std::string FRutaBD;
    std::string FFicheroBackup;
    std::string FUsuario;
    std::string FPassword;
    TEscribirLog FEscribirLog;
};
