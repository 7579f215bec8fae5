#pragma once
// A shop that stands between the program and a stand-in shop: it passes
// every request on as it came and the answer back as it went, except the
// one request the test picked. That request is held, unanswered until the
// test lets it go (so the test knows exactly where its caller stands, and
// may kill it there, or lets its caller's time-out strike), or its answer
// is changed on the way back (a failure, a body cut short, another
// document).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpServer.h"
#include "platform/rtl/Strings.h"

class TTiendaRetenida {
public:
    // `destino`: the stand-in's server address ("http://127.0.0.1:<port>");
    // `ca`: the certificate that its HTTPS answers are checked against.
    explicit TTiendaRetenida(std::string destino, net::HttpServer::Options opciones = {}, std::string ca = "")
        : FDestino(std::move(destino)), FCa(std::move(ca)),
          FServidor([this](const net::HttpServer::Request& r) { return Atender(r); }, std::move(opciones)) {
        FServidor.Start();
    }
    ~TTiendaRetenida() {
        Soltar();
        FServidor.Stop();
    }
    TTiendaRetenida(const TTiendaRetenida&) = delete;
    TTiendaRetenida& operator=(const TTiendaRetenida&) = delete;

    // The address to give the program instead of the stand-in's.
    std::string BaseUrl() const { return FServidor.BaseUrl(); }

    // Holds the `vez`-th request from now (1: the next one) of `metodo`
    // whose path starts with `ruta`.
    void Retener(std::string metodo, std::string ruta, int vez = 1) { Elegir(std::move(metodo), std::move(ruta), vez, {}); }
    // Answers the `vez`-th such request with what `cambio` makes of the
    // shop's answer.
    using TCambio = std::function<net::HttpServer::Response(net::HttpServer::Response)>;
    void Cambiar(std::string metodo, std::string ruta, int vez, TCambio cambio) {
        Elegir(std::move(metodo), std::move(ruta), vez, std::move(cambio));
    }
    // Waits until the request to hold has arrived and is being held.
    bool EsperarRetenida(std::chrono::seconds tope = std::chrono::seconds(120)) {
        std::unique_lock<std::mutex> lock(FMutex);
        return FCambio.wait_for(lock, tope, [this] { return FRetenida; });
    }
    // Lets the held request go and holds nothing more: answered 503 (its
    // caller is gone by then), or with `pasar` passed on to the shop.
    void Soltar(bool pasar = false) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FSuelta = true;
            FPasar = pasar;
            FVez = 0;
        }
        FCambio.notify_all();
    }
    // "GET /api/orders/..." of every request received, in order.
    std::vector<std::string> Recibidas() const {
        std::lock_guard<std::mutex> lock(FMutex);
        return FRecibidas;
    }

private:
    void Elegir(std::string metodo, std::string ruta, int vez, TCambio cambio) {
        std::lock_guard<std::mutex> lock(FMutex);
        FMetodo = std::move(metodo);
        FRuta = std::move(ruta);
        FVez = vez;
        FVistas = 0;
        FRetenida = false;
        FSuelta = false;
        FPasar = false;
        FCambiar = std::move(cambio);
    }

    net::HttpServer::Response Atender(const net::HttpServer::Request& r) {
        TCambio cambio;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FRecibidas.push_back(r.method + " " + r.target);
            if (FVez > 0 && r.method == FMetodo && r.path.rfind(FRuta, 0) == 0 && ++FVistas == FVez) {
                if (FCambiar) {
                    cambio = std::move(FCambiar);
                    FVez = 0;
                } else {
                    FRetenida = true;
                    FCambio.notify_all();
                    FCambio.wait(lock, [this] { return FSuelta; });
                    if (!FPasar) {
                        net::HttpServer::Response cortada;
                        cortada.status = 503;
                        return cortada;
                    }
                }
            }
        }
        net::HttpServer::Response respuesta = Pasar(r);
        return cambio ? cambio(std::move(respuesta)) : respuesta;
    }

    net::HttpServer::Response Pasar(const net::HttpServer::Request& r) const {
        net::HttpClient cliente;
        cliente.SetRaiseOnErrorStatus(false);
        cliente.SetMaxRedirects(0);
        if (!FCa.empty()) cliente.SetCaFile(FCa);
        net::HttpRequest pedido;
        pedido.url = FDestino + r.target;
        const std::pair<const char*, net::Method> metodos[] = {{"GET", net::Method::Get},
                                                               {"POST", net::Method::Post},
                                                               {"PUT", net::Method::Put},
                                                               {"DELETE", net::Method::Delete},
                                                               {"HEAD", net::Method::Head}};
        for (const auto& [nombre, metodo] : metodos)
            if (r.method == nombre) pedido.method = metodo;
        for (const auto& [nombre, valor] : r.headers)
            if (!Salto(nombre)) pedido.headers.Add(nombre, valor);
        pedido.body = r.body;
        const net::HttpResponse respuesta = cliente.Send(pedido);
        net::HttpServer::Response out;
        out.status = respuesta.status;
        out.reason = respuesta.reason;
        out.body = respuesta.body;
        for (const auto& [nombre, valor] : respuesta.headers)
            if (!Salto(nombre)) out.headers.Add(nombre, valor);
        return out;
    }

    // Fields of one connection's transport, which each side sets itself
    // (the answer arrives decompressed).
    static bool Salto(const std::string& nombre) {
        for (const char* n : {"host", "content-length", "connection", "transfer-encoding", "content-encoding",
                              "accept-encoding", "keep-alive"})
            if (rtl::SameText(nombre, n)) return true;
        return false;
    }

    const std::string FDestino;
    const std::string FCa;
    mutable std::mutex FMutex;
    std::condition_variable FCambio;
    std::string FMetodo;
    std::string FRuta;
    int FVez = 0;
    int FVistas = 0;
    bool FRetenida = false;
    bool FSuelta = false;
    bool FPasar = false;
    TCambio FCambiar;
    std::vector<std::string> FRecibidas;
    net::HttpServer FServidor;
};
