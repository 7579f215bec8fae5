// Measures one pass of one of the service's jobs against the stand-in shops
// (run in a child process): the pending-order jobs of both shops and the
// product export jobs, with n pending elements and the shops answering
// after a set latency. Prints one row of figures; scripts/bench runs the
// whole set. Not a test: nothing here passes or fails.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "bench/BancoTrabajo.h"
#include "bench/TiendasBanco.h"
#include "platform/rtl/Number.h"
#include "tests/service/ServidorFirebird.h"

namespace {

int Uso() {
    std::cerr << "uso: shopbridge_bench --trabajo pedidos-ps|pedidos-ps-nuevos|pedidos-wc|productos-ps|productos-wc --n N "
                 "[--latencia MS] [--servidor] [--historia LINKS] [--catalogo VARIANTS] [--intrastat ROWS]\n"
                 "     shopbridge_bench --cabecera\n";
    return 2;
}

bool Trabajo(const std::string& nombre, TTrabajo& t) {
    if (nombre == "pedidos-ps" || nombre == "pedidos-ps-nuevos") t = TTrabajo::PedidosPS;
    else if (nombre == "pedidos-wc") t = TTrabajo::PedidosWC;
    else if (nombre == "productos-ps") t = TTrabajo::ProductosPS;
    else if (nombre == "productos-wc") t = TTrabajo::ProductosWC;
    else return false;
    return true;
}

const char* kCabecera =
    "job            N  lat  done   wall_s    cpu_ms cpu/el thr/el   reqs req/el     sql sql/el  prep "
    "tcp tls res  rss_MB peak_MB wall/(req*lat) commits 401 lat_share own/el srv/el blob/el walk/el rest/el rt/el";

void Imprimir(const std::string& nombre, const TBancoTrabajo::TResultado& r) {
    const double n = r.hechos > 0 ? r.hechos : 1;
    const double cpu = r.despues.cpuMs - r.antes.cpuMs;
    const double hilo = r.despues.hiloMs - r.antes.hiloMs;
    const double pared = r.despues.paredMs - r.antes.paredMs;
    const auto& tienda = (r.trabajo == TTrabajo::PedidosWC || r.trabajo == TTrabajo::ProductosWC) ? r.wc : r.ps;
    const auto& otra = &tienda == &r.ps ? r.wc : r.ps;
    const double pet = static_cast<double>(tienda.peticiones);
    const double sql = static_cast<double>(r.despues.sql - r.antes.sql);
    char ratio[16] = "-";
    if (r.latenciaMs > 0 && tienda.peticiones > 0)
        std::snprintf(ratio, sizeof ratio, "%.3f", pared / (pet * r.latenciaMs));
    // Within this pass: the latency it paid (each request's, and the round
    // trips of every new connection) as a share of its wall time, and the
    // rest, the pass's own time, per element.
    const double pagada = pet * r.latenciaMs + static_cast<double>(tienda.esperaConexionMs);
    char parte[16] = "-", propia[16] = "-";
    if (r.latenciaMs > 0 && pared > 0) {
        std::snprintf(parte, sizeof parte, "%.3f", pagada / pared);
        std::snprintf(propia, sizeof propia, "%.2f", (pared - pagada) / n);
    }
    // The database server's CPU per element, when the job ran against one.
    char servidor[16] = "-";
    if (r.servidorMs >= 0) std::snprintf(servidor, sizeof servidor, "%.2f", r.servidorMs / n);
    // Blob handles the pass created or opened, per element.
    const double blobs = static_cast<double>(r.despues.blobs - r.antes.blobs) / n;
    // The walks for a first free code (a due date's id, a new customer's
    // code): the ERP's numbering walks every code below the first gap, so
    // their CPU grows with the rows stored. Shown per element, with the rest
    // of the pass's CPU per element beside it. Against a server the walk is
    // the server's work, and the rest is the pass's own CPU.
    const double busqueda = r.despues.busquedasLibresMs - r.antes.busquedasLibresMs;
    char busquedaEl[16] = "-", resto[16] = "-";
    if (r.despues.busquedasLibres > r.antes.busquedasLibres) {
        std::snprintf(busquedaEl, sizeof busquedaEl, "%.3f", busqueda / n);
        std::snprintf(resto, sizeof resto, "%.2f", (cpu - busqueda) / n);
    }
    // Requests (round trips) to the database server per element.
    char idas[16] = "-";
    if (r.idasServidor >= 0) std::snprintf(idas, sizeof idas, "%.1f", static_cast<double>(r.idasServidor) / n);
    std::printf("%-12s %5d %4d %5d %8.2f %9.0f %6.2f %6.2f %6.0f %6.2f %7.0f %6.1f %5llu %3llu %3llu %3llu %7.1f %7.1f %14s %7llu %3llu %9s %6s %6s %7.2f %7s %7s %6s\n",
                nombre.c_str(), r.n, r.latenciaMs, r.hechos, pared / 1000.0, cpu, cpu / n, hilo / n, pet, pet / n,
                sql, sql / n, static_cast<unsigned long long>(r.despues.preparadas - r.antes.preparadas),
                static_cast<unsigned long long>(tienda.conexiones), static_cast<unsigned long long>(tienda.tls),
                static_cast<unsigned long long>(tienda.reanudadas), r.antes.rssKb / 1024.0, r.picoKb / 1024.0, ratio,
                static_cast<unsigned long long>(r.despues.commits - r.antes.commits),
                static_cast<unsigned long long>(tienda.sinCredenciales), parte, propia, servidor, blobs, busquedaEl, resto,
                idas);
    std::printf("  requests: %s\n", r.desglose.c_str());
    if (otra.peticiones > 0)
        std::printf("  (the other shop received %llu requests)\n", static_cast<unsigned long long>(otra.peticiones));
    if (r.idasServidor >= 0 && (r.conexionesServidorAntes != 1 || r.conexionesServidorDespues != 1))
        std::printf("  (connections to the database server: %d before the pass, %d after: rt/el counts those open)\n",
                    r.conexionesServidorAntes, r.conexionesServidorDespues);
    if (!r.picoDelPase) std::printf("  (the peak could not be set back: peak_MB covers the whole process)\n");
    if (!r.error.empty()) std::printf("  pass ended: %s\n", r.error.c_str());
    if (r.hechos != r.n) {
        std::printf("  %d of %d elements done\n", r.hechos, r.n);
        for (const auto& f : r.fallos) std::printf("  log: %s\n", f.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string nombre;
    int n = 0, latencia = 0, historia = -1, catalogo = -1, intrastat = -1;
    bool conServidor = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* valor = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--cabecera") {
            std::puts(kCabecera);
            return 0;
        } else if (arg == "--trabajo" && valor) {
            nombre = argv[++i];
        } else if (arg == "--servidor") {
            conServidor = true;
        } else if (arg == "--n" && valor) {
            const auto v = rtl::TryStrToInt(argv[++i]);
            if (!v || *v < 1) return Uso();
            n = *v;
        } else if (arg == "--historia" && valor) {
            const auto v = rtl::TryStrToInt(argv[++i]);
            if (!v || *v < 0) return Uso();
            historia = *v;
        } else if ((arg == "--catalogo" || arg == "--intrastat") && valor) {
            const auto v = rtl::TryStrToInt(argv[++i]);
            if (!v || *v < 0) return Uso();
            (arg == "--catalogo" ? catalogo : intrastat) = *v;
        } else if (arg == "--latencia" && valor) {
            const auto v = rtl::TryStrToInt(argv[++i]);
            if (!v || *v < 0) return Uso();
            latencia = *v;
        } else {
            return Uso();
        }
    }
    TTrabajo trabajo{};
    if (!Trabajo(nombre, trabajo) || n < 1) return Uso();
    try {
        // The shops' process is forked before this process starts a thread.
        TTiendasBanco tiendas;
        TBancoTrabajo banco(tiendas);
        banco.Preparar(trabajo, n, nombre == "pedidos-ps-nuevos");
        // An ERP with years of history (orders, notes, lines, links, due
        // dates and customers): the row is named "<job>/h<link rows>".
        if (historia >= 0) {
            if (trabajo != TTrabajo::PedidosPS && trabajo != TTrabajo::PedidosWC) return Uso();
            banco.Historia(historia);
            nombre += "/h" + std::to_string(historia);
        }
        // An ERP with a large catalogue (variants of other articles, their
        // stock rows and bar codes), or with the Intrastat rows of its EU
        // purchases: "<job>/c<variants>", "<job>/i<rows>".
        if (catalogo >= 0 || intrastat >= 0) {
            if (trabajo != TTrabajo::PedidosPS && trabajo != TTrabajo::PedidosWC) return Uso();
            if (catalogo >= 0) {
                banco.Catalogo(catalogo);
                nombre += "/c" + std::to_string(catalogo);
            }
            if (intrastat >= 0) {
                banco.Intrastat(intrastat);
                nombre += "/i" + std::to_string(intrastat);
            }
        }
        // Against a Firebird server, as production runs the ERP database:
        // the row is named "<job>/servidor" and srv/el is the server's CPU.
        std::unique_ptr<servidorfb::ServidorFirebird> servidor;
        if (conServidor) {
            servidor = std::make_unique<servidorfb::ServidorFirebird>();
            if (!servidor->Disponible()) {
                std::cerr << "shopbridge_bench: no Firebird server could be started (package firebird3.0-server-core)\n";
                return 1;
            }
            banco.PasarAServidor(*servidor);
            nombre += "/servidor";
        }
        Imprimir(nombre, banco.Ejecutar(latencia));
    } catch (const std::exception& e) {
        std::cerr << "shopbridge_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
