#pragma once
// A customer pole display (the small character display facing the customer
// at a till) on a serial port at 9600 baud, no parity, eight data bits, one
// stop bit.
//
// Each operation builds its command (a text of the command table, in escape
// notation, and its arguments) and writes it to the port in one go. The
// command texts are built in and can be replaced through "DEC.ini" in the
// data folder. Failures of the port never reach the caller: they go to the
// log ("display.log" in the data folder unless another log is handed in).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "devices/DisplayLog.h"
#include "devices/ESCCommands.h"

namespace rtl {
class IniFile;
}

class TDisplayTPV {
public:
    // carpetaDatos: the data folder, where "DEC.ini" is read and, without a
    // log of the caller's (borrowed), "display.log" is written. Reads the
    // command file; does not open the port.
    explicit TDisplayTPV(const std::string& carpetaDatos, TDisplayLog* log = nullptr);
    ~TDisplayTPV();
    TDisplayTPV(const TDisplayTPV&) = delete;
    TDisplayTPV& operator=(const TDisplayTPV&) = delete;

    // Device path of the serial port ("/dev/ttyS0", "/dev/ttyUSB0").
    const std::string& GetPort() const { return FPort; }
    void SetPort(const std::string& port) { FPort = port; }
    uint32_t GetColCount() const { return FColCount; }
    void SetColCount(uint32_t v) { FColCount = v; }
    uint32_t GetRowCount() const { return FRowCount; }
    void SetRowCount(uint32_t v) { FRowCount = v; }

    TESCCommands& Commands() { return *FComandos; }

    // Opens and configures the port named by Port; a port opened before is
    // closed first.
    void InitPort();
    // Writes the bytes to the port unchanged.
    void Send(const std::string& bytes);

    // The escape conversion: a backslash and the (at most) two characters
    // after it become one byte, the value HexToInt gives them; everything
    // else is copied.
    std::string ConstructCommand(const std::string& texto) const { return ASCIITOHEX(texto); }
    static std::string ASCIITOHEX(std::string_view texto);
    // The value of at most four leading digits, four bits each: "0".."9"
    // and also "*".."/" and ":".."?" by their low four bits, "a".."f" and
    // "A".."F" as 10..15. Reading stops at the first other character.
    static int HexToInt(std::string_view caracteres);

    // Sends a UTF-8 text in the display's code page (850), without escape
    // conversion; characters it lacks go as "?".
    void Print(const std::string& texto);
    // The set-mode mask with the character in place of each "<MODE>".
    void SetMode(char modo);
    void SetSetModeMask(const std::string& mascara) { FMascaraModo = mascara; }
    const std::string& GetSetModeMask() const { return FMascaraModo; }

    void CursorRight();
    void CursorLeft();
    void CursorUp();
    void CursorDown();
    void CursorMostRight();
    void CursorMostLeft();
    void CursorHome();
    void CursorBottom();
    // The command and the low byte of each argument.
    void CursorPosition(uint32_t primero, uint32_t segundo);
    void Clear();
    void ClearCursorLine();
    // The command and the text, which may use escape notation itself.
    void Blink(const std::string& texto);
    void Initialize();
    void SelectOverwriteMode();
    void SelectVerticalScrollMode();
    void SelectHorizontalScrollMode();
    void SelfTest();
    // Nothing unless hours <= 23 and minutes <= 59.
    void DisplayTime(uint16_t horas, uint16_t minutos);
    void DisplayTimeContinuously();
    // 04 01 "I", the character, 0F.
    void SelectCharacterSet(char juego);
    // Nothing unless primero < RowCount and segundo < ColCount; otherwise 1F 23
    // and the decimal digits of both arguments.
    void TurnAnunciatorONOFF(uint32_t primero, uint32_t segundo);

private:
    enum class EstadoPuerto { NoAbierto, Abierto, Fallido };

    void EnviarComando(TESCCommands::Comando comando, const std::string& argumentos = "");
    void CerrarPuerto();

    std::string FPort;
    std::string FMascaraModo;
    uint32_t FColCount = 20;
    uint32_t FRowCount = 2;
    EstadoPuerto FEstado = EstadoPuerto::NoAbierto;
    int FDescriptor = -1;
    int FErrorApertura = 0;  // errno of the failed open, for the send failures it causes
    std::unique_ptr<rtl::IniFile> FIni;
    std::unique_ptr<TESCCommands> FComandos;
    std::unique_ptr<TDisplayLog> FLogPropio;
    TDisplayLog* FLog;
};
