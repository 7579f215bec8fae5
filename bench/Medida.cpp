#include "bench/Medida.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/db/Counters.h"

namespace {

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; }

double CpuMs(int quien) {
    rusage r{};
    getrusage(quien, &r);
    return Ms(r.ru_utime) + Ms(r.ru_stime);
}

// A "kB" line of /proc/self/status.
long Estado(const std::string& clave) {
    std::ifstream in("/proc/self/status");
    std::string linea;
    while (std::getline(in, linea))
        if (linea.rfind(clave + ":", 0) == 0) return std::stol(linea.substr(clave.size() + 1));
    return 0;
}

}  // namespace

TMedida::TMuestra TMedida::Ahora() {
    TMuestra m;
    m.cpuMs = CpuMs(RUSAGE_SELF);
    m.hiloMs = CpuMs(RUSAGE_THREAD);
    m.paredMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const auto sql = db::CountStatements();
    m.sql = sql.executed;
    m.preparadas = sql.prepared;
    m.commits = sql.commits;
    m.rssKb = Estado("VmRSS");
    return m;
}

long TMedida::PicoKb() { return Estado("VmHWM"); }

bool TMedida::ReiniciarPico() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

double TMedida::CpuProcesoMs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    if (!std::getline(in, linea)) return -1;
    // The name in parentheses may hold blanks: fields are counted after it.
    const auto cierre = linea.rfind(')');
    if (cierre == std::string::npos) return -1;
    std::istringstream campos(linea.substr(cierre + 2));
    std::string campo;
    double usuario = 0, sistema = 0;
    // state is field 3; utime and stime are fields 14 and 15
    for (int i = 3; i <= 15 && campos >> campo; ++i) {
        if (i == 14) usuario = std::stod(campo);
        if (i == 15) sistema = std::stod(campo);
    }
    const double tic = static_cast<double>(sysconf(_SC_CLK_TCK));
    return tic > 0 ? (usuario + sistema) * 1000.0 / tic : -1;
}
