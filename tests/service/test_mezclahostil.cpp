// The program ShopSyncSvc under a seeded mix of hostile clients from 1 to
// about 1,000 addresses of 127.0.0.0/8, over plain HTTP or HTTPS: silent
// connections, request heads half sent, trickled or whole and then left
// idle, bodies that trickle, arrive in slow chunks or never end, long chunk
// extensions and trailers streamed or trickled, oversized and numerous
// fields, pipelined requests never read, garbage, and TLS handshakes half
// sent or trickled. Each connection of the mix is opened again when the
// service closes it.
//
// Throughout, the process must not end, its resident memory must stay far
// below its own limit ("MaxMem", 500 MB by default), and a quiet caller
// from an address of its own, with a new connection for each call and with
// one connection kept alive, must be answered every time, while the mix
// still runs: never refused (503), closed or reset. No verdict depends on
// how fast the machine is: a call has until the mix's generous end to be
// answered.
//
// A few seeds run always (odd seeds over HTTPS). HOSTILE_SEEDS=N runs N
// more from HOSTILE_FIRST_SEED (1000 unless given), HOSTILE_SEED=S replays
// one, HOSTILE_SECONDS sets how long the quiet caller calls under each mix
// (12 s unless given) and HOSTILE_VERBOSE=1 prints every mix. A failing seed
// prints its mix.
#include <gtest/gtest.h>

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

#include "tests/service/CanalTranquilo.h"
#include "tests/service/ConexionesCrudas.h"
#include "tests/service/MezclaHostil.h"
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
// The quiet caller's address, outside every address of the mix.
const char* const kTranquila = "127.0.0.2";
// Far below the 500 MB at which the service's watchdog restarts it, far
// above what it holds serving the mix's connections (some 100 MB).
const long kTopeResidenteKb = 250000;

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

struct TMezcla {
    uint32_t semilla = 0;
    bool tls = false;
    int direcciones = 0;
    std::vector<TMezclaHostil::TGrupo> grupos;

