/*
 * Inherits the base label's constructors and overrides only the function that supplies the text.
 */
#pragma once
// A version-information label showing "InternalName".
#include "desktop/main/CustomVersionInfoLabel.h"

class TVersionInfoInternalNameLabel : public TCustomVersionInfoLabel {
public:
    using TCustomVersionInfoLabel::TCustomVersionInfoLabel;

protected:
    std::string GetVersionLabelText() const override;
};
