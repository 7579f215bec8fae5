#pragma once
// Report utilities: the definition of a report's parameter fields, and the
// summary properties (title, subject, author, comments, keywords) of
// document files. Stateless free functions.
//
// Parameter accessors take the report's parameter fields and the index of
// a parameter (and, where named so, of one of its offered values or
// ranges); an index out of range raises rtl::Exception.
//
// Summary readers fill a list with five lines, "Title=", "Subject=",
// "Author=", "Comments=" and "KeyWords=" each followed by its value.
#include <memory>
#include <string>
#include <vector>

#include "devices/Crpe.h"
#include "devices/FileSummaryInformation.h"

namespace Ucrpe_cpp_utils {

bool CRPEParamInSubreport(const TCrpe& crpe, int index);
// The ordinal of its TCrParamFieldType (pfNumber 0 .. pfNoValue 12).
int CRPEGetParamType(const TCrpe& crpe, int index);
std::string CRPEGetParamName(const TCrpe& crpe, int index);
std::string CRPEGetParamPrompt(const TCrpe& crpe, int index);
std::string CRPEGetParamPromptValue(const TCrpe& crpe, int index);
std::string CRPEGetParamCurrentValue(const TCrpe& crpe, int index);
bool CRPEGetParamValueLimit(const TCrpe& crpe, int index);
std::string CRPEGetParamValueMin(const TCrpe& crpe, int index);
std::string CRPEGetParamValueMax(const TCrpe& crpe, int index);
bool CRPEGetParamAllowMultipleValues(const TCrpe& crpe, int index);
int CRPEGetParamPromptValuesCount(const TCrpe& crpe, int index);
std::string CRPEGetParamPromptValuesText(const TCrpe& crpe, int index, int valueIndex);
std::string CRPEGetParamPromptValuesDesc(const TCrpe& crpe, int index, int valueIndex);
// True only for a parameter that takes ranges alone (not discrete values too).
bool CRPEIsParamRangeType(const TCrpe& crpe, int index);
int CRPEGetParamRangeCount(const TCrpe& crpe, int index);
std::string CRPEGetParamRangeStart(const TCrpe& crpe, int index, int rangeIndex);
std::string CRPEGetParamRangeEnd(const TCrpe& crpe, int index, int rangeIndex);
std::string CRPEGetBrowseField(const TCrpe& crpe, int index);

// The summary information of a compound file (see TFileSummaryInformation):
// owned by the caller, the file already closed; null when it has none.
std::unique_ptr<TFileSummaryInformation> CRPEGetSummaryInfo(const std::string& fichero);
// The five lines of a compound file. A file that cannot be opened raises
// before the list is touched; one without summary information leaves it
// empty.
void CRPEGetSummary(const std::string& fichero, std::vector<std::string>& lineas);

// The largest core-properties part read from an Office package.
inline constexpr size_t kTamanoMaximoCoreXml = 4 * 1024 * 1024;
// The five lines of an Office Open XML document, from "docProps/core.xml",
// each value as it stands between its tags (found without regard to case;
// entities not decoded). The list is cleared first; an archive that cannot
// be read, or lacks that part or holds one larger than
// kTamanoMaximoCoreXml, raises rtl::Exception and leaves it empty.
void Office_GetSummary(const std::string& fichero, std::vector<std::string>& lineas);

}  // namespace Ucrpe_cpp_utils
