/*
 * Samples what the process has used so far, from the kernel's accounting and from the counters of
 * the database and business layers. The figures in a sample are running totals or present values,
 * so the cost of a job is the difference between a sample taken before it and one taken after.
 * PicoKb and EnviosA are read apart from the sample, and ReiniciarPico has to run before the job
 * whose peak is wanted.
 */
#include "bench/Medida.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "business/core/ObjetoGestion.h"
#include "platform/db/Counters.h"

namespace {

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; }

// quien is RUSAGE_SELF or RUSAGE_THREAD. The zeroed struct makes a failed call count as 0 ms.
double CpuMs(int quien) {
    rusage r{};
    getrusage(quien, &r);
    return Ms(r.ru_utime) + Ms(r.ru_stime);
}

// A "kB" line of /proc/self/status.
long Estado(const std::string& clave) {
    std::ifstream in("/proc/self/status");
    std::string linea;
    // The colon keeps a key from matching a longer one. stol skips the blanks before the number
    // and stops at the unit, and a missing key gives 0.
    while (std::getline(in, linea))
        if (linea.rfind(clave + ":", 0) == 0) return std::stol(linea.substr(clave.size() + 1));
    return 0;
}

}  // namespace

TMedida::TMuestra TMedida::Ahora() {
    TMuestra m;
    m.cpuMs = CpuMs(RUSAGE_SELF);
    // Both samples of a pair must be taken on the same thread, or this difference means nothing.
    m.hiloMs = CpuMs(RUSAGE_THREAD);
    // The steady clock's starting point is arbitrary, so only differences of this value have a
    // meaning.
    m.paredMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const auto sql = db::CountStatements();
    m.sql = sql.executed;
    m.preparadas = sql.prepared;
    m.commits = sql.commits;
    m.blobs = sql.blobs;
    const auto libres = TObjetoGestion::CosteBusquedaCodigosLibres();
    m.busquedasLibres = libres.busquedas;
    m.busquedasLibresMs = static_cast<double>(libres.cpuNs) / 1e6;
    m.rssKb = Estado("VmRSS");
    return m;
}

long TMedida::PicoKb() { return Estado("VmHWM"); }

bool TMedida::ReiniciarPico() {
    // The kernel takes a 5 written here as the order to reset the peak resident size. The flush
    // forces the write now, so a refusal shows in the stream's state.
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
    // Skipping the parenthesis and the blank after it makes the first word read field 3.
    std::istringstream campos(linea.substr(cierre + 2));
    std::string campo;
    double usuario = 0, sistema = 0;
    // state is field 3; utime and stime are fields 14 and 15
    for (int i = 3; i <= 15 && campos >> campo; ++i) {
        if (i == 14) usuario = std::stod(campo);
        if (i == 15) sistema = std::stod(campo);
    }
    // The fields count clock ticks: at 100 ticks a second, 250 ticks are 2500 ms.
    const double tic = static_cast<double>(sysconf(_SC_CLK_TCK));
    return tic > 0 ? (usuario + sistema) * 1000.0 / tic : -1;
}

TMedida::TEnvios TMedida::EnviosA(int puerto) {
    TEnvios e;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return e;
    // The open listing has a descriptor of its own among the entries, which is skipped.
    const int propio = dirfd(d);
    while (const dirent* f = readdir(d)) {
        if (f->d_name[0] == '.') continue;
        const int fd = std::atoi(f->d_name);
        struct stat st {};
        if (fd == propio || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_in par{};
        socklen_t largo = sizeof par;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&par), &largo) != 0 || par.sin_family != AF_INET ||
            ntohs(par.sin_port) != puerto)
            continue;
        tcp_info info{};
        socklen_t li = sizeof info;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &li) != 0) continue;
        // The kernel counts from the opening of each connection, so the segments of a piece of
        // work are the difference between two calls.
        e.segmentos += info.tcpi_data_segs_out;
        ++e.conexiones;
    }
    closedir(d);
    return e;
}
