// The program ShopSyncSvc under a seeded mix of hostile clients from 1 to
// about 1,000 addresses of 127.0.0.0/8, over plain HTTP or HTTPS: silent
// connections, request heads half sent, trickled or whole and then left
// idle, bodies that trickle, arrive in slow chunks or never end, long chunk
// extensions and trailers streamed or trickled, oversized and numerous
// fields, pipelined requests never read, garbage, and TLS handshakes half
// sent or trickled; well-formed kept-alive callers filling the budget of a
// few addresses, clients that connect and close at once, and newcomers
// beyond the service's places. Each connection of the mix is opened again
// when the service closes it.
//
// Throughout, the process must not end, its resident memory must stay far
// below its own limit ("MaxMem", 500 MB by default), its descriptors within
// its places, and a quiet caller from an address of its own, with a new
// connection for each call and with one connection kept alive (opened
// again when the service closed it between calls, as clients do), must be
// answered every time, while the mix still runs: never refused (503),
// closed or reset. No verdict depends on how fast the machine is: a call
// has until the mix's generous end to be answered, and the processor time
// the service may take while newcomers wait is a core, several times what
// it needs.
//
// The same runs again in a network of the test's own (tests/service/
// RedPropia.h), where the service listens on ::1 and the mix comes from
// IPv6 addresses, thousands of them within one /64 (which share one
// budget, as the addresses of one machine or one network do), the quiet
// caller from a /64 of its own.
//
// A few seeds run always (odd seeds over HTTPS), and mixes of their own
// (HOSTILE_MIX=text runs those whose name holds it). HOSTILE_SEEDS=N runs N
// more from HOSTILE_FIRST_SEED (1000 unless given), from IPv4 and from IPv6
// addresses, HOSTILE_SEED=S replays one, HOSTILE_SECONDS sets how long the
// quiet caller calls under each mix (12 s unless given) and
// HOSTILE_VERBOSE=1 prints every mix. A failing seed prints its mix.
#include <fcntl.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/ServiceControl.h"
#include "tests/service/CanalTranquilo.h"
#include "tests/service/ConexionesCrudas.h"
#include "tests/service/MezclaHostil.h"
#include "tests/service/RedPropia.h"
#include "tests/service/ServicioHijo.h"
#include "tests/support/Espera.h"

namespace mezclahostilservicio {

using canaltranquilo::TCanalTranquilo;
using canaltranquilo::TRespuesta;
using mezclahostil::TMezclaHostil;
using serviciohijo::TServicioHijo;
using Reloj = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const char* const kRuta = "/datasnap/rest/TPrestaShopServerMethods/Conectado";
const char* const kSi = R"({"result":[true]})";
const char* const kReinicio = "El servicio del Tendalia se reiniciará para liberar memoria.";
// The quiet caller's address, outside every address of the mix (and, from
// IPv6 addresses, in a /64 of no other).
const char* const kTranquila = "127.0.0.2";
const char* const kTranquilaIPv6 = "fd00:2::2";
// Far below the 500 MB at which the service's watchdog restarts it, above
// what it holds serving the mix's connections: some 100 MB, and up to 256 MB
// with its 1,024 places each holding a head of 2,500 fields.
const long kTopeResidenteKb = 300000;

int Entero(const char* variable, int defecto) {
    const char* v = std::getenv(variable);
    return v && *v ? std::atoi(v) : defecto;
}

// --- the mix drawn from a seed ---------------------------------------------------------------

std::string Peticion(bool mantener) {
    return std::string("GET ") + kRuta + " HTTP/1.1\r\nHost: tienda\r\n" + (mantener ? "" : "Connection: close\r\n") +
           "\r\n";
}

// The first flight of a TLS client (its ClientHello), as one that then
// never goes on sends it.
std::string SaludoTls() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    BIO* entrada = BIO_new(BIO_s_mem());
    BIO* salida = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, entrada, salida);
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl);
    char* datos = nullptr;
    const long n = BIO_get_mem_data(salida, &datos);
    std::string saludo(datos, static_cast<size_t>(std::max(n, 0L)));
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return saludo;
}

// How many /64s the addresses of the mix are in (they are written as
// "<network>::<host>").
size_t Redes(const std::vector<std::string>& direcciones) {
    std::vector<std::string> redes;
    for (const auto& d : direcciones) redes.push_back(d.substr(0, d.rfind("::")));
    std::sort(redes.begin(), redes.end());
    return static_cast<size_t>(std::unique(redes.begin(), redes.end()) - redes.begin());
}

struct TMezcla {
    uint32_t semilla = 0;
    std::string nombre;  // a mix of its own, not drawn from a seed
    bool tls = false;
    int direcciones = 0;
    std::vector<TMezclaHostil::TGrupo> grupos;
    // The service's processor time over the quiet calls, in cores (its time
    // over the wall time), at most; 0: not judged.
    double nucleos = 0;
    // How long the quiet caller calls at least; 0: HOSTILE_SECONDS.
    int segundos = 0;
    // Pauses of the service (a stop and a start of its server) while the
    // mix's connections arrive.
    int pausas = 0;
    // From IPv6 addresses, in a network of the test's own; the service on
    // ::1.
    bool ipv6 = false;

    std::string Describir() const {
        std::string d = (nombre.empty() ? "seed " + std::to_string(semilla) : nombre) + (tls ? ", HTTPS" : ", HTTP") +
                        (ipv6 ? ", IPv6" : "") + ", " + std::to_string(direcciones) + " addresses" +
                        (pausas > 0 ? ", " + std::to_string(pausas) + " pauses and continues" : "") + ":\n";
        for (const auto& g : grupos) {
            const auto& c = g.conducta;
            d += "  " + std::to_string(g.conexiones) + " x " + c.nombre + " from " + std::to_string(g.desde.size()) +
                 " addresses (" + g.desde.front() + (g.desde.size() > 1 ? ".." + g.desde.back() : "") +
                 (ipv6 ? ", " + std::to_string(Redes(g.desde)) + " /64s" : "") + ")";
            if (!c.goteo.empty())
                d += c.intervalo.count() == 0
                         ? ", streamed"
                         : ", " + std::to_string(c.paso) + " B every " + std::to_string(c.intervalo.count()) + " ms";
            if (!c.leer) d += ", never reading";
            if (c.ventana > 0) d += ", receive window " + std::to_string(c.ventana) + " B";
            if (c.cerrar) d += ", closed by the client at once";
            if (c.pausa.count() > 0) d += ", reopened after " + std::to_string(c.pausa.count()) + " ms";
            d += "\n";
        }
        return d;
    }
};

