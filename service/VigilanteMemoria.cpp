/*
 * Checks the process's memory on each call and decides, once, whether the service should restart.
 * Comprobar takes its reading through Leer, which may release freed memory and read again, so
 * growth reports and limits are judged on the later figures. Reader, log writer and releaser are
 * injected functions; the defaults parse the /proc files and ask the allocator.
 */
#include "service/VigilanteMemoria.h"

#include <fstream>
#include <sstream>

#include "platform/os/ProcessMemory.h"
#include "shopdata/PrestaShopServerData.h"

namespace {

// The value in kB of a "Name:   123 kB" line; nullopt when absent.
bool LeerCampo(const std::string& fichero, const std::string& nombre, uint64_t& valor) {
    std::ifstream in(fichero);
    std::string linea;
    while (std::getline(in, linea)) {
        // The colon is part of the comparison, so a longer field name that merely starts with
        // `nombre` does not match.
        if (linea.compare(0, nombre.size() + 1, nombre + ":") != 0) continue;
        std::istringstream ss(linea.substr(nombre.size() + 1));
        uint64_t v = 0;
        // On failure `valor` keeps what the caller put there; LeerFicheros relies on this for its
        // zero defaults.
        if (!(ss >> v)) return false;
        valor = v;
        return true;
    }
    return false;
}

}  // namespace

TVigilanteMemoria::TVigilanteMemoria(uint64_t limite, uint64_t libreMinima, TLector lector, TEscritor escribir,
                                     TLiberador liberar)
    : FLimite(limite),
      FLibreMinima(libreMinima),
      FLector(std::move(lector)),
      FEscribir(std::move(escribir)),
      FLiberar(std::move(liberar)) {}

TVigilanteMemoria TVigilanteMemoria::DeServerData(TPrestaShopServerData& dm, TLector lector, TLiberador liberar) {
    // The log lambda keeps this pointer, so the data module must outlive the watchdog. Negative
    // settings are raised to 0 first, since -1 cast to unsigned would become an enormous limit.
    TPrestaShopServerData* modulo = &dm;
    return TVigilanteMemoria(
        static_cast<uint64_t>(std::max(dm.FMemoriaMaxima, 0)), static_cast<uint64_t>(std::max(dm.FMemoriaLibreMinima, 0)),
        std::move(lector), [modulo](const std::string& m) { modulo->EscribirLog(2, true, "Sistema", "-", m); },
        std::move(liberar));
}

namespace {

// Subtracts only when the result is positive, as unsigned values would wrap. An unknown use (0)
// counts as nothing retained.
uint64_t Retenida(const TLecturaMemoria& m) { return m.enUso > 0 && m.proceso > m.enUso ? m.proceso - m.enUso : 0; }

}  // namespace

TLecturaMemoria TVigilanteMemoria::Leer() {
    TLecturaMemoria m = FLector();
    if (!FLiberar) return m;
    ++FDesdeLiberar;
    // The same two conditions that make Comprobar ask for a restart, tested here first so that it
    // sees the reading taken after the release.
    const bool sobreLimite = m.proceso > FLimite || (m.disponible < FLibreMinima && m.proceso > FLimite / 2);
    const uint64_t retenida = Retenida(m);
    // With FRetenida at 3000, growth alone triggers a release from 13001 kB retained, and only at
    // the fifth check since the last one. A reading over a limit does not wait.
    if (sobreLimite || (retenida > FRetenida + kCrecimiento && FDesdeLiberar >= kComprobacionesEntreLiberaciones)) {
        FLiberar();
        FDesdeLiberar = 0;
        m = FLector();
        FRetenida = Retenida(m);
    } else if (retenida < FRetenida) {
        // Lowers the baseline: after a fall from 20000 to 5000, growth counts from 5000 again.
        FRetenida = retenida;
    }
    return m;
}

bool TVigilanteMemoria::Comprobar() noexcept {
    if (FReinicioPedido) return false;
    try {
        const TLecturaMemoria m = Leer();
        // The mark only rises: after a report at 50000 kB the next comes above 60000.
        if (m.proceso > FMemoriaRegistrada + kCrecimiento) {
            FEscribir("Memoria del sistema (kb): " + std::to_string(m.total));
            FEscribir("Memoria utilizada por Tendalia (kb): " + std::to_string(m.proceso));
            FEscribir("Memoria libre (kb): " + std::to_string(m.disponible));
            FMemoriaRegistrada = m.proceso;
        }
        // Half the limit is required too, so a small process does not restart because others
        // filled the machine.
        if (m.disponible < FLibreMinima && m.proceso > FLimite / 2) {
            FEscribir("El sistema se está quedando sin memoria disponible. Liberando memoria de ShopBridge");
            FReinicioPedido = true;
        } else if (m.proceso > FLimite) {
            FEscribir("El servicio del Tendalia se reiniciará para liberar memoria.");
            FReinicioPedido = true;
        }
    } catch (...) {
    }
    // Exceptions end the check quietly. The flag is set after its message is written, so a failed
    // write leaves the request to the next check.
    return FReinicioPedido;
}

TLecturaMemoria TVigilanteMemoria::LeerProc() {
    TLecturaMemoria m = LeerFicheros("/proc/meminfo", "/proc/self/status");
    m.enUso = os::HeapInUse() / 1024;
    return m;
}

void TVigilanteMemoria::LiberarProc() { os::ReturnFreedMemory(); }

TLecturaMemoria TVigilanteMemoria::LeerFicheros(const std::string& meminfo, const std::string& status) {
    TLecturaMemoria m;
    // Both machine figures fall back together, even when just one is unreadable.
    if (!LeerCampo(meminfo, "MemTotal", m.total) || !LeerCampo(meminfo, "MemAvailable", m.disponible)) {
        m.total = kSinLectura;
        m.disponible = kSinLectura;
    }
    uint64_t anonima = 0, swap = 0;
    if (LeerCampo(status, "RssAnon", anonima)) {
        LeerCampo(status, "VmSwap", swap);
        m.proceso = anonima + swap;
    }
    return m;
}
