#pragma once
// Backup and restore through the database server's services interface. The
// server itself reads the database and writes the backup file (or reads the
// backup and writes the database), so both paths are paths on the server.
// With no server named, the local service manager is used: the embedded
// engine in this process, which then needs access to the files itself.
#include <functional>
#include <string>

#include "platform/db/Error.h"

namespace db {

struct ServiceLogin {
    // "" for this machine, else "host" or "host/port"
    std::string server;
    std::string user = "SYSDBA";
    std::string password;
};

// Each line of the service's verbose output, as it arrives.
using ServiceOutput = std::function<void(const std::string& line)>;

// Runs a full backup with the server's defaults and returns when the server
// has finished. A failure that the server reports, at the start or in the
// course of the backup, is thrown as db::Error; the file the server may have
// begun is then left as the server leaves it.
void BackupDatabase(const ServiceLogin& login, const std::string& databasePath, const std::string& backupFile,
                    const ServiceOutput& output = {});

// Restores a backup into databasePath. Without replace, an existing database
// file is an error; with it, the file is overwritten.
void RestoreDatabase(const ServiceLogin& login, const std::string& backupFile, const std::string& databasePath,
                     bool replace = false, const ServiceOutput& output = {});

}  // namespace db
