#pragma once
// Verifies a downloaded installer before it is run. Without a verifier an
// installer is never run.
#include <string>

class TVerificadorFirma {
public:
    virtual ~TVerificadorFirma() = default;
    virtual bool Verificar(const std::string& ruta) noexcept = 0;
    // Why the last verification refused the file ("" when it accepted it).
    virtual std::string Motivo() const { return {}; }
};
