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
#include <string>

class TMotorInstalado {
public:
    // Called first thing in main, before any thread or database exists (it
    // changes the environment that the engine reads when it is first used).
    // Without the installed set-up, or when the environment already names a
    // Firebird root (FIREBIRD), nothing changes. Otherwise FIREBIRD names
    // the installed root and, unless set, FIREBIRD_LOCK the lock folder,
    // created (mode 2770) when missing.
    static void Preparar();

    // The installed root for a program folder ("/usr/local/bin/"), whether
    // it is there or not.
    static std::string Raiz(const std::string& carpetaPrograma);
    // The lock folder under the all-users application data folder.
    static std::string CarpetaBloqueos(const std::string& commonAppData);
};
