#pragma once
// The synchronisation service as the main window controls it. The program
// goes through systemd (or the pid file) with TControlServicioSistema; the
// tests give a fake.
#include <string>

class TControlServicio {
public:
    virtual ~TControlServicio() = default;
    // 0 not installed or unreachable, 1 stopped, 2 start pending, 3 stop
    // pending, 4 running, 5 continue pending, 6 pause pending, 7 paused.
    virtual int Estado() noexcept = 0;
    // The installed service's version ("1.0.0.0"), empty when unknown.
    virtual std::string Version() noexcept = 0;
    // Raise rtl::Exception with the reason when the request fails.
    virtual void Iniciar() = 0;
    virtual void Parar() = 0;
};
