#pragma once
// The stand-in shops of the benchmark, run in a child process so that
// their CPU time and memory stay out of the figures of the service side.
// Both shops serve HTTPS under one throw-away CA. The parent steers the
// child over a socket pair: what to put in the shops, the latency of each
// answer, and the counts of requests and connections.
#include <sys/types.h>

#include <cstdint>
#include <string>

class TTiendasBanco {
public:
    struct TCuenta {
        std::uint64_t peticiones = 0;
        std::uint64_t conexiones = 0;  // TCP connections accepted
        std::uint64_t tls = 0;         // TLS handshakes completed
        std::uint64_t reanudadas = 0;  // of those, resumed sessions
        // Requests that came without credentials: the shop answers each 401.
        std::uint64_t sinCredenciales = 0;
        // Time the network relay made new connections wait (TCP and TLS round trips).
        std::uint64_t esperaConexionMs = 0;
    };

    // What the shops can be filled with, for each of the measured jobs.
    // PedidosPSNuevos: every order from a customer of its own, new to the ERP.
    enum class TSiembra { PedidosPS, PedidosWC, ProductosPS, ProductosWC, PedidosPSNuevos };

    // Forks the child: call before any thread of the process starts.
    TTiendasBanco();
    // Ends the child and waits for it.
    ~TTiendasBanco();
    TTiendasBanco(const TTiendasBanco&) = delete;
    TTiendasBanco& operator=(const TTiendasBanco&) = delete;

    const std::string& UrlPS() const { return FUrlPS; }
    const std::string& UrlWC() const { return FUrlWC; }
    const std::string& FicheroCA() const { return FFicheroCA; }

    // Fills the shop for the job with n elements (TServidorTiendas says which).
    void Sembrar(TSiembra que, int n);
    void Latencia(int milisegundos);
    // Forgets the requests received so far; the counts start again.
    void Cero();
    TCuenta CuentaPS();
    TCuenta CuentaWC();
    // The requests of the pass by method and resource, most first.
    std::string DesglosePS();
    std::string DesgloseWC();

private:
    std::string Orden(const std::string& linea);
    pid_t FHijo = -1;
    int FCanal = -1;
    std::string FUrlPS, FUrlWC, FFicheroCA;
};
