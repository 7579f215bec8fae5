#pragma once
// The database engine of an installed pair of programs. The embedded engine
// opens a database file for one process only unless it runs in its Classic
// mode with one lock folder for every process that opens the file; the
// installation leaves such a set-up beside the programs
// (<program folder>/../lib/shopbridge/firebird, a Firebird root whose
// firebird.conf says ServerMode = Classic), and the lock folder is the data
// folders' "Firebird" subfolder, which the administrators' group may write.
// So the service and the desktop program open one local database file at
// the same time.
#include <optional>
#include <string>

class TMotorInstalado {
public:
    // Called first thing in main, before any thread or database exists (it
    // changes the environment that the engine reads when it is first used).
    // Without the installed set-up, or when the environment already names a
    // Firebird root (FIREBIRD), nothing changes. Otherwise the lock folder
    // (FIREBIRD_LOCK when set, else the data folders' one, created with
    // mode 2770 when missing) must be a folder this process may enter,
    // read and write: then FIREBIRD names the installed root and
    // FIREBIRD_LOCK that folder. When it may not (a user outside the
    // group, or not logged in again since being added) nothing changes
    // either, and Motivo says why: a shared engine with a lock folder of
    // its own would open a file that the service opens through another
    // lock folder, and the two lose each other's committed rows; the
    // default engine's exclusive open fails instead.
    static void Preparar();
    // Why this process cannot share a local database file with the other
    // programs (the program's own words, for the message of a local
    // database that does not open); empty when it can, or when no installed
    // set-up is there. Each call of Preparar says it anew.
    static std::string Motivo();
    // The lock folder that Preparar found this process may not use, and the
    // error that says why (for the service, which ends instead of opening
    // its databases without it); none when it may, or when no installed
    // set-up is there.
    struct TBloqueosCerrados {
        std::string carpeta;
        int error = 0;
    };
    static std::optional<TBloqueosCerrados> BloqueosCerrados();
    // Why a user is refused what the connector's group may use (its data
    // folder, its logs, the lock folder): the words of the messages.
    static std::string FueraDelGrupo();

    // The installed root for a program folder ("/usr/local/bin/"), whether
    // it is there or not.
    static std::string Raiz(const std::string& carpetaPrograma);
    // The lock folder under the all-users application data folder.
    static std::string CarpetaBloqueos(const std::string& commonAppData);
};
