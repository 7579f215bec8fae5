/*
 * Gives the label Info()'s LegalCopyright() text, empty when Info() is null.
 */
#include "desktop/main/VersionInfoLegalCopyrightLabel.h"

#include "desktop/main/AppVersionInfo.h"

std::string TVersionInfoLegalCopyrightLabel::GetVersionLabelText() const { return Info() ? Info()->LegalCopyright() : std::string(); }