class TSorteo {
public:
    explicit TSorteo(uint32_t semilla) : FRng(semilla) {}
    int Entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(FRng); }
    // 1 to `tope`, small values as likely as large ones in scale.
    int Escala(int tope) {
        const double x = std::uniform_real_distribution<double>(0.0, std::log(static_cast<double>(tope) + 0.99))(FRng);
        return std::clamp(static_cast<int>(std::exp(x)), 1, tope);
    }
    template <class T>
    const T& Uno(const std::vector<T>& v) {
        return v[static_cast<size_t>(Entre(0, static_cast<int>(v.size()) - 1))];
    }
    std::string Basura(size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(Entre(0, 255));
        return s;
    }

private:
    std::mt19937 FRng;
};

using TConducta = TMezclaHostil::TConducta;

// A behaviour of the mix; `caudal` ones stream as fast as the service
// takes their bytes, so a group holds few of them.
struct TTipo {
    bool caudal;
    std::function<TConducta(TSorteo&)> hacer;
};

TConducta Conducta(std::string nombre, std::string inicio, std::string goteo = "", milliseconds intervalo = {},
                   bool repetir = false, size_t paso = 1) {
    TConducta c;
    c.nombre = std::move(nombre);
    c.inicio = std::move(inicio);
    c.goteo = std::move(goteo);
    c.intervalo = intervalo;
    c.repetir = repetir;
    c.paso = paso;
    return c;
}

milliseconds Goteo(TSorteo& s) { return milliseconds(s.Uno(std::vector<int>{200, 500, 1000, 1500, 3000})); }

std::vector<TTipo> TiposHttp() {
    const std::string get = std::string("GET ") + kRuta + " HTTP/1.1\r\nHost: tienda\r\n";
    const std::string post = std::string("POST ") + kRuta + " HTTP/1.1\r\nHost: tienda\r\n";
    const std::string trozos = post + "Transfer-Encoding: chunked\r\n\r\n";
    std::string campos;
    for (int i = 0; i < 2500; ++i) campos += "X-Campo-" + std::to_string(i) + ": v\r\n";
    return {
        {false, [](TSorteo&) { return Conducta("silent", ""); }},
        {false, [get](TSorteo&) { return Conducta("half-sent head", get); }},
        {false,
         [get](TSorteo& s) {
             return Conducta("trickled head", get, "X-Goteo: " + std::string(20, 'g') + "\r\n", Goteo(s), true);
         }},
        {false, [](TSorteo&) { return Conducta("whole request, then idle kept alive", Peticion(true)); }},
        {false,
         [post](TSorteo& s) {
             return Conducta("slow body", post + "Content-Length: 8000\r\n\r\n", std::string(8000, 'b'), Goteo(s));
         }},
        {false,
         [trozos](TSorteo& s) {
             return Conducta("slow chunked body", trozos, "1f40\r\n" + std::string(8000, 'b') + "\r\n0\r\n\r\n",
                             Goteo(s));
         }},
        {false,
         [trozos](TSorteo& s) {
             return Conducta("trickled chunk extension", trozos + "1;e=", std::string(64, 'e'), Goteo(s), true,
                             static_cast<size_t>(s.Entre(1, 64)));
         }},
        {false,
         [trozos](TSorteo& s) {
             return Conducta("trickled trailers", trozos + "1\r\nx\r\n0\r\n", "X-Cola: " + std::string(40, 't') + "\r\n",
                             Goteo(s), true, static_cast<size_t>(s.Entre(1, 64)));
         }},
        {false,
         [get](TSorteo&) {
             return Conducta("oversized field", get + "X-Grande: " + std::string(100000, 'g') + "\r\n\r\n");
         }},
        {false, [get, campos](TSorteo&) { return Conducta("2500 fields", get + campos + "\r\n"); }},
        {false, [](TSorteo& s) { return Conducta("garbage", s.Basura(static_cast<size_t>(s.Entre(1, 4096)))); }},
        {true,
         [post](TSorteo&) {
             return Conducta("endless announced body", post + "Content-Length: 100000000\r\n\r\n",
                             std::string(65536, 'b'), {}, true);
         }},
        {true,
         [trozos](TSorteo&) {
             return Conducta("endless chunked body", trozos, "1000\r\n" + std::string(4096, 'b') + "\r\n", {}, true);
         }},
        {true,
         [trozos](TSorteo&) {
             return Conducta("endless chunk extension", trozos + "1;e=", std::string(4096, 'e'), {}, true);
         }},
        {true,
         [trozos](TSorteo&) {
             return Conducta("endless trailers", trozos + "1\r\nx\r\n0\r\n", "X-Cola: " + std::string(100, 't') + "\r\n",
                             {}, true);
         }},
        {true, [get](TSorteo&) { return Conducta("endless head", get, "X-Sin-Fin: abcdef\r\n", {}, true); }},
        {true,
         [get, campos](TSorteo&) {
             return Conducta("pipelined requests of 2500 fields", get + campos + "\r\n", get + campos + "\r\n", {}, true);
         }},
        {true,
         [](TSorteo& s) {
             std::string cien;
             for (int i = 0; i < 100; ++i) cien += Peticion(true);
             TConducta c = Conducta("pipelined requests", cien, cien, {}, true);
             c.leer = s.Entre(0, 1) == 1;
             if (!c.leer) c.nombre += " (answers never read)";
             return c;
         }},
        {true, [](TSorteo& s) { return Conducta("garbage stream", "", s.Basura(65536), {}, true); }},
    };
}

std::vector<TTipo> TiposTls(const std::string& saludo) {
    return {
        {false, [](TSorteo&) { return Conducta("silent", ""); }},
        {false, [saludo](TSorteo&) { return Conducta("half TLS handshake (ClientHello only)", saludo); }},
        {false,
         [saludo](TSorteo& s) {
             return Conducta("trickled ClientHello", "", saludo, Goteo(s), false, static_cast<size_t>(s.Entre(1, 8)));
         }},
        {false, [](TSorteo& s) { return Conducta("garbage", s.Basura(static_cast<size_t>(s.Entre(1, 4096)))); }},
        {false,
         [](TSorteo&) { return Conducta("plain half-sent head", std::string("GET ") + kRuta + " HTTP/1.1\r\n"); }},
        {true, [saludo](TSorteo& s) { return Conducta("ClientHello, then garbage", saludo, s.Basura(65536), {}, true); }},
        {true, [](TSorteo& s) { return Conducta("garbage stream", "", s.Basura(65536), {}, true); }},
    };
}

