#pragma once
// A caller that floods the service with calls for fresh order ids from one
// address of 127.0.0.0/8, on a connection it keeps (tests and benchmarks of
// the shop's calls beside such floods).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>

#include "tests/service/ConexionesCrudas.h"

namespace llamadorinsistente {

inline const char* const kRuta = "/datasnap/rest/TPrestaShopServerMethods/";

inline std::string Minusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A caller from the address `desde` that keeps its connection and calls for
// fresh order ids on it back to back (each a look-up in the shop), opening
// it again whenever the server closes it, until `fin`. `respondidas` counts
// the answers it got.
inline void Llamar(uint16_t puerto, const std::string& desde, uint32_t semilla, const std::atomic<bool>& fin,
                   std::atomic<long>& respondidas) {
    std::mt19937 azar(semilla);
    std::uniform_int_distribution<int> ids(1000000, 2147483647);
    int fd = -1;
    std::string pendiente;
    while (!fin) {
        if (fd < 0) {
            fd = conexionescrudas::Conectar(desde, puerto);
            pendiente.clear();
            if (fd < 0) continue;
        }
        const std::string peticion =
            std::string("GET ") + kRuta + "RecibirPedido/" + std::to_string(ids(azar)) + " HTTP/1.1\r\nHost: tienda\r\n\r\n";
        bool seguir = conexionescrudas::EnviarTodo(fd, peticion);
        // One answer: its head, then as many bytes of body as it says.
        size_t finCabeza = std::string::npos;
        while (seguir && !fin) {
            finCabeza = pendiente.find("\r\n\r\n");
            if (finCabeza != std::string::npos) {
                const std::string cabeza = Minusculas(pendiente.substr(0, finCabeza));
                const size_t cl = cabeza.find("content-length:");
                const size_t largo = cl == std::string::npos ? 0 : std::stoul(cabeza.substr(cl + 15));
                if (pendiente.size() >= finCabeza + 4 + largo) {
                    pendiente.erase(0, finCabeza + 4 + largo);
                    ++respondidas;
                    seguir = cabeza.find("connection: close") == std::string::npos;
                    break;
                }
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char trozo[4096];
            const ssize_t n = recv(fd, trozo, sizeof trozo, 0);
            if (n <= 0) seguir = false;
            else pendiente.append(trozo, static_cast<size_t>(n));
        }
        if (!seguir) {
            close(fd);
            fd = -1;
        }
    }
    if (fd >= 0) close(fd);
}

}  // namespace llamadorinsistente
