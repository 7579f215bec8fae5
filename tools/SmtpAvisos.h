#pragma once
// The stand-in SMTP server of the demo: plain text, no login, on the port
// given; every notice it receives is printed on standard output, so that
// the demo shows the notice e-mail arriving.
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>

#include "tests/support/SmtpStandIn.h"

inline std::unique_ptr<testsupport::SmtpStandIn> IniciarSmtpAvisos(std::uint16_t port) {
    testsupport::SmtpStandIn::Options o;
    o.port = port;
    auto smtp = std::make_unique<testsupport::SmtpStandIn>(o, [](const testsupport::SmtpStandIn::Message& m) {
        static std::mutex salida;
        std::lock_guard lock(salida);
        std::cout << "Correo recibido de " << m.from << " para";
        for (const auto& to : m.to) std::cout << " " << to;
        std::cout << ": " << m.Header("Subject") << "\n" << m.Body() << std::flush;
    });
    smtp->Start();
    std::cout << "Servidor SMTP de prueba en 127.0.0.1:" << smtp->Port()
              << " (Email avisos: SMTP=127.0.0.1, SMTPPort=" << smtp->Port() << ", TLS=0)\n"
              << std::flush;
    return smtp;
}
