#pragma once
// The program ShopSyncSvc itself, started as a child process on a machine
// of its own: the system database, no ERP database and no shop kind (no job
// does anything), its server methods on a free port of 127.0.0.1 (or of an
// address given), over HTTPS with a certificate of a throw-away CA when
// asked. Floods of raw connections are run against it
// (tests/service/ConexionesCrudas.h).
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shopdata/EntornoAvisos.h"
#include "tests/shopdata/Instalacion.h"
#include "tests/support/Espera.h"
#include "tests/support/ErpDatabase.h"
#include "tests/support/Proceso.h"
#include "tests/support/TestPki.h"

namespace serviciohijo {

inline const char* const kIniciado = "Tendalia se ha iniciado en el puerto ";

// Every descriptor the hard limit allows, for this process and the children
// it starts from now on (the unit gives the service 65536): a flood holds
// thousands of connections on the test's side and hundreds on the service's.
inline void MasDescriptores() {
    rlimit limite{};
    if (getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
        limite.rlim_cur = limite.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limite);
    }
}

class TServicioHijo {
public:
    // `ajustes`: more keys of section "DataSnap Server"; `direccion`: the
    // address it listens on.
    explicit TServicioHijo(bool https = false, const std::string& ajustes = "",
                           const std::string& direccion = "127.0.0.1") {
        std::string servidor = "[DataSnap Server]\nDireccion=" + direccion + "\nHttpPort=0\n" + ajustes;
        if (https) {
            FPki = std::make_unique<testsupport::TestPki>();
            FCertificados = testsupport::NewTempPath("-certificados");
            std::filesystem::create_directories(FCertificados);
            std::filesystem::copy_file(FPki->serverCert, FCertificados + "/server.crt");
            std::filesystem::copy_file(FPki->serverKey, FCertificados + "/server.key");
            chmod((FCertificados + "/server.key").c_str(), 0600);
            servidor += "Habilitar https=1\nHttpsPort=0\nCarpeta certificados=" + FCertificados + "\n";
        }
        FInst.Ini(instalacion::IniConBases("", FSistema.carpeta, "[Ecommerce]\nCMS=2\n" + servidor));
        FInst.IniERP("QUIL", instalacion::kIniERP);
        MasDescriptores();
        FProceso = std::make_unique<testsupport::TProceso>(std::vector<std::string>{SHOPBRIDGE_SVC_EXE},
                                                            std::vector<std::string>{});
        testsupport::Esperar([this] { return Puerto() != 0 || FProceso->Terminado(std::chrono::milliseconds(0)); },
                             std::chrono::milliseconds(60000));
        FPuerto = Puerto();
    }
    // Stops the service, which must end well.
    ~TServicioHijo() {
        if (!FProceso->Acabado()) FProceso->Senal(SIGTERM);
        EXPECT_TRUE(FProceso->Terminado(std::chrono::milliseconds(60000))) << Salida();
        EXPECT_EQ(FProceso->Codigo(), 0) << Salida();
    }
    TServicioHijo(const TServicioHijo&) = delete;
    TServicioHijo& operator=(const TServicioHijo&) = delete;

    // The port the service logged at its start; 0 before.
    uint16_t Puerto() const {
        for (const auto& r : Log())
            if (r.mensaje.rfind(kIniciado, 0) == 0)
                return static_cast<uint16_t>(std::stoi(r.mensaje.substr(std::string(kIniciado).size())));
        return 0;
    }
    uint16_t puerto() const { return FPuerto; }
    std::vector<avisos::TRegistro> Log() const { return avisos::Registros(FInst.Log()); }
    std::vector<avisos::TRegistro> LogUsuario() const { return avisos::Registros(FInst.LogUsuario()); }
    int Veces(const std::string& mensaje) const {
        int n = 0;
        for (const auto& r : Log()) n += r.mensaje == mensaje;
        return n;
    }
    bool EnMarcha() { return !FProceso->Terminado(std::chrono::milliseconds(0)); }
    // Sends it a signal (its pause or continue, say).
    void Senal(int senal) { FProceso->Senal(senal); }
    // Stops the service and waits for its end: its exit code (-1 when it
    // does not end).
    int Detener() {
        if (!FProceso->Acabado()) FProceso->Senal(SIGTERM);
        if (!FProceso->Terminado(std::chrono::milliseconds(60000))) return -1;
        return FProceso->Codigo();
    }
    // The process's private memory in kB, as its watchdog reads it
    // (RssAnon + VmSwap).
    long Memoria() const { return Campos({"RssAnon:", "VmSwap:"}); }
    // Its resident memory in kB (VmRSS); 0 once it has ended.
    long Residente() const { return Campos({"VmRSS:"}); }
    std::string Salida() const { return FProceso->Salida(); }
    const std::string& Ca() const { return FPki->caCert; }
    // The descriptors the process holds open; 0 once it has ended.
    long Descriptores() const {
        std::error_code ec;
        long n = 0;
        for (std::filesystem::directory_iterator it("/proc/" + std::to_string(FProceso->Pid()) + "/fd", ec), fin;
             !ec && it != fin; it.increment(ec))
            ++n;
        return n;
    }
    // The processor time the process has taken (user and system), in
    // seconds.
    double Procesador() const {
        std::ifstream in("/proc/" + std::to_string(FProceso->Pid()) + "/stat");
        std::string linea;
        std::getline(in, linea);
        // The fields after the command's name, which is in parentheses:
        // utime and stime are the 12th and 13th of them.
        const auto cierre = linea.rfind(')');
        if (cierre == std::string::npos) return 0;
        std::istringstream campos(linea.substr(cierre + 2));
        std::string campo;
        double ticks = 0;
        for (int i = 1; i <= 13 && campos >> campo; ++i)
            if (i >= 12) ticks += std::stod(campo);
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    long Campos(std::initializer_list<const char*> nombres) const {
        std::ifstream in("/proc/" + std::to_string(FProceso->Pid()) + "/status");
        std::string linea;
        long kb = 0;
        while (std::getline(in, linea))
            for (const char* n : nombres)
                if (linea.rfind(n, 0) == 0) kb += std::stol(linea.substr(linea.find(':') + 1));
        return kb;
    }

    std::unique_ptr<testsupport::TestPki> FPki;
    std::string FCertificados;
    instalacion::TInstalacion FInst;
    instalacion::TBDSistema FSistema;
    std::unique_ptr<testsupport::TProceso> FProceso;
    uint16_t FPuerto = 0;
};

}  // namespace serviciohijo
