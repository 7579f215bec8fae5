/*
 * Limits a repeated log record to one per minute plus a count. Registrar and Contar share one open
 * minute, which starts at the call that opens it and not on the clock's minute. The texts are
 * built under FMutex and written after its release.
 */
#include "service/RegistroPorMinuto.h"

#include <utility>

TRegistroPorMinuto::TRegistroPorMinuto(TEscribir escribir, TResumen resumen)
    : FEscribir(std::move(escribir)), FResumen(std::move(resumen)) {}

TRegistroPorMinuto::~TRegistroPorMinuto() = default;

void TRegistroPorMinuto::SetReloj(TReloj reloj) {
    std::lock_guard<std::mutex> lock(FMutex);
    FReloj = std::move(reloj);
}

void TRegistroPorMinuto::Registrar(const std::string& registro, const std::string& detalle) {
    std::string resumen;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        const auto ahora = FReloj ? FReloj() : std::chrono::steady_clock::now();
        // Counted calls do not move FInicio: with records at seconds 0, 20, 50 and 70, the first
        // is written, two are counted, and the last writes the summary of 2 and then itself.
        if (FAbierto && ahora - FInicio < std::chrono::minutes(1)) {
            ++FContados;
            FUltimo = detalle;
            return;
        }
        // Taken before the reset below, which clears what it reads.
        resumen = Resumen();
        FAbierto = true;
        FInicio = ahora;
        FContados = 0;
        FUltimo.clear();
    }
    // Written outside the mutex: the writer takes the log's own lock.
    if (!resumen.empty()) FEscribir(resumen);
    FEscribir(registro);
}

void TRegistroPorMinuto::Contar(const std::string& detalle) {
    std::string resumen;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        const auto ahora = FReloj ? FReloj() : std::chrono::steady_clock::now();
        if (!FAbierto || ahora - FInicio >= std::chrono::minutes(1)) {
            resumen = Resumen();
            FAbierto = true;
            FInicio = ahora;
            FContados = 0;
        }
        // The opening call counts too, so a Registrar later in that minute is counted, not
        // written.
        ++FContados;
        FUltimo = detalle;
    }
    if (!resumen.empty()) FEscribir(resumen);
}

void TRegistroPorMinuto::Cerrar() {
    std::string resumen;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        resumen = Resumen();
        FAbierto = false;
        FContados = 0;
        FUltimo.clear();
    }
    if (!resumen.empty()) FEscribir(resumen);
}

std::string TRegistroPorMinuto::Resumen() const {
    if (!FAbierto || FContados == 0) return {};
    return FResumen(FContados, FUltimo);
}
