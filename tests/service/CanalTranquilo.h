#pragma once
// A quiet caller's connection to a server of the tests, from an address of
// 127.0.0.0/8 of its own, plain or over TLS (a client of the test's CA):
// it sends a request and reads its whole answer, and tells how a call that
// was not answered ended: refused, closed, reset, or still unanswered at
// the caller's deadline. A connection is kept for the next call unless the
// answer closed it; one the server closed between calls is not opened
// again behind the caller's back: the next call finds it closed.
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/service/ConexionesCrudas.h"

namespace canaltranquilo {

using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What became of one call.
struct TRespuesta {
    enum class Fin {
        Respondida,    // a whole answer arrived (any status)
        Cerrada,       // the server closed the connection before a whole answer
        Reiniciada,    // the connection was reset (or TLS failed)
        SinRespuesta,  // nothing whole by the caller's deadline
        SinConexion,   // the connection could not be opened
    };
    Fin fin = Fin::SinConexion;
    int estado = 0;  // the answer's status, 0 without one
    std::string texto;
    // Where a call that was not answered ended: "connect", "TLS handshake",
    // "request" or "answer".
    std::string etapa;
    // From the call's start (its connection's opening included) to its
    // answer, without the caller's own pause.
    Reloj::duration espera{};

    bool Contiene(const std::string& s) const { return texto.find(s) != std::string::npos; }
    std::string Describir() const {
        static const char* const nombres[] = {"answered", "closed", "reset", "unanswered", "no connection"};
        std::string d = nombres[static_cast<int>(fin)];
        if (estado != 0) d += " " + std::to_string(estado);
        if (fin != Fin::Respondida && !etapa.empty()) d += " (" + etapa + ")";
        d += " after " + std::to_string(std::chrono::duration_cast<milliseconds>(espera).count()) + " ms";
        return d;
    }
};

// Runs `f` (a TLS call, which writes to the socket with write(2)) with
// SIGPIPE held back in this thread: a server that closed or reset the
// connection must end the call with an error, not end the test's process.
// A SIGPIPE the call raised is taken off before the signal is let through.
template <class F>
auto SinSigpipe(F&& f) {
    sigset_t pipe, antes;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &antes);
    auto r = f();
    sigset_t pendientes;
    sigpending(&pendientes);
    if (sigismember(&pendientes, SIGPIPE)) {
        const timespec nada{0, 0};
        sigtimedwait(&pipe, nullptr, &nada);
    }
    pthread_sigmask(SIG_SETMASK, &antes, nullptr);
    return r;
}

class TCanalTranquilo {
public:
    // `tls` null: plain HTTP. The context is the caller's and outlives this.
    TCanalTranquilo(std::string desde, uint16_t puerto, SSL_CTX* tls)
        : FDesde(std::move(desde)), FPuerto(puerto), FCtx(tls) {}
    ~TCanalTranquilo() { Cerrar(); }
    TCanalTranquilo(const TCanalTranquilo&) = delete;
    TCanalTranquilo& operator=(const TCanalTranquilo&) = delete;

    // Connections this channel has opened.
    int Aperturas() const { return FAperturas; }
    bool Abierta() const { return FFd >= 0; }

    // Sends `peticion` (opening the connection when there is none) and
    // reads its answer, all by `tope` from now. `pausa` > 0: the request's
    // first line goes first, the rest that long after, as from a caller
    // across a slow network.
    TRespuesta Llamar(const std::string& peticion, milliseconds tope, milliseconds pausa = milliseconds(0)) {
        TRespuesta r;
        const auto inicio = Reloj::now();
        const auto fin = inicio + tope + pausa;
        if (FFd < 0 && !Abrir(fin, r)) {
            Cerrar();
            r.espera = Reloj::now() - inicio;
            return r;
        }
        const size_t corte = pausa.count() > 0 ? std::min(peticion.find("\r\n") + 2, peticion.size()) : peticion.size();
        TRespuesta::Fin fallo{};
        r.etapa = "request";
        bool bien = Enviar(peticion.substr(0, corte), fin, fallo);
        if (bien && corte < peticion.size()) {
            std::this_thread::sleep_for(pausa);
            bien = Enviar(peticion.substr(corte), fin, fallo);
        }
        if (bien) {
            r.etapa = "answer";
            bien = LeerRespuesta(r, fin, fallo);
        }
        r.espera = Reloj::now() - inicio - pausa;
        if (!bien) {
            r.fin = fallo;
            Cerrar();
            return r;
        }
        r.fin = TRespuesta::Fin::Respondida;
        if (CierraTras(r.texto)) {
            // The caller reads on until the server's close, as a client
            // that was told the connection ends does; the server has then
            // let go of it, and the caller's next connection does not
            // meet its own last one still counted.
            HastaCierre(fin);
            Cerrar();
        }
        return r;
    }

