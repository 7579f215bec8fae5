/*
 * Shows a string entry chosen at run time and looked up by name.
 */
#include "desktop/main/VersionInfoGenericLabel.h"

#include "desktop/main/AppVersionInfo.h"

void TVersionInfoGenericLabel::SetStringEntry(const std::string& entrada) {
    FStringEntry = entrada;
    VersionInfoCambiada();
}

std::string TVersionInfoGenericLabel::GetVersionLabelText() const {
    // Tested before Info(), so the placeholder shows even without version information.
    if (FStringEntry.empty()) return "(Undefined generic entry)";
    return Info() ? Info()->QueryStringValue(FStringEntry) : std::string();
}
