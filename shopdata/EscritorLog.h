#pragma once
// The one writer of the two log files of the data folder: the application
// log, always written, and the user log, which the desktop program shows and
// which is emptied at each start of either program. Records are 500 bytes of
// Windows-1252 text. Each record is appended under an advisory lock of the
// file (flock) that both programs take, so the records of the two programs
// (and of the threads of one) never mix, and a record is written whole or
// not at all: a short write (a full disk) is taken back. The service's writer
// also rolls the files over above a size limit, under the same lock, so no
// record of the other program is lost between the copy and the emptying.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/rtl/DateTime.h"

class TEscritorLog {
public:
    // conRotacion: the service's writer, which copies the application log
    // away and empties the user log above the size limit.
    explicit TEscritorLog(bool conRotacion);
    ~TEscritorLog();
    TEscritorLog(const TEscritorLog&) = delete;
    TEscritorLog& operator=(const TEscritorLog&) = delete;

    static constexpr size_t kLongitudRegistro = 500;
    static constexpr uint64_t kLimitePorDefecto = 20000000;

    // Creates the folder when missing, opens the application log for
    // appending (created when missing) and creates the user log empty. Never
    // raises: a file that cannot be opened leaves its handle unusable, and
    // so does anything but a regular file at a log's name (a named pipe is
    // never waited on; ErrorLog says ENXIO).
    void Abrir(const std::string& carpeta, const std::string& codigoAplicacion);
    void Cerrar();

    // One record to the application log and, with alUsuario, the same record
    // to the user log. Never raises; a failed write leaves nothing of the
    // record in the file. A record the application log could not take goes
    // to the standard error, and the first record written after such a gap
    // is preceded by a line that counts what the file lacks.
    void EscribirLog(uint8_t nivel, bool alUsuario, const std::string& usuario, const std::string& bbdd,
                     const std::string& mensaje) noexcept;

    // The record: "%s, %d, %s, %s, %s" from the time ("dd/mm/yyyy
    // hh:nn:ss"), the level, the user, the database column and the message,
    // each text in Windows-1252 and trimmed of codes up to 32, padded with
    // blanks or cut to 498 bytes, then CR LF.
    static std::string Registro(rtl::TDateTime momento, uint8_t nivel, const std::string& usuario,
                                const std::string& bbdd, const std::string& mensaje);

    const std::string& Carpeta() const { return FCarpeta; }
    const std::string& RutaLog() const { return FRutaLog; }
    const std::string& RutaLogUsuario() const { return FRutaLogUsuario; }
    bool ConRotacion() const { return FConRotacion; }
    // Why the last opening of the application log and of the user log
    // failed (an errno), 0 when the file is open.
    int ErrorLog() const;
    int ErrorLogUsuario() const;

    // The size above which the service rolls a file over (strictly above).
    void SetLimite(uint64_t bytes);
    // The clock of the record times and of the copy's date (tests).
    void SetReloj(std::function<rtl::TDateTime()> reloj);

private:
    void RotarLogSiHaceFalta(rtl::TDateTime ahora);
    void RotarLogUsuarioSiHaceFalta();

    const bool FConRotacion;
    mutable std::mutex FMutex;
    std::string FCarpeta;
    std::string FCodigoAplicacion;
    std::string FRutaLog;
    std::string FRutaLogUsuario;
    int FHandleLog = -1;
    int FHandleLogUsuario = -1;
    int FErrorLog = 0;         // errno of the last failed opening of the log
    int FErrorLogUsuario = 0;  // and of the user log
    uint64_t FLimite = kLimitePorDefecto;
    // Records of the application log that could not be written since the
    // last one that could, and the time of the first of them.
    uint64_t FPerdidos = 0;
    rtl::TDateTime FPrimerPerdido = 0;
    std::function<rtl::TDateTime()> FReloj;
};
