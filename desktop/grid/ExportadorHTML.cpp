/*
 * Streams the page straight to the file: the fixed head, the title row, then one text line per
 * list row. Write errors are not tested call by call; they stay in the stream's failure state
 * until the check after the close.
 */
#include "desktop/grid/ExportadorHTML.h"

#include <fstream>

#include "desktop/grid/TextoXML.h"
#include "platform/rtl/Exception.h"

namespace ExportadorHTML {

void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso) {
    std::ofstream out(fichero, std::ios::binary | std::ios::trunc);
    if (!out) throw rtl::Exception("No se puede crear el fichero " + fichero.string());
    out << "<!DOCTYPE html>\n"
           "<html>\n<head>\n<meta charset=\"utf-8\"/>\n"
           "<title>Grid to HTML Export</title>\n"
           "<style>table{border-collapse:collapse}th,td{border:1px solid #999;padding:2px 4px;"
           "white-space:pre-wrap;vertical-align:top}th{background:#e8e8e8}</style>\n"
           "</head>\n<body>\n<table>\n<thead>\n<tr>";
    for (const auto& t : tabla.Titulos) out << "<th>" << TextoXML::Escapar(t) << "</th>";
    out << "</tr>\n</thead>\n<tbody>\n";
    const int total = static_cast<int>(tabla.Filas.size());
    // The stream is part of the condition, so a full disk ends the loop at once, with no more
    // progress reports.
    for (int i = 0; out && i < total; ++i) {
        std::string l = "<tr>";
        for (const auto& c : tabla.Filas[static_cast<std::size_t>(i)]) l += "<td>" + TextoXML::Escapar(c) + "</td>";
        out << l << "</tr>\n";
        if (progreso) progreso(i + 1, total);
    }
    out << "</tbody>\n</table>\n</body>\n</html>\n";
    // The close flushes the buffer, and a failure in that last write shows only afterwards.
    out.close();
    if (!out) throw rtl::Exception("No se puede escribir el fichero " + fichero.string());
}

}  // namespace ExportadorHTML
