#pragma once
// A Firebird 3 server of the test's own, as production runs the ERP
// database: the installed server binary listening on a free port of
// 127.0.0.1 only (its configuration names both: a port given on the command
// line would make it listen on every address), with a root folder and a
// security database of its own (SYSDBA with a password made for this run,
// Password()), lock and temporary folders of its own. The files it serves
// live in the same file system as the test's.
//
// Disponible() is false (and the tests skip) where the server package is
// not installed or its security database cannot be copied.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ErpDatabase.h"

extern char** environ;

namespace servidorfb {

namespace fs = std::filesystem;

inline const char* const kRaizPaquete = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
inline const char* const kServidor = "/usr/sbin/firebird";
inline const char* const kSeguridad = "/var/lib/firebird/3.0/system/security3.fdb";
// SYSDBA's password on every server of this process: made at random once
// per run, so that nobody who could reach a test's server knows it.
inline const std::string& Password() {
    static const std::string clave = [] {
        std::random_device azar;
        std::string c = "fb-";
        for (int i = 0; i < 4; ++i) {
            char trozo[9];
            std::snprintf(trozo, sizeof trozo, "%08x", static_cast<unsigned>(azar()));
            c += trozo;
        }
        return c;
    }();
    return clave;
}

class ServidorFirebird {
public:
    ServidorFirebird() {
        std::error_code ec;
        if (!fs::exists(kServidor) || !fs::exists(kRaizPaquete)) return;
        raiz = testsupport::NewTempPath("-servidor-fb");
        fs::create_directories(raiz + "/lock");
        fs::create_directories(raiz + "/tmp");
        fs::create_directories(raiz + "/datos");
        for (const char* f : {"UDF", "lib", "plugins", "firebird.msg", "plugins.conf"})
            fs::create_symlink(std::string(kRaizPaquete) + "/" + f, raiz + "/" + f, ec);
        // The character sets' module and its configuration are copies: the
        // server loads no character set from them through links.
        fs::create_directories(raiz + "/intl");
        for (const char* f : {"fbintl.conf", "libfbintl.so"})
            fs::copy_file(std::string(kRaizPaquete) + "/intl/" + f, raiz + "/intl/" + f, ec);
        fs::copy_file(kSeguridad, raiz + "/security3.fdb", ec);
        if (ec) return;
        puerto = PuertoLibre();
        std::ofstream(raiz + "/firebird.conf") << "RemoteBindAddress = 127.0.0.1\nRemoteServicePort = " << puerto
                                               << "\nSecurityDatabase = " << raiz
                                               << "/security3.fdb\nUdfAccess = None\n";
        std::ofstream(raiz + "/databases.conf") << "security.db = " << raiz << "/security3.fdb\n{\n\tRemoteAccess = false\n}\n";
        // SYSDBA's password, set on the copy through the embedded engine of
        // a child process that reads this root's configuration.
        std::ofstream(raiz + "/sysdba.sql") << "CREATE OR ALTER USER SYSDBA PASSWORD '" << Password()
                                            << "' USING PLUGIN Srp;\nCOMMIT;\n";
        const int hecho = Ejecutar({"isql-fb", "-q", "-user", "SYSDBA", "-i", raiz + "/sysdba.sql", raiz + "/security3.fdb"});
        fs::remove(raiz + "/sysdba.sql", ec);  // it holds the password
        if (hecho != 0) return;
        if (Ejecutar({kServidor}, false) != 0) return;
        disponible = EsperarPuerto();
    }
    ~ServidorFirebird() {
        if (pid > 0) {
            Reanudar();
            kill(pid, SIGTERM);
            for (int i = 0; i < 500; ++i) {
                if (waitpid(pid, nullptr, WNOHANG) == pid) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    ServidorFirebird(const ServidorFirebird&) = delete;
    ServidorFirebird& operator=(const ServidorFirebird&) = delete;

    bool Disponible() const { return disponible; }
    // The server's process (SuperServer: every attachment's work is done here).
    pid_t Proceso() const { return pid; }
    // Freezes the server (SIGSTOP: it takes connections into the system's
    // queue and answers nothing, as a hung server does) and lets it go on.
    void Congelar() {
        if (pid > 0) kill(pid, SIGSTOP);
    }
    void Reanudar() {
        if (pid > 0) kill(pid, SIGCONT);
    }
    // "127.0.0.1/<port>:<path>"
    std::string Direccion(const std::string& ruta) const { return "127.0.0.1/" + std::to_string(puerto) + ":" + ruta; }

    std::string raiz;
    int puerto = 0;

private:
    // Runs a program with this root's environment; waits for it unless
    // `esperar` is false (the server, which keeps running).
    int Ejecutar(const std::vector<std::string>& argv, bool esperar = true) {
        std::vector<std::string> entorno{"FIREBIRD=" + raiz, "FIREBIRD_LOCK=" + raiz + "/lock",
                                         "FIREBIRD_TMP=" + raiz + "/tmp"};
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("FIREBIRD", 0) != 0) entorno.push_back(v);
        }
        std::vector<char*> a, en;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (const auto& s : entorno) en.push_back(const_cast<char*>(s.c_str()));
        en.push_back(nullptr);
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&acciones, 1, (raiz + "/salida.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&acciones, 1, 2);
        pid_t hijo = 0;
        const int r = posix_spawnp(&hijo, a[0], &acciones, nullptr, a.data(), en.data());
        posix_spawn_file_actions_destroy(&acciones);
        if (r != 0) return -1;
        if (!esperar) {
            pid = hijo;
            return 0;
        }
        int estado = 0;
        waitpid(hijo, &estado, 0);
        return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    }

    static int PuertoLibre() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        close(s);
        return ntohs(a.sin_port);
    }

    // Waits until the server accepts connections (or has ended).
    bool EsperarPuerto() {
        for (int i = 0; i < 3000; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = 0;
                return false;
            }
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(puerto));
            const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(s);
            if (ok) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    pid_t pid = 0;
    bool disponible = false;
};

}  // namespace servidorfb
