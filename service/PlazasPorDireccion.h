#pragma once
// Places for the calls that may wait on something slow (a database, the job
// lock): at most `plazas` held at once and at most `porDireccion` of them by
// the calls of one address, so that one caller cannot hold them all. A call
// that finds no place it may take waits for one, in its turn of arrival,
// for a bounded time, provided fewer than `esperando` calls wait already
// (and fewer than `esperandoPorDireccion` of its address); otherwise, or
// when its time is over, it gets no place. So at most `plazas + esperando`
// threads block here at once. Safe from any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class TPlazasPorDireccion {
public:
    struct TLimites {
        int plazas = 1;
        int porDireccion = 1;
        int esperando = 0;
        int esperandoPorDireccion = 0;
        // The threads that may block here at once.
        constexpr int Hilos() const { return plazas + esperando; }
    };

    // A place held until its end (none: the call got no place).
    class TPlaza {
    public:
        TPlaza() = default;
        TPlaza(TPlaza&& otra) noexcept;
        TPlaza& operator=(TPlaza&& otra) noexcept;
        TPlaza(const TPlaza&) = delete;
        TPlaza& operator=(const TPlaza&) = delete;
        ~TPlaza();
        explicit operator bool() const { return FPlazas != nullptr; }

    private:
        friend class TPlazasPorDireccion;
        TPlaza(TPlazasPorDireccion* plazas, std::string direccion)
            : FPlazas(plazas), FDireccion(std::move(direccion)) {}
        void Soltar();
        TPlazasPorDireccion* FPlazas = nullptr;
        std::string FDireccion;
    };

    explicit TPlazasPorDireccion(TLimites limites);
    TPlazasPorDireccion(const TPlazasPorDireccion&) = delete;
    TPlazasPorDireccion& operator=(const TPlazasPorDireccion&) = delete;

    // A place for a call of `direccion`, waiting for one at most `espera`.
    TPlaza Tomar(const std::string& direccion, std::chrono::milliseconds espera);

    int Ocupadas() const;
    int Esperando() const;
    const TLimites& Limites() const { return FLimites; }

private:
    // Whether the call of this turn may take a place now; the mutex is held.
    bool LeToca(std::list<std::string>::const_iterator turno) const;
    bool Libre(const std::string& direccion) const;
    int De(const std::map<std::string, int>& cuentas, const std::string& direccion) const;
    void Soltar(const std::string& direccion);

    const TLimites FLimites;
    mutable std::mutex FMutex;
    std::condition_variable FCambio;
    int FOcupadas = 0;
    std::map<std::string, int> FPorDireccion;           // places held
    std::map<std::string, int> FEsperanPorDireccion;    // calls waiting
    std::list<std::string> FTurnos;                     // the waiting calls' addresses, first come first
};
