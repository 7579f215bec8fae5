#pragma once
// The settings of a filter for a report's parameters: the report objects it
// works with, the panel that would hold its controls, the fonts of its
// labels and edit controls, four layout sizes and the event through which
// the host supplies a parameter's value. It holds these settings and
// nothing more; placing controls or asking for values is not its job.
//
// The report objects and the panel are borrowed (never freed here); the two
// fonts are the component's own: setting one copies the given font's
// attributes into it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "devices/Crpe.h"
#include "devices/Font.h"
#include "platform/rtl/Variant.h"

// Host objects that the filter only refers to.
class TCrystalApplication;
class TCrystalActiveXReportViewer;
class TCustomPanel;

class TReportFilter {
public:
    // Asked for the value of the parameter named ParamName.
    using TOnSearchParamValue = std::function<rtl::Variant(TReportFilter& sender, const std::string& ParamName)>;

    TReportFilter();
    TReportFilter(const TReportFilter&) = delete;
    TReportFilter& operator=(const TReportFilter&) = delete;

    TCrpe* GetCRPE() const { return FCRPE; }
    void SetCRPE(TCrpe* v) { FCRPE = v; }
    TCrystalApplication* GetCrystalApplication() const { return FCrystalApplication; }
    void SetCrystalApplication(TCrystalApplication* v) { FCrystalApplication = v; }
    TCrystalActiveXReportViewer* GetCrystalActiveXReportViewer() const { return FCrystalActiveXReportViewer; }
    void SetCrystalActiveXReportViewer(TCrystalActiveXReportViewer* v) { FCrystalActiveXReportViewer = v; }
    TCustomPanel* GetOwnerPanel() const { return FOwnerPanel; }
    void SetOwnerPanel(TCustomPanel* v) { FOwnerPanel = v; }

    const TOnSearchParamValue& GetOnSearchParamValue() const { return FOnSearchParamValue; }
    void SetOnSearchParamValue(TOnSearchParamValue v) { FOnSearchParamValue = std::move(v); }

    // The component's own fonts; the setters copy the attributes.
    const TFont& GetLabelFont() const { return *FLabelFont; }
    void SetLabelFont(const TFont& font) { *FLabelFont = font; }
    const TFont& GetEditFont() const { return *FEditFont; }
    void SetEditFont(const TFont& font) { *FEditFont = font; }

    int32_t GetTopMargin() const { return FTopMargin; }
    void SetTopMargin(int32_t v) { FTopMargin = v; }
    int32_t GetLeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int32_t v) { FLeftMargin = v; }
    int32_t GetLabelWidth() const { return FLabelWidth; }
    void SetLabelWidth(int32_t v) { FLabelWidth = v; }
    int32_t GetEditMargin() const { return FEditMargin; }
    void SetEditMargin(int32_t v) { FEditMargin = v; }

private:
    TOnSearchParamValue FOnSearchParamValue;
    TCustomPanel* FOwnerPanel = nullptr;
    int32_t FTopMargin = 30;
    int32_t FLeftMargin = 15;
    int32_t FLabelWidth = 150;
    int32_t FEditMargin = 10;
    std::unique_ptr<TFont> FLabelFont;
    std::unique_ptr<TFont> FEditFont;
    TCrpe* FCRPE = nullptr;
    TCrystalApplication* FCrystalApplication = nullptr;
    TCrystalActiveXReportViewer* FCrystalActiveXReportViewer = nullptr;
};
