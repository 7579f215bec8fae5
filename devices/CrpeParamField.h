#pragma once
// The definition of one parameter field of a report: what a report
// designer stores for a parameter and what a filter needs to ask for its
// value (name, prompt, type, limits, offered values and ranges).
#include <string>
#include <vector>

class TCrpeParamField {
public:
    // Ordinals as report definitions number them.
    enum class TCrParamFieldType {
        pfNumber,
        pfCurrency,
        pfBoolean,
        pfDate,
        pfString,
        pfDateTime,
        pfTime,
        pfInteger,
        pfColor,
        pfChar,
        pfLong,
        pfStringHandle,
        pfNoValue,
    };
    enum class TCrParamInfoValueType { vtRange, vtDiscrete, vtDiscreteAndRange };

    struct TInfo {
        bool AllowMultipleValues = false;
        TCrParamInfoValueType ValueType = TCrParamInfoValueType::vtDiscrete;
    };
    struct TPromptValue {
        std::string Text;
        std::string Description;
    };
    struct TRange {
        std::string RangeStart;
        std::string RangeEnd;
    };

    std::string Name;
    std::string Prompt;
    std::string PromptValue;
    std::string CurrentValue;
    TCrParamFieldType ParamType = TCrParamFieldType::pfString;
    bool ValueLimit = false;
    std::string ValueMin;
    std::string ValueMax;
    std::string BrowseField;
    // The subreport that the parameter belongs to; empty for the main report.
    std::string ReportName;
    TInfo Info;
    std::vector<TPromptValue> PromptValues;
    std::vector<TRange> Ranges;
};
