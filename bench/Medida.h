#pragma once
// What the benchmark reads of its own process around a job: CPU time of
// the whole process and of the calling thread, wall time, the SQL the
// database layer ran, and resident memory (now and the peak, which can be
// set back to the present so that the peak of one job shows), and the CPU of
// the walks for a first free code, whose cost grows with the rows stored.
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
        std::uint64_t blobs = 0;            // blob handles created or opened
        std::uint64_t busquedasLibres = 0;  // walks for a first free code
        double busquedasLibresMs = 0;       // their CPU (of the threads that ran them)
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
    // Data segments this process has sent over its TCP connections to
    // 127.0.0.1:puerto (a database server), and how many such connections
    // are open. Each request of the server's protocol goes as one segment
    // and waits for its answer: a round trip.
    struct TEnvios {
        std::uint64_t segmentos = 0;
        int conexiones = 0;
    };
    static TEnvios EnviosA(int puerto);
};
