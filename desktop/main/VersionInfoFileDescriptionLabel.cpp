/*
 * Gives the label Info()'s FileDescription() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoFileDescriptionLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoFileDescriptionLabel::GetVersionLabelText() const { return Info() ? Info()->FileDescription() : std::string(); }
