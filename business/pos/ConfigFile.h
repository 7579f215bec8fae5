#pragma once
// The configuration of one point-of-sale terminal and its save. The record
// holds one value per setting of the terminal's table (AjusteTerminal.h),
// set and read by the setting's path ("Section\Key"), plus the ticket
// printers and the charge customers of the hotel product, and writes them
// all with Guardar to four INI files (main, preferences, terminal, till) and
// to two settings stores over CONFIG:
//
// - phase 0, always: the terminal's identity and database (three INI files);
// - phase 1, only with the first store: its settings and two keys of the
//   terminal INI file, the charge customers last;
// - phase 2, only with the second store: its settings and those of the main,
//   terminal and till INI files.
//
// Each phase with a store runs in that store's transaction (started when it
// is not running) and is committed at its end. Its INI files are written
// just before that commit, their old contents kept aside until it is done.
// A phase that fails (a file that cannot be written, a row, the commit)
// rolls back the transaction it started, puts its files back as they were
// and drops its INI values, so neither its rows nor its keys are left
// half-written; the error reaches the caller. Earlier phases stay saved.
//
// Credentials among the settings (passwords, keys, tokens, seeds) are
// written protected with the caller's value protector; one that is not
// empty is never written without it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/masterdata/Fuente.h"
#include "business/pos/AjusteTerminal.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFile.h"

class TAlmacenAjustesBD;
namespace rtl {
class ValueProtector;
}

class TConfigFile {
public:
    // The four INI files are opened on their paths (none need exist; a file
    // is created by the first save that writes to it). The protector, when
    // given, is the caller's and must outlive the record.
    TConfigFile(const std::string& rutaIniPrincipal, const std::string& rutaIniPreferencias,
                const std::string& rutaIniTerminal, const std::string& rutaIniCaja,
                rtl::ValueProtector* protector = nullptr);
    ~TConfigFile();
    TConfigFile(const TConfigFile&) = delete;
    TConfigFile& operator=(const TConfigFile&) = delete;

    // The stores are the caller's; either may be absent (nullptr).
    void SetAlmacen1(TAlmacenAjustesBD* almacen) { FAlmacen1 = almacen; }
    void SetAlmacen2(TAlmacenAjustesBD* almacen) { FAlmacen2 = almacen; }
    // Code of the terminal profile (PERFIL_): the setting
    // General\IDPerfilTerminal.
    void SetPerfilTerminal(const std::string& codigo) { SetTexto("General\\IDPerfilTerminal", codigo); }
    const std::string& GetPerfilTerminal() const { return GetTexto("General\\IDPerfilTerminal"); }

    // Values by path. A path that names no setting, or a setting of another
    // kind, raises std::invalid_argument. Whole numbers are kept in the
    // width of their setting, Real32 values in single precision; a setting
    // never set is false, 0, empty or the default font.
    void SetFlag(const std::string& ruta, bool valor);
    void SetEntero(const std::string& ruta, int64_t valor);  // Natural8 ... Entero32
    void SetReal(const std::string& ruta, double valor);
    void SetFechaHora(const std::string& ruta, rtl::TDateTime valor);  // FechaHora and Fecha
    void SetTexto(const std::string& ruta, const std::string& valor);
    void SetLista(const std::string& ruta, const std::vector<std::string>& valor);
    void SetFuente(const std::string& ruta, const TFuente& valor);
    bool GetFlag(const std::string& ruta) const;
    int64_t GetEntero(const std::string& ruta) const;
    double GetReal(const std::string& ruta) const;
    rtl::TDateTime GetFechaHora(const std::string& ruta) const;
    const std::string& GetTexto(const std::string& ruta) const;
    const std::vector<std::string>& GetLista(const std::string& ruta) const;
    const TFuente& GetFuente(const std::string& ruta) const;

    // The ticket printers: (name, value) lines of section ImpresorasTickets
    // of the terminal INI file, which the save erases first.
    void SetImpresorasTickets(std::vector<std::pair<std::string, std::string>> lineas) {
        FImpresorasTickets = std::move(lineas);
    }

    // The charge customers of the hotel product (code and text).
    void AgregarClienteGasto(int32_t codigo, const std::string& texto) { FClientesGasto.emplace_back(codigo, texto); }
    void LimpiarClientesGasto() { FClientesGasto.clear(); }
    size_t GetNumClientesGasto() const { return FClientesGasto.size(); }

    // Writes every setting, phase by phase (see above). The two time-only
    // settings keep only their time of day afterwards.
    void Guardar();

    // With General\ConfVisualTerminal on, the path with the profile code
    // inserted after its first section ("Botonera\X" gives
    // "Botonera\<profile>\X"; a path without a backslash gives the code
    // alone); otherwise the path unchanged.
    std::string RutaPerfil(const std::string& ruta) const;

    // Section Posavel_CliGasto of the first store: emptied, then one row per
    // charge customer under its code (a later customer of the same code
    // wins). Runs in the caller's transaction; nothing without a first store.
    void GuardarClientesGasto();

private:
    struct Valor {
        bool Flag = false;
        int64_t Entero = 0;
        double Real = 0;
        std::string Texto;
        std::vector<std::string> Lista;
        TFuente Fuente;
    };
    enum Ini { Principal, Preferencias, Terminal, Caja, NumIni };

    size_t Indice(const std::string& ruta, TAjusteTerminal::Tipo a, TAjusteTerminal::Tipo b) const;
    void GuardarFase(int fase, TAlmacenAjustesBD* almacen);
    void EscribirIni(const TAjusteTerminal& ajuste, Valor& valor, rtl::IniFile& ini);
    void EscribirAlmacen(const TAjusteTerminal& ajuste, Valor& valor, TAlmacenAjustesBD& almacen);
    std::string TextoAEscribir(const TAjusteTerminal& ajuste, const std::string& texto);

    std::array<std::unique_ptr<rtl::IniFile>, NumIni> FIni;
    rtl::ValueProtector* FProtector;
    TAlmacenAjustesBD* FAlmacen1 = nullptr;
    TAlmacenAjustesBD* FAlmacen2 = nullptr;
    std::vector<Valor> FValores;  // one per row of AjustesTerminal()
    std::vector<std::pair<std::string, std::string>> FImpresorasTickets;
    std::vector<std::pair<int32_t, std::string>> FClientesGasto;
};
