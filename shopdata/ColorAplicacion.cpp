/*
 * Keeps the application code under a mutex and derives the accent colour from it at each request.
 */
#include "shopdata/ColorAplicacion.h"

#include <mutex>

namespace ColorAplicacion {

namespace {

std::mutex g_mutex;
std::string g_codigo;

// Packs 8, 158, 95 as 8 + 40448 + 6225920 = 6266376.
constexpr int32_t Color(int r, int g, int b) { return r | (g << 8) | (b << 16); }

}  // namespace

void SetCodigoAplicacion(const std::string& codigo) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_codigo = codigo;
}

std::string CodigoAplicacion() {
    // The copy is made while the lock is held.
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_codigo;
}

int32_t ObtenerColorAplicacion() {
    if (CodigoAplicacion() == "QSYN") return Color(220, 0, 110);
    return Color(8, 158, 95);
}

}  // namespace ColorAplicacion
