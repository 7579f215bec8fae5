/*
 * Relays loopback connections to another local port and adds the waits of a distant network. The
 * constructor listens and starts the accepting thread; Aceptar gives each client a detached thread
 * in Pasar, which connects to the destination and copies bytes both ways until one side ends. The
 * latency, the total waited and the stop flag are atomics because these threads share them with
 * the owner's thread.
 */
#include "bench/RetardoRed.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Adds the nominal wait to the total, not the time slept, so the figure is a whole multiple of the
// latency while that stays unchanged.
void Esperar(int ms, std::atomic<std::uint64_t>& total) {
    if (ms <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    total += static_cast<std::uint64_t>(ms);
}

// With Nagle's algorithm on, small writes could be held back for an acknowledgement, adding delays
// that are not part of the configured latency.
void SinRetardoNagle(int fd) {
    int uno = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
}

}  // namespace

TRetardoRed::TRetardoRed(std::uint16_t destino) : FDestino(destino) {
    FEscucha = ::socket(AF_INET, SOCK_STREAM, 0);
    if (FEscucha < 0) throw std::runtime_error("socket");
    int uno = 1;
    setsockopt(FEscucha, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the kernel picks a free one, which getsockname then reads back.
    if (::bind(FEscucha, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FEscucha, 64) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t largo = sizeof a;
    getsockname(FEscucha, reinterpret_cast<sockaddr*>(&a), &largo);
    FPuerto = ntohs(a.sin_port);
    // Started last, once the listening socket and the port are set, since the thread uses the
    // socket at once.
    FAceptador = std::thread([this] { Aceptar(); });
}

TRetardoRed::~TRetardoRed() {
    // Set before the shutdown: that wakes the blocked accept with a failure, which Aceptar takes
    // as the end only when the flag is up.
    FParar = true;
    ::shutdown(FEscucha, SHUT_RDWR);
    ::close(FEscucha);
    if (FAceptador.joinable()) FAceptador.join();
}

void TRetardoRed::Aceptar() {
    while (!FParar) {
        const int cliente = ::accept(FEscucha, nullptr, nullptr);
        if (cliente < 0) {
            if (FParar) return;
            continue;
        }
        // The process ends with the benchmark: the connection threads are
        // left to end with their sockets.
        std::thread([this, cliente] { Pasar(cliente); }).detach();
    }
}

// The kernel has already completed the client's own handshake when accept returns, so the wait
// goes before the onward connection instead. What the client sends meanwhile stays in its socket's
// buffer.
void TRetardoRed::Pasar(int cliente) {
    SinRetardoNagle(cliente);
    // The round trip of the TCP handshake.
    Esperar(FLatenciaMs, FEsperaMs);
    const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(FDestino);
    if (servidor < 0 || ::connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(cliente);
        if (servidor >= 0) ::close(servidor);
        return;
    }
    SinRetardoNagle(servidor);
    bool primeraRespuesta = true;
    char buffer[64 * 1024];
    pollfd fds[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
    for (;;) {
        // A timeout returns 0 with no events marked, and the loop simply goes round again.
        if (::poll(fds, 2, 1000) < 0) break;
        bool fin = false;
        for (int i = 0; i < 2 && !fin; ++i) {
            // Hang-ups and errors also go to read, which delivers what is still buffered before it
            // reports the end.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                fin = true;
                break;
            }
            // The first answer of the server ends the TLS handshake's round trip.
            if (i == 1 && primeraRespuesta) {
                // The wait comes before the bytes are passed on, so the client sees the first
                // answer late. It happens once per connection.
                primeraRespuesta = false;
                Esperar(FLatenciaMs, FEsperaMs);
            }
            const int otro = fds[1 - i].fd;
            // write may take only part of the block, so it is repeated until all n bytes have
            // gone.
            for (ssize_t hecho = 0; hecho < n;) {
                const ssize_t w = ::write(otro, buffer + hecho, static_cast<size_t>(n - hecho));
                if (w <= 0) {
                    fin = true;
                    break;
                }
                hecho += w;
            }
        }
        if (fin) break;
    }
    ::close(cliente);
    ::close(servidor);
}
