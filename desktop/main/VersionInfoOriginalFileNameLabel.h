/*
 * Built like its base label, from which it differs only in the text it returns.
 */
#pragma once
// A version-information label showing "OriginalFileName".
#include "desktop/main/CustomVersionInfoLabel.h"

class TVersionInfoOriginalFileNameLabel : public TCustomVersionInfoLabel {
public:
    using TCustomVersionInfoLabel::TCustomVersionInfoLabel;

protected:
    std::string GetVersionLabelText() const override;
};
