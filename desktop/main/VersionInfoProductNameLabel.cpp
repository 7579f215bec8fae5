/*
 * Gives the label Info()'s ProductName() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoProductNameLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoProductNameLabel::GetVersionLabelText() const { return Info() ? Info()->ProductName() : std::string(); }
