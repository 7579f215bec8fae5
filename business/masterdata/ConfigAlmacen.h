#pragma once
// The ERP store settings that the business objects, the shop mappings and
// the windows need to compute and present amounts as the ERP does. Read from
// the ERP's own INI file (sections "Sistema" and "ePadInk") and from the
// CONFIG table of the company database through the settings store that the
// data module hands in. The loaded fields are read directly by their users.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/masterdata/AlmacenConfig.h"
#include "platform/rtl/IniFile.h"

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

    void SetAlmacenEmpresa(TAlmacenConfig* almacen) { FAlmacenEmpresa = almacen; }
    void SetAlmacenInstalacion(TAlmacenConfig* almacen) { FAlmacenInstalacion = almacen; }
    TAlmacenConfig* AlmacenEmpresa() const { return FAlmacenEmpresa; }
    TAlmacenConfig* AlmacenInstalacion() const { return FAlmacenInstalacion; }

    std::unique_ptr<rtl::IniFile> FIni;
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
};
