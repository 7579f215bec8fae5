#pragma once
// The settings of a point-of-sale terminal, one row per setting: where it is
// written (section and key), its kind, the phase of the save that writes it
// and its destinations, with the particular forms some of them take. The
// terminal configuration record (TConfigFile) holds one value per row and
// writes them as the rows say.
#include <cstdint>
#include <string>
#include <vector>

struct TAjusteTerminal {
    enum class Tipo : uint8_t {
        Flag,       // "1"/"0" in an INI file, "TRUE"/"FALSE" in a store
        Natural8,   // whole numbers kept in the width of their field
        Entero16,
        Natural16,
        Entero32,
        Real32,     // single precision
        FechaHora,  // date and time
        Fecha,      // date alone
        Texto,
        Lista,      // lines: through the store's list form, or one comma text
        Fuente,     // name, colour, size and style keys, the key as their prefix
    };

    // Destinations.
    static constexpr uint8_t kIniPrincipal = 1;
    static constexpr uint8_t kIniPreferencias = 2;
    static constexpr uint8_t kIniTerminal = 4;
    static constexpr uint8_t kIniCaja = 8;
    static constexpr uint8_t kAlmacen1 = 16;
    static constexpr uint8_t kAlmacen2 = 32;

    // Forms.
    static constexpr uint8_t kPerfil = 1;         // the path goes through the terminal-profile rule
    static constexpr uint8_t kBlancoSiVacio = 2;  // an empty text is written as one blank
    static constexpr uint8_t kSoloHora = 4;       // the date part is dropped before writing
    static constexpr uint8_t kProtegido = 8;      // a credential: written protected, never as held
    static constexpr uint8_t kTextoComa = 16;     // a list written as one comma text

    const char* Seccion;
    const char* Clave;  // of a list through a store: the item name; of a font: the keys' prefix
    Tipo TipoValor;
    uint8_t Fase;       // 0 always, 1 with the first store, 2 with the second
    uint8_t Destinos;
    uint8_t Formas;

    // "Section\Key", the name by which the record's value is set: for a
    // font the key is the prefix of its four keys ("TPVFont\",
    // "Varios\LocalizadoresFont_"), for a list through a store the item
    // name ("LogOper\Oper").
    std::string Ruta() const { return std::string(Seccion) + "\\" + Clave; }
};

// Every setting, in the order the save writes them within a phase.
const std::vector<TAjusteTerminal>& AjustesTerminal();
