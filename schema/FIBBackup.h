#pragma once
// Backup of a database through its server's backup service: the server
// reads the database and writes the backup file itself, at a path on the
// server. Creating a TFIBBackup runs the backup; when the constructor
// returns, the backup is finished.
//
// The server writes under a temporary name (the backup's name followed by
// ".part"), which takes the backup's name only once the server has finished:
// a backup cut short (the process or the server killed, a full disk) never
// carries a name that looks like a complete backup.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/Backup.h"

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
    // or reports a failure of the backup (the temporary file is then removed
    // when it can be reached from here); the success line is logged only
    // after the server has finished without one. When the finished file
    // cannot be renamed from here (a server on another machine, a folder
    // this user may not write), the backup is complete under its temporary
    // name and a level-0 line says so. `salida` sees each line of the
    // server's progress output.
    TFIBBackup(const std::string& databaseName, const std::string& backupFile, const std::string& usuario,
               const std::string& password, TEscribirLog escribirLog, db::ServiceOutput salida = {});

    // The name the server writes to until the backup is complete.
    static std::string NombreTemporal(const std::string& backupFile) { return backupFile + ".part"; }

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
    db::ServiceOutput FSalida;
};
