#pragma once
// The notice-mail and dynamic-DNS tools of the settings window:
// "Autoconfigurar SMTP" fills the SMTP fields from the mail
// auto-configuration document of the sender's domain; "Probar" saves the
// service and mail pages and sends a test notice through the program's
// notice-mail task; "Actualizar ahora" updates the dynamic-DNS name with the
// account on screen.
//
// Every request goes over HTTPS unless the configured address names http,
// with TLS 1.2 at least and certificates verified; the dynamic-DNS account
// travels only as Basic credentials, never in the address.
#include <string>

#include "platform/rtl/TaskPool.h"

class TControladorConfig;

class THerramientasAvisos {
public:
    explicit THerramientasAvisos(TControladorConfig& config, rtl::TaskPool& pool = rtl::TaskPool::Default());

    // The status line ("lbSMTPEstado") tells how it went; it stays shown
    // after an error.
    void AutoconfigurarSMTP();
    void ProbarCorreo();
    void ActualizarNoIp();

    static constexpr const char* kLineaPrueba =
        "Si has recibido este e-mail puedes comenzar a utilizar los avisos por e-mail del Tendalia";

private:
    void Estado(const std::string& texto);
    TControladorConfig& FConfig;
    rtl::TaskPool& FPool;
};
