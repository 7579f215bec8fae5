#pragma once
// A relay between the service and a stand-in shop that plays a distant
// shop's network: each new connection waits one round trip before it is
// made (the TCP handshake) and the first answer on it one more (the TLS
// handshake), so that a job that opens more connections pays for them as
// it would over a real network. The stand-in's own latency delays each
// answer. Runs in the shops' process; a thread per connection.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TRetardoRed {
public:
    // Listens on 127.0.0.1 (a free port) and passes every connection on to
    // 127.0.0.1:`destino`.
    explicit TRetardoRed(std::uint16_t destino);
    ~TRetardoRed();
    TRetardoRed(const TRetardoRed&) = delete;
    TRetardoRed& operator=(const TRetardoRed&) = delete;

    std::uint16_t Puerto() const { return FPuerto; }
    void SetLatencia(std::chrono::milliseconds latencia) { FLatenciaMs = static_cast<int>(latencia.count()); }
    // Time the relay has made connections wait, in milliseconds.
    std::uint64_t EsperaMs() const { return FEsperaMs.load(); }

private:
    void Aceptar();
    void Pasar(int cliente);

    std::uint16_t FDestino;
    std::uint16_t FPuerto = 0;
    int FEscucha = -1;
    std::atomic<int> FLatenciaMs{0};
    std::atomic<std::uint64_t> FEsperaMs{0};
    std::atomic<bool> FParar{false};
    std::thread FAceptador;
};
