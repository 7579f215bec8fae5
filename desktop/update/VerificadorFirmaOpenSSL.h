#pragma once
// The installer's check before it runs: its detached signature (the file
// <installer>.sig beside it, as `openssl dgst -sha256 -sign` writes it; an
// Ed25519 key signs the file itself) must verify against the public key
// installed with the program. The key's path is "ClavePublica" of section
// "Firma" of "zema.ini" in the program's folder (default: the file
// "actualizaciones.pem" there). Fails closed: no key, no signature, a key or
// signature that cannot be read, a "zema.ini" or key that another account
// of the machine may write, or a signature that does not match, and the file
// is refused, with the reason in Motivo().
#include <string>

#include "desktop/update/VerificadorFirma.h"

class TVerificadorFirmaOpenSSL : public TVerificadorFirma {
public:
    // `carpeta`: the program's folder (where "zema.ini" lies), ending in "/".
    explicit TVerificadorFirmaOpenSSL(std::string carpeta);

    bool Verificar(const std::string& ruta) noexcept override;
    std::string Motivo() const override { return FMotivo; }

    std::string RutaClave() const;

private:
    std::string FCarpeta;
    std::string FMotivo;
};
