#pragma once
// What the benchmark reads of its own process around a job: CPU time of
// the whole process and of the calling thread, wall time, the SQL the
// database layer ran, and resident memory (now and the peak, which can be
// set back to the present so that the peak of one job shows).
#include <cstdint>

class TMedida {
public:
    struct TMuestra {
        double cpuMs = 0;   // user + system, every thread of the process
        double hiloMs = 0;  // user + system, the calling thread
        double paredMs = 0;
        std::uint64_t sql = 0;
        std::uint64_t preparadas = 0;
        std::uint64_t commits = 0;
        long rssKb = 0;
    };

    static TMuestra Ahora();
    // VmHWM: the largest resident size since the start or since ReiniciarPico.
    static long PicoKb();
    // Sets the peak back to the present size; false when the system refuses.
    static bool ReiniciarPico();
    // User + system CPU of another process (a database server), in ms;
    // negative when it cannot be read.
    static double CpuProcesoMs(int pid);
};
