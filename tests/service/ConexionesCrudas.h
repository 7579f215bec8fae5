#pragma once
// Raw TCP connections to a server of the tests from chosen addresses of
// 127.0.0.0/8 (to 127.0.0.1) or, in a network of the test's own, of the
// IPv6 prefix fd00::/16 (to ::1), and floods of them that try to hold every
// place of the server: half-sent request heads, whole heads whose body then
// trickles in a byte a second, TLS handshakes that never end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace conexionescrudas {

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline sockaddr_in Direccion(const std::string& ip, uint16_t puerto) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    return a;
}

inline sockaddr_in6 Direccion6(const std::string& ip, uint16_t puerto) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(puerto);
    inet_pton(AF_INET6, ip.c_str(), &a.sin6_addr);
    return a;
}

inline bool EsIPv6(const std::string& ip) { return ip.find(':') != std::string::npos; }

// A connection from `desde` to the server's loopback address of the same
// family (127.0.0.1 from an address of 127.0.0.0/8, ::1 from an IPv6 one);
// -1 when it fails. `ventana` > 0: its receive buffer, set before it
// connects, so that the window it offers stays that small.
inline int Conectar(const std::string& desde, uint16_t puerto, bool bloqueante = true, int ventana = 0) {
    const bool v6 = EsIPv6(desde);
    const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (bloqueante ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    if (ventana > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ventana, sizeof ventana);
    int hecho;
    if (v6) {
        const sockaddr_in6 local = Direccion6(desde, 0);
        const sockaddr_in6 remoto = Direccion6("::1", puerto);
        hecho = bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        if (hecho == 0) hecho = connect(fd, reinterpret_cast<const sockaddr*>(&remoto), sizeof remoto);
    } else {
        const sockaddr_in local = Direccion(desde, 0);
        const sockaddr_in remoto = Direccion("127.0.0.1", puerto);
        hecho = bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        if (hecho == 0) hecho = connect(fd, reinterpret_cast<const sockaddr*>(&remoto), sizeof remoto);
    }
    if (hecho != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool EnviarTodo(int fd, const std::string& texto) {
    size_t hecho = 0;
    while (hecho < texto.size()) {
        const ssize_t n = send(fd, texto.data() + hecho, texto.size() - hecho, MSG_NOSIGNAL);
        if (n <= 0) return false;
        hecho += static_cast<size_t>(n);
    }
    return true;
}

// Reads until the server closes (or resets) the connection, or `tope`.
inline std::string LeerHastaCierre(int fd, milliseconds tope) {
    std::string leido;
    const auto fin = Reloj::now() + tope;
    char trozo[65536];
    for (;;) {
        const auto resto = std::chrono::duration_cast<milliseconds>(fin - Reloj::now()).count();
        if (resto <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(resto)) <= 0) break;
        const ssize_t n = recv(fd, trozo, sizeof trozo, 0);
        if (n <= 0) break;
        leido.append(trozo, static_cast<size_t>(n));
    }
    return leido;
}

// The addresses 127.<a>.<b>.<c> counted from 127.1.0.1, skipping the
// network and broadcast forms of the last byte.
inline std::vector<std::string> Direcciones(int cuantas) {
    std::vector<std::string> r;
    for (uint32_t n = 0; static_cast<int>(r.size()) < cuantas; ++n) {
        const uint32_t v = (1u << 16) + n;
        const uint32_t ultimo = v & 0xff;
        if (ultimo == 0 || ultimo == 255) continue;
        r.push_back("127." + std::to_string((v >> 16) & 0xff) + "." + std::to_string((v >> 8) & 0xff) + "." +
                    std::to_string(ultimo));
    }
    return r;
}

// `cuantas` IPv6 addresses dealt among `redes` /64 networks in blocks (the
// first addresses all in the first network, and so on), the networks
// fd00:<grupo>:0:<n>::/64 counted from n = 1, the addresses of each counted
// from ::1 (within its network, whose budget they share). Such addresses can
// be bound only in a network of the test's own that routes fd00::/16 to the
// machine itself (tests/service/RedPropia.h).
inline std::vector<std::string> DireccionesIPv6(int cuantas, int redes, int grupo = 1) {
    std::vector<std::string> r;
    const int porRed = (cuantas + std::max(redes, 1) - 1) / std::max(redes, 1);
    char texto[64];
    for (int i = 0; i < cuantas; ++i) {
        std::snprintf(texto, sizeof texto, "fd00:%x:0:%x::%x", grupo, i / porRed + 1, i % porRed + 1);
        r.push_back(texto);
    }
    return r;
}

// `conexiones` connections to the server, dealt in turn among the
// addresses `desde`, each opened again as soon as the server closes it,
// until the end of the object. Each sends `inicio` at once, then the bytes
// of `goteo` one a second (none when empty), and reads and drops what the
// server sends.
class TInundacion {
public:
    struct TPlan {
        std::vector<std::string> desde;
        int conexiones = 0;
        std::string inicio;
        std::string goteo;
    };

    TInundacion(uint16_t puerto, TPlan plan)
        : FPuerto(puerto), FPlan(std::move(plan)), FConexiones(static_cast<size_t>(FPlan.conexiones)) {
        // Room for the connections beside the test's own descriptors.
        rlimit limite{};
        if (getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
            limite.rlim_cur = limite.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limite);
        }
        FHilo = std::thread([this] { Bucle(); });
    }
    ~TInundacion() { Parar(); }
    TInundacion(const TInundacion&) = delete;
    TInundacion& operator=(const TInundacion&) = delete;

    // Ends the flood: every connection of it is closed.
    void Parar() {
        FFin = true;
        if (FHilo.joinable()) FHilo.join();
        for (auto& c : FConexiones)
            if (c.fd >= 0) {
                close(c.fd);
                c.fd = -1;
            }
    }
    long Aperturas() const { return FAperturas.load(); }
    // Connections the server closed (or reset) so far.
    long Cierres() const { return FCierres.load(); }
    // Connections to which the server sent something (a TLS server its
    // first flight, a 503) so far.
    long Respondidas() const { return FRespondidas.load(); }

private:
    struct TConexion {
        int fd = -1;
        bool conectada = false;
        bool respondida = false;
        size_t goteados = 0;
    };

    void Abrir(int epoll, size_t i) {
        TConexion& c = FConexiones[i];
        c = TConexion{};
        c.fd = Conectar(FPlan.desde[i % FPlan.desde.size()], FPuerto, false);
        if (c.fd < 0) return;  // tried again on the next round
        ++FAperturas;
        epoll_event e{};
        e.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
        e.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, c.fd, &e);
    }
    void Cerrar(int epoll, TConexion& c) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
        ++FCierres;
    }
    void Bucle() {
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        std::vector<epoll_event> eventos(256);
        char basura[16384];
        auto goteo = Reloj::now();
        while (!FFin) {
            for (size_t i = 0; i < FConexiones.size(); ++i)
                if (FConexiones[i].fd < 0) Abrir(epoll, i);
            const int n = epoll_wait(epoll, eventos.data(), static_cast<int>(eventos.size()), 20);
            for (int k = 0; k < n; ++k) {
                TConexion& c = FConexiones[eventos[k].data.u64];
                if (c.fd < 0) continue;
                bool cerrar = (eventos[k].events & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) != 0;
                if (!cerrar && (eventos[k].events & EPOLLIN)) {
                    const ssize_t leidos = recv(c.fd, basura, sizeof basura, 0);
                    cerrar = leidos <= 0;
                    if (leidos > 0 && !c.respondida) {
                        c.respondida = true;
                        ++FRespondidas;
                    }
                }
                if (!cerrar && (eventos[k].events & EPOLLOUT) && !c.conectada) {
                    c.conectada = true;
                    cerrar = !FPlan.inicio.empty() &&
                             send(c.fd, FPlan.inicio.data(), FPlan.inicio.size(), MSG_NOSIGNAL) <= 0;
                    epoll_event e{};
                    e.events = EPOLLIN | EPOLLRDHUP;
                    e.data.u64 = eventos[k].data.u64;
                    epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &e);
                }
                if (cerrar) Cerrar(epoll, c);
            }
            if (!FPlan.goteo.empty() && Reloj::now() - goteo >= std::chrono::seconds(1)) {
                goteo = Reloj::now();
                for (auto& c : FConexiones)
                    if (c.fd >= 0 && c.conectada && c.goteados < FPlan.goteo.size() &&
                        send(c.fd, FPlan.goteo.data() + c.goteados, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                        ++c.goteados;
            }
        }
        close(epoll);
    }

    uint16_t FPuerto;
    TPlan FPlan;
    std::vector<TConexion> FConexiones;
    std::atomic<bool> FFin{false};
    std::atomic<long> FAperturas{0};
    std::atomic<long> FCierres{0};
    std::atomic<long> FRespondidas{0};
    std::thread FHilo;
};

}  // namespace conexionescrudas
