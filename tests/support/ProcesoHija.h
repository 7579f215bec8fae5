#pragma once
// A child process for the tests that kill the work in the middle: this test
// program started again, running one disabled test that reads its order
// from SHOPBRIDGE_PRUEBA_HIJA. The child inherits the environment (the
// machine's known folders among them); its output goes to a file that the
// assertions show when it did not end as expected.
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Proceso.h"

namespace procesohija {

class THija {
public:
    // `prueba`: the child's test ("Suite.DISABLED_Hija").
    THija(const std::string& prueba, const std::string& orden)
        : FProceso({std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + prueba,
                    "--gtest_also_run_disabled_tests"},
                   {"SHOPBRIDGE_PRUEBA_HIJA=" + orden}) {}

    bool Iniciada() const { return FProceso.Iniciado(); }
    void Matar() { FProceso.Matar(); }
    // Waits for the end; the wait status.
    int Esperar() { return FProceso.Esperar(); }
    std::string Salida() const { return FProceso.Salida(); }

    // Waits for the end and tells whether the child was killed (by itself or
    // by the test).
    ::testing::AssertionResult Muerta() {
        if (!Iniciada()) return ::testing::AssertionFailure() << "cannot start the child: " << FProceso.Error();
        const int estado = Esperar();
        if (WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the child ended with status " << estado << ":\n" << Salida();
    }
    // Waits for the end and tells whether the child ran through.
    ::testing::AssertionResult Terminada() {
        if (!Iniciada()) return ::testing::AssertionFailure() << "cannot start the child: " << FProceso.Error();
        const int estado = Esperar();
        if (WIFEXITED(estado) && WEXITSTATUS(estado) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the child ended with status " << estado << ":\n" << Salida();
    }

private:
    testsupport::TProceso FProceso;
};

}  // namespace procesohija
