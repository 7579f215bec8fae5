/*
 * Runs the shops in a forked child and turns each call of the parent into one line written and one
 * line read on a socket pair. The child speaks first, with the two URLs and the CA file, and the
 * constructor waits for that line. From then on order and answer alternate, so a call blocks until
 * its order is done.
 */
#include "bench/TiendasBanco.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "bench/Canal.h"
#include "bench/ServidorTiendas.h"

namespace {

// Exits instead of returning, so the child never runs the parent's code after the fork. The loop
// ends on "fin" or when no more lines can be read.
[[noreturn]] void Servir(int fd) {
    int estado = 0;
    try {
        TServidorTiendas tiendas;
        canal::EscribirLinea(fd, tiendas.Presentacion());
        std::string linea;
        while (canal::LeerLinea(fd, linea) && linea != "fin") {
            std::string respuesta;
            try {
                respuesta = tiendas.Orden(linea);
            } catch (const std::exception& e) {
                respuesta = std::string("error ") + e.what();
            }
            canal::EscribirLinea(fd, respuesta);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tiendas de prueba: %s\n", e.what());
        estado = 1;
    }
    close(fd);
    std::exit(estado);
}

// Fields are matched by position: "12 3 3 1 0 40" gives 12 requests, 3 connections, 3 handshakes,
// 1 resumed, 0 without credentials and 40 ms.
TTiendasBanco::TCuenta Leer(const std::string& texto) {
    TTiendasBanco::TCuenta c;
    std::istringstream in(texto);
    in >> c.peticiones >> c.conexiones >> c.tls >> c.reanudadas >> c.sinCredenciales >> c.esperaConexionMs;
    return c;
}

}  // namespace

TTiendasBanco::TTiendasBanco() {
    int par[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0)
        throw std::runtime_error("no se puede crear el canal con las tiendas de prueba");
    FHijo = fork();
    if (FHijo < 0) throw std::runtime_error("no se puede arrancar el proceso de las tiendas de prueba");
    if (FHijo == 0) {
        close(par[0]);
        Servir(par[1]);
    }
    // With this copy left open, the parent would not see the stream end if the child died.
    close(par[1]);
    FCanal = par[0];
    std::string linea;
    if (!canal::LeerLinea(FCanal, linea)) throw std::runtime_error("las tiendas de prueba no han arrancado");
    std::istringstream in(linea);
    in >> FUrlPS >> FUrlWC >> FFicheroCA;
}

TTiendasBanco::~TTiendasBanco() {
    try {
        canal::EscribirLinea(FCanal, "fin");
    } catch (...) {
    }
    // Closed before the wait, so a child that missed "fin" still sees the channel end.
    close(FCanal);
    int estado = 0;
    waitpid(FHijo, &estado, 0);
}

std::string TTiendasBanco::Orden(const std::string& linea) {
    canal::EscribirLinea(FCanal, linea);
    std::string respuesta;
    if (!canal::LeerLinea(FCanal, respuesta)) throw std::runtime_error("las tiendas de prueba se han detenido");
    if (respuesta.rfind("error", 0) == 0) throw std::runtime_error("tiendas de prueba: " + respuesta);
    return respuesta;
}

void TTiendasBanco::Sembrar(TSiembra que, int n) {
    // The job travels as its enum number: PedidosWC with 50 is "siembra 1 50".
    Orden("siembra " + std::to_string(static_cast<int>(que)) + " " + std::to_string(n));
}

void TTiendasBanco::Latencia(int milisegundos) { Orden("latencia " + std::to_string(milisegundos)); }

void TTiendasBanco::Cero() { Orden("cero"); }

TTiendasBanco::TCuenta TTiendasBanco::CuentaPS() { return Leer(Orden("cuenta-ps")); }
TTiendasBanco::TCuenta TTiendasBanco::CuentaWC() { return Leer(Orden("cuenta-wc")); }
std::string TTiendasBanco::DesglosePS() { return Orden("desglose-ps"); }
std::string TTiendasBanco::DesgloseWC() { return Orden("desglose-wc"); }
