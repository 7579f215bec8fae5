/*
 * Runs a program as a child process and follows it to its end. The constructor prepares the output
 * file, the signals and the environment, spawns the child and leaves either its pid or an error
 * number. Esperar and Terminado both reap the child and set FAcabado, after which no call signals
 * it or waits for it again.
 */
#include "tests/support/Proceso.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/ErpDatabase.h"

extern char** environ;

namespace testsupport {

namespace {

std::string Nombre(const std::string& variable) { return variable.substr(0, variable.find('=')); }

}  // namespace

TProceso::TProceso(const std::vector<std::string>& argv, const std::vector<std::string>& entorno)
    : TProceso(argv, entorno, Opciones{}) {}

TProceso::TProceso(const std::vector<std::string>& argv, const std::vector<std::string>& entorno,
                   const Opciones& opciones)
    : FSalida(NewTempPath(".log")) {
    // With no program to name, FPid stays 0, so Iniciado() is false and the destructor has nothing
    // to kill.
    if (argv.empty()) {
        FError = EINVAL;
        return;
    }
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, FSalida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order added: 1 must already be the file when it is copied onto 2.
    posix_spawn_file_actions_adddup2(&acciones, 1, 2);
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    if (!opciones.senales.empty()) {
        sigset_t senales, ninguna;
        sigemptyset(&senales);
        sigemptyset(&ninguna);
        for (int s : opciones.senales) sigaddset(&senales, s);
        posix_spawnattr_setsigdefault(&atributos, &senales);
        // This mask replaces the inherited one, so by default the child starts with nothing
        // blocked.
        posix_spawnattr_setsigmask(&atributos, opciones.senalesBloqueadas ? &senales : &ninguna);
        posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

    std::vector<std::string> variables;
    // Bare names are left out here and drop the inherited variable below: with {"A=1", "B"} over
    // A=0, B=2, C=3 the child gets A=1 and C=3.
    for (const auto& v : entorno)
        if (v.find('=') != std::string::npos) variables.push_back(v);
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        bool sustituida = false;
        for (const auto& a : entorno) sustituida = sustituida || Nombre(a) == Nombre(v);
        if (!sustituida) variables.push_back(v);
    }
    std::vector<std::string> argumentos = argv;
    std::vector<char*> args, envp;
    for (auto& a : argumentos) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    FError = opciones.buscarEnPath
                 ? posix_spawnp(&FPid, args[0], &acciones, &atributos, args.data(), envp.data())
                 : posix_spawn(&FPid, args[0], &acciones, &atributos, args.data(), envp.data());
    // The pid is unspecified after a failed spawn.
    if (FError != 0) FPid = 0;
    posix_spawnattr_destroy(&atributos);
    posix_spawn_file_actions_destroy(&acciones);
}

TProceso::~TProceso() {
    if (Iniciado() && !FAcabado) {
        Matar();
        Esperar();
    }
}

void TProceso::Senal(int senal) {
    // Once reaped, the pid may belong to another process.
    if (Iniciado() && !FAcabado) ::kill(FPid, senal);
}

void TProceso::Matar() { Senal(SIGKILL); }

int TProceso::Esperar() {
    if (Iniciado() && !FAcabado) {
        while (waitpid(FPid, &FEstado, 0) < 0 && errno == EINTR) {
        }
        FAcabado = true;
    }
    return FEstado;
}

bool TProceso::Terminado(std::chrono::milliseconds limite) {
    if (!Iniciado()) return false;
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!FAcabado) {
        // WNOHANG returns 0 while the child runs, so a limit of 0 still checks once.
        if (waitpid(FPid, &FEstado, WNOHANG) == FPid) {
            FAcabado = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int TProceso::Codigo() const {
    if (!FAcabado) return -1;
    // An exit with 3 gives 3; SIGKILL (9) gives 137.
    return WIFEXITED(FEstado) ? WEXITSTATUS(FEstado) : 128 + WTERMSIG(FEstado);
}

std::string TProceso::Salida() const {
    std::ifstream f(FSalida, std::ios::binary);
    std::stringstream texto;
    texto << f.rdbuf();
    return texto.str();
}

}  // namespace testsupport
