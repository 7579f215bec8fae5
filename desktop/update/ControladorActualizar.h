#pragma once
// The update window's logic, without widgets: the check against the update
// server (availability probe, programme data, latest update, comparison
// with the installed version, the question, the download of the installer
// and its signature, the report to the server), the silent pre-check, and
// the two settings-file entries it keeps: "Lastcheck" in the programme
// code's section, and the "check at the next start" option ("General", key
// the programme code), which only the administrator's click writes.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "desktop/update/InterfazActualizar.h"
#include "desktop/window/EsperaCancelable.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/DateTime.h"
#include "shopdata/Version.h"

class TActualizacion;
class TClienteActualizaciones;
class TPrograma;
namespace rtl {
class IniFile;
}

class TControladorActualizar {
public:
    static constexpr const char* kTitulo = "Actualizaciones Varnelia";

    // `ini` may be null (no settings file); `destino` receives the
    // installer's path; `codigoServido`: the programme code this check
    // serves (the application code).
    TControladorActualizar(TInterfazActualizar& ui, TClienteActualizaciones& servidor, rtl::IniFile* ini,
                           std::string& destino, std::string codigoPrograma, const TVersion& instalada,
                           std::string codigoServido);
    ~TControladorActualizar();

    void SetSilencioso(bool s) { FSilencioso = s; }
    bool Silencioso() const { return FSilencioso; }
    bool Ocupado() const { return FOcupado; }
    // The clock (tests).
    void SetReloj(std::function<rtl::TDateTime()> reloj) { FReloj = std::move(reloj); }
    // Where installers are saved (tests); default TActualizacion::CarpetaDescargas.
    void SetCarpetaDescargas(std::string carpeta) { FCarpeta = std::move(carpeta); }

    void ComprobarActualizaciones();
    bool ComprobacionPrevia();
    // Cancels the running download.
    void Cancelar();
    bool DescargaEnCurso() const { return FDescargando; }

    // Whether the box is shown, and ticked: the stored option (default
    // true). Showing it writes nothing: an unticked box stays unticked.
    bool CasillaVisible() const { return FIni != nullptr; }
    bool CasillaInicial() const;
    // The administrator ticked or unticked the box.
    void MarcarComprobarAlIniciar(bool marcada);

    void EscribirEstado(const std::string& texto, int tipo);

    const std::string& Maquina() const { return FMaquina; }
    const std::string& Sistema() const { return FSistema; }
    static std::string NombreMaquina();
    static std::string DescripcionSistemaOperativo();
    static std::string Pregunta(const std::string& nombre, const TVersion& version);

private:
    std::unique_ptr<TPrograma> LeerPrograma();
    void PrepararActualizacion(TActualizacion& a);
    void EscribirUltimaComprobacion();
    rtl::TDateTime Ahora() const { return FReloj ? FReloj() : rtl::Now(); }

    TInterfazActualizar& FUI;
    TClienteActualizaciones& FServidor;
    rtl::IniFile* FIni;
    std::string& FDestino;
    std::string FCodigo;
    TVersion FInstalada;
    std::string FCodigoServido;
    bool FSilencioso = false;
    bool FOcupado = false;
    bool FDescargando = false;
    TActualizacion* FActual = nullptr;
    std::string FMaquina;
    std::string FSistema;
    std::string FCarpeta;
    std::function<rtl::TDateTime()> FReloj;
    net::HttpClient FDescarga;
    // The download's wait: the window paints, refuses the user's input but
    // "Cancelar", which ends the transfer.
    TEsperaCancelable FEspera;
    std::chrono::steady_clock::time_point FInicio;
};
