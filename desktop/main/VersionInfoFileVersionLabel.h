/*
 * Built like its base label, from which it differs only in the text it returns.
 */
#pragma once
// A version-information label showing "FileVersion".
#include "desktop/main/CustomVersionInfoLabel.h"

class TVersionInfoFileVersionLabel : public TCustomVersionInfoLabel {
public:
    using TCustomVersionInfoLabel::TCustomVersionInfoLabel;

protected:
    std::string GetVersionLabelText() const override;
};
