/*
 * Reads the store settings from the company's settings store and from the ERP's INI file, and
 * works out the server and folder of the default database connection. LeerConfiguracion runs the
 * single readers in a fixed order and keeps their results in the public fields. Several readers
 * use those same fields as defaults, so a reload starts from the values of the load before it. A
 * terminal configuration, while carried, supplies two of those defaults instead; one still carried
 * at destruction is saved then.
 */
#include "business/masterdata/ConfigAlmacen.h"

#include <exception>

#include "business/pos/ConfigFile.h"
#include "platform/rtl/Reporter.h"

#include <algorithm>

#include "platform/rtl/Strings.h"

namespace {

// A pair as the comma text of a list of two: a caption with blanks goes in
// double quotes.
std::string TextoComas(const std::string& titulo, const std::string& codigo) {
    // "por Código" with COD becomes "por Código",COD with the quotes in the text. The code is
    // appended as it is, so it must hold no comma or quote.
    const bool comillas = titulo.find_first_of(" ,\"") != std::string::npos;
    std::string t;
    if (comillas) {
        t = "\"";
        for (char c : titulo) {
            // An inner quote is doubled so that it cannot be taken for the closing one; ItemsComas
            // turns the pair back into one.
            if (c == '"') t += '"';
            t += c;
        }
        t += "\"";
    } else {
        t = titulo;
    }
    return t + "," + codigo;
}

// The items of a comma text: split at the commas outside double quotes;
// a quoted item loses its quotes ("" inside stands for one quote); blanks
// around an item are not part of it.
std::vector<std::string> ItemsComas(const std::string& texto) {
    std::vector<std::string> items;
    std::string item;
    bool entreComillas = false;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '"') {
            if (entreComillas && i + 1 < texto.size() && texto[i + 1] == '"') {
                item += '"';
                ++i;
            } else {
                entreComillas = !entreComillas;
            }
        } else if (c == ',' && !entreComillas) {
            items.push_back(rtl::Trim(item));
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item has no comma after it and is added here, so an empty text gives one empty item
    // and "a," gives two.
    items.push_back(rtl::Trim(item));
    return items;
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

// Defined here because the header only forward-declares TConfigFile, and freeing the owned
// configuration needs the complete type.
TConfigAlmacen::~TConfigAlmacen() {
    if (!FConfigTerminal) return;
    // An exception that left a destructor would end the program, so a failed save stops here.
    try {
        GuardarConfigTerminal();
    } catch (const std::exception& e) {
        rtl::CurrentReporter().Error("Error", "No se ha podido guardar la configuración del terminal", e.what());
    }
}

// A configuration carried before is freed without being saved; call GuardarConfigTerminal first to
// keep its changes.
void TConfigAlmacen::SetConfigTerminal(std::unique_ptr<TConfigFile> config) { FConfigTerminal = std::move(config); }

void TConfigAlmacen::GuardarConfigTerminal() {
    if (!FConfigTerminal) return;
    // Released only after Guardar returns, so a failed save can be tried again, by the caller or
    // by the destructor.
    FConfigTerminal->Guardar();
    FConfigTerminal.reset();
}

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
bool TConfigAlmacen::LeerIvaIncPrecios() {
    const char* ruta = "General\\IvaIncPrecios";
    // Without a terminal configuration the default is the field itself, which starts as true. If a
    // load reads false and the row is then removed, the next load keeps false.
    return LeerSN(ruta, FConfigTerminal ? FConfigTerminal->GetFlag(ruta) : FIvaIncPrecios);
}
bool TConfigAlmacen::LeerRecIncPrecios() {
    const char* ruta = "General\\RecIncPrecios";
    return LeerSN(ruta, FConfigTerminal ? FConfigTerminal->GetFlag(ruta) : FRecIncPrecios);
}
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
        // Resets the field as well, so a failed read cannot leave the true of an earlier one in
        // place.
        FEPadInkActivo = false;
    }
    return FEPadInkActivo;
}

