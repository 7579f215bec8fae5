#include "tests/support/BaseRetenida.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/ErpDatabase.h"

namespace testsupport {

TBaseRetenida::TBaseRetenida(const std::string& fichero) : FMarca(NewTempPath(".retenida")) {
    const std::string guion = NewTempPath(".sql");
    // The child says it is attached by making the mark (a failed attachment
    // ends it first), then waits with the
    // attachment open until it is killed; its shell's wait ends with it, so
    // nothing is left behind.
    std::ofstream(guion) << "SET BAIL ON;\nCONNECT '" << fichero << "' USER 'SYSDBA';\nSET TERM ^ ;\nSHELL touch '" << FMarca
                         << "'^\nSHELL while kill -0 $PPID 2>/dev/null; do sleep 0.1; done^\n";
    TProceso::Opciones opciones;
    opciones.buscarEnPath = true;
    FProceso = std::make_unique<TProceso>(std::vector<std::string>{"isql-fb", "-q", "-i", guion},
                                          std::vector<std::string>{}, opciones);
    if (!FProceso->Iniciado()) return;
    // A state to wait for, not a time: the mark, or the child's end. The
    // limit only keeps a broken set-up from hanging the suite.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < limite) {
        if (std::filesystem::exists(FMarca)) {
            FRetenida = true;
            return;
        }
        if (FProceso->Terminado(std::chrono::milliseconds(20))) return;
    }
}

}  // namespace testsupport