// A group of `conexiones` connections of `c`, dealt among the first
// `cuantas` of `todas` (all of them when fewer).
TMezclaHostil::TGrupo Grupo(TConducta c, int conexiones, const std::vector<std::string>& todas, int cuantas) {
    TMezclaHostil::TGrupo g;
    g.conducta = std::move(c);
    g.conexiones = conexiones;
    g.desde.assign(todas.begin(), todas.begin() + std::clamp<long>(cuantas, 1, static_cast<long>(todas.size())));
    return g;
}

// Well-formed callers that keep their connection and call again every
// `cada` on it, reading every answer: 64 from each of `direcciones`
// addresses (the service's budget of an address, filled).
TMezclaHostil::TGrupo Llamadores(int direcciones, milliseconds cada, const std::vector<std::string>& todas,
                                 int primera = 0) {
    const std::string peticion = Peticion(true);
    TMezclaHostil::TGrupo g = Grupo(Conducta("kept-alive caller", peticion, peticion, cada, true, peticion.size()),
                                    64 * direcciones, std::vector<std::string>(todas.begin() + primera, todas.end()),
                                    direcciones);
    return g;
}

// Clients that connect and close at once, without a byte.
TConducta ConectanYSeVan(milliseconds pausa) {
    TConducta c = Conducta("connect and close", "");
    c.cerrar = true;
    c.pausa = pausa;
    return c;
}

// The draws were made when the service had 512 places; the sizes measured
// against its places are drawn as they were then and scaled to its 1,024,
// so that each seed keeps the shape it had.
constexpr int kVecesPlazas = 2;

// `cuantas` addresses apart from `todas` (the mix's), each with a budget of
// its own: from IPv6 addresses, each in a /64 of its own.
std::vector<std::string> Propias(const std::vector<std::string>& todas, int cuantas) {
    if (conexionescrudas::EsIPv6(todas.front())) return conexionescrudas::DireccionesIPv6(cuantas, cuantas, 3);
    const auto mas = conexionescrudas::Direcciones(static_cast<int>(todas.size()) + cuantas);
    return std::vector<std::string>(mas.end() - cuantas, mas.end());
}

// The kinds of group drawn after the first ones; a kind is one line here.
using TExtra = std::function<TMezclaHostil::TGrupo(TSorteo&, const std::vector<std::string>&)>;
std::vector<TExtra> Extras(bool tls) {
    std::vector<TExtra> e;
    if (!tls)
        e.push_back([](TSorteo& s, const std::vector<std::string>& todas) {
            return Llamadores(std::min<int>(s.Entre(1, 8), static_cast<int>(todas.size())),
                              milliseconds(s.Entre(500, 1800)), todas);
        });
    e.push_back([](TSorteo& s, const std::vector<std::string>& todas) {
        return Grupo(ConectanYSeVan(milliseconds(s.Uno(std::vector<int>{0, 10, 100}))), s.Entre(1, 64), todas,
                     s.Entre(1, 16));
    });
    // Newcomers beyond the service's places: they wait for one.
    e.push_back([tls](TSorteo& s, const std::vector<std::string>& todas) {
        TConducta c = s.Entre(0, 1) == 0 ? Conducta("silent newcomer", "")
                                         : Conducta(tls ? "newcomer, ClientHello only" : "newcomer, half-sent head",
                                                    tls ? SaludoTls() : std::string("GET ") + kRuta + " HTTP/1.1\r\n");
        return Grupo(std::move(c), s.Entre(600, 1500) * kVecesPlazas, todas, s.Entre(1, static_cast<int>(todas.size())));
    });
    // Calls pipelined on a connection whose answers are never read, its
    // receive window small: the service's writes stop, filling the places,
    // with more of them waiting behind.
    if (!tls)
        e.push_back([](TSorteo& s, const std::vector<std::string>& todas) {
            std::string llamadas;
            for (int i = 0; i < 200; ++i) llamadas += Peticion(true);
            TConducta c = Conducta("pipelined calls", llamadas);
            c.leer = false;
            c.ventana = 4096;
            return Grupo(std::move(c), s.Entre(256, 1536), todas, s.Entre(8, 64));
        });
    // A load tool's callers: a new connection for each call, which the
    // service closes after its answer, opened again at once, from 1 to 8
    // addresses, each within its budget.
    if (!tls)
        e.push_back([](TSorteo& s, const std::vector<std::string>& todas) {
            TConducta c = Conducta("load tool's call", Peticion(false));
            c.llamador = true;
            // Addresses of their own: their budgets are theirs alone.
            const int direcciones = s.Entre(1, 8);
            return Grupo(std::move(c), s.Entre(1, 56) * direcciones, Propias(todas, direcciones), direcciones);
        });
    // Hundreds of addresses with one busy kept-alive connection each,
    // calling every 0.9 s: none of them is ever without progress.
    if (!tls)
        e.push_back([](TSorteo& s, const std::vector<std::string>& todas) {
            const std::string peticion = Peticion(true);
            const int direcciones = std::min<int>(s.Entre(200, 600), static_cast<int>(todas.size()));
            return Grupo(Conducta("busy kept-alive caller", peticion, peticion, milliseconds(900), true, peticion.size()),
                         direcciones, todas, direcciones);
        });
    return e;
}

// A group of many addresses of one /64 of their own, one connection each:
// they share the budget of one address, so that most of them are refused or
// closed, which must not shut out anyone else.
TMezclaHostil::TGrupo UnaRed(TSorteo& s, bool tls) {
    const std::string peticion = Peticion(true);
    const std::vector<TConducta> conductas =
        tls ? std::vector<TConducta>{
                  Conducta("silent", ""),
                  Conducta("half TLS handshake (ClientHello only)", SaludoTls()),
                  Conducta("trickled ClientHello", "", SaludoTls(), Goteo(s), false, static_cast<size_t>(s.Entre(1, 8))),
                  ConectanYSeVan(milliseconds(s.Uno(std::vector<int>{0, 10, 100}))),
              }
            : std::vector<TConducta>{
                  Conducta("busy kept-alive caller", peticion, peticion, milliseconds(900), true, peticion.size()),
                  Conducta("silent", ""),
                  Conducta("whole request, then idle kept alive", peticion),
                  Conducta("trickled head", std::string("GET ") + kRuta + " HTTP/1.1\r\nHost: tienda\r\n",
                           "X-Goteo: " + std::string(20, 'g') + "\r\n", Goteo(s), true),
                  ConectanYSeVan(milliseconds(s.Uno(std::vector<int>{0, 10, 100}))),
              };
    TConducta c = s.Uno(conductas);
    c.nombre += " (one /64)";
    const int cuantas = s.Entre(64, 1024);
    return Grupo(std::move(c), cuantas, conexionescrudas::DireccionesIPv6(cuantas, 1, 4), cuantas);
}

