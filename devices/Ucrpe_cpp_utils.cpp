/*
 * Reads single members of a report's parameter fields and builds five-line summaries of document
 * files. The parameter accessors share one lookup, and those with a second index add a checked
 * list access. Summaries come by two routes: compound files go through TFileSummaryInformation,
 * while Office packages are opened as zip archives, their core-properties entry is read within a
 * size limit, made valid UTF-8 and searched for tags as plain text. Both routes give the same
 * prefixes in the same order, so a caller can treat the lists alike.
 */
#include "devices/Ucrpe_cpp_utils.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "devices/ElementoLista.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"

namespace Ucrpe_cpp_utils {

namespace {

using TCrParamInfoValueType = TCrpeParamField::TCrParamInfoValueType;

// The accessors below reach their parameter through this one lookup and then copy out the member
// they need.
const TCrpeParamField& Param(const TCrpe& crpe, int index) {
    return crpe.ParamField(index);
}

// Position of the first occurrence of an ASCII tag, without regard to case.
size_t BuscarSinMayusculas(std::string_view texto, std::string_view etiqueta) {
    // The casts matter for bytes of 0x80 and above: where char is signed they would be negative,
    // which tolower does not accept.
    auto igual = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    auto it = std::search(texto.begin(), texto.end(), etiqueta.begin(), etiqueta.end(), igual);
    return it == texto.end() ? std::string_view::npos : static_cast<size_t>(it - texto.begin());
}

// The text before the closing tag (all of it without one), and within that
// the text after the opening tag (nothing without one).
std::string ValorEntre(std::string_view texto, std::string_view abre, std::string_view cierra) {
    // The closing tag is sought first and the text cut there, so the opening tag counts only if it
    // comes earlier. With a 10-character opening tag at position 1 and the closing tag at 14, the
    // text is cut to 14 characters and the value is the three from position 11. An opening tag
    // found only after the first closing one gives an empty value.
    size_t fin = BuscarSinMayusculas(texto, cierra);
    if (fin != std::string_view::npos) texto = texto.substr(0, fin);
    size_t inicio = BuscarSinMayusculas(texto, abre);
    if (inicio == std::string_view::npos) return "";
    return std::string(texto.substr(inicio + abre.size()));
}

// The bytes as UTF-8: a malformed sequence becomes U+FFFD.
std::string ComoUtf8(std::string_view bytes) {
    // Valid text is returned as it is; the character-by-character rebuild is for malformed input
    // alone.
    if (rtl::IsValidUtf8(bytes)) return std::string(bytes);
    std::string r;
    size_t pos = 0;
    while (pos < bytes.size()) {
        // The loop ends only because this call moves pos forward, on malformed bytes as well.
        auto cp = rtl::NextUtf8Char(bytes, pos);
        rtl::AppendUtf8(r, cp ? *cp : U'\uFFFD');
    }
    return r;
}

// Turns a zip_open error code into text. The string belongs to the error structure, so it is
// copied before the structure is finished.
std::string ErrorZip(int codigo) {
    zip_error_t error;
    zip_error_init_with_code(&error, codigo);
    std::string texto = zip_error_strerror(&error);
    zip_error_fini(&error);
    return texto;
}

// Discarding closes the archive without writing anything back, which suits an archive that is only
// read.
struct CerrarZip {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct CerrarEntrada {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Returns the raw bytes of the entry. The entry handle is declared after the archive handle, so it
// is destroyed first, as it must be while its archive is still open. Messages are built before
// either is closed, since the library's error texts belong to those handles.
std::string LeerCoreXml(const std::string& fichero) {
    constexpr const char* kEntrada = "docProps/core.xml";
    int codigo = 0;
    // A failed open leaves no archive object to ask for the error, hence the separate code.
    std::unique_ptr<zip_t, CerrarZip> zip(zip_open(fichero.c_str(), ZIP_RDONLY, &codigo));
    if (!zip) throw rtl::Exception("No se puede abrir el fichero " + fichero + ": " + ErrorZip(codigo));

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip.get(), kEntrada, 0, &st) != 0)
        throw rtl::Exception("El fichero " + fichero + " no tiene la entrada " + kEntrada + ": " +
                             zip_strerror(zip.get()));
    // The size means something only when its valid flag is set. An entry of exactly 4194304 bytes
    // is still accepted.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > kTamanoMaximoCoreXml)
        throw rtl::Exception("La entrada " + std::string(kEntrada) + " del fichero " + fichero +
                             " es demasiado grande");
    std::unique_ptr<zip_file_t, CerrarEntrada> entrada(zip_fopen(zip.get(), kEntrada, 0));
    if (!entrada)
        throw rtl::Exception("No se puede leer la entrada " + std::string(kEntrada) + " del fichero " + fichero +
                             ": " + zip_strerror(zip.get()));

