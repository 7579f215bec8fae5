/*
 * Starts the service as a child process and times a quiet caller against it, first alone and then
 * beside a named flood, while reading the service's processor time and memory. A table ties each
 * name to the builder of one flood plan or to the groups of a hostile mix. The builders are
 * functions, so addresses, payloads and TLS greetings are made when a flood is run and not when
 * the names are listed. Medir lets the flood settle and waits for one good answer before it takes
 * its samples.
 */
#include "bench/BancoInundacion.h"

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

#include "platform/os/ServiceControl.h"
#include "tests/service/CanalTranquilo.h"
#include "tests/service/ConexionesCrudas.h"
#include "tests/service/MezclaHostil.h"
#include "tests/service/ServicioHijo.h"
#include "tests/support/Espera.h"

namespace {

using canaltranquilo::TCanalTranquilo;
using canaltranquilo::TRespuesta;
using conexionescrudas::TInundacion;
using mezclahostil::TMezclaHostil;
using std::chrono::milliseconds;

const char* const kRuta = "/datasnap/rest/TPrestaShopServerMethods/";
const char* const kTranquila = "127.0.0.2";

// Each entry fills either `plan` or `grupos`; Medir looks at `grupos` first. `cierres` is read for
// a `plan` and `pausas` for a mix.
struct TPlanBanco {
    std::string nombre;
    bool tls = false;
    std::function<TInundacion::TPlan()> plan;
    long cierres = 0;  // closed by the service once the flood holds every place it gets
    // Instead of `plan`: groups of the hostile mix (tests/service/MezclaHostil.h).
    std::function<std::vector<TMezclaHostil::TGrupo>()> grupos;
    // Pauses and continues of the service while the mix's connections
    // arrive.
    int pausas = 0;
};

std::vector<std::string> Diez() {
    std::vector<std::string> r;
    for (int i = 10; i < 20; ++i) r.push_back("127.0.0." + std::to_string(i));
    return r;
}

// Leaves the head unfinished, without the empty line that ends it. Callers add header lines and
// that empty line, or send it as it is to keep the service waiting for the rest.
std::string Cabecera(const std::string& metodo) {
    return metodo + " " + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\n";
}

// Makes the first message of a TLS client without a socket. The handshake runs on two memory BIOs:
// it writes the greeting into one, finds no answer in the other and stops there. That stop is
// expected, so the result of SSL_do_handshake is not looked at.
std::string SaludoTls() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    // SSL_set_bio hands both BIOs over to the SSL object, so SSL_free below releases them too.
    SSL_set_bio(ssl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl);
    char* datos = nullptr;
    const long n = BIO_get_mem_data(SSL_get_wbio(ssl), &datos);
    // Copied here because `datos` points into the BIO's memory, which goes with SSL_free.
    std::string saludo(datos, static_cast<size_t>(std::max(n, 0L)));
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return saludo;
}

// 600 connections that announce a body of 8,000 bytes. The head goes in `inicio` and the body in
// `goteo`, either plain under its length or as a single chunk.
TInundacion::TPlan Cuerpos(int direcciones, bool trozos) {
    TInundacion::TPlan p;
    p.desde = direcciones == 10 ? Diez() : conexionescrudas::Direcciones(direcciones);
    p.conexiones = 600;
    const std::string cuerpo(8000, 'x');
    if (trozos) {
        p.inicio = Cabecera("POST") + "Transfer-Encoding: chunked\r\n\r\n";
        // 1f40 is 8000 in hexadecimal, the chunk's length; the chunk of length 0 and the empty
        // line end the body. That makes 8,013 bytes for 8,000 of content.
        p.goteo = "1f40\r\n" + cuerpo + "\r\n0\r\n\r\n";
    } else {
        p.inicio = Cabecera("POST") + "Content-Length: 8000\r\n\r\n";
        p.goteo = cuerpo;
    }
    return p;
}

// Heads that are never finished: `inicio` lacks the closing empty line and no `goteo` is set to
// supply it.
TInundacion::TPlan Cabeceras(int direcciones, int conexiones) {
    TInundacion::TPlan p;
    p.desde = direcciones == 10 ? Diez() : conexionescrudas::Direcciones(direcciones);
    p.conexiones = conexiones;
    p.inicio = Cabecera("GET");
    return p;
}

