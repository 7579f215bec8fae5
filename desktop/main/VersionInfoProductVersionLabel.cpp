/*
 * Gives the label Info()'s ProductVersion() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoProductVersionLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoProductVersionLabel::GetVersionLabelText() const { return Info() ? Info()->ProductVersion() : std::string(); }
