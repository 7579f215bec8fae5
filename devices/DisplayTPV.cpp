#include "devices/DisplayTPV.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "devices/FicheroDisplayLog.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/IniFile.h"

namespace {

constexpr const char* kMarcaModo = "<MODE>";

// The display's character set is the DOS code page 850; a character it
// lacks, and each byte of a malformed sequence, is sent as "?".
std::string Utf8ACp850(const std::string& texto) {
    iconv_t cd = ::iconv_open("IBM850", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the converter only plain ASCII goes through as it is.
        std::string r;
        for (unsigned char c : texto) r += c < 0x80 ? static_cast<char>(c) : '?';
        return r;
    }
    std::string resultado;
    size_t pos = 0;
    while (pos < texto.size()) {
        size_t inicio = pos;
        auto cp = rtl::NextUtf8Char(texto, pos);
        if (!cp) {
            resultado += '?';
            continue;
        }
        char* entrada = const_cast<char*>(texto.data() + inicio);
        size_t quedan = pos - inicio;
        char salida[8];
        char* fin = salida;
        size_t libres = sizeof salida;
        if (::iconv(cd, &entrada, &quedan, &fin, &libres) == static_cast<size_t>(-1) || quedan != 0)
            resultado += '?';
        else
            resultado.append(salida, static_cast<size_t>(fin - salida));
    }
    ::iconv_close(cd);
    return resultado;
}

}  // namespace

TDisplayTPV::TDisplayTPV(const std::string& carpetaDatos, TDisplayLog* log)
    : FMascaraModo(std::string("\x04\x01M") + kMarcaModo + "\x17"),
      FIni(std::make_unique<rtl::IniFile>(carpetaDatos + "/DEC.ini")),
      FComandos(std::make_unique<TESCCommands>()),
      FLog(log) {
    if (!FLog) {
        FLogPropio = std::make_unique<TFicheroDisplayLog>(carpetaDatos + "/display.log");
        FLog = FLogPropio.get();
    }
    FComandos->SetIniFile(FIni.get());
    FComandos->ReadIniFile();
}

TDisplayTPV::~TDisplayTPV() {
    FComandos->SetIniFile(nullptr);
    CerrarPuerto();
}

void TDisplayTPV::CerrarPuerto() {
    if (FDescriptor >= 0) ::close(FDescriptor);
    FDescriptor = -1;
}

