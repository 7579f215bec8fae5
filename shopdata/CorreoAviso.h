#pragma once
// The notice e-mail of the data module: events worth a notice are appended
// as lines to the pending-notice file (FRutaCorreoPendiente); a send on the
// task pool mails everything the file holds as one message and removes
// what it sent.
//
// Appends, and a send's reading and removal of the file, are serialised
// across threads and across the two programs (a lock file beside the
// pending file): a line appended while a send is on its way stays in the
// file for the next send. Two sends never run at the same time.
#include <functional>
#include <optional>
#include <string>

#include "platform/rtl/TaskPool.h"

class TPrestaShopServerData;

namespace CorreoAviso {

// Section of the settings file and the keys the send reads.
inline constexpr const char* kSeccion = "Email avisos";
// Extra CA file (PEM) trusted for the SMTP server's certificate.
inline constexpr const char* kClaveFicheroCA = "Fichero CA";
// The provider's sign-in address that a refused login may point to.
inline constexpr const char* kClaveInicioSesion = "DireccionInicioSesion";
inline constexpr const char* kInicioSesionPorDefecto = "https://accounts.google.com/signin/continue";

inline constexpr const char* kAsunto = "Nuevos datos procedentes del Tendalia";
inline constexpr const char* kCabeceraCuerpo = "Se han recibido los siguientes datos:";

// Appends the text, trimmed and as single-byte text, as one line (CR LF).
// Never raises: a line that cannot be written is lost.
void AgregarLineaCorreoAviso(TPrestaShopServerData& dm, const std::string& texto) noexcept;

// Hands a send (TEnviarCorreoTask) to the pool and returns at once.
void IniciarTareaEnviarCorreo(TPrestaShopServerData& dm, rtl::TaskPool& pool = rtl::TaskPool::Default());

// Whether a failed send is the provider's refusal of the sign-in: the host
// holds ".gmail." and the message "<" followed by the sign-in address
// (both without regard to case).
bool EsRechazoInicioSesion(const std::string& host, const std::string& mensaje, const std::string& direccion);

// The link that the desktop program may open for a refused sign-in: the
// part of the message from the sign-in address up to the first "> please".
// Given only when the configured address is an http(s) address with a host
// and a "/" after it, the link begins with exactly that address, and it
// holds nothing but URL characters.
std::optional<std::string> EnlaceInicioSesion(const std::string& mensaje, const std::string& direccion);

// How the desktop program opens a link in the user's browser; unset (the
// service), no link is opened.
void SetAbrirEnlace(std::function<void(const std::string&)> abrir);
// Opens the link through that hook; false when none is set.
bool AbrirEnlace(const std::string& enlace);

}  // namespace CorreoAviso
