// Each list exporter writes a file that a reader of its own kind opens and
// that holds every column title and every row: CSV read back by a CSV
// reader, HTML and XML by an XML reader, the spreadsheet and word-processor
// files opened as zip archives and their sheet and document read as XML.
#include <gtest/gtest.h>

#include <zip.h>

#include <QString>
#include <QXmlStreamReader>

#include <fstream>
#include <sstream>

#include "desktop/grid/ExportadorExcel.h"
#include "desktop/grid/ExportadorTabla.h"
#include "tests/desktop/grid/ComunRejilla.h"

namespace prueba_exportadortabla {

using comunrejilla::TCarpetaTemporal;
using TFilas = std::vector<std::vector<std::string>>;

// Texts that break careless writers: separators, quotes, markup, line
// breaks, accents, leading zeros, empty cells, a control character.
TTablaExportable Tabla() {
    TTablaExportable t;
    t.Nombre = "Productos";
    t.Titulos = {"Código", "Nombre; completo", "Precio \"PVP\""};
    // Other tests rely on this shape: the XML test expects nine cells, and the spreadsheet test
    // looks for C4, the last cell of the third row once the titles take row 1.
    t.Filas = {
        {"0012", "Camión <grande> & \"azul\"", "12.50"},
        {"0013", "O'Neill; línea 1\nlínea 2", ""},
        {"=1+1", "ñandú\x01", "-3"},
    };
    return t;
}

// What an XML-based file can hold: the control character is left out.
TFilas Esperado(const TTablaExportable& t) {
    // The titles become row 0, because the readers return the title line as a row like the others.
    // Then the control byte is erased from every cell, which turns the last row's second cell into
    // plain "ñandú".
    TFilas r = {t.Titulos};
    r.insert(r.end(), t.Filas.begin(), t.Filas.end());
    for (auto& f : r)
        for (auto& c : f) std::erase(c, '\x01');
    return r;
}

std::string Leer(const std::filesystem::path& ruta) {
    // Binary mode keeps CR LF pairs as they are on disk, which the CSV reader needs to find the
    // end of a row. A file that cannot be opened gives an empty string.
    std::ifstream in(ruta, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Texto(const QString& q) { return q.toStdString(); }

// RFC 4180 with ";" as separator.
TFilas LeerCSV(std::string texto) {
    TFilas filas;
    std::vector<std::string> fila;
    std::string campo;
    bool comillas = false;
    // Walks the bytes once with a single state, inside or outside quotes. Separators and line
    // breaks count only outside them, so "O'Neill; línea 1\nlínea 2" in quotes stays one cell.
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (comillas) {
            // Two quotes in a row inside a quoted field stand for one: the field "Precio ""PVP"""
            // is read as Precio "PVP". This must be tested before the closing quote, or the first
            // of the pair would end the field.
            if (c == '"' && i + 1 < texto.size() && texto[i + 1] == '"') {
                campo += '"';
                ++i;
            } else if (c == '"') {
                comillas = false;
            } else {
                campo += c;
            }
        } else if (c == '"') {
            comillas = true;
        } else if (c == ';') {
            fila.push_back(std::move(campo));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // field is gathered.
            campo.clear();
        } else if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') {
            // The last field has no separator after it and is stored here, even when empty, as in
            // the row of "0013". A line feed without its carriage return does not end a row; it
            // falls through to the field's text.
            fila.push_back(std::move(campo));
            campo.clear();
            filas.push_back(std::move(fila));
            fila.clear();
            ++i;
        } else {
            campo += c;
        }
    }
    EXPECT_FALSE(comillas);
    EXPECT_TRUE(campo.empty() && fila.empty()) << "the last line ends with CR LF";
    return filas;
}

// The rows of an XML document: a row is each `fila` element, a cell each
// `celda` element inside it (its whole text; `salto` elements inside a cell
// are line breaks). Fails the test on a document that does not parse.
TFilas LeerXML(const std::string& xml, const QString& fila, const QString& celda, const QString& salto = {},
               std::map<std::string, std::string>* otros = nullptr) {
    QXmlStreamReader r(QByteArray::fromStdString(xml));
    TFilas filas;
    bool enCelda = false;
    std::string texto;
    std::string ultimo;
    // The loop also ends on a parse error, since the reader then reports that it is at its end;
    // the check after the loop tells the two cases apart.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // Text outside cells is filed under the element opened last, which is how the HTML
            // test gets the page title from `otros`.
            ultimo = Texto(r.qualifiedName().toString());
            // Names are compared with their prefix, so callers pass "w:tr" and not "tr". A row
            // without matching cells still adds an empty row.
            if (r.qualifiedName() == fila) filas.emplace_back();
            if (r.qualifiedName() == celda) {
                enCelda = true;
                texto.clear();
            }
            if (enCelda && !salto.isEmpty() && r.qualifiedName() == salto) texto += '\n';
        } else if (r.isCharacters() && enCelda) {
            // Text is appended because one cell can arrive as several pieces, for example around a
            // line-break element or from nested elements.
            texto += Texto(r.text().toString());
        } else if (r.isCharacters() && otros && !r.isWhitespace()) {
            (*otros)[ultimo] += Texto(r.text().toString());
        } else if (r.isEndElement() && r.qualifiedName() == celda) {
            enCelda = false;
            // A cell that closes before any row has opened is dropped, as there is no row to hold
            // it.
            if (!filas.empty()) filas.back().push_back(texto);
        }
    }
    EXPECT_FALSE(r.hasError()) << Texto(r.errorString()) << " at line " << r.lineNumber();
    return filas;
}

