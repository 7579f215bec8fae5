/*
 * Checks an installer's detached signature with OpenSSL against a public key read from disk.
 * Verificar goes from the permissions of the settings and key, through loading the key, signature
 * and installer, to the signature test, and stops at the first step that fails. Each refusal
 * leaves its reason in FMotivo, which lasts until the next call, so one object should not verify
 * from two threads at once.
 */
#include "desktop/update/VerificadorFirmaOpenSSL.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "desktop/update/PermisosFichero.h"
#include "platform/rtl/IniFile.h"

namespace {

// Reads the whole file into memory; an empty file succeeds with empty data, which is why Verificar
// tests the signature for emptiness itself.
bool Leer(const std::string& ruta, std::string& datos) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return false;
    datos.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// These two deleters let unique_ptr free the OpenSSL objects on each early return.
struct TLiberarClave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct TLiberarContexto {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

TVerificadorFirmaOpenSSL::TVerificadorFirmaOpenSSL(std::string carpeta) : FCarpeta(std::move(carpeta)) {
    // RutaClave and Verificar append file names directly, so the slash must be there; an empty
    // folder stays empty and gives paths relative to the working directory.
    if (!FCarpeta.empty() && FCarpeta.back() != '/') FCarpeta += '/';
}

std::string TVerificadorFirmaOpenSSL::RutaClave() const {
    const std::string defecto = FCarpeta + "actualizaciones.pem";
    const std::string ini = FCarpeta + "zema.ini";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ini, ec)) return defecto;
    rtl::IniFile f(ini, rtl::IniFile::Mode::Buffered);
    const std::string ruta = f.ReadString("Firma", "ClavePublica", "");
    // A configured path is used as it stands: a relative one is not joined to FCarpeta.
    return ruta.empty() ? defecto : ruta;
}

bool TVerificadorFirmaOpenSSL::Verificar(const std::string& ruta) noexcept {
    try {
        FMotivo.clear();
        // The settings name the key, and the key decides what may run: both
        // must be out of reach of the machine's other accounts.
        for (const auto& [ruta, que] : {std::pair{FCarpeta + "zema.ini", std::string("el fichero zema.ini")},
                                        std::pair{RutaClave(), std::string("la clave pública de las actualizaciones")}}) {
            // The settings are tested before the key, so when both fail the message names
            // "zema.ini". A missing file passes this test, and a missing key is caught when it is
            // read below.
            if (std::string ajeno = TPermisosFichero::Ajeno(ruta, que); !ajeno.empty()) {
                FMotivo = ajeno;
                return false;
            }
        }
        const std::string rutaClave = RutaClave();
        std::string pem, firma, datos;
        if (!Leer(rutaClave, pem)) {
            FMotivo = "no se encuentra la clave pública de las actualizaciones (" + rutaClave + ")";
            return false;
        }
        // The BIO reads from pem's memory without copying it, so pem must outlive it and stay
        // unchanged.
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                      &BIO_free);
        std::unique_ptr<EVP_PKEY, TLiberarClave> clave(
            bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        if (!clave) {
            FMotivo = "la clave pública de las actualizaciones no se puede leer (" + rutaClave + ")";
            return false;
        }
        if (!Leer(ruta + ".sig", firma) || firma.empty()) {
            FMotivo = "el instalador no tiene firma (" + ruta + ".sig)";
            return false;
        }
        if (!Leer(ruta, datos)) {
            FMotivo = "no se puede leer el instalador (" + ruta + ")";
            return false;
        }
        std::unique_ptr<EVP_MD_CTX, TLiberarContexto> ctx(EVP_MD_CTX_new());
        // Ed25519 and Ed448 sign the message itself; other keys its SHA-256.
        const int tipo = EVP_PKEY_get_base_id(clave.get());
        // OpenSSL requires a null digest for the Ed25519 and Ed448 keys.
        const EVP_MD* md = (tipo == EVP_PKEY_ED25519 || tipo == EVP_PKEY_ED448) ? nullptr : EVP_sha256();
        // Only a result of exactly 1 means success: OpenSSL also returns 0 or negative values on
        // failure, and a negative one would pass as true in a plain test.
        const bool valida =
            ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, clave.get()) == 1 &&
            EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(firma.data()), firma.size(),
                             reinterpret_cast<const unsigned char*>(datos.data()), datos.size()) == 1;
        if (!valida) FMotivo = "la firma del instalador no corresponde a su contenido";
        return valida;
    } catch (...) {
        // The method is noexcept, so an exception leaving it would end the program; here it
        // becomes a refusal instead.
        FMotivo = "no se ha podido comprobar la firma del instalador";
        return false;
    }
}
