#include "shopdata/TablaAjustes.h"
#include "shopdata/EnviarCorreoTask.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "platform/net/SmtpClient.h"
#include "platform/rtl/Encoding.h"
#include "shopdata/CorreoAviso.h"
#include "shopdata/CorreoPendiente.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// One send at a time: in this process the next one waits (it runs on the
// pool, so nobody else waits); while the other program sends, this run is
// skipped and its lines go with the next one.
std::mutex gMutexEnvio;

class TEnvioExclusivo {
public:
    explicit TEnvioExclusivo(const std::string& ruta) {
        FFd = ::open((ruta + ".envio").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
        if (FFd >= 0) {
            ::fchmod(FFd, 0660);
            FLibre = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
        }
    }
    ~TEnvioExclusivo() {
        if (FFd >= 0) ::close(FFd);
    }
    TEnvioExclusivo(const TEnvioExclusivo&) = delete;
    TEnvioExclusivo& operator=(const TEnvioExclusivo&) = delete;
    bool Libre() const { return FLibre; }

private:
    int FFd = -1;
    bool FLibre = true;  // without the lock file the process's lock still holds
};

net::TlsVersion VersionTls(TMetodoSSL metodo) {
    switch (metodo) {
        case TMetodoSSL::SSLv2: return net::TlsVersion::Ssl2;
        case TMetodoSSL::SSLv3: return net::TlsVersion::Ssl3;
        case TMetodoSSL::TLSv1: return net::TlsVersion::Tls1_0;
        case TMetodoSSL::TLSv1_1: return net::TlsVersion::Tls1_1;
        case TMetodoSSL::TLSv1_2: return net::TlsVersion::Tls1_2;
        default: return net::TlsVersion::Default;
    }
}

// Port of SMTP over TLS from the first byte (RFC 8314); every other port
// with "TLS" upgrades the plain connection with STARTTLS.
constexpr int kPuertoTlsImplicito = 465;

void Log(TPrestaShopServerData& dm, uint8_t nivel, const std::string& mensaje) {
    dm.EscribirLog(nivel, true, "Sistema", "-", mensaje);
}

void Enviar(TPrestaShopServerData& dm) {
    using namespace CorreoAviso;
    std::lock_guard envio(gMutexEnvio);
    TCorreoPendiente pendiente(dm.FRutaCorreoPendiente);
    TEnvioExclusivo exclusivo(pendiente.Ruta());
    if (!exclusivo.Libre()) return;

    std::string contenido;
    if (!pendiente.Leer(contenido)) return;
    const auto ini = dm.Ini();
    constexpr auto D = TLectorAjuste::Datos;
    if (!TablaAjustes::LeerBool(*ini, kSeccion, "HabilitarEnvio", D) || contenido.empty()) return;

    if (!dm.FErrorCorreoNotificado) Log(dm, 2, "Enviando mail");

    const std::string host = TablaAjustes::LeerTexto(*ini, kSeccion, "SMTP", D);
    try {
        net::MailMessage mensaje;
        mensaje.body = std::string(kCabeceraCuerpo) + "\r\n \r\n" + rtl::Win1252ToUtf8(contenido);
        const std::string destinatario = TablaAjustes::LeerTexto(*ini, kSeccion, "Destinatarios", D);
        mensaje.to = {{destinatario, destinatario}};
        mensaje.from = {TablaAjustes::LeerTexto(*ini, kSeccion, "Remitente", D), TablaAjustes::LeerTexto(*ini, kSeccion, "DirRemitente", D)};
        mensaje.subject = kAsunto;

        net::SmtpClient smtp;
        const int puerto = TablaAjustes::LeerEntero(*ini, kSeccion, "SMTPPort", D);
        smtp.SetHost(host);
        smtp.SetPort(puerto);
        smtp.SetCredentials(TablaAjustes::LeerTexto(*ini, kSeccion, "Usuario", D),
                            dm.LeerCredencial(kSeccion, "Password", rtl::ValueProtector::Legacy::UUEncoded));
        if (TablaAjustes::LeerBool(*ini, kSeccion, "TLS", D))
            smtp.SetSecurity(puerto == kPuertoTlsImplicito ? net::SmtpSecurity::ImplicitTls : net::SmtpSecurity::StartTls);
        smtp.SetCaFile(ini->ReadString(kSeccion, kClaveFicheroCA, ""));
        smtp.SetMinTlsVersion(VersionTls(dm.FMetodoSSLMail));
        smtp.SetRequireLoginAuth(TablaAjustes::LeerBool(*ini, kSeccion, "Autenticacion", D));
        smtp.Send(mensaje);
    } catch (const std::exception& e) {
        if (!dm.FErrorCorreoNotificado) {
            const std::string direccion = ini->ReadString(kSeccion, kClaveInicioSesion, kInicioSesionPorDefecto);
            if (EsRechazoInicioSesion(host, e.what(), direccion)) {
                Log(dm, 0, "Debe loguearse con su cuenta de Gmail");
                // The service has no user to open a browser for.
                if (dm.FTipo == TTipoPrograma::Escritorio) {
                    if (const auto enlace = EnlaceInicioSesion(e.what(), direccion)) AbrirEnlace(*enlace);
                    Log(dm, 0, "Accesa al apartado de 'Inicio de sesión y seguridad'");
                    Log(dm, 0, "y habilite la opción 'Permitir el acceso de aplicaciones menos seguras'");
                }
            } else {
                Log(dm, 0, std::string("Error enviando mensaje: ") + e.what());
            }
        }
        dm.FErrorCorreoNotificado = true;
        return;
    }

    try {
        pendiente.QuitarEnviado(contenido.size());
    } catch (...) {
        // The lines that stay are sent again by the next send.
    }
    Log(dm, 2, "Mensaje de aviso enviado");
    dm.FCorreoPrueba = false;
    dm.FErrorCorreoNotificado = false;
}

}  // namespace

void TEnviarCorreoTask::Invoke() noexcept {
    try {
        Enviar(FDm);
    } catch (...) {
        // A background send reports its own failures in the log.
    }
}