    // The stated size is not trusted: reading stops past the bound.
    std::string bytes;
    char bloque[65536];
    for (;;) {
        zip_int64_t n = zip_fread(entrada.get(), bloque, sizeof bloque);
        if (n < 0)
            throw rtl::Exception("No se puede leer la entrada " + std::string(kEntrada) + " del fichero " +
                                 fichero + ": " + zip_file_strerror(entrada.get()));
        if (n == 0) break;
        bytes.append(bloque, static_cast<size_t>(n));
        // Checked after each block, so the buffer never holds more than the limit plus one block:
        // 4194304 + 65536 = 4259840 bytes.
        if (bytes.size() > kTamanoMaximoCoreXml)
            throw rtl::Exception("La entrada " + std::string(kEntrada) + " del fichero " + fichero +
                                 " es demasiado grande");
    }
    return bytes;
}

}  // namespace

bool CRPEParamInSubreport(const TCrpe& crpe, int index) {
    // A parameter counts as a subreport's when it carries a report name; an empty name means the
    // main report.
    return !Param(crpe, index).ReportName.empty();
}
int CRPEGetParamType(const TCrpe& crpe, int index) {
    // Callers receive the bare number, so reordering the enumeration would change what they see.
    return static_cast<int>(Param(crpe, index).ParamType);
}
std::string CRPEGetParamName(const TCrpe& crpe, int index) {
    return Param(crpe, index).Name;
}
std::string CRPEGetParamPrompt(const TCrpe& crpe, int index) {
    return Param(crpe, index).Prompt;
}
std::string CRPEGetParamPromptValue(const TCrpe& crpe, int index) {
    return Param(crpe, index).PromptValue;
}
std::string CRPEGetParamCurrentValue(const TCrpe& crpe, int index) {
    return Param(crpe, index).CurrentValue;
}
bool CRPEGetParamValueLimit(const TCrpe& crpe, int index) {
    return Param(crpe, index).ValueLimit;
}
std::string CRPEGetParamValueMin(const TCrpe& crpe, int index) {
    return Param(crpe, index).ValueMin;
}
std::string CRPEGetParamValueMax(const TCrpe& crpe, int index) {
    return Param(crpe, index).ValueMax;
}
bool CRPEGetParamAllowMultipleValues(const TCrpe& crpe, int index) {
    return Param(crpe, index).Info.AllowMultipleValues;
}
int CRPEGetParamPromptValuesCount(const TCrpe& crpe, int index) {
    // The count is the exclusive upper bound for valueIndex in the two accessors that follow: with
    // 3 values, 0 to 2 are accepted.
    return static_cast<int>(Param(crpe, index).PromptValues.size());
}
std::string CRPEGetParamPromptValuesText(const TCrpe& crpe, int index, int valueIndex) {
    // The second index is checked separately from the first, so a valid parameter with no offered
    // values still raises for valueIndex 0.
    return devices::ElementoLista(Param(crpe, index).PromptValues, valueIndex).Text;
}
std::string CRPEGetParamPromptValuesDesc(const TCrpe& crpe, int index, int valueIndex) {
    return devices::ElementoLista(Param(crpe, index).PromptValues, valueIndex).Description;
}
bool CRPEIsParamRangeType(const TCrpe& crpe, int index) {
    return Param(crpe, index).Info.ValueType == TCrParamInfoValueType::vtRange;
}
int CRPEGetParamRangeCount(const TCrpe& crpe, int index) {
    return static_cast<int>(Param(crpe, index).Ranges.size());
}
std::string CRPEGetParamRangeStart(const TCrpe& crpe, int index, int rangeIndex) {
    // As with the offered values, a rangeIndex that is negative or not below
    // CRPEGetParamRangeCount raises rtl::Exception.
    return devices::ElementoLista(Param(crpe, index).Ranges, rangeIndex).RangeStart;
}
std::string CRPEGetParamRangeEnd(const TCrpe& crpe, int index, int rangeIndex) {
    return devices::ElementoLista(Param(crpe, index).Ranges, rangeIndex).RangeEnd;
}
std::string CRPEGetBrowseField(const TCrpe& crpe, int index) {
    return Param(crpe, index).BrowseField;
}

std::unique_ptr<TFileSummaryInformation> CRPEGetSummaryInfo(const std::string& fichero) {
    return TFileSummaryInformation::Abrir(fichero);
}

void CRPEGetSummary(const std::string& fichero, std::vector<std::string>& lineas) {
    // Opening comes before the clear: if it raises, the caller's lines are still as they were.
    std::unique_ptr<TFileSummaryInformation> resumen = CRPEGetSummaryInfo(fichero);
    lineas.clear();
    if (!resumen) return;
    // Read whole before the list changes, so that a property of another
    // type leaves the list empty rather than half filled.
    std::vector<std::string> nuevas{
        "Title=" + resumen->Title(),     "Subject=" + resumen->Subject(),   "Author=" + resumen->Author(),
        "Comments=" + resumen->Comments(), "KeyWords=" + resumen->KeyWords(),
    };
    // Nothing can fail from here on, so the list receives all five lines or none.
    lineas = std::move(nuevas);
}

void Office_GetSummary(const std::string& fichero, std::vector<std::string>& lineas) {
    // Cleared before the file is opened, unlike in CRPEGetSummary: a failure here loses the
    // earlier lines.
    lineas.clear();
    // Converted before the search so that the values are valid UTF-8. The tags are plain ASCII, so
    // cutting at them cannot split a multi-byte character.
    const std::string texto = ComoUtf8(LeerCoreXml(fichero));
    struct Etiqueta {
        const char* prefijo;
        const char* abre;
        const char* cierra;
    };
    // The order must stay that of CRPEGetSummary, because the lines are told apart by prefix and
    // position alone.
    static const Etiqueta kEtiquetas[] = {
        {"Title=", "<dc:title>", "</dc:title>"},
        {"Subject=", "<dc:subject>", "</dc:subject>"},
        {"Author=", "<dc:creator>", "</dc:creator>"},
        {"Comments=", "<dc:description>", "</dc:description>"},
        {"KeyWords=", "<cp:keywords>", "</cp:keywords>"},
    };
    // A property whose tags are not found still adds its line, with the prefix alone, so a
    // successful call gives five lines.
    for (const Etiqueta& e : kEtiquetas) lineas.push_back(e.prefijo + ValorEntre(texto, e.abre, e.cierra));
}

}  // namespace Ucrpe_cpp_utils
