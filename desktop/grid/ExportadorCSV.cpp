/*
 * Writes the table line by line, converting and quoting each value on the way; a failed stream
 * ends the loop early and is reported once, after closing.
 */
#include "desktop/grid/ExportadorCSV.h"

#include <fstream>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"

namespace ExportadorCSV {

namespace {

// Converted first, so the test and the quoting work on the bytes that are written: 5" rojo;azul
// becomes "5"" rojo;azul".
std::string Campo(const std::string& texto) {
    const std::string utf8 = rtl::AnyToUtf8(texto);
    if (utf8.find_first_of(";\"\r\n") == std::string::npos) return utf8;
    std::string r = "\"";
    for (char c : utf8) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

}  // namespace

void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso) {
    std::ofstream out(fichero, std::ios::binary | std::ios::trunc);
    if (!out) throw rtl::Exception("No se puede crear el fichero " + fichero.string());
    auto linea = [&](const std::vector<std::string>& campos) {
        std::string l;
        for (std::size_t i = 0; i < campos.size(); ++i) {
            if (i) l += ';';
            l += Campo(campos[i]);
        }
        l += "\r\n";
        out << l;
    };
    out << "\xEF\xBB\xBF";
    linea(tabla.Titulos);
    const int total = static_cast<int>(tabla.Filas.size());
    for (int i = 0; out && i < total; ++i) {
        linea(tabla.Filas[static_cast<std::size_t>(i)]);
        if (progreso) progreso(i + 1, total);
    }
    // Closing flushes what is still buffered, so a full disk may show only now; the check has to
    // follow it.
    out.close();
    if (!out) throw rtl::Exception("No se puede escribir el fichero " + fichero.string());
}

}  // namespace ExportadorCSV
