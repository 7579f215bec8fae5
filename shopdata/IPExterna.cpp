/*
 * Finds the shop's public address by asking a configured server and, when asked to, passes it on
 * to a dynamic-DNS service. A start queues a task on the pool; the task runs the look-up and, only
 * if that succeeds, the completion chosen by the mode. The address found and the last one handled
 * live in the module and are shared between threads under one mutex. The update can also be run at
 * once with an account given by the caller, and both ways go through the same request code.
 */
#include "shopdata/IPExterna.h"

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "platform/rtl/Strings.h"
#include "shopdata/ExternalIPTask.h"
#include "shopdata/PrestaShopServerData.h"

namespace IPExterna {

namespace {

// Guards FIPExterna and FUltimaIPExterna. It is held only to copy or assign them, never across a
// request.
std::mutex gMutexIP;

// The caller must not hold gMutexIP: the mutex is not recursive, so locking it again here would
// hang.
void SetIP(TPrestaShopServerData& dm, const std::string& ip) {
    std::lock_guard lock(gMutexIP);
    dm.FIPExterna = ip;
}

// "scheme://host:port" of a configured server: https unless the value names
// its scheme, the given port unless it names one; a path is dropped.
std::string Origen(const std::string& valor, const char* puertoPorDefecto) {
    std::string v = rtl::Trim(valor);
    std::string esquema = "https";
    if (const auto sep = v.find("://"); sep != std::string::npos) {
        esquema = rtl::LowerCase(v.substr(0, sep));
        v = v.substr(sep + 3);
    }
    std::string autoridad = v.substr(0, v.find_first_of("/?#"));
    // The colons inside a bracketed IPv6 host are not a port separator, so the search starts at
    // the last bracket: "[::1]" has no port, "[::1]:90" has one.
    const bool conPuerto = autoridad.find(':', autoridad.rfind(']') == std::string::npos ? 0 : autoridad.rfind(']')) !=
                           std::string::npos;
    if (!conPuerto && puertoPorDefecto) autoridad += std::string(":") + puertoPorDefecto;
    return esquema + "://" + autoridad;
}

// Removes every occurrence of `de`, which must not be empty: an empty one would match for ever
// without shortening the text.
std::string Reemplazar(std::string texto, const std::string& de) {
    for (auto p = texto.find(de); p != std::string::npos; p = texto.find(de, p)) texto.erase(p, de.size());
    return texto;
}

void Log(TPrestaShopServerData& dm, uint8_t nivel, const std::string& mensaje) {
    dm.EscribirLog(nivel, true, "Sistema", "-", mensaje);
}

// ActualizarNoIp recognises the outcome by these texts at the start of the message: the first is
// not logged, the second is logged at level 2 and anything else at level 1. Both uses must keep
// sharing the constants.
const std::string kNoCambiada = "Servidor No-ip actualizado: La IP no ha cambiado.";
const std::string kCambiada = "Servidor No-ip actualizado: La IP ha cambiado a ";

// The update request with the given account, and the message of its
// outcome; the public address follows a "good" or "nochg" answer. With
// `errorEsFallo` an error status raises (the service's reading), otherwise
// its body is part of the message.
std::string Actualizar(TPrestaShopServerData& dm, const std::string& host, const std::string& usuario,
                       const std::string& password, const std::string& ip, bool errorEsFallo) {
    try {
        const auto ini = dm.Ini();
        const std::string url =
            Origen(ini->ReadString(kSeccion, kClaveServidorActualizacion, kServidorActualizacionPorDefecto), nullptr) +
            "/nic/update?hostname=" + net::UrlEncode(host) + "&myip=" + net::UrlEncode(ip);
        net::HttpResponse r;
        {
            // The lock covers setting up, sending and resetting the client, so no other holder of
            // it meets this account's credentials. It is released before the answer is examined,
            // so SetIP never runs with both mutexes held.
            std::lock_guard cliente(dm.FMutexIdHTTP);
            net::HttpClient& http = dm.IdHTTP;
            // Shared with the shop requests: set up completely, and the
            // credentials cleared again after the request.
            http.SetCredentials(usuario, password, net::AuthMode::Preemptive);
            http.SetRaiseOnErrorStatus(errorEsFallo);
            http.SetUserAgent(dm.FUserAgent);
            http.SetCaFile("");
            http.SetMinTlsVersion(dm.VersionTls());
            http.SetMaxRedirects(5);
            http.SetConnectTimeout(30);
            http.SetTimeout(60);
            net::Headers cabeceras;
            cabeceras.Add("Accept", "text/html, */*");
            try {
                r = http.Send({net::Method::Get, url, cabeceras, {}, "application/x-www-form-urlencoded"});
            } catch (...) {
                // The same reset as after a successful request, done while the client is still
                // locked; the outer handler then turns a standard exception into the message.
                http.ClearCredentials();
                http.SetRaiseOnErrorStatus(std::nullopt);
                throw;
            }
            http.ClearCredentials();
            http.SetRaiseOnErrorStatus(std::nullopt);
        }
        if (r.status == 200) {
            // The address is what remains once the code word is removed: "nochg a.b.c.d" stores
            // "a.b.c.d".
            if (r.body.find("nochg") != std::string::npos) {
                SetIP(dm, rtl::Trim(Reemplazar(r.body, "nochg ")));
                return kNoCambiada;
            }
            if (r.body.find("good") != std::string::npos) {
                const std::string nueva = rtl::Trim(Reemplazar(r.body, "good "));
                SetIP(dm, nueva);
                return kCambiada + nueva;
            }
            return "Servidor No-ip no actualizado.  Error " + r.body;
        }
        return "No se ha podido actualizar la IP. Error: " + r.body;
    } catch (const std::exception& e) {
        return std::string("Error actualizando ip: ") + e.what();
    }
}

}  // namespace

// The lambda shares ownership of the task, which therefore outlives this call. `dm` is held by
// reference only and must outlive the queued work. A mode other than 1 or 2 leaves the completion
// empty, so the run ends with the look-up.
void IniciarTareaIPExterna(TPrestaShopServerData& dm, int modo, rtl::TaskPool& pool) {
    auto tarea = std::make_shared<TExternalIPTask>(dm);
    if (modo == 2) tarea->FCompletion = [&dm] { ActualizarNoIp(dm); };
    else if (modo == 1) tarea->FCompletion = [&dm] { NotificarIPExterna(dm); };
    pool.Run([tarea] { tarea->Invoke(); });
}

bool ConsultarIPExterna(TPrestaShopServerData& dm) noexcept {
    try {
        const std::string servidor = dm.Ini()->ReadString(kSeccion, kClaveServidorIP, "");
        if (rtl::Trim(servidor).empty()) return false;
        // A client of its own, so a look-up neither waits for the shop requests nor holds them up.
        net::HttpClient http;
        http.SetUserAgent(dm.FUserAgent);
        http.SetMinTlsVersion(dm.VersionTls());
        http.SetTimeout(60);
        http.SetRaiseOnErrorStatus(true);
        const net::HttpResponse r = http.Get(Origen(servidor, "8081") + "/datasnap/rest/TZEMA/GetMyIP");
        if (r.status != 200) {
            SetIP(dm, "");
            return false;
        }
        const auto json = nlohmann::json::parse(r.body);
        // Expects a body such as {"result":["a.b.c.d"]}. A missing key, an empty list or a value
        // that is not text raises before SetIP is called.
        SetIP(dm, json.at("result").at(0).get<std::string>());
        return true;
    } catch (...) {
        // No connection, an error status or a body without the address: the
        // address stays as it was.
        return false;
    }
}

void ActualizarNoIp(TPrestaShopServerData& dm) noexcept {
    try {
        std::string ip, ultima;
        {
            // Both values are copied under one lock, so they belong together. It must be released
            // before Actualizar, which takes the same mutex through SetIP.
            std::lock_guard lock(gMutexIP);
            ip = dm.FIPExterna;
            ultima = dm.FUltimaIPExterna;
        }
        if (ip != ultima) {
            const auto ini = dm.Ini();
            const std::string mensaje =
                Actualizar(dm, ini->ReadString(kSeccion, "Host", ""), ini->ReadString(kSeccion, "Usuario", ""),
                           dm.LeerCredencial(kSeccion, "Password", rtl::ValueProtector::Legacy::UUEncoded), ip, true);
            // The service logs a change and every failure; "nochg" quietly.
            if (mensaje.rfind(kNoCambiada, 0) != 0)
                Log(dm, mensaje.rfind(kCambiada, 0) == 0 ? 2 : 1, mensaje);
        }
        std::lock_guard lock(gMutexIP);
        // Reads the field again instead of using `ip`, because the service's answer may have
        // replaced it: if A was sent and "good B" came back, B is recorded, and a later look-up
        // that finds B sends no further update.
        dm.FUltimaIPExterna = dm.FIPExterna;
    } catch (...) {
        // Never raises to the task.
    }
}

void NotificarIPExterna(TPrestaShopServerData&) noexcept {}

std::string ActualizarNoIpAhora(TPrestaShopServerData& dm, const std::string& host, const std::string& usuario,
                                const std::string& password) noexcept {
    try {
        // The address is sent empty, and an error status comes back as a message with its body
        // instead of raising.
        return Actualizar(dm, host, usuario, password, "", false);
    } catch (...) {
        return "Error actualizando ip.";
    }
}

std::string IPActual(TPrestaShopServerData& dm) {
    std::lock_guard lock(gMutexIP);
    // The copy is made before the lock is released, so the caller can use it freely.
    return dm.FIPExterna;
}

}  // namespace IPExterna
