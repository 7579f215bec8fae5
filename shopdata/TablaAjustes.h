#pragma once
// Every key of the settings file "ShopBridge.ini" that the settings window
// edits or that the programs read, in one table: its section (as the window
// writes it), key, kind, its default, the defaults of other readers where
// they differ, and the window's control with its page, label and list
// items. The settings window is built from it and writes through it;
// readers that name a key through it get the default of their own kind.
//
// The default of a key the window writes is the value the programs read
// when the key is absent: the window shows an absent key with it and
// writes it at the first acceptance, which so changes nothing the programs
// do. Such a key has no reader with a default of its own.
//
// The file itself is rtl::IniFile (sections and keys without regard to case,
// each write on disk at once under the file lock); credentials go through
// TPrestaShopServerData::LeerCredencial / EscribirCredencial.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rtl {
class IniFile;
}

enum class TTipoAjuste {
    Texto,
    Numero,       // a whole number, written in decimal; the window refuses anything else
    NumeroTexto,  // digits as typed (may be empty), read as text
    Flag,         // 1 or 0
    Booleano,     // "1" or "0" through the boolean writer
    Indice,       // a position in the control's items (-1 none)
    Protegido,    // a credential kept protected; earlier plain values are read
    ProtegidoUU,  // the same, earlier values UU-encoded
};

// Pages of the settings window, numbered as the nodes of its tree.
enum class TPaginaAjuste {
    Ninguna = -1,
    BaseDatos = 0,
    General = 2,
    Exportacion = 3,
    Importacion = 4,
    Adicional = 5,
    Servicio = 7,
    Correo = 8,
    Test = 9,
};

// How the active shop kind ("CMS") affects a control.
enum class TTiendaAjuste {
    Ambas,
    SoloPrestaShop,     // shown for PrestaShop only
    SoloWooCommerce,    // shown for WooCommerce only
    ActivoPrestaShop,   // enabled for PrestaShop only
    ActivoWooCommerce,  // enabled for WooCommerce only
};

// Which program reads a key (besides the settings window).
enum class TLectorAjuste { Servicio, Escritorio, Datos };

struct TAjuste {
    std::string seccion;
    std::string clave;
    TTipoAjuste tipo = TTipoAjuste::Texto;
    std::string defecto;  // the default, as text (for a key the window writes, every reader's)
    // Readers whose default differs (never for a key the window writes).
    std::vector<std::pair<TLectorAjuste, std::string>> otrosDefectos;
    TPaginaAjuste pagina = TPaginaAjuste::Ninguna;
    std::string control;  // "" when the window neither shows nor writes it
    std::string etiqueta;
    std::vector<std::string> opciones;  // items of an index list
    TTiendaAjuste tienda = TTiendaAjuste::Ambas;
    // Control (a box) that must be ticked for this one to be enabled.
    std::string dependeDe;
    // The window writes it but shows it through a list of its own
    // (warehouse, series, stock to export).
    bool lista = false;
};

namespace TablaAjustes {

const std::vector<TAjuste>& Tabla();
// The entry of a key (section without regard to case); nullptr when the
// table has none.
const TAjuste* Buscar(std::string_view seccion, std::string_view clave);
// The entry of a window control; nullptr when none.
const TAjuste* PorControl(std::string_view control);
// The reader's default of an entry.
const std::string& Defecto(const TAjuste& a, std::optional<TLectorAjuste> lector = std::nullopt);

// The stored value as the window shows it, with the window's default:
// numbers and indexes as decimal text (a value that is not a number gives
// the default), flags and booleans as "1"/"0", text as stored. Not for
// credentials (TPrestaShopServerData::LeerCredencial).
std::string Leer(const rtl::IniFile& ini, const TAjuste& a, std::optional<TLectorAjuste> lector = std::nullopt);
// Reads a number of the table with the reader's default. A key that the
// table lacks is a programming error (std::logic_error).
int LeerEntero(const rtl::IniFile& ini, std::string_view seccion, std::string_view clave,
               std::optional<TLectorAjuste> lector = std::nullopt);
// A text of the table with the reader's default.
std::string LeerTexto(const rtl::IniFile& ini, std::string_view seccion, std::string_view clave,
                      std::optional<TLectorAjuste> lector = std::nullopt);
bool LeerBool(const rtl::IniFile& ini, std::string_view seccion, std::string_view clave,
              std::optional<TLectorAjuste> lector = std::nullopt);

// Why a value from the window cannot be stored under the entry (empty when
// it can): a number that is not one, an index outside its items.
std::string Comprobar(const TAjuste& a, const std::string& valor);
// Writes a checked value (not a credential) with the writer of its kind.
void Escribir(rtl::IniFile& ini, const TAjuste& a, const std::string& valor);

}  // namespace TablaAjustes
