/*
 * Gives the label Info()'s Comments() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoCommentsLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoCommentsLabel::GetVersionLabelText() const { return Info() ? Info()->Comments() : std::string(); }
