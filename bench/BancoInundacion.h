#pragma once
// How long a quiet caller waits for the service's answer under each of the
// floods of the service's flood tests (tests/service/test_inundacionservicio
// .cpp): the program ShopSyncSvc started as a child process, the quiet
// caller's calls timed before the flood and under it. The tests judge only
// what holds on any machine (every call answered, none refused); the
// waits, which depend on the machine and the build, are measured here.
#include <string>
#include <vector>

class TBancoInundacion {
public:
    struct TResultado {
        std::string inundacion;
        long long tranquilaMs = 0;  // median of 5 calls before the flood
        int llamadas = 0;           // under the flood
        int respondidas = 0;
        long long medianaMs = 0, p90Ms = 0, maximaMs = 0;  // of the answered calls
        long aperturas = 0, cierres = 0;  // the flood's connections opened, closed by the service
        long picoKb = 0;                  // the service's largest private memory during the calls
        double nucleos = 0;               // the service's processor time over the calls' wall time
    };

    // The floods, by name.
    static std::vector<std::string> Inundaciones();
    // Runs one; false for a name it does not know, or a service that did
    // not start.
    static bool Medir(const std::string& inundacion, TResultado& r);
};
