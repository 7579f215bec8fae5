#pragma once
// The command texts of the customer pole display, in escape notation (see
// TDisplayTPV::ASCIITOHEX): built in as the customer-display commands of the
// ESC/POS set, each replaceable through section "Commands" of "DEC.ini".
#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace rtl {
class IniFile;
}

class TESCCommands {
public:
    // In the order of the table; the key of each in "DEC.ini" is its name.
    enum class Comando {
        CursorRight,
        CursorLeft,
        CursorUp,
        CursorDown,
        CursorMostRight,
        CursorMostLeft,
        CursorHome,
        CursorBottom,
        CursorPosition,
        Clear,
        ClearCursorLine,
        Blink,
        Initialize,
        SelectOverwriteMode,
        SelectVerticalScrollMode,
        SelectHorizontalScrollMode,
        SelfTest,
        DisplayTime,
        DisplayTimeContinuously,
    };
    static constexpr size_t kNumComandos = 19;
    static constexpr const char* kSeccion = "Commands";

    // The built-in texts, without an INI file.
    TESCCommands();

    // The file read and written; borrowed (its owner frees it), may be null.
    void SetIniFile(rtl::IniFile* ini) { FIni = ini; }
    rtl::IniFile* GetIniFile() const { return FIni; }

    // Single-byte text in escape notation.
    const std::string& Texto(Comando comando) const { return FTextos[static_cast<size_t>(comando)]; }
    void SetTexto(Comando comando, std::string texto) { FTextos[static_cast<size_t>(comando)] = std::move(texto); }
    static const char* Clave(Comando comando);

    // Each key present in section "Commands" replaces its text; absent keys
    // keep theirs. Nothing without an INI file.
    void ReadIniFile();
    // Writes all the texts to section "Commands". Nothing without an INI file.
    void WriteIniFile();

private:
    rtl::IniFile* FIni = nullptr;
    std::array<std::string, kNumComandos> FTextos;
};
