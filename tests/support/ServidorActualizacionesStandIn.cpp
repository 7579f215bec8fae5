/*
 * Answers HTTPS requests from tables the test fills in beforehand or while the server runs. Every
 * request goes through Atender, which logs it and then picks the probe, a download or a POST
 * method by its path. The setters, the getters and Atender take the same mutex, since the test and
 * the server may work on different threads.
 */
#include "tests/support/ServidorActualizacionesStandIn.h"

#include <nlohmann/json.hpp>

namespace testsupport {

namespace {
const std::string kBase = "/datasnap/rest/TZEMA/";

net::HttpServer::Response Json(const nlohmann::json& j, int status = 200) {
    net::HttpServer::Response r;
    r.status = status;
    r.body = j.dump();
    r.contentType = "application/json; charset=utf-8";
    return r;
}
}  // namespace

ServidorActualizacionesStandIn::ServidorActualizacionesStandIn() {
    net::HttpServer::Options o;
    o.certFile = pki_.serverCert;
    o.keyFile = pki_.serverKey;
    // The handler uses this object's tables and mutex, so the server starts only here, when they
    // are all built.
    server_ = std::make_unique<net::HttpServer>([this](const net::HttpServer::Request& r) { return Atender(r); }, o);
    server_->Start();
}

// Stopped first, while the members the handler reads still exist.
ServidorActualizacionesStandIn::~ServidorActualizacionesStandIn() { server_->Stop(); }

std::string ServidorActualizacionesStandIn::Zema() const {
    return "[Server]\nHostName=127.0.0.1\nPort=" + std::to_string(Port()) + "\nURL=" + BaseUrl() + kBase +
           "IsAlive\nFicheroCA=" + pki_.caCert + "\n";
}

void ServidorActualizacionesStandIn::Programa(const std::string& codigo, Valores datos) {
    // A second call with the same code replaces the earlier values whole.
    std::lock_guard l(mutex_);
    programas_[codigo] = std::move(datos);
}

void ServidorActualizacionesStandIn::Actualizacion(const std::string& codigo, Valores datos) {
    std::lock_guard l(mutex_);
    actualizaciones_[codigo] = std::move(datos);
}

void ServidorActualizacionesStandIn::Fichero(const std::string& nombre, std::string contenido) {
    std::lock_guard l(mutex_);
    ficheros_[nombre] = std::move(contenido);
}

void ServidorActualizacionesStandIn::Redirigir(const std::string& nombre, std::string destino) {
    std::lock_guard l(mutex_);
    redirecciones_[nombre] = std::move(destino);
}

void ServidorActualizacionesStandIn::SondaCaida(bool caida) {
    std::lock_guard l(mutex_);
    caida_ = caida;
}

int ServidorActualizacionesStandIn::Sondeos() const {
    std::lock_guard l(mutex_);
    return sondeos_;
}

std::vector<std::vector<std::string>> ServidorActualizacionesStandIn::Registros() const {
    // The copy is made before the lock goes, so the test can read it while requests keep arriving.
    std::lock_guard l(mutex_);
    return registros_;
}

std::vector<std::string> ServidorActualizacionesStandIn::Peticiones() const {
    std::lock_guard l(mutex_);
    return peticiones_;
}

net::HttpServer::Response ServidorActualizacionesStandIn::Atender(const net::HttpServer::Request& r) {
    std::lock_guard l(mutex_);
    // Logged before the path is examined, so requests answered 400 or 404 are listed too.
    peticiones_.push_back(r.method + " " + r.target);
    if (r.method == "GET" && r.path == kBase + "IsAlive") {
        // Probes count even when the answer is 503.
        ++sondeos_;
        if (caida_) return Json({{"error", "no disponible"}}, 503);
        return Json({{"result", true}});
    }
    if (r.method == "GET" && r.path.rfind("/descargas/", 0) == 0) {
        net::HttpServer::Response resp;
        // The prefix has 11 characters, so "/descargas/a.zip" looks up "a.zip". A redirection wins
        // over a file of the same name.
        if (auto red = redirecciones_.find(r.path.substr(11)); red != redirecciones_.end()) {
            resp.status = 302;
            resp.headers.Set("Location", red->second);
            resp.body = "<html><body><a href=\"" + red->second + "\">Moved</a></body></html>";
            resp.contentType = "text/html";
            return resp;
        }
        auto it = ficheros_.find(r.path.substr(11));
        if (it == ficheros_.end()) {
            resp.status = 404;
            return resp;
        }
        resp.body = it->second;
        resp.contentType = "application/octet-stream";
        return resp;
    }
    if (r.method == "POST" && r.path.rfind(kBase, 0) == 0) {
        const std::string metodo = r.path.substr(kBase.size());
        // Without exceptions, a malformed body gives a discarded value, which is not an object and
        // so ends in the 400 below.
        const nlohmann::json cuerpo = nlohmann::json::parse(r.body, nullptr, false);
        if (!cuerpo.is_object() || !cuerpo.contains("parametros") || !cuerpo["parametros"].is_array())
            return Json({{"error", "parámetros no válidos"}}, 400);
        const nlohmann::json& p = cuerpo["parametros"];
        // An unknown code, or anything but one text parameter, gives an empty object with status
        // 200 rather than an error. A name repeated in the values keeps its last one.
        auto valores = [&](const std::map<std::string, Valores>& tabla) {
            nlohmann::json o = nlohmann::json::object();
            if (p.size() == 1 && p[0].is_string())
                if (auto it = tabla.find(p[0].get<std::string>()); it != tabla.end())
                    for (const auto& [n, v] : it->second) o[n] = v;
            return Json({{"result", o}});
        };
        if (metodo == "GetDatosAPP") return valores(programas_);
        if (metodo == "GetActualizaciones") return valores(actualizaciones_);
        if (metodo == "InsertLOG") {
            if (p.size() != 4) return Json({{"error", "parámetros no válidos"}}, 400);
            // The fourth parameter is a number and is kept as text, so 7 is recorded as "7".
            registros_.push_back({p[0].get<std::string>(), p[1].get<std::string>(), p[2].get<std::string>(),
                                  std::to_string(p[3].get<int>())});
            // The result is the number of calls recorded so far, this one included: 1 for the
            // first.
            return Json({{"result", static_cast<int>(registros_.size())}});
        }
        // An unknown method under the base path gets a JSON error, while other unmatched requests
        // get a 404 without a body.
        return Json({{"error", "método desconocido"}}, 404);
    }
    net::HttpServer::Response resp;
    resp.status = 404;
    return resp;
}

}  // namespace testsupport
