#pragma once
// The update check as the main window runs it: the update-server client
// (made once, so the probe's answer is kept for 15 minutes across checks)
// and, per check, the update window in its silent mode: the pre-check asks
// only when a newer version exists, and the window is shown only when the
// administrator wants it.
#include <string>

#include "desktop/update/ClienteActualizaciones.h"
#include "desktop/update/ComprobacionActualizacion.h"

class TComprobacionActualizacionServidor : public TComprobacionActualizacion {
public:
    // `carpeta`: the program's folder (with "zema.ini"); `codigoServido`:
    // the application code this check serves.
    TComprobacionActualizacionServidor(std::string carpeta, std::string codigoServido)
        : FCliente(std::move(carpeta)), FCodigoServido(std::move(codigoServido)) {}

    std::string Comprobar(rtl::IniFile& ini, const std::string& codigoPrograma, const TVersion& version) override;

private:
    TClienteActualizaciones FCliente;
    std::string FCodigoServido;
};