    void Cerrar() {
        if (FSsl) {
            SSL_free(FSsl);
            FSsl = nullptr;
        }
        if (FFd >= 0) {
            close(FFd);
            FFd = -1;
        }
    }

private:
    static int Resto(Reloj::time_point fin) {
        const auto ms = std::chrono::duration_cast<milliseconds>(fin - Reloj::now()).count();
        return static_cast<int>(std::max<long long>(ms, 0));
    }
    // Waits for `eventos` on the connection; false at the deadline.
    bool Esperar(short eventos, Reloj::time_point fin) const {
        for (;;) {
            pollfd p{FFd, eventos, 0};
            const int n = poll(&p, 1, Resto(fin));
            if (n > 0) return true;
            if (n == 0 || errno != EINTR) return false;
        }
    }
    // Opens the connection; when it fails, r tells how.
    bool Abrir(Reloj::time_point fin, TRespuesta& r) {
        r.etapa = "connect";
        r.fin = TRespuesta::Fin::SinConexion;
        FFd = conexionescrudas::Conectar(FDesde, FPuerto, false);
        if (FFd < 0) {
            r.texto = std::string("socket: ") + std::strerror(errno);
            return false;
        }
        ++FAperturas;
        if (!Esperar(POLLOUT, fin)) {
            r.fin = TRespuesta::Fin::SinRespuesta;
            return false;
        }
        int error = 0;
        socklen_t largo = sizeof error;
        if (getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &largo) != 0 || error != 0) {
            r.texto = std::strerror(error);
            return false;
        }
        if (!FCtx) return true;
        r.etapa = "TLS handshake";
        FSsl = SSL_new(FCtx);
        SSL_set_fd(FSsl, FFd);
        SSL_set1_host(FSsl, "127.0.0.1");
        for (;;) {
            errno = 0;
            const int n = SinSigpipe([&] { return SSL_connect(FSsl); });
            if (n == 1) return true;
            const int e = SSL_get_error(FSsl, n);
            const int err = errno;
            ERR_clear_error();
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                if (Esperar(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, fin)) continue;
                r.fin = TRespuesta::Fin::SinRespuesta;
                return false;
            }
            r.fin = FinDeError(e, err);
            return false;
        }
    }
    // The end of a failed read or write: an orderly close or a reset.
    TRespuesta::Fin FinDeError(int ssl, int err) const {
        if (FSsl) {
            if (ssl == SSL_ERROR_ZERO_RETURN) return TRespuesta::Fin::Cerrada;
            if (ssl == SSL_ERROR_SYSCALL && err == 0) return TRespuesta::Fin::Cerrada;
            return TRespuesta::Fin::Reiniciada;
        }
        return err == 0 ? TRespuesta::Fin::Cerrada : TRespuesta::Fin::Reiniciada;
    }
    bool Enviar(const std::string& texto, Reloj::time_point fin, TRespuesta::Fin& fallo) {
        size_t hecho = 0;
        while (hecho < texto.size()) {
            errno = 0;
            int n, ssl = 0;
            if (FSsl) {
                n = SinSigpipe([&] { return SSL_write(FSsl, texto.data() + hecho, static_cast<int>(texto.size() - hecho)); });
                if (n <= 0) ssl = SSL_get_error(FSsl, n);
                ERR_clear_error();
            } else {
                n = static_cast<int>(send(FFd, texto.data() + hecho, texto.size() - hecho, MSG_NOSIGNAL));
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ssl = SSL_ERROR_WANT_WRITE;
            }
            if (n > 0) {
                hecho += static_cast<size_t>(n);
                continue;
            }
            const int err = errno;
            if (ssl == SSL_ERROR_WANT_WRITE || ssl == SSL_ERROR_WANT_READ) {
                if (Esperar(ssl == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, fin)) continue;
                fallo = TRespuesta::Fin::SinRespuesta;
                return false;
            }
            fallo = FinDeError(ssl, err == 0 ? EPIPE : err);
            return false;
        }
        return true;
    }
    void HastaCierre(Reloj::time_point fin) {
        char trozo[4096];
        for (;;) {
            const int n = FSsl ? SinSigpipe([&] { return SSL_read(FSsl, trozo, sizeof trozo); })
                               : static_cast<int>(recv(FFd, trozo, sizeof trozo, 0));
            if (n > 0) continue;
            const int e = FSsl ? SSL_get_error(FSsl, n) : (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)
                                                                   ? SSL_ERROR_WANT_READ
                                                                   : SSL_ERROR_ZERO_RETURN);
            ERR_clear_error();
            if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) ||
                !Esperar(e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, fin))
                return;
        }
    }
    // Reads one whole answer (its head and the body its Content-Length
    // announces) into r.texto.
    bool LeerRespuesta(TRespuesta& r, Reloj::time_point fin, TRespuesta::Fin& fallo) {
        char trozo[16384];
        for (;;) {
            if (Completa(r)) return true;
            errno = 0;
            int n, ssl = 0;
            if (FSsl) {
                n = SinSigpipe([&] { return SSL_read(FSsl, trozo, sizeof trozo); });
                if (n <= 0) ssl = SSL_get_error(FSsl, n);
                ERR_clear_error();
            } else {
                n = static_cast<int>(recv(FFd, trozo, sizeof trozo, 0));
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ssl = SSL_ERROR_WANT_READ;
            }
            if (n > 0) {
                r.texto.append(trozo, static_cast<size_t>(n));
                continue;
            }
            const int err = n == 0 && !FSsl ? 0 : errno;
            if (ssl == SSL_ERROR_WANT_READ || ssl == SSL_ERROR_WANT_WRITE) {
                if (Esperar(ssl == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, fin)) continue;
                fallo = TRespuesta::Fin::SinRespuesta;
                return false;
            }
            // An answer without a length ends with the connection.
            if (Completa(r, true)) return true;
            fallo = FinDeError(ssl, err);
            return false;
        }
    }
    // Whether r.texto holds a whole answer; its status is noted once the
    // head is in. `cerrada`: the connection ended, which ends a body of no
    // announced length.
    static bool Completa(TRespuesta& r, bool cerrada = false) {
        const size_t cabeza = r.texto.find("\r\n\r\n");
        if (cabeza == std::string::npos) return false;
        if (r.estado == 0 && r.texto.rfind("HTTP/1.", 0) == 0 && r.texto.size() > 12)
            r.estado = std::atoi(r.texto.c_str() + 9);
        const std::string campos = Minusculas(r.texto.substr(0, cabeza + 2));
        const size_t cl = campos.find("\r\ncontent-length:");
        if (cl == std::string::npos) return cerrada;
        const size_t largo = std::strtoul(campos.c_str() + cl + 17, nullptr, 10);
        return r.texto.size() >= cabeza + 4 + largo;
    }
    static bool CierraTras(const std::string& texto) {
        const std::string campos = Minusculas(texto.substr(0, texto.find("\r\n\r\n") + 2));
        return campos.find("\r\nconnection: close\r\n") != std::string::npos;
    }
    static std::string Minusculas(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    std::string FDesde;
    uint16_t FPuerto;
    SSL_CTX* FCtx;
    int FFd = -1;
    SSL* FSsl = nullptr;
    int FAperturas = 0;
};

}  // namespace canaltranquilo
