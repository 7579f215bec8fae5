#pragma once
// A program started by a test as a child process: its standard output and
// error go together into a file of its own, its environment is the test's
// with some variables set or taken away. A child the test leaves running is
// killed and reaped, so no test leaves one behind.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class TProceso {
public:
    struct Opciones {
        // argv[0] looked up in PATH, as a shell would.
        bool buscarEnPath = false;
        // Signals the child starts with at their default action, whatever
        // the test does with them; blocked or not.
        std::vector<int> senales;
        bool senalesBloqueadas = false;
    };

    // `entorno`: "NAME=value" sets NAME over the inherited value, a bare
    // "NAME" takes it away.
    TProceso(const std::vector<std::string>& argv, const std::vector<std::string>& entorno);
    TProceso(const std::vector<std::string>& argv, const std::vector<std::string>& entorno, const Opciones& opciones);
    ~TProceso();
    TProceso(const TProceso&) = delete;
    TProceso& operator=(const TProceso&) = delete;

    bool Iniciado() const { return FPid > 0; }
    // Why it could not be started (an errno value); 0 once started.
    int Error() const { return FError; }
    pid_t Pid() const { return FPid; }
    void Senal(int senal);
    void Matar();
    // Waits for the end; the wait status.
    int Esperar();
    // Ended within `limite`? Its status then in Estado() and Codigo().
    bool Terminado(std::chrono::milliseconds limite);
    bool Acabado() const { return FAcabado; }
    // The wait status once ended.
    int Estado() const { return FEstado; }
    // The exit code once ended, 128 + the signal for a child killed; -1
    // before.
    int Codigo() const;
    std::string Salida() const;

private:
    std::string FSalida;
    pid_t FPid = 0;
    int FError = 0;
    int FEstado = 0;
    bool FAcabado = false;
};

}  // namespace testsupport
