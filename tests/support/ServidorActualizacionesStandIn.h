#pragma once
// The maker's update server played on 127.0.0.1 over HTTPS (a test CA of its
// own): the availability probe (GET /datasnap/rest/TZEMA/IsAlive), the three
// methods (POST /datasnap/rest/TZEMA/GetDatosAPP, GetActualizaciones,
// InsertLOG with {"parametros": [...]}, answered {"result": ...}) and the
// files it offers for download (GET /descargas/<name>, with their length
// announced). It keeps the programmes and their latest update that the test
// gives it, records the InsertLOG calls, and can be made to fail the probe.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/HttpServer.h"
#include "tests/support/TestPki.h"

namespace testsupport {

class ServidorActualizacionesStandIn {
public:
    // Name/value items of an answer, in order.
    using Valores = std::vector<std::pair<std::string, std::string>>;

    ServidorActualizacionesStandIn();
    ~ServidorActualizacionesStandIn();
    ServidorActualizacionesStandIn(const ServidorActualizacionesStandIn&) = delete;
    ServidorActualizacionesStandIn& operator=(const ServidorActualizacionesStandIn&) = delete;

    std::uint16_t Port() const { return server_->Port(); }
    const std::string& CaFile() const { return pki_.caCert; }
    // "https://127.0.0.1:<port>"
    std::string BaseUrl() const { return server_->BaseUrl(); }
    // The text of a "zema.ini" that points the program at this server.
    std::string Zema() const;

    void Programa(const std::string& codigo, Valores datos);
    void Actualizacion(const std::string& codigo, Valores datos);
    // A file served at /descargas/<name>.
    void Fichero(const std::string& nombre, std::string contenido);
    // /descargas/<name> answers 302 to `destino`, with a small HTML page, as
    // a web server does for a moved file.
    void Redirigir(const std::string& nombre, std::string destino);
    // The probe answers 503 from now on (or 200 again).
    void SondaCaida(bool caida);

    int Sondeos() const;
    std::vector<std::vector<std::string>> Registros() const;  // InsertLOG calls
    std::vector<std::string> Peticiones() const;               // "GET /..." in order

private:
    net::HttpServer::Response Atender(const net::HttpServer::Request& r);

    TestPki pki_;
    mutable std::mutex mutex_;
    std::map<std::string, Valores> programas_;
    std::map<std::string, Valores> actualizaciones_;
    std::map<std::string, std::string> ficheros_;
    std::map<std::string, std::string> redirecciones_;
    bool caida_ = false;
    int sondeos_ = 0;
    std::vector<std::vector<std::string>> registros_;
    std::vector<std::string> peticiones_;
    std::unique_ptr<net::HttpServer> server_;
};

}  // namespace testsupport
