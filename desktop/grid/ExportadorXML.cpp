/*
 * Streams the list's name, its column titles and its rows to the file, each cell naming its column
 * by the title at the same position. Write errors gather in the stream and are reported once,
 * after the close.
 */
#include "desktop/grid/ExportadorXML.h"

#include <fstream>

#include "desktop/grid/TextoXML.h"
#include "platform/rtl/Exception.h"

namespace ExportadorXML {

void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso) {
    std::ofstream out(fichero, std::ios::binary | std::ios::trunc);
    if (!out) throw rtl::Exception("No se puede crear el fichero " + fichero.string());
    // Escaped once here, since the titles are written again in the cells of each row.
    std::vector<std::string> titulos;
    titulos.reserve(tabla.Titulos.size());
    for (const auto& t : tabla.Titulos) titulos.push_back(TextoXML::Escapar(t));
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tabla Nombre=\"" << TextoXML::Escapar(tabla.Nombre)
        << "\">\n  <Columnas>\n";
    for (const auto& t : titulos) out << "    <Columna>" << t << "</Columna>\n";
    out << "  </Columnas>\n  <Filas>\n";
    const int total = static_cast<int>(tabla.Filas.size());
    for (int i = 0; out && i < total; ++i) {
        const auto& fila = tabla.Filas[static_cast<std::size_t>(i)];
        std::string l = "    <Fila>";
        // Follows the row's own length: a short row gives fewer cells, and with two titles the
        // third cell of a longer row gets an empty Columna.
        for (std::size_t c = 0; c < fila.size(); ++c) {
            l += "<Celda Columna=\"";
            l += c < titulos.size() ? titulos[c] : std::string();
            l += "\">" + TextoXML::Escapar(fila[c]) + "</Celda>";
        }
        out << l << "</Fila>\n";
        if (progreso) progreso(i + 1, total);
    }
    out << "  </Filas>\n</Tabla>\n";
    // Buffered text may still fail to be written here, so the check follows.
    out.close();
    if (!out) throw rtl::Exception("No se puede escribir el fichero " + fichero.string());
}

}  // namespace ExportadorXML