// The fields are assigned one at a time: if the store raises midway, those before that point hold
// new values and the rest keep their old ones.
bool TConfigAlmacen::LeerConfiguracion() {
    FNDecimales = static_cast<uint16_t>(LeerNDecimales());
    FAjustarDecimalesVentas = LeerAjustarDecimalesVentas();
    FAjustarDecimalesCompras = LeerAjustarDecimalesCompras();
    FRedondearLineasVentas = LeerRedondearLineasVentas();
    FRedondearLineasCompras = LeerRedondearLineasCompras();
    FRedondearTotalesVentas = LeerRedondearTotalesVentas();
    FRedondearTotalesCompras = LeerRedondearTotalesCompras();
    FIvaIncPrecios = LeerIvaIncPrecios();
    // Has to stay ahead of the purchases surcharge: read after it, a missing purchases row would
    // take the sales value of the previous load.
    FRecIncPrecios = LeerRecIncPrecios();
    FIvaIncPreciosCompras = LeerIvaIncPreciosCompras();
    FRecIncPreciosCompras = LeerRecIncPreciosCompras();
    FActualizarPrecioCoste = LeerActualizarPrecioCoste();
    FActivarOfertasAlmacen = LeerActivarOfertasAlmacen();
    // This reader stores its own field, hence no assignment here.
    return LeerEPadInkActivo();
}

// --- database addresses of the ERP's INI files ----------------------------------

void TConfigAlmacen::SetRutaConexiones(const std::string& ruta) {
    FIniConexiones = std::make_unique<rtl::IniFile>(ruta);
}

int32_t TConfigAlmacen::LeerConexionDefecto() {
    return FIniConexiones ? FIniConexiones->ReadInteger("DATOS", "ConexionDefecto", -1) : -1;
}

std::string TConfigAlmacen::LeerIPServidorBD() { return FIni->ReadString("General", "IPServidorBD", ""); }
std::string TConfigAlmacen::LeerRutaBDAlmacen() { return FIni->ReadString("General", "RutaBDAlmacen", ""); }
void TConfigAlmacen::EscribirRutaBDAlmacen(const std::string& valor) {
    FIni->WriteString("General", "RutaBDAlmacen", valor);
}
std::string TConfigAlmacen::LeerIPServidor() { return FIni->ReadString("Sistema", "IPServidor", "127.0.0.1"); }
bool TConfigAlmacen::ExisteIPServidor() { return FIni->ValueExists("Sistema", "IPServidor"); }
void TConfigAlmacen::EscribirIPServidor(const std::string& valor) { FIni->WriteString("Sistema", "IPServidor", valor); }
void TConfigAlmacen::EscribirRutaBD(const std::string& valor) { FIni->WriteString("Sistema", "RutaBD", valor); }

std::string TConfigAlmacen::CarpetaDe(const std::string& ruta) {
    const size_t fin = ruta.find_last_of("\\/:");
    return fin == std::string::npos ? std::string() : ruta.substr(0, fin + 1);
}

void TConfigAlmacen::ObtenerConexionDefecto(std::string& servidor, std::string& carpeta) {
    // The reader has already taken the quotes around each value off.
    std::vector<std::string> conexiones;
    // The key names are dropped: the default index counts positions in this list.
    for (auto& [clave, valor] : FIni->ReadSectionValues("DATOS")) conexiones.push_back(valor);
    if (conexiones.empty()) {
        servidor = LeerIPServidorBD();
        carpeta = CarpetaDe(LeerRutaBDAlmacen());
        return;
    }
    // The -1 of a missing setting becomes 0, the first connection. It also keeps the cast to
    // size_t below from turning a negative index into a huge one.
    const int32_t indice = std::max<int32_t>(LeerConexionDefecto(), 0);
    // With two connections, 0 and 1 pass and 2 raises.
    if (static_cast<size_t>(indice) >= conexiones.size())
        throw rtl::Exception("La conexión por defecto (" + std::to_string(indice) + ") no existe: la sección DATOS de " +
                             FIni->FileName() + " tiene " + std::to_string(conexiones.size()) + " conexiones");
    const std::vector<std::string> items = ItemsComas(conexiones[static_cast<size_t>(indice)]);
    if (items.size() < 3)
        throw rtl::Exception("La conexión por defecto (" + std::to_string(indice) + ") de la sección DATOS de " +
                             FIni->FileName() + " no indica servidor y base de datos");
    // Item 0, the name, is not used, and items after the third are ignored. Both results are set
    // only after the checks, so a rejected entry leaves the caller's texts as they were.
    servidor = items[1];
    carpeta = CarpetaDe(items[2]);
}

void TConfigAlmacen::SetRutasIniPrograma(const std::string& comun, const std::string& usuario) {
    FRutaIniPrograma = comun;
    FRutaIniProgramaUsuario = usuario;
}
