/*
 * Gives the label Info()'s LegalTrademarks() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoLegalTrademarksLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoLegalTrademarksLabel::GetVersionLabelText() const { return Info() ? Info()->LegalTrademarks() : std::string(); }
