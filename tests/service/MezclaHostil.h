#pragma once
// A mix of hostile clients run against a server of the tests from chosen
// addresses of 127.0.0.0/8: groups of raw connections, each group with one
// behaviour (what it sends at once on connecting, then what it trickles or
// streams, whether it reads what the server sends), each connection opened
// again when the server closes it, until the end of the object. All of it
// runs on one thread over epoll.
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/ConexionesCrudas.h"

namespace mezclahostil {

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;

class TMezclaHostil {
public:
    // How the connections of a group behave: `inicio` is sent at once on
    // connecting, then `goteo`, `paso` bytes every `intervalo` (0: as fast
    // as the server takes them), again and again when `repetir`.
    struct TConducta {
        std::string nombre;  // for the printed mix
        std::string inicio;
        std::string goteo;
        size_t paso = 1;
        milliseconds intervalo{0};
        bool repetir = false;
        bool leer = true;       // false: what the server sends is never read
        milliseconds pausa{0};  // before a connection the server closed is opened again
        // The client closes the connection itself once `inicio` is sent (it
        // is opened again after `pausa`), as one that connects and goes.
        bool cerrar = false;
        int ventana = 0;  // > 0: the receive buffer, so that the window offered stays small
        // Well-formed calls within their address's budget: each connection
        // is to be answered (see Cuenta).
        bool llamador = false;
    };
    struct TGrupo {
        TConducta conducta;
        std::vector<std::string> desde;  // the connections are dealt among these in turn
        int conexiones = 0;
    };
    struct TCuenta {
        long aperturas = 0;  // connections opened (and, with `cerrar`, closed by the client)
        long cierres = 0;      // by the server (or reset)
        long respondidas = 0;  // connections to which the server sent something
    };

    TMezclaHostil(uint16_t puerto, std::vector<TGrupo> grupos) : FPuerto(puerto), FGrupos(std::move(grupos)) {
        for (size_t g = 0; g < FGrupos.size(); ++g) {
            TConducta& c = FGrupos[g].conducta;
            // A streamed pattern is sent from a copy long enough for a
            // whole socket buffer at once.
            std::string largo = c.goteo;
            while (!c.goteo.empty() && c.intervalo.count() == 0 && largo.size() < 65536 + c.goteo.size())
                largo += c.goteo;
            FLargos.push_back(std::move(largo));
            for (int i = 0; i < FGrupos[g].conexiones; ++i) {
                TConexion x;
                x.grupo = g;
                x.direccion = FGrupos[g].desde[static_cast<size_t>(i) % FGrupos[g].desde.size()];
                FConexiones.push_back(std::move(x));
            }
        }
        FCuentas = std::vector<TContador>(FGrupos.size());
        FHilo = std::thread([this] { Bucle(); });
    }
    ~TMezclaHostil() { Parar(); }
    TMezclaHostil(const TMezclaHostil&) = delete;
    TMezclaHostil& operator=(const TMezclaHostil&) = delete;

    // Ends the mix: every connection of it is closed.
    void Parar() {
        FFin = true;
        if (FHilo.joinable()) FHilo.join();
        for (auto& c : FConexiones)
            if (c.fd >= 0) {
                close(c.fd);
                c.fd = -1;
            }
    }
    TCuenta Cuenta(size_t grupo) const {
        const TContador& c = FCuentas[grupo];
        return {c.aperturas.load(), c.cierres.load(), c.respondidas.load()};
    }
    // Whether every connection has been opened once.
    bool Abiertas() const { return FAbiertasTodas.load(); }
    // Whether every connection has once sent its first bytes (one that
    // sends none: been connected): a server that takes a connection in only
    // once it speaks has them all before it then.
    bool Hablaron() const { return FHablaron.load() == static_cast<long>(FConexiones.size()); }

private:
    struct TContador {
        std::atomic<long> aperturas{0};
        std::atomic<long> cierres{0};
        std::atomic<long> respondidas{0};
    };
    struct TConexion {
        size_t grupo = 0;
        std::string direccion;
        int fd = -1;
        bool conectada = false;
        bool respondida = false;
        bool abiertaAlgunaVez = false;
        bool hablo = false;  // connected once, its first bytes sent
        bool esperaEscribir = false;  // the socket's buffer is full: EPOLLOUT asked for
        size_t enviados = 0;          // bytes of inicio + goteo... sent
        Reloj::time_point desde{};    // when inicio was all sent
        Reloj::time_point reabrir{};  // not opened again before
    };

    const TConducta& De(const TConexion& c) const { return FGrupos[c.grupo].conducta; }

    // The bytes the connection may have sent by now.
    size_t Permitidos(const TConexion& c, Reloj::time_point ahora) const {
        const TConducta& d = De(c);
        const size_t total = d.repetir ? SIZE_MAX : d.inicio.size() + d.goteo.size();
        if (c.enviados < d.inicio.size() || d.goteo.empty()) return std::min(total, d.inicio.size());
        if (d.intervalo.count() == 0) return total;
        const auto pasos = static_cast<size_t>((ahora - c.desde) / d.intervalo);
        return std::min(total, d.inicio.size() + pasos * d.paso);
    }

