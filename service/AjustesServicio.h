#pragma once
// The settings the service reads once at its start (ports, timer switches and
// intervals, the shop kind) checked before anything runs: a value the
// service cannot use would otherwise listen on another port than the log
// says, run no job at all without a word, or fail a minute later with an
// unrelated error. Each problem is one plain line naming the key (or the
// file); with any error the service does not start half-configured. A shop
// kind ("CMS") other than the two known runs no job, as it always has, but
// the start says so.
#include <string>
#include <vector>

namespace rtl {
class IniFile;
}

class TAjustesServicio {
public:
    struct TResultado {
        std::vector<std::string> errores;  // the service must not start
        std::vector<std::string> avisos;   // it starts, and says this
    };
    // The problems of the settings file at `rutaIni` as read into `ini`.
    static TResultado Comprobar(const rtl::IniFile& ini, const std::string& rutaIni);
};
