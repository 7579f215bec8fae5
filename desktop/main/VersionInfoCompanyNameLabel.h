/*
 * Reuses the base label's constructors; the overridden text function is all that sets it apart.
 */
#pragma once
// A version-information label showing "CompanyName".
#include "desktop/main/CustomVersionInfoLabel.h"

class TVersionInfoCompanyNameLabel : public TCustomVersionInfoLabel {
public:
    using TCustomVersionInfoLabel::TCustomVersionInfoLabel;

protected:
    std::string GetVersionLabelText() const override;
};
