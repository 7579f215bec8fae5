/*
 * Writes a table to disk as semicolon-separated CSV, the titles first and then the rows, and
 * reports progress after each row and failure through the result and an optional message.
 */
#include "desktop/ExportadorTabla.h"

#include <fstream>
#include <system_error>

namespace ExportadorTabla {

namespace {

// Quotes a field only when it holds a semicolon, a quote or a line break, and doubles inner
// quotes: 5" pipe becomes "5"" pipe".
std::string CampoCSV(const std::string& texto) {
    if (texto.find_first_of(";\"\r\n") == std::string::npos) return texto;
    std::string r = "\"";
    for (char c : texto) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

}  // namespace

bool Exportar(const TTablaExportable& tabla, TFormatoExportacion formato,
              const std::filesystem::path& fichero, const TProgresoExportacion& progreso,
              std::string* error) {
    if (formato != TFormatoExportacion::CSV) {
        if (error) *error = "Formato de exportación no disponible";
        return false;
    }
    std::ofstream out(fichero, std::ios::binary | std::ios::trunc);
    auto linea = [&](const std::vector<std::string>& campos) {
        for (std::size_t i = 0; i < campos.size(); ++i) out << (i ? ";" : "") << CampoCSV(campos[i]);
        out << "\r\n";
    };
    if (out) linea(tabla.Titulos);
    const int total = static_cast<int>(tabla.Filas.size());
    for (int i = 0; out && i < total; ++i) {
        linea(tabla.Filas[static_cast<std::size_t>(i)]);
        if (progreso) progreso(i + 1, total);
    }
    // Closing flushes the buffer, so a full disk may show only here. The test comes afterwards and
    // a partial file is removed.
    out.close();
    if (!out) {
        std::error_code ec;
        std::filesystem::remove(fichero, ec);
        if (error) *error = "No se puede escribir " + fichero.string();
        return false;
    }
    return true;
}

}  // namespace ExportadorTabla
