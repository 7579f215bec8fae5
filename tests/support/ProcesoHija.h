#pragma once
// A child process for the tests that kill the work in the middle: this test
// program started again, running one disabled test that reads its order
// from SHOPBRIDGE_PRUEBA_HIJA. The child inherits the environment (the
// machine's known folders among them); its output goes to a file that the
// assertions show when it did not end as expected.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ErpDatabase.h"

extern char** environ;

namespace procesohija {

class THija {
public:
    // `prueba`: the child's test ("Suite.DISABLED_Hija").
    THija(const std::string& prueba, const std::string& orden) : FSalida(testsupport::NewTempPath(".log")) {
        const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, 1, FSalida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&acciones, 1, 2);
        std::string filtro = "--gtest_filter=" + prueba;
        std::string deshabilitadas = "--gtest_also_run_disabled_tests";
        std::vector<char*> argv = {const_cast<char*>(exe.c_str()), filtro.data(), deshabilitadas.data(), nullptr};
        std::vector<std::string> entorno = {"SHOPBRIDGE_PRUEBA_HIJA=" + orden};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("SHOPBRIDGE_PRUEBA_HIJA=", 0) != 0) entorno.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : entorno) envp.push_back(e.data());
        envp.push_back(nullptr);
        FError = posix_spawn(&FPid, exe.c_str(), &acciones, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acciones);
    }
    // A child still running is killed: no test leaves one behind.
    ~THija() {
        if (FPid > 0 && !FTerminada) {
            Matar();
            Esperar();
        }
    }
    THija(const THija&) = delete;
    THija& operator=(const THija&) = delete;

    bool Iniciada() const { return FError == 0; }
    void Matar() {
        if (FPid > 0 && !FTerminada) kill(FPid, SIGKILL);
    }
    // Waits for the end; the wait status.
    int Esperar() {
        if (FPid > 0 && !FTerminada) {
            while (waitpid(FPid, &FEstado, 0) < 0 && errno == EINTR) {
            }
            FTerminada = true;
        }
        return FEstado;
    }
    std::string Salida() const {
        std::ifstream f(FSalida);
        std::stringstream texto;
        texto << f.rdbuf();
        return texto.str();
    }

    // Waits for the end and tells whether the child was killed (by itself or
    // by the test).
    ::testing::AssertionResult Muerta() {
        if (!Iniciada()) return ::testing::AssertionFailure() << "cannot start the child: " << FError;
        const int estado = Esperar();
        if (WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the child ended with status " << estado << ":\n" << Salida();
    }
    // Waits for the end and tells whether the child ran through.
    ::testing::AssertionResult Terminada() {
        if (!Iniciada()) return ::testing::AssertionFailure() << "cannot start the child: " << FError;
        const int estado = Esperar();
        if (WIFEXITED(estado) && WEXITSTATUS(estado) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the child ended with status " << estado << ":\n" << Salida();
    }

private:
    std::string FSalida;
    pid_t FPid = 0;
    int FError = 0;
    int FEstado = 0;
    bool FTerminada = false;
};

}  // namespace procesohija
