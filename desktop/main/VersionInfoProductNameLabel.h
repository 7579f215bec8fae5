/*
 * Inherits the base label's constructors and overrides only the function that supplies the text.
 */
#pragma once
// A version-information label showing "ProductName".
#include "desktop/main/CustomVersionInfoLabel.h"

class TVersionInfoProductNameLabel : public TCustomVersionInfoLabel {
public:
    using TCustomVersionInfoLabel::TCustomVersionInfoLabel;

protected:
    std::string GetVersionLabelText() const override;
};
