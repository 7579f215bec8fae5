#pragma once
// A database file another engine holds: a child process attached to it
// through its own embedded engine, as a second program on the same machine
// would be. While it lives, this process's engine cannot open the file
// (Firebird's engine takes the file for itself), which is what a program
// meets when another one has the ERP's or the system's database open.
#include <memory>
#include <string>

#include "tests/support/Proceso.h"

namespace testsupport {

class TBaseRetenida {
public:
    explicit TBaseRetenida(const std::string& fichero);
    // Attached when the child said so; false (with its output in Salida())
    // when it ended first or never started.
    bool Retenida() const { return FRetenida; }
    std::string Salida() const { return FProceso ? FProceso->Salida() : std::string(); }

private:
    std::string FMarca;
    std::unique_ptr<TProceso> FProceso;
    bool FRetenida = false;
};

}  // namespace testsupport
