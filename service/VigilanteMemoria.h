#pragma once
// The service's watch over its own memory. Five times a second (the host's
// timer) it compares the memory of the process with the limit of the
// settings and the free memory of the machine; it reports growth in the log
// and asks for a restart when the process uses too much. The restart itself
// is the host's: it ends the running element and exits non-zero, and systemd
// starts the service again. Once it has asked for a restart the watchdog
// stays quiet, so a stopping service never asks twice.
//
// Memory the service has freed is no reason for a restart: the C library
// keeps freed memory for later use (a flood of connections may leave a
// process holding a hundred times what it uses). So the watchdog has that
// memory given back to the system before a reading counts against a limit,
// and whenever what the process holds beyond what it uses has grown by
// more than the growth it reports (at most once a second): a flood that
// ends gives its memory back.
#include <cstdint>
#include <functional>
#include <string>

class TPrestaShopServerData;

// Kilobytes (bytes / 1024).
struct TLecturaMemoria {
    uint64_t total = 0;       // physical memory of the machine
    uint64_t disponible = 0;  // memory available to new work
    uint64_t proceso = 0;     // private memory of this process
    uint64_t enUso = 0;       // of which in use by the program (0: unknown)
};

class TVigilanteMemoria {
public:
    using TLector = std::function<TLecturaMemoria()>;
    using TEscritor = std::function<void(const std::string& mensaje)>;
    // Gives the process's freed memory back to the system.
    using TLiberador = std::function<void()>;

    // limite: "MaxMem" × 1000 (FMemoriaMaxima); libreMinima: FMemoriaLibreMinima.
    // Without `liberar` nothing is given back.
    TVigilanteMemoria(uint64_t limite, uint64_t libreMinima, TLector lector, TEscritor escribir,
                      TLiberador liberar = {});
    // Watchdog of the data module: its limits, and its log at level 2 to
    // both logs; the process's freed memory given back to the system.
    static TVigilanteMemoria DeServerData(TPrestaShopServerData& dm, TLector lector = LeerProc,
                                          TLiberador liberar = LiberarProc);

    // One check. True when it asks for a restart (then and only the first time).
    bool Comprobar() noexcept;
    bool ReinicioPedido() const { return FReinicioPedido; }
    uint64_t MemoriaRegistrada() const { return FMemoriaRegistrada; }

    // The machine's figures from /proc/meminfo (MemTotal, MemAvailable), the
    // process's from /proc/self/status (RssAnon + VmSwap: its private
    // memory, in memory or swapped out) and, in use, from the C library's
    // allocator. A machine figure that cannot be read counts as 2,000,000,
    // a process figure as 0.
    static TLecturaMemoria LeerProc();
    // Gives this process's freed memory back to the system.
    static void LiberarProc();
    // The same from the given files (tests).
    static TLecturaMemoria LeerFicheros(const std::string& meminfo, const std::string& status);

    static constexpr uint64_t kSinLectura = 2000000;
    static constexpr uint64_t kCrecimiento = 10000;
    // Checks between two givings back, but for a reading over a limit.
    static constexpr int kComprobacionesEntreLiberaciones = 5;

private:
    // The reading of this check: given back first when needed.
    TLecturaMemoria Leer();

    uint64_t FLimite;
    uint64_t FLibreMinima;
    TLector FLector;
    TEscritor FEscribir;
    TLiberador FLiberar;
    // What the process held beyond what it used, after the last giving
    // back (or less, when it fell since), and the checks since then.
    uint64_t FRetenida = 0;
    int FDesdeLiberar = kComprobacionesEntreLiberaciones;
    uint64_t FMemoriaRegistrada = 0;
    bool FReinicioPedido = false;
};
