/*
 * Runs the mail and No-IP actions of the settings window, reading and writing values through
 * TControladorConfig and reporting through its UI. The SMTP lookup runs on the calling thread and
 * fills in the server fields, whereas the mail test saves the settings first and leaves the
 * sending to a task on FPool.
 */
#include "desktop/config/HerramientasAvisos.h"

#include <filesystem>
#include <memory>

#include <pugixml.hpp>

#include "desktop/config/ControladorConfig.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Strings.h"
#include "shopdata/CorreoAviso.h"
#include "shopdata/IPExterna.h"
#include "shopdata/ISPmailAutoConfig.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// An address from the settings: https unless it names its scheme.
std::string ConEsquema(const std::string& valor) {
    std::string v = rtl::Trim(valor);
    while (!v.empty() && v.back() == '/') v.pop_back();
    return v.find("://") == std::string::npos ? "https://" + v : v;
}

}  // namespace

THerramientasAvisos::THerramientasAvisos(TControladorConfig& config, rtl::TaskPool& pool)
    : FConfig(config), FPool(pool) {}

void THerramientasAvisos::Estado(const std::string& texto) {
    FConfig.UI().Etiqueta("lbSMTPEstado", texto);
    FConfig.UI().Mostrar("lbSMTPEstado", true);
    // Lets the label repaint now, since the request that follows blocks this thread.
    FConfig.UI().ProcesarEventos();
}

void THerramientasAvisos::AutoconfigurarSMTP() {
    auto& ui = FConfig.UI();
    Estado("");
    const std::string direccion = FConfig.Valor("edDirRemitente");
    const auto arroba = direccion.find('@');
    if (arroba == std::string::npos) {
        Estado("Dominio incorrecto.\nRevise dirección remitente.");
        return;
    }
    // With the '@' at position 5, the domain starts at 6 and substr(0, 5) further down gives the
    // local part.
    const std::string dominio = direccion.substr(arroba + 1);
    Estado("Consultando 'Mozilla ISP database' ...\nDominio: " + dominio + " ...");
    const auto ini = FConfig.Datos().Ini();
    // Declared outside the try so the handler can tell how far the lookup got.
    int status = 0;
    std::string linea;
    try {
        net::HttpClient http;
        http.SetMinTlsVersion(net::TlsVersion::Tls1_2);
        // An error status then comes back as a normal response, so its code and reason can be kept
        // before the throw below.
        http.SetRaiseOnErrorStatus(false);
        http.SetConnectTimeout(30);
        http.SetTimeout(60);
        http.SetUserAgent("Pocketdesk/4.0 " + ini->ReadString("Email avisos", "ContactoUserAgent", ""));
        net::Headers h;
        h.Add("Accept", "text/html, */*");
        const auto r = http.Get(ConEsquema(ini->ReadString("Email avisos", "DirectorioAutoconfig",
                                                           "https://autoconfig.thunderbird.net")) +
                                    "/isp/v1.1/" + net::UrlEncode(dominio),
                                h);
        status = r.status;
        linea = "HTTP " + std::to_string(r.status) + " " + r.reason;
        Estado(linea);
        if (r.status != 200) throw rtl::Exception(linea);
        auto doc = std::make_shared<pugi::xml_document>();
        if (!doc->load_buffer(r.body.data(), r.body.size())) throw rtl::Exception(linea);
        const auto config = ISPmailAutoConfig::ObtenerClientConfig(doc);
        if (!config) throw rtl::Exception(linea);
        const auto servidor = config->Get_emailProvider().Get_outgoingServer();
        FConfig.SetValor("edSMTP", servidor.Get_hostname());
        FConfig.SetValor("edPuerto", std::to_string(servidor.Get_port()));
        const std::string socket = servidor.Get_socketType();
        // Both encrypted socket types tick the same box; any other type clears it.
        FConfig.SetValor("cbTLS", socket == "STARTTLS" || socket == "SSL" ? "1" : "0");
        const std::string usuario = servidor.Get_username();
        // The server's answer may hold a placeholder instead of a user name. Any other value
        // leaves edUsuario as it was.
        if (usuario == "%EMAILADDRESS%") FConfig.SetValor("edUsuario", direccion);
        else if (usuario == "%EMAILLOCALPART%") FConfig.SetValor("edUsuario", direccion.substr(0, arroba));
        ui.Refrescar();
        ui.Mostrar("lbSMTPEstado", false);
    } catch (const std::exception& e) {
        // Some values may already have been set when the exception came, so the controls are
        // refreshed here too.
        ui.Refrescar();
        // A 404 gets its own text. With no reply at all linea is empty and the exception's message
        // is shown; a 200 whose body can't be parsed shows the "HTTP 200" line.
        Estado(status == 404 ? "Dominio no encontrado" : (linea.empty() ? std::string(e.what()) : linea));
    }
}

void THerramientasAvisos::ProbarCorreo() {
    auto& ui = FConfig.UI();
    if (!FConfig.GuardarConfiguracionServicio()) return;
    TPrestaShopServerData& dm = FConfig.Datos();
    std::error_code ec;
    // remove also returns false when there is no file, hence the exists check. The error_code
    // overloads report failure without throwing, and a failed delete doesn't stop the test.
    if (std::filesystem::exists(dm.FRutaCorreoPendiente, ec) && !std::filesystem::remove(dm.FRutaCorreoPendiente, ec))
        ui.Error("Error al eliminar el fichero de log...");
    if (FConfig.Valor("cbTLS") == "1") {
        const std::string& v = FConfig.Valor("cbVersionSSL");
        // Empty and "-1" leave the protocol unassigned; the empty check also keeps std::stoi from
        // throwing.
        if (!v.empty() && v != "-1") dm.AsignarProtocoloSSLMail(std::stoi(v));
    }
    dm.FErrorCorreoNotificado = false;
    // The test line is added before the sending task starts, so that the task finds it.
    CorreoAviso::AgregarLineaCorreoAviso(dm, kLineaPrueba);
    CorreoAviso::IniciarTareaEnviarCorreo(dm, FPool);
}

// Uses the current values without saving the settings first, unlike ProbarCorreo, and shows
// whatever text the update returns.
void THerramientasAvisos::ActualizarNoIp() {
    FConfig.UI().Mensaje(IPExterna::ActualizarNoIpAhora(FConfig.Datos(), FConfig.Valor("ednoipHost"),
                                                       FConfig.Valor("ednoipUsuario"),
                                                       FConfig.Valor("ednoipPassword")));
}
