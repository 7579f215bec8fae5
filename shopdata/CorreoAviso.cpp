/*
 * Queues notice lines through TCorreoPendiente, starts their mailing on the pool, and turns a mail
 * server's refusal of the sign-in into a link that can be opened. EsRechazoInicioSesion recognises
 * the refusal loosely, while EnlaceInicioSesion extracts the link under strict checks on both the
 * configured address and the result. AbrirEnlace hands its argument to the hook as it is, so the
 * checking belongs to EnlaceInicioSesion. The hook is the one piece of state kept here, guarded by
 * gMutexAbrir.
 */
#include "shopdata/CorreoAviso.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Strings.h"
#include "shopdata/EnviarCorreoTask.h"
#include "shopdata/PrestaShopServerData.h"
#include "shopdata/CorreoPendiente.h"

namespace CorreoAviso {

namespace {

std::mutex gMutexAbrir;
std::function<void(const std::string&)> gAbrirEnlace;

std::string Minusculas(std::string texto) {
    for (char& c : texto) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return texto;
}

bool CaracterUrl(unsigned char c) {
    if (std::isalnum(c)) return true;
    static const std::string otros = "-._~:/?#[]@!$&'()*+,;=%";
    return c != 0 && otros.find(static_cast<char>(c)) != std::string::npos;
}

// "http://host/..." or "https://host/...": a scheme, a host and the "/"
// that ends the host, so that a link beginning with it cannot lead to
// another host.
bool DireccionValida(const std::string& direccion) {
    std::string resto;
    if (direccion.rfind("https://", 0) == 0) resto = direccion.substr(8);
    else if (direccion.rfind("http://", 0) == 0) resto = direccion.substr(7);
    else return false;
    const auto barra = resto.find('/');
    if (barra == std::string::npos || barra == 0) return false;
    for (size_t i = 0; i < barra; ++i) {
        const auto c = static_cast<unsigned char>(resto[i]);
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':') return false;
    }
    return std::all_of(direccion.begin(), direccion.end(), [](char c) { return CaracterUrl(static_cast<unsigned char>(c)); });
}

}  // namespace

void AgregarLineaCorreoAviso(TPrestaShopServerData& dm, const std::string& texto) noexcept {
    try {
        TCorreoPendiente pendiente(dm.FRutaCorreoPendiente);
        pendiente.Agregar(rtl::Utf8ToWin1252(rtl::Trim(texto)) + "\r\n");
    } catch (...) {
        // The line is lost; the caller's work goes on.
    }
}

void IniciarTareaEnviarCorreo(TPrestaShopServerData& dm, rtl::TaskPool& pool) {
    auto tarea = std::make_shared<TEnviarCorreoTask>(dm);
    pool.Run([tarea] { tarea->Invoke(); });
}

bool EsRechazoInicioSesion(const std::string& host, const std::string& mensaje, const std::string& direccion) {
    // An empty address would reduce the search below to "<", which almost any message could
    // contain.
    if (direccion.empty()) return false;
    return Minusculas(host).find(".gmail.") != std::string::npos &&
           Minusculas(mensaje).find("<" + Minusculas(direccion)) != std::string::npos;
}

std::optional<std::string> EnlaceInicioSesion(const std::string& mensaje, const std::string& direccion) {
    if (!DireccionValida(direccion)) return std::nullopt;
    const auto inicio = mensaje.find("<" + direccion);
    if (inicio == std::string::npos) return std::nullopt;
    const auto fin = Minusculas(mensaje).find("> please", inicio + 1);
    if (fin == std::string::npos) return std::nullopt;
    std::string enlace = mensaje.substr(inicio + 1, fin - inicio - 1);
    if (!std::all_of(enlace.begin(), enlace.end(), [](char c) { return CaracterUrl(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return enlace;
}

void SetAbrirEnlace(std::function<void(const std::string&)> abrir) {
    std::lock_guard lock(gMutexAbrir);
    gAbrirEnlace = std::move(abrir);
}

bool AbrirEnlace(const std::string& enlace) {
    // The hook runs with the mutex held, so it must not call AbrirEnlace or SetAbrirEnlace itself.
    std::lock_guard lock(gMutexAbrir);
    if (!gAbrirEnlace) return false;
    gAbrirEnlace(enlace);
    return true;
}

}  // namespace CorreoAviso