TMezcla Sortear(uint32_t semilla, bool ipv6 = false) {
    TSorteo s(semilla);
    TMezcla m;
    m.semilla = semilla;
    m.tls = semilla % 2 == 1;
    m.ipv6 = ipv6;
    // A third of the mixes come from more addresses than the service has
    // places, where a place is given up only by a connection that has
    // stalled.
    m.direcciones = s.Entre(0, 2) == 0 ? s.Entre(520, 1000) * kVecesPlazas : s.Escala(1000);
    // From IPv6 addresses, the mix's are dealt among one /64, a few or one
    // each (drawn apart, so that the groups stay those of the seed).
    TSorteo red(semilla ^ 0x85ebca6bu);
    const int redes = ipv6 ? red.Uno(std::vector<int>{1, red.Entre(2, 16), m.direcciones}) : 0;
    const std::vector<std::string> todas = ipv6 ? conexionescrudas::DireccionesIPv6(m.direcciones, redes)
                                                : conexionescrudas::Direcciones(m.direcciones);
    const std::vector<TTipo> tipos = m.tls ? TiposTls(SaludoTls()) : TiposHttp();
    const int grupos = s.Entre(2, 6);
    for (int g = 0; g < grupos; ++g) {
        const TTipo& tipo = s.Uno(tipos);
        TMezclaHostil::TGrupo grupo;
        grupo.conducta = tipo.hacer(s);
        grupo.conducta.pausa = milliseconds(s.Uno(std::vector<int>{0, 0, 0, 100, 1000}));
        int cuantas = s.Entre(0, 2) == 0 ? m.direcciones : s.Escala(m.direcciones);
        const int primera = s.Entre(0, m.direcciones - cuantas);
        grupo.conexiones = tipo.caudal ? s.Entre(1, 8) : s.Escala(800) * kVecesPlazas;
        // Many addresses are the point of a group that spreads out.
        if (!tipo.caudal && cuantas > grupo.conexiones && s.Entre(0, 1) == 1) grupo.conexiones = cuantas;
        cuantas = std::min(cuantas, grupo.conexiones);
        grupo.desde.assign(todas.begin() + primera, todas.begin() + primera + cuantas);
        m.grupos.push_back(std::move(grupo));
    }
    // Order calls for fresh ids (each one database and shop work for the
    // service), in about half the HTTP mixes; drawn apart, so that the other
    // groups of a seed stay as they were.
    if (TSorteo aparte(semilla ^ 0x5bd1e995u); !m.tls && aparte.Entre(0, 1) == 1) {
        TMezclaHostil::TGrupo grupo;
        std::string llamadas;
        for (int i = 0; i < 200; ++i)
            llamadas += "GET /datasnap/rest/TPrestaShopServerMethods/RecibirPedido/" +
                        std::to_string(aparte.Entre(1, 2147483647)) + " HTTP/1.1\r\nHost: tienda\r\n\r\n";
        grupo.conducta = Conducta("fresh-id order calls, pipelined", "", llamadas, {}, true);
        grupo.conexiones = aparte.Entre(1, 16);
        const int cuantas = std::min(grupo.conexiones, m.direcciones);
        const int primera = aparte.Entre(0, m.direcciones - cuantas);
        grupo.desde.assign(todas.begin() + primera, todas.begin() + primera + cuantas);
        m.grupos.push_back(std::move(grupo));
    }
    // Then, each with a chance of one in three, the kinds drawn after the
    // first ones (so that a seed of before still draws its groups of
    // before): each makes its own group from the mix's addresses.
    for (const TExtra& extra : Extras(m.tls)) {
        if (s.Entre(0, 2) != 0) continue;
        m.grupos.push_back(extra(s, todas));
    }
    // Pauses of the service while the connections arrive, in a third of
    // the mixes (drawn apart too).
    if (TSorteo aparte(semilla ^ 0x27d4eb2fu); aparte.Entre(0, 2) == 0) m.pausas = aparte.Entre(1, 3);
    if (ipv6) m.grupos.push_back(UnaRed(red, m.tls));
    return m;
}

// --- the run ------------------------------------------------------------------------------------

// What is watched throughout: the process alive, its resident memory, the
// descriptors it holds.
class TVigia {
public:
    explicit TVigia(TServicioHijo& s) : FServicio(s) {
        FHilo = std::thread([this] {
            while (!FFin) {
                const long kb = FServicio.Residente();
                if (kb > FPico) FPico = kb;
                const long fd = FServicio.Descriptores();
                if (fd > FDescriptores) FDescriptores = fd;
                if (!FServicio.EnMarcha()) {
                    FTerminado = true;
                    return;
                }
                std::this_thread::sleep_for(milliseconds(50));
            }
        });
    }
    ~TVigia() { Parar(); }
    TVigia(const TVigia&) = delete;
    TVigia& operator=(const TVigia&) = delete;
    void Parar() {
        FFin = true;
        if (FHilo.joinable()) FHilo.join();
    }
    long Pico() const { return FPico; }
    long Descriptores() const { return FDescriptores; }
    bool Terminado() const { return FTerminado; }
    bool Bien() const { return !FTerminado && FPico <= kTopeResidenteKb; }

private:
    TServicioHijo& FServicio;
    std::atomic<long> FPico{0};
    std::atomic<long> FDescriptores{0};
    std::atomic<bool> FTerminado{false};
    std::atomic<bool> FFin{false};
    std::thread FHilo;
};

// The quiet caller's calls of one kind, and the first that went wrong.
struct TLlamadas {
    std::mutex m;
    int hechas = 0;
    std::string fallo;
    std::string ultimas;  // the last few outcomes
    void Anotar(const TRespuesta& r, bool bien) {
        std::lock_guard l(m);
        ++hechas;
        ultimas += " " + r.Describir();
        if (ultimas.size() > 600) ultimas.erase(0, ultimas.size() - 600);
        if (!bien && fallo.empty())
            fallo = "call " + std::to_string(hechas) + ": " + r.Describir() + " [" + r.texto.substr(0, 200) + "]";
    }
};

// The service's places (TServidorREST::kMaxConexiones), the connections
// beyond them (over an address's budget and answered 503, or closed to make
// room and not yet ended: 64 at most), and a few more (the one the listener
// holds while it waits for a place): the descriptors it may hold beyond its
// own.
const long kPlazas = 1024 + 64 + 16;

