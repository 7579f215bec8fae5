/*
 * Builds the whole document part as one string in memory, then packs it with two fixed parts into
 * a zip archive. Title and data cells go through the same helper with the same width, so they
 * agree with the table's grid. The progress reports cover the building of the text; the archive is
 * written after the last of them.
 */
#include "desktop/grid/ExportadorWord.h"

#include <algorithm>

#include "desktop/grid/ArchivoZip.h"
#include "desktop/grid/TextoXML.h"
#include "platform/rtl/Exception.h"

namespace ExportadorWord {

namespace {

// Tells a reader the type of each part: defaults by extension, and an override that marks the main
// document. The part name must match the one given to the archive in Escribir, apart from its
// leading slash.
const char* kTiposContenido =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// The package's root relationships, through which a reader finds the main document. The target is
// relative to the package root and must match the archive entry too.
const char* kRelaciones =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// A4 landscape with 1.27 cm margins, in twentieths of a point.
constexpr int kAnchoPagina = 16838;
constexpr int kAltoPagina = 11906;
// Used on all four sides. The two side margins leave 16838 - 2 * 720 = 15398 for the columns.
constexpr int kMargen = 720;

// One cell: a paragraph whose runs are the text's lines, separated by breaks.
void Celda(std::string& xml, const std::string& texto, int ancho, bool titulo) {
    xml += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(ancho) + "\" w:type=\"dxa\"/></w:tcPr><w:p>";
    const std::string limpio = TextoXML::Limpiar(texto);
    const char* propiedades = titulo ? "<w:rPr><w:b/></w:rPr>" : "";
    std::size_t inicio = 0;
    bool primera = true;
    // The test is <= so that an empty text still gives one run, and a text ending in a line break
    // gives a last empty line. With "ab\ncd" (size 5) the first turn takes 0 to 2 and moves to 3;
    // the second finds no break, takes 3 to 5 and moves to 6, which ends the loop.
    while (inicio <= limpio.size()) {
        std::size_t fin = limpio.find('\n', inicio);
        if (fin == std::string::npos) fin = limpio.size();
        std::string linea = limpio.substr(inicio, fin - inicio);
        // Text with CR LF endings is split at the LF, which leaves the CR on the line.
        if (!linea.empty() && linea.back() == '\r') linea.pop_back();
        xml += "<w:r>";
        // The format wants a run's properties ahead of its content, so the bold goes in before the
        // break.
        xml += propiedades;
        if (!primera) xml += "<w:br/>";
        // Without the preserve attribute, blanks at either end of the line could be dropped.
        xml += "<w:t xml:space=\"preserve\">" + TextoXML::Escapar(linea) + "</w:t></w:r>";
        primera = false;
        inicio = fin + 1;
    }
    xml += "</w:p></w:tc>";
}

}  // namespace

void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso) {
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    const std::size_t columnas = tabla.Titulos.size();
    const int total = static_cast<int>(tabla.Filas.size());
    // A table needs at least one column; a list without columns is an empty
    // page.
    if (columnas > 0) {
        // Five columns get 15398 / 5 = 3079 each, the remainder being dropped. The lower limit of
        // 1 matters only beyond 15398 columns, where the division gives 0.
        const int ancho = std::max(1, (kAnchoPagina - 2 * kMargen) / static_cast<int>(columnas));
        doc +=
            "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>"
            "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
            "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
            "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
            "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
            "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
            "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
            "</w:tblBorders></w:tblPr><w:tblGrid>";
        for (std::size_t c = 0; c < columnas; ++c) doc += "<w:gridCol w:w=\"" + std::to_string(ancho) + "\"/>";
        doc += "</w:tblGrid><w:tr><w:trPr><w:tblHeader/></w:trPr>";
        for (const auto& t : tabla.Titulos) Celda(doc, t, ancho, true);
        doc += "</w:tr>";
        for (int i = 0; i < total; ++i) {
            const auto& fila = tabla.Filas[static_cast<std::size_t>(i)];
            doc += "<w:tr>";
            // Every row has the table's cells, whatever the row holds.
            for (std::size_t c = 0; c < columnas; ++c)
                Celda(doc, c < fila.size() ? fila[c] : std::string(), ancho, false);
            doc += "</w:tr>";
            if (progreso) progreso(i + 1, total);
        }
        doc += "</w:tbl>";
    }
    // The body ends with a paragraph (a word processor refuses a document
    // whose last block is a table), then the page settings.
    doc += "<w:p/><w:sectPr><w:pgSz w:w=\"" + std::to_string(kAnchoPagina) + "\" w:h=\"" +
           std::to_string(kAltoPagina) + "\" w:orient=\"landscape\"/><w:pgMar w:top=\"" + std::to_string(kMargen) +
           "\" w:right=\"" + std::to_string(kMargen) + "\" w:bottom=\"" + std::to_string(kMargen) +
           "\" w:left=\"" + std::to_string(kMargen) +
           "\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";

    // The archive is created once the text is complete, so a failure while building it does not
    // touch the file.
    TArchivoZip zip(fichero);
    zip.Agregar("[Content_Types].xml", kTiposContenido);
    zip.Agregar("_rels/.rels", kRelaciones);
    zip.Agregar("word/document.xml", doc);
    zip.Cerrar();
}

}  // namespace ExportadorWord
