#include "service/PlazasPorDireccion.h"

#include <utility>

TPlazasPorDireccion::TPlaza::TPlaza(TPlaza&& otra) noexcept
    : FPlazas(std::exchange(otra.FPlazas, nullptr)), FDireccion(std::move(otra.FDireccion)) {}

TPlazasPorDireccion::TPlaza& TPlazasPorDireccion::TPlaza::operator=(TPlaza&& otra) noexcept {
    if (this != &otra) {
        Soltar();
        FPlazas = std::exchange(otra.FPlazas, nullptr);
        FDireccion = std::move(otra.FDireccion);
    }
    return *this;
}

TPlazasPorDireccion::TPlaza::~TPlaza() { Soltar(); }

void TPlazasPorDireccion::TPlaza::Soltar() {
    if (FPlazas) std::exchange(FPlazas, nullptr)->Soltar(FDireccion);
}

TPlazasPorDireccion::TPlazasPorDireccion(TLimites limites) : FLimites(limites) {}

int TPlazasPorDireccion::De(const std::map<std::string, int>& cuentas, const std::string& direccion) const {
    const auto it = cuentas.find(direccion);
    return it == cuentas.end() ? 0 : it->second;
}

bool TPlazasPorDireccion::Libre(const std::string& direccion) const {
    return FOcupadas < FLimites.plazas && De(FPorDireccion, direccion) < FLimites.porDireccion;
}

bool TPlazasPorDireccion::LeToca(std::list<std::string>::const_iterator turno) const {
    if (!Libre(*turno)) return false;
    // No call that came before and may take the place now.
    for (auto it = FTurnos.begin(); it != turno; ++it)
        if (Libre(*it)) return false;
    return true;
}

TPlazasPorDireccion::TPlaza TPlazasPorDireccion::Tomar(const std::string& direccion,
                                                      std::chrono::milliseconds espera) {
    std::unique_lock<std::mutex> lock(FMutex);
    bool antes = false;  // a waiting call that may take it first
    for (const std::string& d : FTurnos) antes = antes || Libre(d);
    if (!antes && Libre(direccion)) {
        ++FOcupadas;
        ++FPorDireccion[direccion];
        return TPlaza(this, direccion);
    }
    if (static_cast<int>(FTurnos.size()) >= FLimites.esperando ||
        De(FEsperanPorDireccion, direccion) >= FLimites.esperandoPorDireccion || espera.count() <= 0)
        return TPlaza();
    const auto turno = FTurnos.insert(FTurnos.end(), direccion);
    ++FEsperanPorDireccion[direccion];
    const bool tiene = FCambio.wait_for(lock, espera, [&] { return LeToca(turno); });
    FTurnos.erase(turno);
    if (--FEsperanPorDireccion[direccion] == 0) FEsperanPorDireccion.erase(direccion);
    if (!tiene) {
        // A call behind this one may take what this one leaves.
        FCambio.notify_all();
        return TPlaza();
    }
    ++FOcupadas;
    ++FPorDireccion[direccion];
    // Places given back together woke the waiters once: one that found
    // another ahead of it went back to sleep, and only this one's taking
    // lets it take what is left.
    if (!FTurnos.empty()) FCambio.notify_all();
    return TPlaza(this, direccion);
}

void TPlazasPorDireccion::Soltar(const std::string& direccion) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        --FOcupadas;
        if (--FPorDireccion[direccion] == 0) FPorDireccion.erase(direccion);
    }
    FCambio.notify_all();
}

int TPlazasPorDireccion::Ocupadas() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FOcupadas;
}

int TPlazasPorDireccion::Esperando() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return static_cast<int>(FTurnos.size());
}
