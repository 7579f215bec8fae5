#pragma once
// A version-information label showing the string value named by its
// StringEntry ("Telefono", "WWW"); "(Undefined generic entry)" while that
// is empty.
#include <string>

#include "desktop/main/CustomVersionInfoLabel.h"

class TVersionInfoGenericLabel : public TCustomVersionInfoLabel {
public:
    using TCustomVersionInfoLabel::TCustomVersionInfoLabel;

    const std::string& StringEntry() const { return FStringEntry; }
    void SetStringEntry(const std::string& entrada);

protected:
    std::string GetVersionLabelText() const override;

private:
    std::string FStringEntry;
};
