/*
 * Keeps one text for each display command, filled from a built-in table and open to replacement
 * from an INI file. The constructor copies the table into the object's array; ReadIniFile then
 * lays the keys found in the file over it, and WriteIniFile puts the whole array back. Both work
 * on the file given to SetIniFile and do nothing before that call. Texts are single-byte in memory
 * and UTF-8 when written.
 */
#include "devices/ESCCommands.h"

#include "platform/rtl/Encoding.h"
#include "platform/rtl/IniFile.h"

namespace {

using Comando = TESCCommands::Comando;

struct Definicion {
    Comando comando;
    const char* clave;
    const char* texto;
};

// Clave indexes this table by the enumerator's value, so each row must stand at the position of
// its command: SelfTest has the value 16 and is row 16. A new command needs the enumerator, a row
// here, an entry in kOrdenFichero and a higher kNumComandos. A forgotten row would be zero-filled,
// and the constructor would then assign a null text.
const Definicion kDefiniciones[TESCCommands::kNumComandos] = {
    {Comando::CursorRight, "CursorRight", "\\09"},
    {Comando::CursorLeft, "CursorLeft", "\\08"},
    {Comando::CursorUp, "CursorUp", "\\1F\\0A"},
    {Comando::CursorDown, "CursorDown", "\\0A"},
    {Comando::CursorMostRight, "CursorMostRight", "\\1F\\0D"},
    {Comando::CursorMostLeft, "CursorMostLeft", "\\0D"},
    {Comando::CursorHome, "CursorHome", "\\0B"},
    {Comando::CursorBottom, "CursorBottom", "\\1FB"},
    {Comando::CursorPosition, "CursorPosition", "\\1F\\24"},
    {Comando::Clear, "Clear", "\\0C"},
    {Comando::ClearCursorLine, "ClearCursorLine", "\\18"},
    {Comando::Blink, "Blink", "\\1FE"},
    {Comando::Initialize, "Initialize", "\\1B\\40"},
    {Comando::SelectOverwriteMode, "SelectOverwriteMode", "\\1F\\01"},
    {Comando::SelectVerticalScrollMode, "SelectVerticalScrollMode", "\\1F\\02"},
    {Comando::SelectHorizontalScrollMode, "SelectHorizontalScrollMode", "\\1F\\03"},
    {Comando::SelfTest, "SelfTest", "\\1F\\40"},
    {Comando::DisplayTime, "DisplayTime", "\\1FT"},
    {Comando::DisplayTimeContinuously, "DisplayTimeContinuously", "\\1FU"},
};

// The order of reading and writing the file: the table's, except that the
// horizontal scroll mode comes before the vertical one (files written
// earlier list them so).
const Comando kOrdenFichero[TESCCommands::kNumComandos] = {
    Comando::CursorRight,
    Comando::CursorLeft,
    Comando::CursorUp,
    Comando::CursorDown,
    Comando::CursorMostRight,
    Comando::CursorMostLeft,
    Comando::CursorHome,
    Comando::CursorBottom,
    Comando::CursorPosition,
    Comando::Clear,
    Comando::ClearCursorLine,
    Comando::Blink,
    Comando::Initialize,
    Comando::SelectOverwriteMode,
    Comando::SelectHorizontalScrollMode,
    Comando::SelectVerticalScrollMode,
    Comando::SelfTest,
    Comando::DisplayTime,
    Comando::DisplayTimeContinuously,
};

}  // namespace

TESCCommands::TESCCommands() {
    for (const Definicion& d : kDefiniciones) FTextos[static_cast<size_t>(d.comando)] = d.texto;
}

const char* TESCCommands::Clave(Comando comando) {
    return kDefiniciones[static_cast<size_t>(comando)].clave;
}

void TESCCommands::ReadIniFile() {
    if (!FIni) return;
    // The presence test comes before the read because a missing key would otherwise yield the
    // empty default and wipe out the built-in text.
    for (Comando c : kOrdenFichero) {
        // The file is text (UTF-8, or Windows-1252 when written so); the
        // commands are single-byte texts.
        if (FIni->ValueExists(kSeccion, Clave(c)))
            SetTexto(c, rtl::Utf8ToWin1252(FIni->ReadString(kSeccion, Clave(c), "")));
    }
}

void TESCCommands::WriteIniFile() {
    if (!FIni) return;
    // Texts still at their built-in value are written too, so the section ends up listing each
    // command.
    for (Comando c : kOrdenFichero) FIni->WriteString(kSeccion, Clave(c), rtl::Win1252ToUtf8(Texto(c)));
}