    void Vigilar(int epoll, TConexion& c, size_t i) {
        epoll_event e{};
        e.events = EPOLLRDHUP | (De(c).leer ? EPOLLIN : 0u) | (!c.conectada || c.esperaEscribir ? EPOLLOUT : 0u);
        e.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &e);
    }
    void Abrir(int epoll, size_t i, Reloj::time_point ahora) {
        TConexion& c = FConexiones[i];
        const size_t grupo = c.grupo;
        std::string direccion = std::move(c.direccion);
        const bool antes = c.abiertaAlgunaVez;
        const bool hablo = c.hablo;
        c = TConexion{};
        c.grupo = grupo;
        c.direccion = std::move(direccion);
        c.abiertaAlgunaVez = antes;
        c.hablo = hablo;
        c.fd = conexionescrudas::Conectar(c.direccion, FPuerto, false, De(c).ventana);
        if (c.fd < 0) {  // out of ports or descriptors for now: tried again a little later
            c.reabrir = ahora + milliseconds(50);
            return;
        }
        if (!c.abiertaAlgunaVez) {
            c.abiertaAlgunaVez = true;
            ++FAbiertas;
        }
        ++FCuentas[grupo].aperturas;
        epoll_event e{};
        e.events = EPOLLOUT | EPOLLRDHUP | (De(c).leer ? EPOLLIN : 0u);
        e.data.u64 = i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, c.fd, &e);
    }
    // `servidor`: the server closed it (or reset it), not the client.
    void Cerrar(int epoll, TConexion& c, Reloj::time_point ahora, bool servidor = true) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
        c.reabrir = ahora + De(c).pausa;
        if (servidor) ++FCuentas[c.grupo].cierres;
    }
    // A connection that goes once its first bytes are sent.
    bool Hecha(const TConexion& c) const { return De(c).cerrar && c.conectada && c.enviados >= De(c).inicio.size(); }
    void Hablo(TConexion& c) {
        if (c.hablo) return;
        c.hablo = true;
        ++FHablaron;
    }
    // Sends what the connection may send by now; false when the server has
    // gone.
    bool Enviar(int epoll, TConexion& c, size_t i, Reloj::time_point ahora) {
        const TConducta& d = De(c);
        const std::string& largo = FLargos[c.grupo];
        while (!c.esperaEscribir) {
            const size_t permitidos = Permitidos(c, ahora);
            if (c.enviados >= permitidos) return true;
            const char* datos;
            size_t n;
            if (c.enviados < d.inicio.size()) {
                datos = d.inicio.data() + c.enviados;
                n = d.inicio.size() - c.enviados;
            } else {
                const size_t desde = (c.enviados - d.inicio.size()) % d.goteo.size();
                datos = largo.data() + desde;
                n = largo.size() - desde;
            }
            n = std::min(n, permitidos - c.enviados);
            const ssize_t hecho = send(c.fd, datos, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (hecho < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                c.esperaEscribir = true;
                Vigilar(epoll, c, i);
                return true;
            }
            if (hecho <= 0) return false;
            const bool inicioAntes = c.enviados < d.inicio.size();
            c.enviados += static_cast<size_t>(hecho);
            Hablo(c);
            if (inicioAntes && c.enviados >= d.inicio.size()) c.desde = ahora;
        }
        return true;
    }
    void Bucle() {
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        std::vector<epoll_event> eventos(512);
        std::vector<char> basura(65536);
        while (!FFin) {
            auto ahora = Reloj::now();
            for (size_t i = 0; i < FConexiones.size(); ++i) {
                TConexion& c = FConexiones[i];
                if (c.fd < 0 && ahora >= c.reabrir) Abrir(epoll, i, ahora);
                if (c.fd >= 0 && c.conectada && !Enviar(epoll, c, i, ahora)) Cerrar(epoll, c, ahora);
                if (c.fd >= 0 && Hecha(c)) Cerrar(epoll, c, ahora, false);
            }
            if (FAbiertas.load() == static_cast<long>(FConexiones.size())) FAbiertasTodas = true;
            const int n = epoll_wait(epoll, eventos.data(), static_cast<int>(eventos.size()), 10);
            ahora = Reloj::now();
            for (int k = 0; k < n; ++k) {
                const size_t i = eventos[k].data.u64;
                TConexion& c = FConexiones[i];
                if (c.fd < 0) continue;
                const uint32_t ev = eventos[k].events;
                // What arrived with the close is read first: a refusal's
                // status comes just before it.
                bool cerrar = (ev & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) != 0;
                if (ev & EPOLLIN) {
                    const ssize_t leidos = recv(c.fd, basura.data(), basura.size(), MSG_DONTWAIT);
                    cerrar = cerrar || leidos == 0 || (leidos < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                    if (leidos > 0 && !c.respondida) {
                        c.respondida = true;
                        ++FCuentas[c.grupo].respondidas;
                    }
                }
                if (!cerrar && (ev & EPOLLOUT)) {
                    const bool primera = !c.conectada;
                    c.conectada = true;
                    c.esperaEscribir = false;
                    if (primera && De(c).inicio.empty()) c.desde = ahora;
                    if (De(c).inicio.empty() && De(c).goteo.empty()) Hablo(c);
                    cerrar = !Enviar(epoll, c, i, ahora);
                    if (!cerrar && !c.esperaEscribir) Vigilar(epoll, c, i);
                }
                if (cerrar) Cerrar(epoll, c, ahora);
                else if (Hecha(c)) Cerrar(epoll, c, ahora, false);
            }
        }
        close(epoll);
    }

    uint16_t FPuerto;
    std::vector<TGrupo> FGrupos;
    std::vector<std::string> FLargos;
    std::vector<TConexion> FConexiones;
    std::vector<TContador> FCuentas;
    std::atomic<bool> FFin{false};
    std::atomic<long> FAbiertas{0};
    std::atomic<bool> FAbiertasTodas{false};
    std::atomic<long> FHablaron{0};
    std::thread FHilo;
};

}  // namespace mezclahostil
