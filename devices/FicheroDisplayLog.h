#pragma once
// The pole display's text log ("display.log" in the data folder): one line
// per failure, "dd/mm/yyyy hh:nn:ss | message", in Windows-1252 with CR LF
// line ends, as the log has always been written.
//
// Each record is appended under an exclusive lock on the file, so that two
// displays (or two processes) never lose each other's lines. A log that has
// reached kTamanoMaximo bytes is moved aside to "<name>.1" (replacing an
// older one) before the next line, so the log never grows without bound.
#include <cstdint>
#include <string>

#include "devices/DisplayLog.h"

class TFicheroDisplayLog : public TDisplayLog {
public:
    static constexpr int64_t kTamanoMaximo = 1024 * 1024;

    explicit TFicheroDisplayLog(std::string fichero);

    const std::string& GetFichero() const { return FFichero; }
    void Anotar(const std::string& mensaje) override;

private:
    std::string FFichero;
};
