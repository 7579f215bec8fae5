#pragma once
// The service's watch over its own memory. Five times a second (the host's
// timer) it compares the memory of the process with the limit of the
// settings and the free memory of the machine; it reports growth in the log
// and asks for a restart when the process uses too much. The restart itself
// is the host's: it ends the running element and exits non-zero, and systemd
// starts the service again. Once it has asked for a restart the watchdog
// stays quiet, so a stopping service never asks twice.
#include <cstdint>
#include <functional>
#include <string>

class TPrestaShopServerData;

// Kilobytes (bytes / 1024).
struct TLecturaMemoria {
    uint64_t total = 0;       // physical memory of the machine
    uint64_t disponible = 0;  // memory available to new work
    uint64_t proceso = 0;     // private memory of this process
};

class TVigilanteMemoria {
public:
    using TLector = std::function<TLecturaMemoria()>;
    using TEscritor = std::function<void(const std::string& mensaje)>;

    // limite: "MaxMem" × 1000 (FMemoriaMaxima); libreMinima: FMemoriaLibreMinima.
    TVigilanteMemoria(uint64_t limite, uint64_t libreMinima, TLector lector, TEscritor escribir);
    // Watchdog of the data module: its limits, and its log at level 2 to both logs.
    static TVigilanteMemoria DeServerData(TPrestaShopServerData& dm, TLector lector = LeerProc);

    // One check. True when it asks for a restart (then and only the first time).
    bool Comprobar() noexcept;
    bool ReinicioPedido() const { return FReinicioPedido; }
    uint64_t MemoriaRegistrada() const { return FMemoriaRegistrada; }

    // The machine's figures from /proc/meminfo (MemTotal, MemAvailable), the
    // process's from /proc/self/status (RssAnon + VmSwap: its private
    // memory, in memory or swapped out). A machine figure that cannot be read
    // counts as 2,000,000, a process figure as 0.
    static TLecturaMemoria LeerProc();
    // The same from the given files (tests).
    static TLecturaMemoria LeerFicheros(const std::string& meminfo, const std::string& status);

    static constexpr uint64_t kSinLectura = 2000000;
    static constexpr uint64_t kCrecimiento = 10000;

private:
    uint64_t FLimite;
    uint64_t FLibreMinima;
    TLector FLector;
    TEscritor FEscribir;
    uint64_t FMemoriaRegistrada = 0;
    bool FReinicioPedido = false;
};
