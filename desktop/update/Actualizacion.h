#pragma once
// One update that the update server offers for a programme: its version,
// date and addresses, the installer's among them. It downloads the
// installer, and its detached signature (the installer's address followed
// by ".sig"), into the per-user folder <application data>/Varnelia/
// VXUpdates/<programme code>/, under the installer's name with a blank and
// the version before its extension, and reports the outcome as status
// lines. The download follows no redirect and goes over HTTPS only, and
// only an answer 200 is the file; the signature is what decides whether the
// file may ever run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/update/ValoresServidor.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TransferStop.h"
#include "platform/rtl/DateTime.h"
#include "shopdata/Version.h"

class TPrograma;

class TActualizacion {
public:
    using TEscritor = std::function<void(const std::string& texto, int tipo)>;

    std::string urlActualizacion;
    std::string urlInstruccionesActualizacion;
    std::string urlInstalacion;
    std::string urlInstruccionesInstalacion;
    int32_t major = 0, minor = 0, release = 0, build = 0;
    rtl::TDateTime fecha = rtl::Now();
    net::HttpClient* cliente = nullptr;  // the window's download client, not owned
    TEscritor escribirEstado;
    // The transfer's events: start (expected size, 0 when unknown), bytes
    // received so far, end.
    std::function<void(std::uint64_t)> alEmpezar;
    std::function<void(std::uint64_t)> alRecibir;
    std::function<void()> alTerminar;
    // Called at each turn of a transfer (several a second while the server
    // prepares its answer, and as it arrives): the window's wait. What it
    // raises ends the transfer.
    std::function<void()> alEsperar;
    TPrograma* programa = nullptr;

    // Reads the nine values of an answer of GetActualizaciones; a value that
    // is not a whole number (or a date) raises rtl::ConvertError.
    void LeerValores(const TValoresServidor& valores);
    TVersion Version() const { return TVersion(major, minor, release, build); }
    // The release notes' address when it may be opened in the browser: an
    // https:// address without blanks or control characters; "" otherwise.
    std::string EnlaceNovedades() const;

    // Downloads the installer into `carpeta` (created for this user alone
    // when missing, refused when another account may write it); true
    // when it was saved, and `destino` is then its full path. Failures and
    // a cancellation write their lines and leave `destino` as it was.
    bool Descargar(std::string& destino, const std::string& carpeta);
    // Downloads the installer's signature beside it (<installer>.sig); a
    // signature left there by an earlier download is removed first. False
    // when there is none now (the line says why).
    bool DescargarFirma(const std::string& instalador);
    // Ends a running download (from the transfer's events).
    void Cancelar();
    bool Cancelada() const { return FCancelada; }

    // The saved file's name: the last segment of the address (without its
    // query), its extension (from its last "."; every occurrence of it is
    // taken out of the base name), a blank and the dotted version between.
    static std::string NombreFichero(const std::string& url, const TVersion& version);
    // The rate of the progress row: bytes per whole second, in bytes/s, KB/s
    // (from 1024) or MB/s (above 1,048,576), two decimals, a blank before the
    // unit's own blank.
    static std::string TextoVelocidad(std::uint64_t bytes, std::uint64_t segundos);
    // <application data>/Varnelia/VXUpdates/<code>/
    static std::string CarpetaDescargas(const std::string& codigoPrograma);

private:
    void Escribir(const std::string& texto, int tipo) {
        if (escribirEstado) escribirEstado(texto, tipo);
    }
    // The progress row follows the installer only, not its signature.
    std::string Bajar(const std::string& url, bool conProgreso);

    bool FCancelada = false;
    std::shared_ptr<net::TransferStop> FParada = std::make_shared<net::TransferStop>();
};