void TDisplayTPV::InitPort() {
    // Reopening lets go of the earlier descriptor (and its lock) first.
    CerrarPuerto();
    FEstado = EstadoPuerto::Fallido;
    FErrorApertura = 0;

    // Without O_NONBLOCK the open of a serial line waits for the carrier;
    // the descriptor goes back to blocking writes once the line ignores it.
    int fd = ::open(FPort.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        // Only a device: a port name that reaches an ordinary file would
        // have the commands written into it.
        struct stat st {};
        int error = 0;
        if (::fstat(fd, &st) != 0)
            error = errno;
        else if (!S_ISCHR(st.st_mode))
            error = ENODEV;
        else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            error = errno;  // held by another program: the port is not shared
        if (error != 0) {
            ::close(fd);
            fd = -1;
            errno = error;
        }
    }
    if (fd < 0) {
        FErrorApertura = errno;
        FLog->Anotar("Error abriendo puerto");
        return;
    }
    FDescriptor = fd;
    FEstado = EstadoPuerto::Abierto;

    termios t{};
    bool configurado = ::tcgetattr(fd, &t) == 0;
    if (configurado) {
        ::cfmakeraw(&t);
        t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        configurado = ::cfsetispeed(&t, B9600) == 0 && ::cfsetospeed(&t, B9600) == 0 &&
                      ::tcsetattr(fd, TCSANOW, &t) == 0;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Open but left with its previous settings.
    if (!configurado) FLog->Anotar("Error configurando puerto");
}

void TDisplayTPV::Send(const std::string& bytes) {
    if (FEstado == EstadoPuerto::Fallido) {
        FLog->Anotar("Error, el puerto no está abierto | " + std::to_string(FErrorApertura));
        return;
    }
    if (FEstado == EstadoPuerto::NoAbierto) {
        FLog->Anotar("Error enviando datos al puerto | " + std::to_string(EBADF));
        return;
    }
    // Every byte is written: a short write goes on with the rest, and any
    // failure (there is no pending state on a blocking descriptor) is logged.
    size_t escrito = 0;
    while (escrito < bytes.size()) {
        ssize_t n = ::write(FDescriptor, bytes.data() + escrito, bytes.size() - escrito);
        if (n < 0) {
            if (errno == EINTR) continue;
            FLog->Anotar("Error enviando datos al puerto | " + std::to_string(errno));
            return;
        }
        escrito += static_cast<size_t>(n);
    }
}

int TDisplayTPV::HexToInt(std::string_view caracteres) {
    int valor = 0;
    for (size_t i = 0; i < caracteres.size() && i < 4; ++i) {
        unsigned char c = static_cast<unsigned char>(caracteres[i]);
        int digito;
        if (c >= '*' && c <= '?')
            digito = c & 0x0F;
        else if (c >= 'a' && c <= 'f')
            digito = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digito = c - 'A' + 10;
        else
            break;
        valor = valor * 16 + digito;
    }
    return valor;
}

std::string TDisplayTPV::ASCIITOHEX(std::string_view texto) {
    std::string resultado;
    const size_t n = texto.size();
    for (size_t i = 0; i < n; ++i) {
        if (texto[i] != '\\') {
            resultado += texto[i];
            continue;
        }
        // The two characters after the backslash are used up, digits or not.
        std::string_view digitos = texto.substr(i + 1, 2);
        resultado += static_cast<char>(HexToInt(digitos) & 0xFF);
        i += 2;
    }
    return resultado;
}

void TDisplayTPV::EnviarComando(TESCCommands::Comando comando, const std::string& argumentos) {
    // Argument bytes follow the converted command as they are: a byte 5C
    // among them is a value, not the start of an escape.
    Send(ConstructCommand(FComandos->Texto(comando)) + argumentos);
}

void TDisplayTPV::Print(const std::string& texto) {
    Send(Utf8ACp850(texto));
}

void TDisplayTPV::SetMode(char modo) {
    // Each stretch of the mask between the marks is converted; the character
    // itself goes as it is.
    const std::string marca = kMarcaModo;
    std::string bytes;
    size_t desde = 0;
    for (size_t pos; (pos = FMascaraModo.find(marca, desde)) != std::string::npos; desde = pos + marca.size()) {
        bytes += ConstructCommand(FMascaraModo.substr(desde, pos - desde));
        bytes += modo;
    }
    bytes += ConstructCommand(FMascaraModo.substr(desde));
    Send(bytes);
}

void TDisplayTPV::CursorRight() { EnviarComando(TESCCommands::Comando::CursorRight); }
void TDisplayTPV::CursorLeft() { EnviarComando(TESCCommands::Comando::CursorLeft); }
void TDisplayTPV::CursorUp() { EnviarComando(TESCCommands::Comando::CursorUp); }
void TDisplayTPV::CursorDown() { EnviarComando(TESCCommands::Comando::CursorDown); }
void TDisplayTPV::CursorMostRight() { EnviarComando(TESCCommands::Comando::CursorMostRight); }
void TDisplayTPV::CursorMostLeft() { EnviarComando(TESCCommands::Comando::CursorMostLeft); }
void TDisplayTPV::CursorHome() { EnviarComando(TESCCommands::Comando::CursorHome); }
void TDisplayTPV::CursorBottom() { EnviarComando(TESCCommands::Comando::CursorBottom); }

void TDisplayTPV::CursorPosition(uint32_t primero, uint32_t segundo) {
    std::string argumentos;
    argumentos += static_cast<char>(primero & 0xFF);
    argumentos += static_cast<char>(segundo & 0xFF);
    EnviarComando(TESCCommands::Comando::CursorPosition, argumentos);
}

void TDisplayTPV::Clear() { EnviarComando(TESCCommands::Comando::Clear); }
void TDisplayTPV::ClearCursorLine() { EnviarComando(TESCCommands::Comando::ClearCursorLine); }

void TDisplayTPV::Blink(const std::string& texto) {
    // The text is in escape notation too ("\0A" for a line feed).
    EnviarComando(TESCCommands::Comando::Blink, ConstructCommand(texto));
}

void TDisplayTPV::Initialize() { EnviarComando(TESCCommands::Comando::Initialize); }
void TDisplayTPV::SelectOverwriteMode() { EnviarComando(TESCCommands::Comando::SelectOverwriteMode); }
void TDisplayTPV::SelectVerticalScrollMode() { EnviarComando(TESCCommands::Comando::SelectVerticalScrollMode); }
void TDisplayTPV::SelectHorizontalScrollMode() {
    EnviarComando(TESCCommands::Comando::SelectHorizontalScrollMode);
}
void TDisplayTPV::SelfTest() { EnviarComando(TESCCommands::Comando::SelfTest); }

void TDisplayTPV::DisplayTime(uint16_t horas, uint16_t minutos) {
    if (horas > 23 || minutos > 59) return;
    std::string argumentos;
    argumentos += static_cast<char>(horas);
    argumentos += static_cast<char>(minutos);
    EnviarComando(TESCCommands::Comando::DisplayTime, argumentos);
}

void TDisplayTPV::DisplayTimeContinuously() { EnviarComando(TESCCommands::Comando::DisplayTimeContinuously); }

void TDisplayTPV::SelectCharacterSet(char juego) {
    std::string bytes = ConstructCommand("\\04");
    bytes += '\x01';
    bytes += 'I';
    bytes += juego;
    bytes += '\x0F';
    Send(bytes);
}

void TDisplayTPV::TurnAnunciatorONOFF(uint32_t primero, uint32_t segundo) {
    if (primero >= FRowCount || segundo >= FColCount) return;
    Send(ConstructCommand("\\1F\\23") + std::to_string(primero) + std::to_string(segundo));
}
