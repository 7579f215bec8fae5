// Measures the desktop windows' controllers at a shop's size: the PrestaShop
// import window's list of n customers loaded, sorted, filtered, marked
// whole by the mark column's title and exported (.xlsx and .csv), or its
// list of n orders loaded, with the requests the shop received and the
// longest gap between two calls of the message-processing hook. Prints one
// row per step; scripts/bench --escritorio runs the sizes in turns. Not a
// test: nothing here passes or fails.
#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

#include "bench/BancoEscritorio.h"
#include "platform/rtl/Number.h"

namespace {

int Uso() {
    std::cerr << "uso: shopbridge_bench_escritorio --lista clientes|pedidos --n N\n"
                 "     shopbridge_bench_escritorio --cabecera\n";
    return 2;
}

void Imprimir(const char* paso, int n, const TBancoEscritorio::TPaso& p) {
    std::printf("%-14s %6d %9.4f %9.3f %9.1f %6d %6ld %6ld%s\n", paso, n, p.segundos, p.segundos * 1e6 / n,
                p.huecoMaxMs, p.filas, p.peticiones, p.peticionesEstados, p.ok ? "" : "  (refused)");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string lista;
    int n = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cabecera") {
            std::puts("step                N    wall_s    us/row    gap_ms   rows   reqs states");
            return 0;
        } else if (arg == "--lista" && i + 1 < argc) {
            lista = argv[++i];
        } else if (arg == "--n" && i + 1 < argc) {
            const auto v = rtl::TryStrToInt(argv[++i]);
            if (!v || *v < 1) return Uso();
            n = *v;
        } else {
            return Uso();
        }
    }
    if ((lista != "clientes" && lista != "pedidos") || n < 1) return Uso();
    int argcQt = 1;
    QCoreApplication app(argcQt, argv);
    try {
        TBancoEscritorio banco;
        banco.Abrir();
        if (lista == "pedidos") {
            banco.PedidosTienda(n);
            Imprimir("pedidos-carga", n, banco.Cargar(TControladorPrestaShopImportacion::kPedidos));
            return 0;
        }
        banco.Clientes(n);
        Imprimir("carga", n, banco.Cargar(TControladorPrestaShopImportacion::kClientes));
        Imprimir("orden", n, banco.Ordenar());
        Imprimir("filtro", n, banco.Filtrar());
        Imprimir("sin-filtro", n, banco.QuitarFiltro());
        Imprimir("marcar-todo", n, banco.MarcarTodo());
        Imprimir("desmarcar-todo", n, banco.MarcarTodo());
        Imprimir("export-xlsx", n, banco.Exportar(1));
        Imprimir("export-csv", n, banco.Exportar(4));
    } catch (const std::exception& e) {
        std::cerr << "shopbridge_bench_escritorio: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
