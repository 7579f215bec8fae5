/*
 * Gives the label Info()'s InternalName() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoInternalNameLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoInternalNameLabel::GetVersionLabelText() const { return Info() ? Info()->InternalName() : std::string(); }
