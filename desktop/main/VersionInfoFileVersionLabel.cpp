/*
 * Gives the label Info()'s FileVersion() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoFileVersionLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoFileVersionLabel::GetVersionLabelText() const { return Info() ? Info()->FileVersion() : std::string(); }