// Fills in what the groups have in common. The members of `conducta` not set here keep their
// defaults, so a group that needs `cerrar`, `leer` or `ventana` sets them on the result.
TMezclaHostil::TGrupo Grupo(const std::string& nombre, std::string inicio, std::string goteo, int intervaloMs,
                            bool repetir, size_t paso, int conexiones, std::vector<std::string> desde) {
    TMezclaHostil::TGrupo g;
    g.conducta.nombre = nombre;
    g.conducta.inicio = std::move(inicio);
    g.conducta.goteo = std::move(goteo);
    g.conducta.intervalo = milliseconds(intervaloMs);
    g.conducta.repetir = repetir;
    g.conducta.paso = paso;
    g.conexiones = conexiones;
    g.desde = std::move(desde);
    return g;
}

// 512 well-formed callers from 8 addresses (64 each, the service's budget of
// an address) that keep their connection and call Conectado again on it
// every 0.5, 0.9 or 1.3 s.
std::vector<TMezclaHostil::TGrupo> Llamadores() {
    const std::string peticion = std::string("GET ") + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\n\r\n";
    std::vector<TMezclaHostil::TGrupo> r;
    // The shares add up to the 512: 176 + 168 + 168. Dealt evenly over 8 addresses that is 22 + 21
    // + 21 = 64 for each. The request serves as both `inicio` and `goteo`, so the repeated part is
    // a whole call.
    for (const int cada : {500, 900, 1300})
        r.push_back(Grupo("kept-alive caller", peticion, peticion, cada, true, peticion.size(), cada == 500 ? 176 : 168,
                          conexionescrudas::Direcciones(8)));
    return r;
}

// A request head trickled a line a second from each of 3,000 addresses.
std::vector<TMezclaHostil::TGrupo> Goteo3000() {
    return {Grupo("trickled head", Cabecera("GET"), "X-Goteo: gggggggggggggggggggg\r\n", 1000, true, 1, 3000,
                  conexionescrudas::Direcciones(3000))};
}

// Every place held by trickled heads from 8 addresses, 1,024 silent newcomers
// from as many others, 64 clients that connect and close at once.
std::vector<TMezclaHostil::TGrupo> Nuevos1024() {
    // 1,032 is 8 + 1,024: the first 8 addresses hold the places, 64 connections each, and the rest
    // go to the newcomers, so that no newcomer shares a holder's budget. The clients that close at
    // once reuse the first 4.
    const auto todas = conexionescrudas::Direcciones(1032);
    std::vector<TMezclaHostil::TGrupo> r;
    r.push_back(Grupo("trickled head", Cabecera("GET"), "X-Goteo: g\r\n", 500, true, 1, 512,
                      std::vector<std::string>(todas.begin(), todas.begin() + 8)));
    r.push_back(Grupo("silent newcomer", "", "", 0, false, 1, 1024,
                      std::vector<std::string>(todas.begin() + 8, todas.end())));
    r.push_back(Grupo("connect and close", "", "", 0, false, 1, 64,
                      std::vector<std::string>(todas.begin(), todas.begin() + 4)));
    // Has to follow the last push_back directly, since back() must still be the group that closes.
    r.back().conducta.cerrar = true;
    return r;
}

// Calls pipelined on connections that never read an answer, their receive
// windows small: 1,536 from 24 addresses.
std::vector<TMezclaHostil::TGrupo> Tuberias() {
    std::string llamadas;
    // 200 whole calls in one string, sent as `inicio`. The 1,536 connections over 24 addresses
    // come to 64 for each.
    for (int i = 0; i < 200; ++i) llamadas += std::string("GET ") + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\n\r\n";
    auto g = Grupo("never-read pipeline", llamadas, "", 0, false, 1, 1536, conexionescrudas::Direcciones(24));
    // With nobody reading, the answers fill the small window and the service is left with output
    // it cannot send.
    g.conducta.leer = false;
    g.conducta.ventana = 4096;
    return {g};
}

// A load tool's callers: a new connection for each call, closed by the
// service after its answer and opened again at once; `conexiones` dealt
// among `direcciones` addresses, each within its budget.
std::vector<TMezclaHostil::TGrupo> UnaLlamada(int conexiones, int direcciones) {
    // Cabecera leaves the head open, so the empty line is added after the header that asks for the
    // close. The two entries that use this, 50 of 1 and 200 of 4, both come to 50 connections for
    // each address.
    return {Grupo("a call a connection", Cabecera("GET") + "Connection: close\r\n\r\n", "", 0, false, 1, conexiones,
                  conexionescrudas::Direcciones(direcciones))};
}

