/*
 * Gives the label Info()'s CompanyName() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoCompanyNameLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoCompanyNameLabel::GetVersionLabelText() const { return Info() ? Info()->CompanyName() : std::string(); }
