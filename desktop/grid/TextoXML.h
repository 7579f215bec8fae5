#pragma once
// Cell texts as XML character data, for every exporter that writes XML
// (XML, HTML, and the parts of the spreadsheet and word-processor files).
#include <string>
#include <string_view>

namespace TextoXML {

// The text escaped for an element's content or an attribute value (quotes
// escaped too). Characters that XML 1.0 cannot hold (control characters
// other than tab, line feed and carriage return) are left out, and bytes
// that are not UTF-8 are read as Windows-1252, so the file always parses.
std::string Escapar(std::string_view texto);

// The same text without the escaping: valid UTF-8, XML characters only.
std::string Limpiar(std::string_view texto);

}  // namespace TextoXML
