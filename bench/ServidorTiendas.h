#pragma once
// The child process's side of the benchmark's stand-in shops: both shops
// on servers of their own over HTTPS under one throw-away CA, filled and
// counted on the parent's orders (one line each, one line of answer).
#include <memory>
#include <string>

#include "bench/RetardoRed.h"
#include "bench/TiendasBanco.h"
#include "tests/support/PrestaShopStandIn.h"
#include "tests/support/TestPki.h"
#include "tests/support/WooCommerceStandIn.h"

class TServidorTiendas {
public:
    TServidorTiendas();
    // "<URL PrestaShop> <URL WooCommerce> <CA file>"
    std::string Presentacion();
    // Carries out one order: "siembra <que> <n>", "latencia <ms>", "cero",
    // "cuenta-ps", "cuenta-wc", "desglose-ps", "desglose-wc"; the answer
    // ("ok", the counts, or "error ...").
    std::string Orden(const std::string& linea);

private:
    net::HttpServer::Options Tls() const;
    static std::string Cuenta(testsupport::StandInServer& s, const net::HttpServer::ConnectionCounts& base,
                              const TRetardoRed& red, std::uint64_t esperaBase);
    static std::string Desglose(const testsupport::StandInServer& s);
    void Sembrar(TTiendasBanco::TSiembra que, int n);
    void PedidosPS(int n, bool clientesNuevos);
    void PedidosWC(int n);
    void ProductosPS(int n);
    void ProductosWC(int n);

    testsupport::TestPki FPki;
    testsupport::PrestaShopStandIn FPs;
    std::unique_ptr<testsupport::WooCommerceStandIn> FWc;
    net::HttpServer::ConnectionCounts FBasePS, FBaseWC;
    // The service reaches each shop through its relay.
    TRetardoRed FRedPS, FRedWC;
    std::uint64_t FEsperaBasePS = 0, FEsperaBaseWC = 0;
};