// Whether a connection to the service's port opens from `desde`.
bool Abre(uint16_t puerto, const std::string& desde) {
    const int fd = conexionescrudas::Conectar(desde, puerto);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// One connection of the whole-budget check: its TLS handshake (over
// HTTPS), its one request, and its answer read until the service closes.
struct TDelPresupuesto {
    enum class Fase { Saludo, Envio, Lectura, Hecha };
    int fd = -1;
    SSL* ssl = nullptr;
    Fase fase = Fase::Hecha;
    size_t enviados = 0;
    short quiere = POLLOUT;  // what it waits for
    std::string leido;
    std::string fallo;  // how it ended without its whole answer

    // Goes as far as it can without waiting.
    void Avanzar(const std::string& peticion) {
        char trozo[16384];
        while (fase != Fase::Hecha) {
            int n = 0, e = SSL_ERROR_NONE;
            if (fase == Fase::Saludo) {
                n = canaltranquilo::SinSigpipe([&] { return SSL_connect(ssl); });
                if (n == 1) {
                    fase = Fase::Envio;
                    continue;
                }
            } else if (fase == Fase::Envio) {
                const char* datos = peticion.data() + enviados;
                const size_t resto = peticion.size() - enviados;
                n = ssl ? canaltranquilo::SinSigpipe([&] { return SSL_write(ssl, datos, static_cast<int>(resto)); })
                        : static_cast<int>(send(fd, datos, resto, MSG_NOSIGNAL));
                if (n > 0) {
                    enviados += static_cast<size_t>(n);
                    if (enviados == peticion.size()) fase = Fase::Lectura;
                    continue;
                }
            } else {
                n = ssl ? canaltranquilo::SinSigpipe([&] { return SSL_read(ssl, trozo, sizeof trozo); })
                        : static_cast<int>(recv(fd, trozo, sizeof trozo, 0));
                if (n > 0) {
                    leido.append(trozo, static_cast<size_t>(n));
                    continue;
                }
            }
            const int err = errno;
            if (ssl) {
                e = SSL_get_error(ssl, n);
                ERR_clear_error();
            } else if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK)) {
                e = fase == Fase::Envio ? SSL_ERROR_WANT_WRITE : SSL_ERROR_WANT_READ;
            } else if (n == 0) {
                e = SSL_ERROR_ZERO_RETURN;
            } else {
                e = SSL_ERROR_SYSCALL;
            }
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                quiere = e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
                return;
            }
            // The service's close ends the answer; anywhere else it ends
            // the call unanswered.
            const bool cierre = e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && (n == 0 || err == 0));
            if (fase != Fase::Lectura || !cierre)
                fallo = std::string(fase == Fase::Saludo ? "TLS handshake" : fase == Fase::Envio ? "request" : "answer") +
                        (cierre ? " closed" : " reset");
            fase = Fase::Hecha;
        }
    }
};

// Eight addresses (or /64s), each with its whole budget (64: the service's
// places in all) at once, each connection asking once (over HTTPS, each
// completing its handshake first): empty when every one is answered 200,
// else what went wrong. From IPv6 addresses, each /64's budget is held by
// 64 addresses of it.
std::string PresupuestoEntero(uint16_t puerto, const std::string& cuando, SSL_CTX* ctx, bool ipv6) {
    std::vector<std::string> desde;
    if (ipv6) {
        desde = conexionescrudas::DireccionesIPv6(8 * 64, 8);
    } else {
        for (const auto& d : conexionescrudas::Direcciones(8)) desde.insert(desde.end(), 64, d);
    }
    const std::string peticion = Peticion(false);
    std::vector<TDelPresupuesto> conexiones(desde.size());
    // Every connection is opened before any of them sends a byte.
    for (size_t i = 0; i < desde.size(); ++i) conexiones[i].fd = conexionescrudas::Conectar(desde[i], puerto);
    for (auto& c : conexiones) {
        if (c.fd < 0) continue;
        fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
        c.fase = ctx ? TDelPresupuesto::Fase::Saludo : TDelPresupuesto::Fase::Envio;
        if (ctx) {
            c.ssl = SSL_new(ctx);
            SSL_set_fd(c.ssl, c.fd);
            SSL_set1_host(c.ssl, "127.0.0.1");
        }
    }
    const auto fin = Reloj::now() + milliseconds(60000);
    for (;;) {
        std::vector<pollfd> esperan;
        for (size_t i = 0; i < conexiones.size(); ++i) {
            auto& c = conexiones[i];
            if (c.fase == TDelPresupuesto::Fase::Hecha) continue;
            c.Avanzar(peticion);
            if (c.fase == TDelPresupuesto::Fase::Hecha) continue;
            esperan.push_back({c.fd, c.quiere, 0});
        }
        if (esperan.empty() || Reloj::now() >= fin) break;
        poll(esperan.data(), esperan.size(), 100);
    }
    int bien = 0;
    std::string primero;
    for (size_t i = 0; i < conexiones.size(); ++i) {
        auto& c = conexiones[i];
        const bool respondida = c.leido.rfind("HTTP/1.1 200 ", 0) == 0;
        bien += respondida;
        if (!respondida && primero.empty())
            primero = desde[i] + ": " +
                      (c.fd < 0 ? std::string("no connection")
                                : c.fase != TDelPresupuesto::Fase::Hecha ? "unanswered"
                                : !c.fallo.empty()                        ? c.fallo
                                                                           : "[" + c.leido.substr(0, 60) + "]");
        if (c.ssl) SSL_free(c.ssl);
        if (c.fd >= 0) close(c.fd);
    }
    return bien == static_cast<int>(conexiones.size())
               ? ""
               : cuando + ": " + std::to_string(bien) + " of " + std::to_string(conexiones.size()) +
                     " answered 200 (the first other, from " + primero + ")\n";
}

