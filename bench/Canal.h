#pragma once
// Lines over the socket between the benchmark and its stand-in shops.
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace canal {

// One line from the socket, without its end; false at the end of the stream.
inline bool LeerLinea(int fd, std::string& linea) {
    linea.clear();
    char c;
    for (;;) {
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) return false;
        if (c == '\n') return true;
        linea += c;
    }
}

inline void EscribirLinea(int fd, const std::string& linea) {
    const std::string texto = linea + "\n";
    size_t hecho = 0;
    while (hecho < texto.size()) {
        const ssize_t n = write(fd, texto.data() + hecho, texto.size() - hecho);
        if (n <= 0) throw std::runtime_error("el canal con las tiendas de prueba se ha cerrado");
        hecho += static_cast<size_t>(n);
    }
}

}  // namespace canal