    std::string Describir() const {
        std::string d = "seed " + std::to_string(semilla) + (tls ? ", HTTPS" : ", HTTP") + ", " +
                        std::to_string(direcciones) + " addresses:\n";
        for (const auto& g : grupos) {
            const auto& c = g.conducta;
            d += "  " + std::to_string(g.conexiones) + " x " + c.nombre + " from " + std::to_string(g.desde.size()) +
                 " addresses (" + g.desde.front() + (g.desde.size() > 1 ? ".." + g.desde.back() : "") + ")";
            if (!c.goteo.empty())
                d += c.intervalo.count() == 0
                         ? ", streamed"
                         : ", " + std::to_string(c.paso) + " B every " + std::to_string(c.intervalo.count()) + " ms";
            if (!c.leer) d += ", never reading";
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

TMezcla Sortear(uint32_t semilla) {
    TSorteo s(semilla);
    TMezcla m;
    m.semilla = semilla;
    m.tls = semilla % 2 == 1;
    // A third of the mixes come from more addresses than the service has
    // places (512), where a place is given up only by a connection that
    // has stalled.
    m.direcciones = s.Entre(0, 2) == 0 ? s.Entre(520, 1000) : s.Escala(1000);
    const std::vector<std::string> todas = conexionescrudas::Direcciones(m.direcciones);
    const std::vector<TTipo> tipos = m.tls ? TiposTls(SaludoTls()) : TiposHttp();
    const int grupos = s.Entre(2, 6);
    for (int g = 0; g < grupos; ++g) {
        const TTipo& tipo = s.Uno(tipos);
        TMezclaHostil::TGrupo grupo;
        grupo.conducta = tipo.hacer(s);
        grupo.conducta.pausa = milliseconds(s.Uno(std::vector<int>{0, 0, 0, 100, 1000}));
        int cuantas = s.Entre(0, 2) == 0 ? m.direcciones : s.Escala(m.direcciones);
        const int primera = s.Entre(0, m.direcciones - cuantas);
        grupo.conexiones = tipo.caudal ? s.Entre(1, 8) : s.Escala(800);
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
    return m;
}

// --- the run ------------------------------------------------------------------------------------

// What is watched throughout: the process alive, its resident memory.
class TVigia {
public:
    explicit TVigia(TServicioHijo& s) : FServicio(s) {
        FHilo = std::thread([this] {
            while (!FFin) {
                const long kb = FServicio.Residente();
                if (kb > FPico) FPico = kb;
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
    bool Terminado() const { return FTerminado; }
    bool Bien() const { return !FTerminado && FPico <= kTopeResidenteKb; }

private:
    TServicioHijo& FServicio;
    std::atomic<long> FPico{0};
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

void Correr(uint32_t semilla) {
    const TMezcla mezcla = Sortear(semilla);
    const int segundos = Entero("HOSTILE_SECONDS", 12);
    if (Entero("HOSTILE_VERBOSE", 0)) std::printf("%s", mezcla.Describir().c_str());
    const std::string repetir = "HOSTILE_SEED=" + std::to_string(semilla) + "\n" + mezcla.Describir();

    TServicioHijo servicio(mezcla.tls);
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
        TCanalTranquilo canal(kTranquila, puerto, ctx);
        return canal.Llamar(Peticion(false), tope, pausa);
    };
    auto respondida = [](const TRespuesta& r) {
        return r.fin == TRespuesta::Fin::Respondida && r.estado == 200 && r.Contiene(kSi);
    };
    {
        const TRespuesta r = nueva(milliseconds(60000), milliseconds(0));
        ASSERT_TRUE(respondida(r)) << "before the mix: " << r.Describir() << " " << r.texto << servicio.Salida();
    }

    TVigia vigia(servicio);
    TMezclaHostil hostil(puerto, mezcla.grupos);
    // The mix's connections are all opened, and the quiet caller has got
    // through once: a newcomer may be turned away while every place is
    // held by connections of a moment ago, which are not yet stalled.
    ASSERT_TRUE(testsupport::Esperar([&] { return hostil.Abiertas() || !vigia.Bien(); }, milliseconds(60000)))
        << "the mix's connections were not all opened within a minute\n"
        << repetir;
    TRespuesta primera;
    const bool asentada = testsupport::Esperar(
        [&] { return !vigia.Bien() || respondida(primera = nueva(milliseconds(10000), milliseconds(0))); },
        milliseconds(60000));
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
    if (asentada && vigia.Bien()) {
        std::thread hilo([&] {
            for (int i = 0; !basta(nuevas) && nuevas.fallo.empty() && vigia.Bien() && Reloj::now() < fin; ++i) {
                const auto resto = std::chrono::duration_cast<milliseconds>(fin - Reloj::now());
                const TRespuesta r = nueva(resto, milliseconds(i % 2 ? 250 : 0));
                nuevas.Anotar(r, respondida(r));
                std::this_thread::sleep_for(milliseconds(100));
            }
        });
        TCanalTranquilo canal(kTranquila, puerto, ctx);
        while (!basta(mantenida) && mantenida.fallo.empty() && vigia.Bien() && Reloj::now() < fin) {
            const auto resto = std::chrono::duration_cast<milliseconds>(fin - Reloj::now());
            const TRespuesta r = canal.Llamar(Peticion(true), resto);
            mantenida.Anotar(r, respondida(r) && canal.Abierta());
            std::this_thread::sleep_for(milliseconds(100));
        }
        aperturasMantenida = canal.Aperturas();
        hilo.join();
    }
    std::string cuentas;
    for (size_t g = 0; g < mezcla.grupos.size(); ++g) {
        const auto c = hostil.Cuenta(g);
        cuentas += "  group " + std::to_string(g + 1) + ": " + std::to_string(c.aperturas) + " opened, " +
                   std::to_string(c.cierres) + " closed by the service, " + std::to_string(c.respondidas) +
                   " sent something\n";
    }
    hostil.Parar();
    vigia.Parar();

    const std::string informe = repetir + cuentas + "  quiet calls, new connections:" + nuevas.ultimas +
                                "\n  quiet calls, kept alive:" + mantenida.ultimas + "\n  peak resident " +
                                std::to_string(vigia.Pico()) + " kB\n";
    EXPECT_FALSE(vigia.Terminado()) << "the service ended under the mix\n" << informe << servicio.Salida();
    EXPECT_LE(vigia.Pico(), kTopeResidenteKb) << "resident memory\n" << informe;
    EXPECT_TRUE(asentada) << "the quiet caller was never answered: " << primera.Describir() << " ["
                          << primera.texto.substr(0, 200) << "]\n"
                          << informe;
    EXPECT_EQ(nuevas.fallo, "") << "quiet caller, a new connection each call\n" << informe;
    EXPECT_EQ(mantenida.fallo, "") << "quiet caller, a kept-alive connection\n" << informe;
    if (asentada && vigia.Bien()) {
        EXPECT_TRUE(basta(nuevas) && basta(mantenida)) << "the calls did not end while the mix ran\n" << informe;
        EXPECT_EQ(aperturasMantenida, 1) << informe;
    }
    EXPECT_EQ(servicio.Veces(kReinicio), 0) << informe;
    if (!vigia.Terminado()) {
        EXPECT_TRUE(respondida(nueva(milliseconds(60000), milliseconds(0)))) << "after the mix\n" << informe;
    }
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
    // buffer grew with them until the watchdog restarted the service.
    // 30: endless chunk extensions, the same through the chunk lines.
    // 48: the quiet caller's second connection, beside its kept one, was
    // refused while no flood address held three.
    // 1070: more addresses than places, each holding one fresh connection:
    // the quiet caller was refused while none had stalled yet.
    for (uint32_t semilla : {40u, 30u, 48u, 1070u}) {
        SCOPED_TRACE(semilla);
        mezclahostilservicio::Correr(semilla);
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
