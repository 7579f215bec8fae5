// The report utilities: parameter definitions from a report's parameter
// fields, and the summary lines of compound files and Office packages made
// here (the property set of a compound file is written byte by byte, so the
// reader is checked against the format rather than against its own writer).
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/Crpe.h"
#include "devices/Ucrpe_cpp_utils.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using namespace Ucrpe_cpp_utils;
using TCrParamFieldType = TCrpeParamField::TCrParamFieldType;
using TCrParamInfoValueType = TCrpeParamField::TCrParamInfoValueType;

namespace {

// ---- Office packages ----------------------------------------------------

void EscribirZip(const std::string& ruta, const std::vector<std::pair<std::string, std::string>>& entradas) {
    // The ASSERT checks in this helper leave only the helper: the calling test goes on with the
    // failure recorded.
    int error = 0;
    zip_t* zip = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [nombre, contenido] : entradas) {
        // The final 0 leaves the buffer with the caller, and libzip does not copy it. The strings
        // in entradas must therefore stay alive and unchanged until zip_close.
        zip_source_t* src = zip_source_buffer(zip, contenido.data(), contenido.size(), 0);
        ASSERT_GE(zip_file_add(zip, nombre.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);  // the buffers are read here
}

const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";

// ---- Compound files -----------------------------------------------------

void U16(std::string& s, uint16_t v) {
    // Low byte first, as compound files store numbers: 0xFFFE becomes FE FF.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void U32(std::string& s, uint32_t v) {
    // Also low byte first: 48 becomes 30 00 00 00.
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

constexpr uint32_t VT_I2 = 2, VT_I4 = 3, VT_LPSTR = 0x1E, VT_LPWSTR = 0x1F;

// The value must be padded to a multiple of four bytes by whoever builds it, because the offsets
// of later properties are computed from its length.
struct Propiedad {
    uint32_t id;
    uint32_t tipo;
    std::string valor;  // the value's bytes after its type
};

// The stored length counts the terminating zero but not the padding. "Cierre diario" has 13
// characters, so the length is 14; with its four bytes that makes 18, padded to 20.
Propiedad Narrow(uint32_t id, const std::string& bytes) {
    std::string v;
    U32(v, static_cast<uint32_t>(bytes.size() + 1));
    v += bytes;
    v += '\0';
    while (v.size() % 4) v += '\0';
    return {id, VT_LPSTR, v};
}
// Here the length counts 16-bit units, terminator included. "Ana Muñoz" has 9, so 10 is stored,
// and 4 + 20 = 24 bytes need no padding.
Propiedad Wide(uint32_t id, const std::u16string& texto) {
    std::string v;
    U32(v, static_cast<uint32_t>(texto.size() + 1));
    for (char16_t c : texto) U16(v, c);
    U16(v, 0);
    while (v.size() % 4) v += '\0';
    return {id, VT_LPWSTR, v};
}
// Property 1 tells the reader how to decode the narrow strings: with 1252 the byte E1 in the
// comment becomes á. The second U16 pads the value to four bytes.
Propiedad CodePage(uint16_t cp) {
    std::string v;
    U16(v, cp);
    U16(v, 0);
    return {1, VT_I2, v};
}
// Builds a property that is a number, used to put a wrong type where text is expected.
Propiedad Entero(uint32_t id, uint32_t n) {
    std::string v;
    U32(v, n);
    return {id, VT_I4, v};
}

// A property-set stream with one section of the summary-information format.
std::string ConjuntoResumen(const std::vector<Propiedad>& propiedades) {
    std::string tabla, valores;
    // Offsets count from the start of the section: 8 bytes for its size and count, then 8 for each
    // table entry. With two properties the values begin at 24, and if the first is a code page (4
    // bytes of type and 4 of value) the second is at 32.
    const uint32_t inicio = 8 + 8 * static_cast<uint32_t>(propiedades.size());
    for (const Propiedad& p : propiedades) {
        U32(tabla, p.id);
        U32(tabla, inicio + static_cast<uint32_t>(valores.size()));
        U32(valores, p.tipo);
        valores += p.valor;
    }
    std::string seccion;
    // The size covers the whole section, including the eight bytes of this size and the count
    // after it.
    U32(seccion, static_cast<uint32_t>(8 + tabla.size() + valores.size()));
    U32(seccion, static_cast<uint32_t>(propiedades.size()));
    seccion += tabla + valores;

    std::string s;
    U16(s, 0xFFFE);  // byte order
    U16(s, 0);       // format version
    U32(s, 0x00020006);
    s += std::string(16, '\0');  // class id
    U32(s, 1);                   // one section
    const unsigned char fmtid[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                     0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    s.append(reinterpret_cast<const char*>(fmtid), sizeof fmtid);
    // 48 is the sum of the fields written before the section: 2 + 2 + 4 + 16 + 4 + 16 + 4. It has
    // to change if the header does.
    U32(s, 48);  // the section follows the header
    return s + seccion;
}

// A compound file with the given streams at its root.
void EscribirCompuesto(const std::string& ruta, const std::vector<std::pair<std::string, std::string>>& flujos) {
    // libgsf has to be initialised before its objects are created.
    gsf_init();
    GError* error = nullptr;
    GsfOutput* salida = gsf_output_stdio_new(ruta.c_str(), &error);
    ASSERT_NE(salida, nullptr);
    GsfOutfile* compuesto = gsf_outfile_msole_new(salida);
    for (const auto& [nombre, bytes] : flujos) {
        // FALSE makes the child a stream and not a directory.
        GsfOutput* hijo = gsf_outfile_new_child(compuesto, nombre.c_str(), FALSE);
        gsf_output_write(hijo, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
        gsf_output_close(hijo);
        g_object_unref(hijo);
    }
    // Children are closed first, and closing the container then completes the file. Each unref
    // only gives up the reference held by this function.
    gsf_output_close(GSF_OUTPUT(compuesto));
    g_object_unref(compuesto);
    g_object_unref(salida);
}

}  // namespace

TEST(OfficeSummary, ReadsTheFiveLinesAsTheyStandBetweenTheTags) {
    std::string ruta = testsupport::NewTempPath(".docx");
    EscribirZip(ruta, {{"[Content_Types].xml", kContentTypes},
                       {"docProps/core.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                        "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                        "<DC:TITLE>Ventas &amp; cobros</DC:TITLE>"
                        "<dc:creator> Ana Muñoz </dc:creator>"
                        "<dc:description/>"
                        "<cp:keywords xml:lang=\"es\">caja, tienda</cp:keywords>"
                        "</cp:coreProperties>"}});
    // The old content shows that the list is replaced and not extended. The lines come out in a
    // fixed order that does not depend on the order of the elements in the package.
    std::vector<std::string> lineas{"stale line"};
    Office_GetSummary(ruta, lineas);
    EXPECT_EQ(lineas, (std::vector<std::string>{
                          "Title=Ventas &amp; cobros",  // upper-case tags found, the entity kept
                          "Subject=",                   // no element
                          "Author= Ana Muñoz ",         // white space kept
                          "Comments=",                  // self-closing element
                          "KeyWords=",                  // attributes: the opening tag does not match
                      }));
}

TEST(OfficeSummary, UnreadablePackagesRaiseAndLeaveTheListEmpty) {
    // Four ways to fail: a package without the core part, a file that is no archive, a part one
    // byte over the size limit, and a path that does not exist. In each the old line must be gone
    // although the call throws.
    std::string sinParte = testsupport::NewTempPath(".docx");
    EscribirZip(sinParte, {{"[Content_Types].xml", kContentTypes}});
    std::string noZip = testsupport::NewTempPath(".docx");
    {
        FILE* f = std::fopen(noZip.c_str(), "wb");
        std::fputs("not an archive", f);
        std::fclose(f);
    }
    std::string enorme = testsupport::NewTempPath(".docx");
    EscribirZip(enorme, {{"docProps/core.xml", std::string(kTamanoMaximoCoreXml + 1, ' ')}});

    for (const std::string& ruta : {sinParte, noZip, enorme, testsupport::NewTempPath(".missing")}) {
        std::vector<std::string> lineas{"stale line"};
        EXPECT_THROW(Office_GetSummary(ruta, lineas), rtl::Exception) << ruta;
        EXPECT_TRUE(lineas.empty()) << ruta;
    }
}

TEST(CompoundSummary, ReadsTheFiveSummaryPropertiesTwice) {
    // The stream name begins with byte 5, written as a three-digit octal escape so that the
    // following S is not taken into it. The author is stored as wide text among narrow ones, and
    // comments (6) are listed before keywords (5), unlike in the file.
    std::string ruta = testsupport::NewTempPath(".rpt");
    EscribirCompuesto(ruta, {{"\005SummaryInformation",
                              ConjuntoResumen({CodePage(1252), Narrow(2, "Informe de caja"),
                                               Narrow(3, "Cierre diario"), Wide(4, u"Ana Mu\u00f1oz"),
                                               Narrow(5, "caja; cierre"), Narrow(6, "Comentario con acento: \xe1")})},
                             {"Contents", "report body"}});
    const std::vector<std::string> esperadas{
        "Title=Informe de caja", "Subject=Cierre diario", "Author=Ana Muñoz",
        "Comments=Comentario con acento: á", "KeyWords=caja; cierre",
    };
    // The second reading starts from a stale list again and must give the same lines, so reading
    // neither changes the file nor adds to the list.
    for (int vez = 0; vez < 2; ++vez) {
        std::vector<std::string> lineas{"stale line"};
        CRPEGetSummary(ruta, lineas);
        EXPECT_EQ(lineas, esperadas) << "reading number " << vez + 1;
    }
    // The summary object keeps its properties; the file is closed already.
    std::unique_ptr<TFileSummaryInformation> info = CRPEGetSummaryInfo(ruta);
    ASSERT_NE(info, nullptr);
    // Counted while the summary object is alive: no descriptor may remain on the file, and the
    // title and author are read only afterwards.
    int abiertos = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) == ruta) ++abiertos;
    }
    EXPECT_EQ(abiertos, 0);
    EXPECT_EQ(info->Title(), "Informe de caja");
    EXPECT_EQ(info->Author(), "Ana Muñoz");
}

TEST(CompoundSummary, AbsentPropertiesAndAbsentSetGiveEmptyValuesAndAnEmptyList) {
    std::string parcial = testsupport::NewTempPath(".rpt");
    // A property that is missing still gets its line, with nothing after the equals sign.
    EscribirCompuesto(parcial, {{"\005SummaryInformation", ConjuntoResumen({CodePage(1252), Narrow(3, "Solo asunto")})}});
    std::vector<std::string> lineas;
    CRPEGetSummary(parcial, lineas);
    EXPECT_EQ(lineas, (std::vector<std::string>{"Title=", "Subject=Solo asunto", "Author=", "Comments=", "KeyWords="}));

    std::string sinResumen = testsupport::NewTempPath(".rpt");
    EscribirCompuesto(sinResumen, {{"Contents", "report body"}});
    lineas = {"stale line"};
    // With no summary stream at all there is no error: the list is emptied, and the object form of
    // the call returns null.
    CRPEGetSummary(sinResumen, lineas);
    EXPECT_TRUE(lineas.empty());
    EXPECT_EQ(CRPEGetSummaryInfo(sinResumen), nullptr);
}

TEST(CompoundSummary, FailuresRaise) {
    // A file that is not a compound file, or is missing: raised before the
    // list is touched.
    std::string docx = testsupport::NewTempPath(".docx");
    // A valid ZIP, so the failure comes from the container type and not from a damaged file.
    EscribirZip(docx, {{"[Content_Types].xml", kContentTypes}});
    for (const std::string& ruta : {docx, testsupport::NewTempPath(".missing")}) {
        std::vector<std::string> lineas{"kept"};
        EXPECT_THROW(CRPEGetSummary(ruta, lineas), rtl::Exception) << ruta;
        EXPECT_EQ(lineas, std::vector<std::string>{"kept"}) << ruta;
    }
    // A summary property that is not text.
    std::string numerico = testsupport::NewTempPath(".rpt");
    // Property 2 is the title, stored here as the number 7. The container opens correctly, so this
    // failure comes later than those above, and the list has already been emptied by then.
    EscribirCompuesto(numerico, {{"\005SummaryInformation", ConjuntoResumen({CodePage(1252), Entero(2, 7)})}});
    std::vector<std::string> lineas{"stale line"};
    // Written as try and catch because the text of the exception is checked as well as its type.
    try {
        CRPEGetSummary(numerico, lineas);
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Incompatible data format");
    }
    EXPECT_TRUE(lineas.empty());
}

namespace {

// The tests depend on the positions: parameter 0 is a date with limits and two ranges but no
// prompt values, and parameter 1 is a text with two prompt values but no ranges.
TCrpe Informe() {
    TCrpe crpe;
    TCrpeParamField desde;
    desde.Name = "FechaDesde";
    desde.Prompt = "Fecha inicial";
    desde.PromptValue = "01/01/2024";
    desde.CurrentValue = "15/01/2024";
    desde.ParamType = TCrParamFieldType::pfDate;
    desde.ValueLimit = true;
    desde.ValueMin = "01/01/2020";
    desde.ValueMax = "31/12/2030";
    desde.BrowseField = "{TICKET.FECHA}";
    desde.Info = {false, TCrParamInfoValueType::vtRange};
    desde.Ranges = {{"01/01/2024", "31/01/2024"}, {"01/03/2024", "31/03/2024"}};
    crpe.ParamFields().push_back(desde);

    TCrpeParamField tienda;
    tienda.Name = "Tienda";
    tienda.ParamType = TCrParamFieldType::pfString;
    // A report name on the field is what marks the parameter as belonging to a subreport;
    // parameter 0 leaves it unset.
    tienda.ReportName = "Ventas por tienda";
    tienda.Info = {true, TCrParamInfoValueType::vtDiscreteAndRange};
    tienda.PromptValues = {{"01", "Centro"}, {"02", "Puerto"}};
    crpe.ParamFields().push_back(tienda);
    return crpe;
}

}  // namespace

TEST(ParamAccessors, ReadTheParameterDefinition) {
    // Declared const, so the accessors must accept a report they may not change.
    const TCrpe crpe = Informe();
    EXPECT_FALSE(CRPEParamInSubreport(crpe, 0));
    EXPECT_TRUE(CRPEParamInSubreport(crpe, 1));
    EXPECT_EQ(CRPEGetParamName(crpe, 0), "FechaDesde");
    EXPECT_EQ(CRPEGetParamPrompt(crpe, 0), "Fecha inicial");
    EXPECT_EQ(CRPEGetParamPromptValue(crpe, 0), "01/01/2024");
    EXPECT_EQ(CRPEGetParamCurrentValue(crpe, 0), "15/01/2024");
    EXPECT_TRUE(CRPEGetParamValueLimit(crpe, 0));
    EXPECT_FALSE(CRPEGetParamValueLimit(crpe, 1));
    EXPECT_EQ(CRPEGetParamValueMin(crpe, 0), "01/01/2020");
    EXPECT_EQ(CRPEGetParamValueMax(crpe, 0), "31/12/2030");
    EXPECT_EQ(CRPEGetBrowseField(crpe, 0), "{TICKET.FECHA}");
    EXPECT_FALSE(CRPEGetParamAllowMultipleValues(crpe, 0));
    EXPECT_TRUE(CRPEGetParamAllowMultipleValues(crpe, 1));

    EXPECT_EQ(CRPEGetParamPromptValuesCount(crpe, 0), 0);
    EXPECT_EQ(CRPEGetParamPromptValuesCount(crpe, 1), 2);
    // The last argument is the position within the parameter's own list, from zero: (1, 1) is the
    // second prompt value of the second parameter.
    EXPECT_EQ(CRPEGetParamPromptValuesText(crpe, 1, 1), "02");
    EXPECT_EQ(CRPEGetParamPromptValuesDesc(crpe, 1, 1), "Puerto");
    EXPECT_EQ(CRPEGetParamRangeCount(crpe, 0), 2);
    EXPECT_EQ(CRPEGetParamRangeStart(crpe, 0, 1), "01/03/2024");
    EXPECT_EQ(CRPEGetParamRangeEnd(crpe, 0, 1), "31/03/2024");
}

TEST(ParamAccessors, TypeOrdinalsAndRangeFlag) {
    // Pins the number returned for each listed type. Reordering the enumeration would change what
    // callers receive as a plain int, and this table would catch it.
    struct Tipo {
        TCrParamFieldType tipo;
        int ordinal;
    } tipos[] = {{TCrParamFieldType::pfNumber, 0},  {TCrParamFieldType::pfCurrency, 1},
                 {TCrParamFieldType::pfBoolean, 2}, {TCrParamFieldType::pfDate, 3},
                 {TCrParamFieldType::pfString, 4},  {TCrParamFieldType::pfDateTime, 5},
                 {TCrParamFieldType::pfTime, 6},    {TCrParamFieldType::pfInteger, 7},
                 {TCrParamFieldType::pfColor, 8},   {TCrParamFieldType::pfChar, 9},
                 {TCrParamFieldType::pfLong, 10},   {TCrParamFieldType::pfStringHandle, 11},
                 {TCrParamFieldType::pfNoValue, 12}};
    for (const Tipo& t : tipos) {
        TCrpe crpe;
        crpe.ParamFields().emplace_back().ParamType = t.tipo;
        EXPECT_EQ(CRPEGetParamType(crpe, 0), t.ordinal);
    }
    // Only a pure range counts as one: a parameter that takes both single values and ranges
    // answers false.
    struct Rango {
        TCrParamInfoValueType valores;
        bool esRango;
    } rangos[] = {{TCrParamInfoValueType::vtRange, true},
                  {TCrParamInfoValueType::vtDiscrete, false},
                  {TCrParamInfoValueType::vtDiscreteAndRange, false}};
    for (const Rango& r : rangos) {
        TCrpe crpe;
        crpe.ParamFields().emplace_back().Info.ValueType = r.valores;
        EXPECT_EQ(CRPEIsParamRangeType(crpe, 0), r.esRango) << static_cast<int>(r.valores);
    }
}

TEST(ParamAccessors, AnIndexOutOfRangeRaises) {
    // There are two parameters, so 2 is the first index past the end. Parameter 1 has prompt
    // values 0 and 1 and no ranges, which makes 2 and 0 invalid in the last two calls.
    const TCrpe crpe = Informe();
    EXPECT_THROW(CRPEGetParamName(crpe, 2), rtl::Exception);
    EXPECT_THROW(CRPEGetParamType(crpe, -1), rtl::Exception);
    EXPECT_THROW(CRPEGetParamPromptValuesText(crpe, 1, 2), rtl::Exception);
    EXPECT_THROW(CRPEGetParamRangeStart(crpe, 1, 0), rtl::Exception);
}