// 512 addresses, each with one kept-alive connection calling every 0.9 s.
std::vector<TMezclaHostil::TGrupo> Ocupados512() {
    const std::string peticion = std::string("GET ") + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\n\r\n";
    return {Grupo("busy kept-alive caller", peticion, peticion, 900, true, peticion.size(), 512,
                  conexionescrudas::Direcciones(512))};
}

// 2,000 silent connections from as many addresses, with three pauses and
// continues of the service while they arrive.
std::vector<TMezclaHostil::TGrupo> Rafaga() {
    // Only the connections are described here; the three pauses come from `pausas` in the table's
    // entry, and Medir sends them.
    return {Grupo("silent", "", "", 0, false, 1, 2000, conexionescrudas::Direcciones(2000))};
}

// Built at the first call and kept for the process, so references and iterators into it stay
// valid. The order here is the order in which Inundaciones gives the names.
const std::vector<TPlanBanco>& Planes() {
    static const std::vector<TPlanBanco> planes = {
        {"cuerpos-10", false, [] { return Cuerpos(10, false); }, 300, {}},
        {"cuerpos-trozos-10", false, [] { return Cuerpos(10, true); }, 300, {}},
        {"cuerpos-100", false, [] { return Cuerpos(100, false); }, 300, {}},
        {"cuerpos-trozos-100", false, [] { return Cuerpos(100, true); }, 300, {}},
        {"cabeceras-2000-de-10", false, [] { return Cabeceras(10, 2000); }, 3000, {}},
        {"cabeceras-520-de-520", false, [] { return Cabeceras(520, 520); }, 16, {}},
        {"tls-2000-de-10", true,
         [] {
             // Each connection sends a greeting and nothing after it, so its handshake stays
             // unfinished.
             TInundacion::TPlan p;
             p.desde = Diez();
             p.conexiones = 2000;
             p.inicio = SaludoTls();
             return p;
         },
         5000, {}},
        {"llamadores-512-de-8", false, {}, 0, Llamadores},
        {"goteo-3000", false, {}, 0, Goteo3000},
        {"goteo-3000-tls", true, {}, 0,
         [] {
             // Takes the plain flood's groups and changes only what is sent: nothing at the start,
             // then the greeting itself in small parts. It is not repeated, since a second
             // greeting would not carry the handshake on.
             auto g = Goteo3000();
             g[0].conducta.inicio.clear();
             g[0].conducta.goteo = SaludoTls();
             g[0].conducta.paso = 8;
             g[0].conducta.repetir = false;
             return g;
         }},
        {"nuevos-1024-y-512", false, {}, 0, Nuevos1024},
        {"tuberias-1536-de-24", false, {}, 0, Tuberias},
        {"una-llamada-50-de-1", false, {}, 0, [] { return UnaLlamada(50, 1); }},
        {"una-llamada-200-de-4", false, {}, 0, [] { return UnaLlamada(200, 4); }},
        {"ocupados-512", false, {}, 0, Ocupados512},
        {"pausas-en-rafaga", false, {}, 0, Rafaga, 3},
    };
    return planes;
}

long long Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration_cast<milliseconds>(d).count();
}

}  // namespace

std::vector<std::string> TBancoInundacion::Inundaciones() {
    std::vector<std::string> r;
    for (const auto& p : Planes()) r.push_back(p.nombre);
    return r;
}