// One entry of a zip archive; fails the test when it cannot be read.
std::string EntradaZip(const std::filesystem::path& ruta, const char* nombre) {
    int error = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks when opening, so a damaged archive
    // is more likely to fail here than at a single entry.
    zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(z, nullptr) << "zip error " << error;
    // EXPECT_NE records the failure but does not stop the function, so the null handle has to be
    // turned away here.
    if (!z) return {};
    zip_stat_t st;
    std::string datos;
    if (zip_stat(z, nombre, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, nombre, 0);
        // st.size is the uncompressed size, so the buffer takes the whole entry and the read must
        // return exactly that many bytes.
        datos.resize(st.size);
        EXPECT_EQ(zip_fread(f, datos.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
    } else {
        ADD_FAILURE() << "no entry " << nombre;
    }
    zip_close(z);
    return datos;
}

std::filesystem::path Exportar(const TCarpetaTemporal& carpeta, TFormatoExportacion formato, const char* nombre,
                               const TTablaExportable& tabla = Tabla()) {
    const auto ruta = carpeta.Ruta() / nombre;
    std::string error;
    std::vector<int> progreso;
    // Each progress call is stored as one number, p * 10 + n. With three rows the last call must
    // be (3, 3), stored as 33, which is the row count times 11.
    EXPECT_TRUE(ExportadorTabla::Exportar(tabla, formato, ruta, [&](int p, int n) { progreso.push_back(p * 10 + n); },
                                          &error))
        << error;
    // An empty table may give no progress calls, and back() on an empty vector is undefined.
    if (!tabla.Filas.empty()) {
        EXPECT_EQ(progreso.size(), tabla.Filas.size());
        EXPECT_EQ(progreso.back(), static_cast<int>(tabla.Filas.size()) * 11);
    }
    // Nothing is left beside it.
    int ficheros = 0;
    // The count must be one, so every call needs a fresh folder; a second export into the same
    // folder under another name would fail here.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(carpeta.Ruta())) ++ficheros;
    EXPECT_EQ(ficheros, 1);
    return ruta;
}

TEST(ExportacionTabla, CsvIsReadBackByACsvReader) {
    TCarpetaTemporal carpeta;
    const auto ruta = Exportar(carpeta, TFormatoExportacion::CSV, "lista.csv");
    std::string texto = Leer(ruta);
    // The file must open with the three bytes of the UTF-8 byte order mark. They are cut off
    // before parsing, or they would become part of the first title.
    ASSERT_EQ(texto.substr(0, 3), "\xEF\xBB\xBF");
    TFilas esperado = {Tabla().Titulos};
    for (const auto& f : Tabla().Filas) esperado.push_back(f);
    // CSV holds every byte, the control character too.
    EXPECT_EQ(LeerCSV(texto.substr(3)), esperado);
}

TEST(ExportacionTabla, HtmlIsAWellFormedPageWithTheTable) {
    TCarpetaTemporal carpeta;
    const auto ruta = Exportar(carpeta, TFormatoExportacion::HTML, "lista.html");
    const std::string html = Leer(ruta);
    std::map<std::string, std::string> otros;
    // The title row has "th" cells and no "td", so it comes back from this pass as an empty row 0.
    // A second pass reads the "th" cells, and its first row is put in that place.
    TFilas filas = LeerXML(html, "tr", "td", {}, &otros);
    EXPECT_EQ(otros["title"], "Grid to HTML Export");
    const TFilas titulos = LeerXML(html, "tr", "th");
    ASSERT_FALSE(titulos.empty());
    filas[0] = titulos[0];
    EXPECT_EQ(filas, Esperado(Tabla()));
}

TEST(ExportacionTabla, XmlHoldsColumnsAndCells) {
    TCarpetaTemporal carpeta;
    const auto ruta = Exportar(carpeta, TFormatoExportacion::XML, "lista.xml");
    const std::string xml = Leer(ruta);
    TFilas filas = LeerXML(xml, "Fila", "Celda");
    // The column list is read with the same reader by treating "Columnas" as the row and "Columna"
    // as the cell, which gives a single row of titles.
    const TFilas columnas = LeerXML(xml, "Columnas", "Columna");
    ASSERT_EQ(columnas.size(), 1u);
    filas.insert(filas.begin(), columnas[0]);
    EXPECT_EQ(filas, Esperado(Tabla()));
    // Each cell names its column.
    QXmlStreamReader r(QByteArray::fromStdString(xml));
    std::vector<std::string> nombres;
    // readNextStartElement returns false at each closing tag, not just at the end of the document,
    // so atEnd keeps the loop going and isStartElement skips those stops.
    while (r.readNextStartElement() || !r.atEnd())
        if (r.isStartElement() && r.name() == QStringLiteral("Celda"))
            nombres.push_back(Texto(r.attributes().value("Columna").toString()));
    // Three rows of three cells. Counting from 0, entries 4 and 5 are the second and third cells
    // of the second row.
    ASSERT_EQ(nombres.size(), 9u);
    EXPECT_EQ(nombres[4], "Nombre; completo");
    EXPECT_EQ(nombres[5], "Precio \"PVP\"");
}

TEST(ExportacionTabla, SpreadsheetIsAWorkbookWithOneSheetOfTexts) {
    TCarpetaTemporal carpeta;
    const auto ruta = Exportar(carpeta, TFormatoExportacion::Excel, "lista.xlsx");
    EXPECT_NE(EntradaZip(ruta, "[Content_Types].xml")
                  .find("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
              std::string::npos);
    // These two checks follow the links a reader follows: from the package to the workbook, and
    // from the workbook to its sheet.
    EXPECT_NE(EntradaZip(ruta, "_rels/.rels").find("Target=\"xl/workbook.xml\""), std::string::npos);
    EXPECT_NE(EntradaZip(ruta, "xl/_rels/workbook.xml.rels").find("Target=\"worksheets/sheet1.xml\""),
              std::string::npos);
    std::map<std::string, std::string> otros;
    // The rows returned here and for the styles are not compared; the calls serve to fail the test
    // if either part is missing or is not well-formed XML.
    LeerXML(EntradaZip(ruta, "xl/workbook.xml"), "sheets", "sheet", {}, &otros);
    EXPECT_NE(EntradaZip(ruta, "xl/workbook.xml").find("name=\"Productos\""), std::string::npos);
    LeerXML(EntradaZip(ruta, "xl/styles.xml"), "cellXfs", "xf");
    const std::string hoja = EntradaZip(ruta, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(LeerXML(hoja, "row", "c"), Esperado(Tabla()));
    // Texts stay texts: no cell is a number or a formula.
    EXPECT_EQ(hoja.find("<f>"), std::string::npos);
    // C4 holds "-3" and the row's first cell holds "=1+1", the two values most easily taken for a
    // number and a formula.
    EXPECT_NE(hoja.find("<c r=\"C4\" t=\"inlineStr\">"), std::string::npos);
}

TEST(ExportacionTabla, WordDocumentHoldsOneTable) {
    TCarpetaTemporal carpeta;
    const auto ruta = Exportar(carpeta, TFormatoExportacion::Word, "lista.docx");
    EXPECT_NE(EntradaZip(ruta, "[Content_Types].xml")
                  .find("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"),
              std::string::npos);
    EXPECT_NE(EntradaZip(ruta, "_rels/.rels").find("Target=\"word/document.xml\""), std::string::npos);
    const std::string doc = EntradaZip(ruta, "word/document.xml");
    // Passing "w:br" lets the reader turn Word's break elements back into the line feed inside the
    // second row's name.
    EXPECT_EQ(LeerXML(doc, "w:tr", "w:tc", "w:br"), Esperado(Tabla()));
}

TEST(ExportacionTabla, EmptyListsStillOpen) {
    TTablaExportable vacia;
    vacia.Nombre = "Nada";
    vacia.Titulos = {"A", "B"};
    TTablaExportable sinColumnas;
    for (auto formato : {TFormatoExportacion::Excel, TFormatoExportacion::Word, TFormatoExportacion::HTML,
                         TFormatoExportacion::CSV, TFormatoExportacion::XML}) {
        SCOPED_TRACE(static_cast<int>(formato));
        // Two folders, because Exportar expects to find just its own file in the one it is given.
        TCarpetaTemporal c1, c2;
        const auto r1 = Exportar(c1, formato, "vacia", vacia);
        const auto r2 = Exportar(c2, formato, "sin", sinColumnas);
        EXPECT_TRUE(std::filesystem::exists(r1));
        EXPECT_TRUE(std::filesystem::exists(r2));
        if (formato == TFormatoExportacion::Excel) {
            // With no rows, the sheet still holds its title row. For Word, a table without columns
            // must give no table rows at all.
            EXPECT_EQ(LeerXML(EntradaZip(r1, "xl/worksheets/sheet1.xml"), "row", "c"), (TFilas{{"A", "B"}}));
        }
        if (formato == TFormatoExportacion::Word) {
            EXPECT_EQ(LeerXML(EntradaZip(r1, "word/document.xml"), "w:tr", "w:tc"), (TFilas{{"A", "B"}}));
            EXPECT_TRUE(LeerXML(EntradaZip(r2, "word/document.xml"), "w:tr", "w:tc").empty());
        }
    }
}

TEST(ExportacionTabla, AFailureLeavesNoFileAndKeepsTheOldOne) {
    TCarpetaTemporal carpeta;
    for (auto formato : {TFormatoExportacion::Excel, TFormatoExportacion::Word, TFormatoExportacion::HTML,
                         TFormatoExportacion::CSV, TFormatoExportacion::XML}) {
        SCOPED_TRACE(static_cast<int>(formato));
        std::string error;
        // A folder that does not exist.
        const auto fuera = carpeta.Ruta() / "no" / "lista";
        EXPECT_FALSE(ExportadorTabla::Exportar(Tabla(), formato, fuera, {}, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(std::filesystem::exists(fuera.parent_path()));
        // The name of a folder: the file cannot replace it, and nothing is
        // left beside it.
        const auto carpetaDestino = carpeta.Ruta() / "destino";
        // The folder is shared by all five formats, so from the second pass on "destino" already
        // exists; create_directory then returns false without throwing.
        std::filesystem::create_directory(carpetaDestino);
        // Cleared so that the message checked next comes from this call and not from the one
        // before.
        error.clear();
        EXPECT_FALSE(ExportadorTabla::Exportar(Tabla(), formato, carpetaDestino, {}, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(std::filesystem::is_directory(carpetaDestino));
        // A progress callback that fails: the file that stood there stays
        // as it was.
        const auto previo = carpeta.Ruta() / "previo";
        { std::ofstream(previo) << "antes"; }
        // The exception must not leave Exportar: it comes back as false, with the exception's own
        // text as the error.
        EXPECT_FALSE(ExportadorTabla::Exportar(
            Tabla(), formato, previo, [](int, int) { throw std::runtime_error("cancelado"); }, &error));
        EXPECT_EQ(error, "cancelado");
        EXPECT_EQ(Leer(previo), "antes");
        int ficheros = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(carpeta.Ruta())) ++ficheros;
        // Two entries mean that no partial file remains after three failed exports and that the
        // folder "no" was not created.
        EXPECT_EQ(ficheros, 2);  // "destino" and "previo"
    }
    std::string error;
    // The value 9 is none of the five formats used above; it must be refused with a message
    // instead of writing a file.
    EXPECT_FALSE(
        ExportadorTabla::Exportar(Tabla(), static_cast<TFormatoExportacion>(9), carpeta.Ruta() / "x", {}, &error));
    EXPECT_EQ(error, "Formato de exportación no disponible");
}

TEST(ExportacionTabla, SpreadsheetColumnLetters) {
    // The cases sit on both sides of each change in length. There are 26 one-letter names and 676
    // two-letter ones, 702 in all, so index 701 is "ZZ" and 702 is the first with three letters.
    // Index 16383 is the last column an xlsx sheet can have.
    const std::vector<std::pair<std::size_t, std::string>> casos = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto& [columna, letras] : casos) EXPECT_EQ(ExportadorExcel::LetrasColumna(columna), letras);
}

}  // namespace prueba_exportadortabla