void Correr(const TMezcla& mezcla) {
    const int segundos = mezcla.segundos > 0 ? mezcla.segundos : Entero("HOSTILE_SECONDS", 12);
    if (Entero("HOSTILE_VERBOSE", 0)) std::printf("%s", mezcla.Describir().c_str());
    const std::string repetir =
        (mezcla.nombre.empty() ? "HOSTILE_SEED=" + std::to_string(mezcla.semilla) + "\n" : "") + mezcla.Describir();

    // From IPv6 addresses the service listens on ::1, and nothing of IPv4
    // reaches it.
    TServicioHijo servicio(mezcla.tls, "", mezcla.ipv6 ? "::1" : "127.0.0.1");
    const std::string tranquila = mezcla.ipv6 ? kTranquilaIPv6 : kTranquila;
    ASSERT_NE(servicio.puerto(), 0) << servicio.Salida();
    SSL_CTX* ctx = nullptr;
    if (mezcla.tls) {
        ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(ctx, servicio.Ca().c_str(), nullptr);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    }
    const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> liberar(ctx, [](SSL_CTX* c) {
        if (c) SSL_CTX_free(c);
    });
    const uint16_t puerto = servicio.puerto();
    auto nueva = [&](milliseconds tope, milliseconds pausa) {
        TCanalTranquilo canal(tranquila, puerto, ctx);
        return canal.Llamar(Peticion(false), tope, pausa);
    };
    auto respondida = [](const TRespuesta& r) {
        return r.fin == TRespuesta::Fin::Respondida && r.estado == 200 && r.Contiene(kSi);
    };
    {
        const TRespuesta r = nueva(milliseconds(60000), milliseconds(0));
        ASSERT_TRUE(respondida(r)) << "before the mix: " << r.Describir() << " " << r.texto << servicio.Salida();
    }

    const long descriptoresAntes = servicio.Descriptores();
    TVigia vigia(servicio);
    TMezclaHostil hostil(puerto, mezcla.grupos);
    // The mix's connections are all opened, and the quiet caller has got
    // through once: a newcomer may be turned away while every place is
    // held by connections of a moment ago, which are not yet stalled.
    ASSERT_TRUE(testsupport::Esperar([&] { return hostil.Abiertas() || !vigia.Bien(); }, milliseconds(60000)))
        << "the mix's connections were not all opened within a minute\n"
        << repetir;
    // The service paused and continued while they arrive: its server
    // stopped (the port closed) and started again.
    for (int p = 0; p < mezcla.pausas && vigia.Bien(); ++p) {
        servicio.Senal(os::kPauseSignal);
        EXPECT_TRUE(testsupport::Esperar([&] { return !Abre(puerto, tranquila) || !vigia.Bien(); }, milliseconds(60000)))
            << "the pause did not close the port\n" << repetir;
        servicio.Senal(os::kContinueSignal);
        EXPECT_TRUE(testsupport::Esperar([&] { return Abre(puerto, tranquila) || !vigia.Bien(); }, milliseconds(60000)))
            << "the continue did not open the port\n" << repetir;
    }
    // The well-formed callers' connections counted from here: while the
    // port is closed theirs are refused by the system.
    std::vector<TMezclaHostil::TCuenta> trasPausas;
    for (size_t g = 0; g < mezcla.grupos.size(); ++g) trasPausas.push_back(hostil.Cuenta(g));
    // A newcomer beyond the places waits in the system's queue behind the
    // mix's own: each try has a minute, as a client's connection has.
    TRespuesta primera;
    const bool asentada = testsupport::Esperar(
        [&] { return !vigia.Bien() || respondida(primera = nueva(milliseconds(60000), milliseconds(0))); },
        milliseconds(120000));
    std::this_thread::sleep_for(milliseconds(100));  // the caller's pace, as between its calls

    // Then the calls: a new connection each (every other one with its head
    // in two parts, 250 ms apart, as from a slow network), and one
    // connection kept alive. Each has until the mix's end, which is the
    // generous deadline below, not a time of the machine's speed.
    const auto inicio = Reloj::now();
    const auto fin = inicio + seconds(segundos) + seconds(120);
    const auto basta = [&](const TLlamadas& l) {
        return Reloj::now() - inicio >= seconds(segundos) && l.hechas >= 5;
    };
    TLlamadas nuevas, mantenida;
    int aperturasMantenida = 0;
    const double procesadorAntes = servicio.Procesador();
    double nucleos = 0;
    if (asentada && vigia.Bien()) {
        std::thread hilo([&] {
            for (int i = 0; !basta(nuevas) && nuevas.fallo.empty() && vigia.Bien() && Reloj::now() < fin; ++i) {
                const auto resto = std::chrono::duration_cast<milliseconds>(fin - Reloj::now());
                const TRespuesta r = nueva(resto, milliseconds(i % 2 ? 250 : 0));
                nuevas.Anotar(r, respondida(r));
                std::this_thread::sleep_for(milliseconds(100));
            }
        });
        TCanalTranquilo canal(tranquila, puerto, ctx);
        while (!basta(mantenida) && mantenida.fallo.empty() && vigia.Bien() && Reloj::now() < fin) {
            const auto resto = [&] { return std::chrono::duration_cast<milliseconds>(fin - Reloj::now()); };
            const bool guardada = canal.Abierta();
            TRespuesta r = canal.Llamar(Peticion(true), resto());
            // A kept connection the service closed between two calls is
            // opened again and the call sent again, as a client does when
            // its connection closes before any of the answer.
            const bool cerrada = r.fin == TRespuesta::Fin::Cerrada || r.fin == TRespuesta::Fin::Reiniciada;
            if (guardada && cerrada && r.texto.empty()) r = canal.Llamar(Peticion(true), resto());
            mantenida.Anotar(r, respondida(r) && canal.Abierta());
            std::this_thread::sleep_for(milliseconds(100));
        }
        aperturasMantenida = canal.Aperturas();
        hilo.join();
        nucleos = (servicio.Procesador() - procesadorAntes) /
                  std::chrono::duration<double>(Reloj::now() - inicio).count();
    }
    std::string cuentas;
    for (size_t g = 0; g < mezcla.grupos.size(); ++g) {
        const auto c = hostil.Cuenta(g);
        cuentas += "  group " + std::to_string(g + 1) + ": " + std::to_string(c.aperturas) + " opened, " +
                   std::to_string(c.cierres) + " closed by the service, " + std::to_string(c.respondidas) +
                   " sent something\n";
    }
    hostil.Parar();
    // Nothing of the mix's connections outlives them: every address holds
    // its whole budget at once, once they have gone, and again after a
    // pause and a continue.
    std::string presupuestos;
    // A handler still at work (an order call waiting for its database)
    // holds its place until it ends: a while is given for that.
    auto entero = [&](const std::string& cuando) {
        std::string r;
        testsupport::Esperar([&] { return (r = PresupuestoEntero(puerto, cuando, ctx, mezcla.ipv6)).empty() || !vigia.Bien(); },
                             milliseconds(60000));
        return r;
    };
    if (vigia.Bien()) {
        presupuestos += entero("after the mix");
        servicio.Senal(os::kPauseSignal);
        testsupport::Esperar([&] { return !Abre(puerto, tranquila) || !vigia.Bien(); }, milliseconds(60000));
        servicio.Senal(os::kContinueSignal);
        testsupport::Esperar([&] { return Abre(puerto, tranquila) || !vigia.Bien(); }, milliseconds(60000));
        presupuestos += entero("after a pause and a continue");
    }
    vigia.Parar();

    const std::string informe = repetir + cuentas + "  quiet calls, new connections:" + nuevas.ultimas +
                                "\n  quiet calls, kept alive:" + mantenida.ultimas + " (" +
                                std::to_string(aperturasMantenida) + " connections)\n  peak resident " +
                                std::to_string(vigia.Pico()) + " kB, " + std::to_string(vigia.Descriptores()) +
                                " descriptors (" + std::to_string(descriptoresAntes) + " before), processor " +
                                std::to_string(nucleos) + " cores\n";
    if (Entero("HOSTILE_VERBOSE", 0)) std::printf("%s", informe.c_str());
    EXPECT_FALSE(vigia.Terminado()) << "the service ended under the mix\n" << informe << servicio.Salida();
    EXPECT_LE(vigia.Pico(), kTopeResidenteKb) << "resident memory\n" << informe;
    EXPECT_TRUE(asentada) << "the quiet caller was never answered: " << primera.Describir() << " ["
                          << primera.texto.substr(0, 200) << "]\n"
                          << informe;
    EXPECT_EQ(nuevas.fallo, "") << "quiet caller, a new connection each call\n" << informe;
    EXPECT_EQ(mantenida.fallo, "") << "quiet caller, a kept-alive connection\n" << informe;
    if (asentada && vigia.Bien()) {
        EXPECT_TRUE(basta(nuevas) && basta(mantenida)) << "the calls did not end while the mix ran\n" << informe;
        // Newcomers beyond the places wait in the system's queue, not
        // in the service: neither its descriptors nor, while they
        // wait, its processor.
        EXPECT_LE(vigia.Descriptores(), descriptoresAntes + kPlazas) << informe;
        if (mezcla.nucleos > 0) {
            EXPECT_LE(nucleos, mezcla.nucleos) << informe;
        }
    }
    EXPECT_EQ(servicio.Veces(kReinicio), 0) << informe;
    EXPECT_EQ(presupuestos, "") << informe;
    // Well-formed callers within their budget: every connection of theirs
    // answered but those open at the end.
    for (size_t g = 0; g < mezcla.grupos.size(); ++g) {
        if (!mezcla.grupos[g].conducta.llamador) continue;
        const auto c = hostil.Cuenta(g);
        EXPECT_GE(c.respondidas - trasPausas[g].respondidas,
                  c.aperturas - trasPausas[g].aperturas - mezcla.grupos[g].conexiones)
            << "group " << g + 1 << ": callers within their budget left unanswered\n" << informe;
    }
    if (!vigia.Terminado()) {
        EXPECT_TRUE(respondida(nueva(milliseconds(60000), milliseconds(0)))) << "after the mix\n" << informe;
    }
}