// An unknown name leaves `r` untouched. When the service does not start, `r` has been reset and
// holds just the name.
bool TBancoInundacion::Medir(const std::string& inundacion, TResultado& r) {
    const auto it = std::find_if(Planes().begin(), Planes().end(),
                                 [&](const TPlanBanco& p) { return p.nombre == inundacion; });
    if (it == Planes().end()) return false;
    r = TResultado{};
    r.inundacion = inundacion;
    serviciohijo::TServicioHijo s(it->tls);
    if (s.puerto() == 0) return false;
    // Stays null for a plain service; the quiet caller below takes a null context to mean a plain
    // connection.
    SSL_CTX* ctx = nullptr;
    if (it->tls) {
        ctx = SSL_CTX_new(TLS_client_method());
        // The quiet caller checks the service's certificate against the CA that the child process
        // was set up with.
        SSL_CTX_load_verify_locations(ctx, s.Ca().c_str(), nullptr);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    }
    // Frees the context on every way out. Declared after the service and before the flood, so on
    // return the flood goes first, then the context, and the service last.
    const std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> liberar(ctx, [](SSL_CTX* c) {
        if (c) SSL_CTX_free(c);
    });
    // The tests' quiet caller: plain with its head in two parts 250 ms
    // apart (timed from its last byte), or over TLS (timed from opening).
    const auto llamada = [&] {
        TCanalTranquilo canal(kTranquila, s.puerto(), ctx);
        return canal.Llamar(std::string("GET ") + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\nConnection: close\r\n\r\n",
                            milliseconds(60000), ctx ? milliseconds(0) : milliseconds(250));
    };
    const auto bien = [](const TRespuesta& x) {
        return x.fin == TRespuesta::Fin::Respondida && x.estado == 200;
    };
    std::vector<long long> antes;
    for (int i = 0; i < 5; ++i) antes.push_back(Ms(llamada().espera));
    std::sort(antes.begin(), antes.end());
    // The middle one of five sorted waits, so a single slow call does not move it: 3, 3, 4, 5 and
    // 90 give 4.
    r.tranquilaMs = antes[2];

    std::unique_ptr<TInundacion> flood;
    std::unique_ptr<TMezclaHostil> mezcla;
    if (it->grupos) {
        mezcla = std::make_unique<TMezclaHostil>(s.puerto(), it->grupos());
        // The samples should see the mix at full strength, so this waits until its connections are
        // open and have spoken, for up to two minutes.
        testsupport::Esperar([&] { return mezcla->Abiertas() && mezcla->Hablaron(); }, milliseconds(120000));
        // A pause closes the port, a continue opens it again.
        const auto abre = [&] {
            // The probe's own connection is closed at once, so that it takes no place from the
            // callers.
            const int fd = conexionescrudas::Conectar("127.0.0.1", s.puerto());
            if (fd >= 0) close(fd);
            return fd >= 0;
        };
        // Each signal is sent only after the port has shown the effect of the one before. Sent
        // back to back, a continue could overtake its pause and the port might never close.
        for (int p = 0; p < it->pausas; ++p) {
            s.Senal(os::kPauseSignal);
            testsupport::Esperar([&] { return !abre(); }, milliseconds(60000));
            s.Senal(os::kContinueSignal);
            testsupport::Esperar(abre, milliseconds(60000));
        }
    } else {
        flood = std::make_unique<TInundacion>(s.puerto(), it->plan());
        // Enough closings show that the flood holds every place it gets; the plan says how many to
        // wait for.
        testsupport::Esperar([&] { return flood->Cierres() >= it->cierres; }, milliseconds(120000));
    }
    TRespuesta x;
    // Holds back the samples until the quiet caller has been answered once with 200, so the
    // recovery from the flood's arrival stays out of them.
    testsupport::Esperar([&] { return bien(x = llamada()); }, milliseconds(60000));
    // Starting point for `nucleos`, read next to the clock so that both cover the same span: 3 s
    // of processor time over 6 s of clock give 0.5.
    const double procesador = s.Procesador();
    const auto inicio = std::chrono::steady_clock::now();
    std::vector<long long> esperas;
    for (int i = 0; i < 20; ++i) {
        x = llamada();
        ++r.llamadas;
        // A call without a 200 counts in `llamadas` but adds no wait, so the waits must be read
        // together with the share answered.
        if (bien(x)) {
            ++r.respondidas;
            esperas.push_back(Ms(x.espera));
        }
        // Memory is sampled after each call; a peak between two samples is not seen.
        r.picoKb = std::max(r.picoKb, s.Memoria());
        std::this_thread::sleep_for(milliseconds(100));
    }
    r.nucleos = (s.Procesador() - procesador) /
                std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    // The counts are read before Parar, so that they describe the flood and not its end.
    if (mezcla) {
        for (size_t g = 0; g < it->grupos().size(); ++g) {
            r.aperturas += mezcla->Cuenta(g).aperturas;
            r.cierres += mezcla->Cuenta(g).cierres;
        }
        mezcla->Parar();
    } else {
        r.aperturas = flood->Aperturas();
        r.cierres = flood->Cierres();
        flood->Parar();
    }
    std::sort(esperas.begin(), esperas.end());
    if (!esperas.empty()) {
        // With 20 answers the median is the 11th wait (index 10) and the 90th percentile the 19th
        // (index 18). With a single answer all three figures are that one; with none they stay 0.
        r.medianaMs = esperas[esperas.size() / 2];
        r.p90Ms = esperas[std::min(esperas.size() - 1, esperas.size() * 9 / 10)];
        r.maximaMs = esperas.back();
    }
    return true;
}
