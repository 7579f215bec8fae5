/*
 * Adds no state to the base label, just its own source for the displayed text.
 */
#pragma once
// A version-information label showing "LegalTrademarks".
#include "desktop/main/CustomVersionInfoLabel.h"

class TVersionInfoLegalTrademarksLabel : public TCustomVersionInfoLabel {
public:
    using TCustomVersionInfoLabel::TCustomVersionInfoLabel;

protected:
    std::string GetVersionLabelText() const override;
};