void Correr(uint32_t semilla, bool ipv6 = false) { Correr(Sortear(semilla, ipv6)); }

// The mixes of their own that once shut out the quiet caller, by name.
std::vector<TMezcla> Fijas() {
    std::vector<TMezcla> r;
    auto mezcla = [&](std::string nombre, bool tls, int direcciones) -> TMezcla& {
        TMezcla m;
        m.nombre = std::move(nombre);
        m.tls = tls;
        // Six seconds of calls: what each showed of the rules of before
        // showed within them.
        m.segundos = std::min(6, Entero("HOSTILE_SECONDS", 6));
        m.direcciones = direcciones;
        r.push_back(std::move(m));
        return r.back();
    };
    {
        // 512 well-formed kept-alive callers from 8 addresses, each calling
        // every 0.5 to 1.3 s: no connection of theirs is ever silent for 2 s.
        TMezcla& m = mezcla("kept-alive callers filling the budget of 8 addresses", false, 8);
        const auto todas = conexionescrudas::Direcciones(8);
        for (const int cada : {500, 900, 1300}) {
            m.grupos.push_back(Llamadores(8, milliseconds(cada), todas));
            m.grupos.back().conexiones = cada == 500 ? 176 : 168;  // 64 from each address in all
        }
    }
    for (const bool tls : {false, true}) {
        // A head (or ClientHello) trickled a little every second from each
        // of 3,000 addresses: more than the places, never silent.
        TMezcla& m = mezcla("trickling heads from 3000 addresses", tls, 3000);
        const auto todas = conexionescrudas::Direcciones(3000);
        m.grupos.push_back(
            tls ? Grupo(Conducta("trickled ClientHello", "", SaludoTls(), milliseconds(1000), false, 8), 3000, todas,
                        3000)
                : Grupo(Conducta("trickled head", std::string("GET ") + kRuta + " HTTP/1.1\r\nHost: tienda\r\n",
                                 "X-Goteo: " + std::string(20, 'g') + "\r\n", milliseconds(1000), true),
                        3000, todas, 3000));
    }
    for (const bool tls : {false, true}) {
        // Every place held by trickled heads from 8 addresses, 1,024 more
        // newcomers from as many addresses, and clients that connect and
        // close at once: the newcomers wait, and the service stays idle
        // meanwhile.
        TMezcla& m = mezcla("1024 newcomers beside 512 holders", tls, 1032);
        m.nucleos = 1.0;
        const auto todas = conexionescrudas::Direcciones(1032);
        m.grupos.push_back(Grupo(tls ? Conducta("trickled ClientHello", "", SaludoTls(), milliseconds(500), false, 4)
                                     : Conducta("trickled head", std::string("GET ") + kRuta + " HTTP/1.1\r\n",
                                                "X-Goteo: g\r\n", milliseconds(500), true),
                                 512, todas, 8));
        m.grupos.push_back(Grupo(Conducta("silent newcomer", ""), 1024,
                                 std::vector<std::string>(todas.begin() + 8, todas.end()), 1024));
        m.grupos.push_back(Grupo(ConectanYSeVan(milliseconds(0)), 64, todas, 4));
    }
    {
        // 512 bodies sent at 600 B/s from 8 addresses: faster than the least
        // rate, so none ever stalls.
        TMezcla& m = mezcla("bodies at 600 B/s from 8 addresses", false, 8);
        const std::string post = std::string("POST ") + kRuta + " HTTP/1.1\r\nHost: tienda\r\n";
        m.grupos.push_back(Grupo(Conducta("body at 600 B/s", post + "Content-Length: 8192\r\n\r\n",
                                          std::string(8192, 'b'), milliseconds(100), false, 60),
                                 512, conexionescrudas::Direcciones(8), 8));
    }
    {
        // 512 addresses, each with one busy kept-alive connection calling
        // every 0.9 s: none of them is ever without progress, and a
        // newcomer needs a place beyond theirs.
        TMezcla& m = mezcla("512 addresses with one busy connection each", false, 512);
        const std::string peticion = Peticion(true);
        m.grupos.push_back(Grupo(Conducta("busy kept-alive caller", peticion, peticion, milliseconds(900), true,
                                          peticion.size()),
                                 512, conexionescrudas::Direcciones(512), 512));
    }
    {
        // 400 addresses that each made one whole request and keep its
        // connection, then hold silent connections beside it.
        TMezcla& m = mezcla("addresses that made one request, then silent", false, 400);
        const auto todas = conexionescrudas::Direcciones(400);
        m.grupos.push_back(Grupo(Conducta("whole request, then idle kept alive", Peticion(true)), 400, todas, 400));
        m.grupos.push_back(Grupo(Conducta("silent", ""), 800, todas, 400));
    }
    {
        // 512 addresses of one /64, each with one busy kept-alive
        // connection calling every 0.9 s (none of them ever without
        // progress), as one machine holds them: they share one budget, so
        // the places beyond it stay for others, such as a load tool's
        // callers from four /64s of their own, each within its budget.
        TMezcla& m = mezcla("busy callers from 512 addresses of one /64", false, 512);
        m.ipv6 = true;
        const std::string peticion = Peticion(true);
        const auto todas = conexionescrudas::DireccionesIPv6(512, 1);
        m.grupos.push_back(Grupo(
            Conducta("busy kept-alive caller", peticion, peticion, milliseconds(900), true, peticion.size()), 512,
            todas, 512));
        TConducta llamada = Conducta("load tool's call", Peticion(false));
        llamada.llamador = true;
        m.grupos.push_back(Grupo(std::move(llamada), 4 * 32, Propias(todas, 4), 4));
    }
    return r;
}

}  // namespace mezclahostilservicio

