#include "business/masterdata/ConfigAlmacen.h"

namespace {

// A pair as the comma text of a list of two: a caption with blanks goes in
// double quotes.
std::string TextoComas(const std::string& titulo, const std::string& codigo) {
    const bool comillas = titulo.find_first_of(" ,\"") != std::string::npos;
    std::string t;
    if (comillas) {
        t = "\"";
        for (char c : titulo) {
            if (c == '"') t += '"';
            t += c;
        }
        t += "\"";
    } else {
        t = titulo;
    }
    return t + "," + codigo;
}

}  // namespace

TConfigAlmacen::TConfigAlmacen(const std::string& rutaIni, TAlmacenConfig* almacenEmpresa,
                               TAlmacenConfig* almacenInstalacion)
    : FIni(std::make_unique<rtl::IniFile>(rutaIni)),
      FAlmacenEmpresa(almacenEmpresa),
      FAlmacenInstalacion(almacenInstalacion) {
    FModosBusqueda = {
        TextoComas("por Código", "COD"),
        TextoComas("por Descripción", "DES"),
        TextoComas("por Código de Barras", "BAR"),
        TextoComas("por Referencia de Proveedor", "PRO"),
    };
}

TConfigAlmacen::~TConfigAlmacen() = default;

bool TConfigAlmacen::LeerSN(const std::string& ruta, bool defecto) {
    return FAlmacenEmpresa ? FAlmacenEmpresa->ReadBoolean(ruta, defecto) : defecto;
}

int32_t TConfigAlmacen::LeerNDecimales() {
    return FAlmacenEmpresa ? FAlmacenEmpresa->ReadInteger("General\\NDecimales", 2) : 2;
}

bool TConfigAlmacen::LeerAjustarDecimalesVentas() { return LeerSN("Ventas\\AjustarDecimales", true); }
bool TConfigAlmacen::LeerAjustarDecimalesCompras() { return LeerSN("Compras\\AjustarDecimales", true); }
bool TConfigAlmacen::LeerRedondearLineasVentas() { return LeerSN("Ventas\\RedondearLineas", false); }
bool TConfigAlmacen::LeerRedondearLineasCompras() { return LeerSN("Compras\\RedondearLineas", false); }
bool TConfigAlmacen::LeerRedondearTotalesVentas() { return LeerSN("Ventas\\RedondearTotales", false); }
bool TConfigAlmacen::LeerRedondearTotalesCompras() { return LeerSN("Compras\\RedondearTotales", false); }
bool TConfigAlmacen::LeerIvaIncPrecios() { return LeerSN("General\\IvaIncPrecios", FIvaIncPrecios); }
bool TConfigAlmacen::LeerRecIncPrecios() { return LeerSN("General\\RecIncPrecios", FRecIncPrecios); }
bool TConfigAlmacen::LeerIvaIncPreciosCompras() {
    return LeerSN("General\\IvaIncPreciosCompras", FIvaIncPreciosCompras);
}
// Falls back on the surcharge in sale prices, which LeerConfiguracion has
// read just before.
bool TConfigAlmacen::LeerRecIncPreciosCompras() { return LeerSN("General\\RecIncPreciosCompras", FRecIncPrecios); }
bool TConfigAlmacen::LeerActualizarPrecioCoste() { return LeerSN("Compras\\ActualizarPrecioCoste", false); }
bool TConfigAlmacen::LeerActivarOfertasAlmacen() {
    return LeerSN("General\\ActivarOfertasAlmacen", FActivarOfertasAlmacen);
}
bool TConfigAlmacen::LeerStockNegPropDinManual() { return LeerSN("Stock\\StockNegPropDinManual", true); }

std::string TConfigAlmacen::GetRutaBD() {
    try {
        return FIni->ReadString("Sistema", "RutaBD", "");
    } catch (const rtl::Exception&) {
        return {};
    }
}

bool TConfigAlmacen::LeerEPadInkActivo() {
    try {
        FEPadInkActivo = FIni->ReadBool("ePadInk", "Enabled", false);
    } catch (const rtl::Exception&) {
        FEPadInkActivo = false;
    }
    return FEPadInkActivo;
}

bool TConfigAlmacen::LeerConfiguracion() {
    FNDecimales = static_cast<uint16_t>(LeerNDecimales());
    FAjustarDecimalesVentas = LeerAjustarDecimalesVentas();
    FAjustarDecimalesCompras = LeerAjustarDecimalesCompras();
    FRedondearLineasVentas = LeerRedondearLineasVentas();
    FRedondearLineasCompras = LeerRedondearLineasCompras();
    FRedondearTotalesVentas = LeerRedondearTotalesVentas();
    FRedondearTotalesCompras = LeerRedondearTotalesCompras();
    FIvaIncPrecios = LeerIvaIncPrecios();
    FRecIncPrecios = LeerRecIncPrecios();
    FIvaIncPreciosCompras = LeerIvaIncPreciosCompras();
    FRecIncPreciosCompras = LeerRecIncPreciosCompras();
    FActualizarPrecioCoste = LeerActualizarPrecioCoste();
    FActivarOfertasAlmacen = LeerActivarOfertasAlmacen();
    return LeerEPadInkActivo();
}
