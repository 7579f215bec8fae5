#include "bench/BancoInundacion.h"

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tests/service/CanalTranquilo.h"
#include "tests/service/ConexionesCrudas.h"
#include "tests/service/ServicioHijo.h"
#include "tests/support/Espera.h"

namespace {

using canaltranquilo::TCanalTranquilo;
using canaltranquilo::TRespuesta;
using conexionescrudas::TInundacion;
using std::chrono::milliseconds;

const char* const kRuta = "/datasnap/rest/TPrestaShopServerMethods/";
const char* const kTranquila = "127.0.0.2";

struct TPlanBanco {
    std::string nombre;
    bool tls = false;
    std::function<TInundacion::TPlan()> plan;
    long cierres = 0;  // closed by the service once the flood holds every place it gets
};

std::vector<std::string> Diez() {
    std::vector<std::string> r;
    for (int i = 10; i < 20; ++i) r.push_back("127.0.0." + std::to_string(i));
    return r;
}

std::string Cabecera(const std::string& metodo) {
    return metodo + " " + kRuta + "Conectado HTTP/1.1\r\nHost: tienda\r\n";
}

std::string SaludoTls() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    SSL_set_bio(ssl, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl);
    char* datos = nullptr;
    const long n = BIO_get_mem_data(SSL_get_wbio(ssl), &datos);
    std::string saludo(datos, static_cast<size_t>(std::max(n, 0L)));
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    return saludo;
}

TInundacion::TPlan Cuerpos(int direcciones, bool trozos) {
    TInundacion::TPlan p;
    p.desde = direcciones == 10 ? Diez() : conexionescrudas::Direcciones(direcciones);
    p.conexiones = 600;
    const std::string cuerpo(8000, 'x');
    if (trozos) {
        p.inicio = Cabecera("POST") + "Transfer-Encoding: chunked\r\n\r\n";
        p.goteo = "1f40\r\n" + cuerpo + "\r\n0\r\n\r\n";
    } else {
        p.inicio = Cabecera("POST") + "Content-Length: 8000\r\n\r\n";
        p.goteo = cuerpo;
    }
    return p;
}

TInundacion::TPlan Cabeceras(int direcciones, int conexiones) {
    TInundacion::TPlan p;
    p.desde = direcciones == 10 ? Diez() : conexionescrudas::Direcciones(direcciones);
    p.conexiones = conexiones;
    p.inicio = Cabecera("GET");
    return p;
}

const std::vector<TPlanBanco>& Planes() {
    static const std::vector<TPlanBanco> planes = {
        {"cuerpos-10", false, [] { return Cuerpos(10, false); }, 300},
        {"cuerpos-trozos-10", false, [] { return Cuerpos(10, true); }, 300},
        {"cuerpos-100", false, [] { return Cuerpos(100, false); }, 300},
        {"cuerpos-trozos-100", false, [] { return Cuerpos(100, true); }, 300},
        {"cabeceras-2000-de-10", false, [] { return Cabeceras(10, 2000); }, 3000},
        {"cabeceras-520-de-520", false, [] { return Cabeceras(520, 520); }, 16},
        {"tls-2000-de-10", true,
         [] {
             TInundacion::TPlan p;
             p.desde = Diez();
             p.conexiones = 2000;
             p.inicio = SaludoTls();
             return p;
         },
         5000},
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

bool TBancoInundacion::Medir(const std::string& inundacion, TResultado& r) {
    const auto it = std::find_if(Planes().begin(), Planes().end(),
                                 [&](const TPlanBanco& p) { return p.nombre == inundacion; });
    if (it == Planes().end()) return false;
    r = TResultado{};
    r.inundacion = inundacion;
    serviciohijo::TServicioHijo s(it->tls);
    if (s.puerto() == 0) return false;
    SSL_CTX* ctx = nullptr;
    if (it->tls) {
        ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(ctx, s.Ca().c_str(), nullptr);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    }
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
    r.tranquilaMs = antes[2];

    TInundacion flood(s.puerto(), it->plan());
    testsupport::Esperar([&] { return flood.Cierres() >= it->cierres; }, milliseconds(120000));
    TRespuesta x;
    testsupport::Esperar([&] { return bien(x = llamada()); }, milliseconds(60000));
    std::vector<long long> esperas;
    for (int i = 0; i < 20; ++i) {
        x = llamada();
        ++r.llamadas;
        if (bien(x)) {
            ++r.respondidas;
            esperas.push_back(Ms(x.espera));
        }
        r.picoKb = std::max(r.picoKb, s.Memoria());
        std::this_thread::sleep_for(milliseconds(100));
    }
    r.aperturas = flood.Aperturas();
    r.cierres = flood.Cierres();
    flood.Parar();
    std::sort(esperas.begin(), esperas.end());
    if (!esperas.empty()) {
        r.medianaMs = esperas[esperas.size() / 2];
        r.p90Ms = esperas[std::min(esperas.size() - 1, esperas.size() * 9 / 10)];
        r.maximaMs = esperas.back();
    }
    return true;
}