// The seeds that run always.
TEST(MezclaHostil, FixedSeedsNeitherStopNorShutOutTheService) {
    if (const int una = mezclahostilservicio::Entero("HOSTILE_SEED", -1); una >= 0) {
        mezclahostilservicio::Correr(static_cast<uint32_t>(una));
        return;
    }
    for (uint32_t semilla : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(semilla);
        mezclahostilservicio::Correr(semilla);
    }
}

// Mixes that once brought the service down.
TEST(MezclaHostil, MixesThatOnceBrokeTheService) {
    // 40: endless trailer fields from one address, each connection's read
    // buffer grew with them until the watchdog restarted the service; with
    // its pauses, never-read pipelines from its one address reconnecting
    // at once kept the listen queue full, and a pause never closed the port.
    // 30: endless chunk extensions, the same through the chunk lines.
    // 48: the quiet caller's second connection, beside its kept one, was
    // refused while no flood address held three.
    // 1070: more addresses than places, each holding one fresh connection:
    // the quiet caller was refused while none had stalled yet.
    // 32128: a listen queue long with newcomers over their budget, taken
    // in at once, made the places turn over as though each wanted one,
    // and the quiet caller's head was closed between its two parts.
    // 75478: kept-alive callers and half-sent heads turning over fast, the
    // quiet caller's head closed between its parts all the same: the
    // queue's pressure counted a head's time from its first byte.
    // 1358: never-read pipelines and slow chunked bodies turning the places
    // over, a load tool's calls closed unanswered: a request read while its
    // connection waited counted as idle time until its session looked at it.
    // 12007: over TLS, silent and garbage connections from 1,726 addresses
    // and a queue behind them: without the half of the stall time a head
    // keeps once its ClientHello was whole, the quiet caller's head, after
    // a handshake the busy service finished late, was closed unanswered.
    for (uint32_t semilla : {40u, 30u, 48u, 1070u, 32128u, 75478u, 1358u, 12007u}) {
        SCOPED_TRACE(semilla);
        mezclahostilservicio::Correr(semilla);
    }
}

// Mixes of their own, each of a kind that once shut out the quiet caller
// or filled the service with waiting newcomers; those from IPv6 addresses
// in the test after this one.
static void MezclasPropias(bool ipv6) {
    for (const auto& m : mezclahostilservicio::Fijas()) {
        if (m.ipv6 != ipv6) continue;
        if (const char* una = std::getenv("HOSTILE_MIX"); una && *una && m.nombre.find(una) == std::string::npos)
            continue;
        SCOPED_TRACE(m.nombre + (m.tls ? " (HTTPS)" : ""));
        mezclahostilservicio::Correr(m);
    }
}

TEST(MezclaHostil, MixesOfTheirOwn) { MezclasPropias(false); }

TEST(MezclaHostil, MixesOfTheirOwnFromSixtyFours) {
    SHOPBRIDGE_EN_RED_PROPIA();
    MezclasPropias(true);
}

// Seeds drawn from IPv6 addresses: the groups of the same seeds from IPv4
// ones, their addresses dealt among /64s, and a group from many addresses
// of one /64 beside them.
TEST(MezclaHostil, FixedSeedsFromSixtyFours) {
    SHOPBRIDGE_EN_RED_PROPIA();
    if (const int una = mezclahostilservicio::Entero("HOSTILE_SEED", -1); una >= 0) {
        mezclahostilservicio::Correr(static_cast<uint32_t>(una), true);
        return;
    }
    for (uint32_t semilla : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(semilla);
        mezclahostilservicio::Correr(semilla, true);
    }
}

// Many more on demand (HOSTILE_SEEDS=1000); stops at the first failing seed.
TEST(MezclaHostil, ManySeedsOnDemand) {
    const int cuantas = mezclahostilservicio::Entero("HOSTILE_SEEDS", 0);
    if (cuantas <= 0) GTEST_SKIP() << "HOSTILE_SEEDS=N runs N more mixes";
    const int primera = mezclahostilservicio::Entero("HOSTILE_FIRST_SEED", 1000);
    for (int i = 0; i < cuantas && !HasFailure(); ++i) {
        SCOPED_TRACE(primera + i);
        mezclahostilservicio::Correr(static_cast<uint32_t>(primera + i));
    }
}

// The same seeds from IPv6 addresses (HOSTILE_SEEDS=N as above).
TEST(MezclaHostil, ManySeedsFromSixtyFoursOnDemand) {
    const int cuantas = mezclahostilservicio::Entero("HOSTILE_SEEDS", 0);
    if (cuantas <= 0) GTEST_SKIP() << "HOSTILE_SEEDS=N runs N more mixes";
    SHOPBRIDGE_EN_RED_PROPIA();
    const int primera = mezclahostilservicio::Entero("HOSTILE_FIRST_SEED", 1000);
    for (int i = 0; i < cuantas && !HasFailure(); ++i) {
        SCOPED_TRACE(primera + i);
        mezclahostilservicio::Correr(static_cast<uint32_t>(primera + i), true);
    }
}
