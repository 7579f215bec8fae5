/*
 * Builds a workbook with a single sheet as a ZIP archive of XML parts. The package, workbook,
 * style and content-type parts are nearly all fixed text, and only the sheet and its name depend
 * on the table. Cell texts are written inside the cells, so there is no shared string part. The
 * parts refer to each other by path and relationship id, so a renamed part must be changed in each
 * constant that mentions it and in Escribir.
 */
#include "desktop/grid/ExportadorExcel.h"

#include "desktop/grid/ArchivoZip.h"
#include "desktop/grid/TextoXML.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"

namespace ExportadorExcel {

namespace {

// What a sheet holds at most.
constexpr std::size_t kMaxFilasHoja = 1048576;
// The last of these columns is XFD, index 16383 for LetrasColumna.
constexpr std::size_t kMaxColumnasHoja = 16384;
// Counted in characters, not bytes; see Celda.
constexpr std::size_t kMaxCaracteresCelda = 32767;

// The relationship parts get their type from their extension, while workbook, sheet and styles are
// named by full path. A further part with a type of its own needs its own Override here.
const char* kTiposContenido =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

// The entry point of the package: it leads a reader to the workbook.
const char* kRelaciones =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// Targets are relative to the xl folder. rId1 is the id the sheet element in Escribir uses, so the
// two must match.
const char* kRelacionesLibro =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

// Style 0 plain, style 1 bold (the titles).
const char* kEstilos =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// A sheet name: at most 31 characters, none of : \ / ? * [ ], not empty.
std::string NombreHoja(const std::string& nombre) {
    std::string limpio;
    for (char c : TextoXML::Limpiar(nombre)) {
        // Line breaks and tabs are dropped along with the forbidden characters.
        if (std::string_view(":\\/?*[]\r\n\t").find(c) != std::string_view::npos) continue;
        limpio += c;
    }
    // The cut comes before the apostrophes are removed, because it can itself leave one at the
    // end, where a sheet name may not have it.
    limpio = rtl::FirstUtf8Chars(limpio, 31);
    while (!limpio.empty() && limpio.front() == '\'') limpio.erase(0, 1);
    while (!limpio.empty() && limpio.back() == '\'') limpio.pop_back();
    // A name made up only of dropped characters, such as "[?]", ends up empty and gets the
    // fallback.
    return limpio.empty() ? "Hoja1" : limpio;
}

void Celda(std::string& xml, std::size_t columna, std::size_t fila, const std::string& texto, bool titulo) {
    // The byte count is a quick first test, as a text never has more characters than bytes; only
    // longer ones are measured in characters. A text of 20000 "ñ" takes 40000 bytes and still
    // fits. Too long a text stops the export instead of being cut.
    if (texto.size() > kMaxCaracteresCelda && rtl::FirstUtf8Chars(texto, kMaxCaracteresCelda).size() < texto.size())
        throw rtl::Exception("Un texto de la fila " + std::to_string(fila) +
                             " es demasiado largo para una celda de la hoja de cálculo");
    xml += "<c r=\"" + LetrasColumna(columna) + std::to_string(fila) + "\" t=\"inlineStr\"";
    // Refers to the bold entry of kEstilos by its position in cellXfs.
    if (titulo) xml += " s=\"1\"";
    // Without the preserve attribute a reader may drop spaces at the start or end of the text.
    xml += "><is><t xml:space=\"preserve\">" + TextoXML::Escapar(texto) + "</t></is></c>";
}

}  // namespace

// Takes a 0-based column. The letters have no zero digit, hence the decrement on each turn: 27
// becomes 28, then 27, giving B with 1 left over; that becomes 0, giving A, so the result is AB.
std::string LetrasColumna(std::size_t columna) {
    std::string letras;
    ++columna;
    while (columna > 0) {
        --columna;
        letras.insert(letras.begin(), static_cast<char>('A' + columna % 26));
        columna /= 26;
    }
    return letras;
}

void Escribir(const TTablaExportable& tabla, const std::filesystem::path& fichero,
              const TProgresoExportacion& progreso) {
    // The added one is the title row, which leaves room for 1048575 rows of data.
    if (tabla.Filas.size() + 1 > kMaxFilasHoja || tabla.Titulos.size() > kMaxColumnasHoja)
        throw rtl::Exception("La tabla no cabe en una hoja de cálculo");
    std::string hoja =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    hoja += "<row r=\"1\">";
    for (std::size_t c = 0; c < tabla.Titulos.size(); ++c) Celda(hoja, c, 1, tabla.Titulos[c], true);
    hoja += "</row>";
    const int total = static_cast<int>(tabla.Filas.size());
    for (int i = 0; i < total; ++i) {
        const auto& fila = tabla.Filas[static_cast<std::size_t>(i)];
        // Sheet rows count from 1 and the titles take the first, so the data row with index 0 goes
        // to row 2.
        const std::size_t r = static_cast<std::size_t>(i) + 2;
        hoja += "<row r=\"" + std::to_string(r) + "\">";
        for (std::size_t c = 0; c < fila.size(); ++c) Celda(hoja, c, r, fila[c], false);
        hoja += "</row>";
        // Progress follows the building of the XML, so the last call comes before the archive is
        // written.
        if (progreso) progreso(i + 1, total);
    }
    hoja += "</sheetData></worksheet>";

    const std::string libro =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"" +
        TextoXML::Escapar(NombreHoja(tabla.Nombre)) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

    // The path is not used until here, so a table or cell that does not fit has already thrown and
    // an existing file is left as it was.
    TArchivoZip zip(fichero);
    zip.Agregar("[Content_Types].xml", kTiposContenido);
    zip.Agregar("_rels/.rels", kRelaciones);
    zip.Agregar("xl/workbook.xml", libro);
    zip.Agregar("xl/_rels/workbook.xml.rels", kRelacionesLibro);
    zip.Agregar("xl/styles.xml", kEstilos);
    zip.Agregar("xl/worksheets/sheet1.xml", hoja);
    zip.Cerrar();
}

}  // namespace ExportadorExcel
