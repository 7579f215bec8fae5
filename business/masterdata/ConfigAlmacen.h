#pragma once
// The ERP store settings that the business objects, the shop mappings and
// the windows need to compute and present amounts as the ERP does. Read from
// the ERP's own INI file (sections "Sistema" and "ePadInk") and from the
// CONFIG table of the company database through the settings store that the
// data module hands in. The loaded fields are read directly by their users.
// The service's single-order session also reads and writes the ERP's
// database addresses in the ERP's INI file and in the connections INI.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/masterdata/AlmacenConfig.h"
#include "platform/rtl/IniFile.h"

class TConfigFile;

class TConfigAlmacen {
public:
    // Opens the ERP's INI file on the path (it need not exist) and keeps the
    // two stores, which it does not own; the data module passes none and
    // assigns them once the system database is open.
    explicit TConfigAlmacen(const std::string& rutaIni, TAlmacenConfig* almacenEmpresa = nullptr,
                            TAlmacenConfig* almacenInstalacion = nullptr);
    ~TConfigAlmacen();
    TConfigAlmacen(const TConfigAlmacen&) = delete;
    TConfigAlmacen& operator=(const TConfigAlmacen&) = delete;

    // The configuration of a point-of-sale terminal that the settings may
    // carry (owned); none at first. While one is carried, the readings of
    // General\IvaIncPrecios and General\RecIncPrecios default to its
    // values of those settings.
    void SetConfigTerminal(std::unique_ptr<TConfigFile> config);
    TConfigFile* GetConfigTerminal() const { return FConfigTerminal.get(); }
    // Saves the carried configuration (TConfigFile::Guardar) and releases
    // it; nothing without one. A save that fails keeps it carried and
    // raises. The destructor saves one still carried, reporting instead of
    // raising a failure.
    void GuardarConfigTerminal();

    // Loads every setting into its field; returns the signature-pad value.
    bool LeerConfiguracion();

    // Readers of the company store: each returns the value read (its default
    // without a store or without the row) and stores nothing. Errors of the
    // store reach the caller.
    int32_t LeerNDecimales();
    bool LeerAjustarDecimalesVentas();
    bool LeerAjustarDecimalesCompras();
    bool LeerRedondearLineasVentas();
    bool LeerRedondearLineasCompras();
    bool LeerRedondearTotalesVentas();
    bool LeerRedondearTotalesCompras();
    bool LeerIvaIncPrecios();
    bool LeerRecIncPrecios();
    bool LeerIvaIncPreciosCompras();
    bool LeerRecIncPreciosCompras();
    bool LeerActualizarPrecioCoste();
    bool LeerActivarOfertasAlmacen();
    // Not part of LeerConfiguracion: the variant picker asks for it.
    bool LeerStockNegPropDinManual();

    // [Sistema] RutaBD of the ERP's INI file (the folder of the ERP's
    // databases), read at each call; empty when absent or unreadable.
    std::string GetRutaBD();
    // [ePadInk] Enabled as a flag, false when absent; also stored.
    bool LeerEPadInkActivo();

    // --- database addresses of the ERP's INI files ----------------------------
    // Every reader reads the file at the call; errors of the files (a writer
    // that cannot save) reach the caller.

    // The connections INI (it need not exist): the ERP's list of company
    // databases is in the ERP's INI, the index of the default one here.
    void SetRutaConexiones(const std::string& ruta);
    // [DATOS] ConexionDefecto of the connections INI; -1 when absent or when
    // no connections INI was set.
    int32_t LeerConexionDefecto();
    // [General] IPServidorBD and RutaBDAlmacen of the ERP's INI, "" when absent.
    std::string LeerIPServidorBD();
    std::string LeerRutaBDAlmacen();
    void EscribirRutaBDAlmacen(const std::string& valor);
    // [Sistema] IPServidor of the ERP's INI, "127.0.0.1" when absent.
    std::string LeerIPServidor();
    bool ExisteIPServidor();
    void EscribirIPServidor(const std::string& valor);
    void EscribirRutaBD(const std::string& valor);
    // The server and the folder of the ERP's default connection. The list is
    // every value of [DATOS] of the ERP's INI in file order, each a comma
    // text "name,server,database file" (an item in double quotes may hold
    // commas); the index is LeerConexionDefecto, a negative one counting as
    // 0. With an empty list: IPServidorBD and the folder of RutaBDAlmacen.
    // An index past the end of the list, or an entry with fewer than three
    // items, raises rtl::Exception naming the file.
    void ObtenerConexionDefecto(std::string& servidor, std::string& carpeta);
    // The folder part of a file path: the text up to and including its last
    // "\", "/" or ":" ("" when there is none).
    static std::string CarpetaDe(const std::string& ruta);

    // The two per-program INI files of the company folders (all users, this
    // user); only kept.
    void SetRutasIniPrograma(const std::string& comun, const std::string& usuario);
    const std::string& RutaIniPrograma() const { return FRutaIniPrograma; }
    const std::string& RutaIniProgramaUsuario() const { return FRutaIniProgramaUsuario; }

    void SetAlmacenEmpresa(TAlmacenConfig* almacen) { FAlmacenEmpresa = almacen; }
    void SetAlmacenInstalacion(TAlmacenConfig* almacen) { FAlmacenInstalacion = almacen; }
    TAlmacenConfig* AlmacenEmpresa() const { return FAlmacenEmpresa; }
    TAlmacenConfig* AlmacenInstalacion() const { return FAlmacenInstalacion; }

    std::unique_ptr<rtl::IniFile> FIni;
    std::unique_ptr<rtl::IniFile> FIniConexiones;  // none until SetRutaConexiones
    uint16_t FNDecimales = 0;
    bool FAjustarDecimalesVentas = false;
    bool FAjustarDecimalesCompras = false;
    bool FRedondearLineasVentas = false;
    bool FRedondearLineasCompras = false;
    bool FRedondearTotalesVentas = false;
    bool FRedondearTotalesCompras = false;
    bool FIvaIncPrecios = true;
    bool FRecIncPrecios = false;
    bool FIvaIncPreciosCompras = false;
    bool FRecIncPreciosCompras = false;
    bool FActualizarPrecioCoste = false;
    bool FEPadInkActivo = false;
    // Article search modes, each the comma text of (caption, code).
    std::vector<std::string> FModosBusqueda;
    bool FActivarOfertasAlmacen = false;

private:
    bool LeerSN(const std::string& ruta, bool defecto);

    TAlmacenConfig* FAlmacenEmpresa = nullptr;
    TAlmacenConfig* FAlmacenInstalacion = nullptr;
    std::unique_ptr<TConfigFile> FConfigTerminal;
    std::string FRutaIniPrograma;
    std::string FRutaIniProgramaUsuario;
};
