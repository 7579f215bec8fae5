#pragma once
// One measured job pass: an installation of the data module whose settings
// point at the benchmark's stand-in shops, an ERP database with the
// connector schema and the job's elements, and the job run as the service
// runs it, with the figures of the pass around it. Built on the ground of
// the job tests (their installation, database and data).
#include <atomic>
#include <string>
#include <vector>

#include "bench/Medida.h"
#include "bench/TiendasBanco.h"
#include "sync/Trabajos.h"
#include "tests/shopdata/TiendaPrueba.h"

namespace servidorfb {
class ServidorFirebird;
}

class TBancoTrabajo : public tiendaprueba::TiendaPrueba {
public:
    struct TResultado {
        TTrabajo trabajo{};
        int n = 0;
        int latenciaMs = 0;
        int hechos = 0;            // elements done by the pass
        std::string error;         // the pass ended with this failure
        std::vector<std::string> fallos;  // first failure lines of the log
        TMedida::TMuestra antes, despues;
        long picoKb = 0;
        bool picoDelPase = false;  // the peak was set back before the pass
        TTiendasBanco::TCuenta ps, wc;
        std::string desglose;  // the job's shop's requests by method and resource
        double servidorMs = -1;  // CPU of the database server during the pass; -1 without one
        // Requests sent to the database server during the pass (each a
        // round trip); -1 without one. conexionesServidor: the connections
        // to it open before and after the pass (a connection opened and
        // closed within it would be missed).
        long long idasServidor = -1;
        int conexionesServidorAntes = 0, conexionesServidorDespues = 0;
    };

    explicit TBancoTrabajo(TTiendasBanco& tiendas) : FTiendas(tiendas) {}
    void TestBody() override {}

    // Fills the shop and the ERP for the job with n pending elements; with
    // clientesNuevos (PrestaShop orders) every order's customer is new to
    // the ERP, otherwise all come from one customer.
    void Preparar(TTrabajo trabajo, int n, bool clientesNuevos = false);
    // Grows the prepared ERP database with years of history: past shop
    // orders of series 1, each served into its delivery note, with three
    // lines each, the links between the lines (six link rows per order),
    // the order's advance (a due date) and its link to the shop, from a
    // customer of its own, enough of them for about `enlaces` link rows.
    // The series' counters stand past them, as the ERP leaves them. Call
    // after Preparar (an order job); 0 adds nothing.
    void Historia(int enlaces);
    // Grows the prepared ERP database with a large catalogue: `variantes`
    // variants of other articles (ten an article, a size and a colour
    // each), each with its stock row in three warehouses and a bar code.
    // Call after Preparar (an order job); 0 adds nothing.
    void Catalogo(int variantes);
    // Grows the prepared ERP database with `filas` Intrastat rows of the
    // lines of past purchase notes from EU suppliers (five lines a note).
    // Call after Preparar (an order job); 0 adds nothing.
    void Intrastat(int filas);
    // Hands the prepared ERP database over to a Firebird server, as
    // production runs it: the job then reaches it over the server's network
    // interface, and the engine's work is the server's CPU, not this
    // process's. Call after Preparar.
    void PasarAServidor(servidorfb::ServidorFirebird& servidor);
    // One pass of the job with the shops answering after latenciaMs.
    TResultado Ejecutar(int latenciaMs);

private:
    void Instalar(const std::string& ajustes);
    void Articulos(int n, int primero, const std::string& almacen);
    // Runs each statement with :N bound to n (and :MILES to the thousands
    // that the numbers 1..n need), then commits.
    void Insertar(const std::vector<std::string>& sentencias, int n);
    // The engine's statistics of the tables' indexes, as a database in use
    // has them.
    void Estadisticas(const std::vector<std::string>& tablas);
    int Hechos();

    TTiendasBanco& FTiendas;
    servidorfb::ServidorFirebird* FServidor = nullptr;
    TTrabajo FTrabajo{};
    int FN = 0;
};
