#pragma once
// The machine's public address and the dynamic-DNS name that follows it.
//
// A look-up (TExternalIPTask, on the task pool) asks the public-address
// service for the address and keeps it in FIPExterna; with mode 2 the
// dynamic-DNS update runs after it. The update sends an address once: after
// a success, a refusal or a failure the same address is not sent again
// until the look-up finds another one.
//
// FIPExterna and FUltimaIPExterna are read and written here only under
// this unit's lock: readers on other threads use IPActual. Look-ups run one
// at a time, each with its update.
#include <string>

#include "platform/rtl/TaskPool.h"

class TPrestaShopServerData;

namespace IPExterna {

// Section of the settings file and its keys beyond "Host", "Usuario",
// "Password" and "HabilitarNoIp".
inline constexpr const char* kSeccion = "No-Ip";
// The public-address server: a host, "host:port" or an address with its
// scheme; https and port 8081 unless it says otherwise. Empty: no look-up.
inline constexpr const char* kClaveServidorIP = "ServidorIP";
// The update host of the dynamic-DNS service; https unless the address
// says otherwise.
inline constexpr const char* kClaveServidorActualizacion = "ServidorActualizacion";
inline constexpr const char* kServidorActualizacionPorDefecto = "dynupdate.no-ip.com";

// Starts a look-up on the pool and returns at once. modo 2: the
// dynamic-DNS update follows a successful look-up; 1: nothing follows
// (NotificarIPExterna); others: nothing follows.
void IniciarTareaIPExterna(TPrestaShopServerData& dm, int modo, rtl::TaskPool& pool = rtl::TaskPool::Default());

// The look-up itself: true when it stored an address from an answer 200.
// Another status answered leaves FIPExterna empty; a failure (no answer,
// error status, malformed body) keeps it. Logs nothing, never raises.
bool ConsultarIPExterna(TPrestaShopServerData& dm) noexcept;

// The dynamic-DNS update of FIPExterna, through the data module's IdHTTP.
// Logs its outcome; never raises.
void ActualizarNoIp(TPrestaShopServerData& dm) noexcept;

// The settings window's "Actualizar ahora": the update at once with the
// account on screen and an empty address (the provider takes the caller's),
// over the same client and host as the service's update. Answers the
// message to show; a "good" or "nochg" answer sets FIPExterna. An error
// status is part of the message ("badauth"). Never raises.
std::string ActualizarNoIpAhora(TPrestaShopServerData& dm, const std::string& host, const std::string& usuario,
                                const std::string& password) noexcept;

// The completion of mode 1: nothing to do.
void NotificarIPExterna(TPrestaShopServerData& dm) noexcept;

// FIPExterna, read under the lock.
std::string IPActual(TPrestaShopServerData& dm);

}  // namespace IPExterna
