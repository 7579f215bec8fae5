/*
 * Gives the label Info()'s OriginalFileName() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoOriginalFileNameLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoOriginalFileNameLabel::GetVersionLabelText() const { return Info() ? Info()->OriginalFileName() : std::string(); }
